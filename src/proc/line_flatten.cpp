#include "proc/line_flatten.h"

#include <algorithm>
#include <cstdint>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "core/print.h"
#include "proc/levels.h"
#include "proc/proc_messages.h"

namespace pel::proc {

namespace {

// Median of the values gathered for one line, as the whole number the flat image holds.
template <class T>
double lineFlat(std::vector<T>& values) {
    const std::size_t n = values.size();
    if (n == 0) return 1;
    const std::size_t k = n / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    double median = static_cast<double>(values[k]);
    if (n % 2 == 0) {
        const T lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k));
        median = (static_cast<double>(lower) + median) / 2.0;
    }
    // Truncated to a 16-bit whole number; a median below 1 would divide by 0 and gives 1.
    const double whole = std::min(65535.0, std::floor(median));
    return whole >= 1 ? whole : 1;
}

template <class T>
void addIfCounted(std::vector<T>& values, T v, std::uint8_t inside) {
    if (inside && v != 0) values.push_back(v);
}

template <class T>
std::vector<double> rowFlats(const cv::Mat& image, const cv::Mat& mask) {
    std::vector<double> flats(static_cast<std::size_t>(image.rows), 1.0);
    cv::parallel_for_(cv::Range(0, image.rows), [&](const cv::Range& r) {
        std::vector<T> values;
        values.reserve(static_cast<std::size_t>(image.cols));
        for (int y = r.start; y < r.end; ++y) {
            const T* s = image.ptr<T>(y);
            const std::uint8_t* m = mask.ptr<std::uint8_t>(y);
            values.clear();
            for (int x = 0; x < image.cols; ++x) addIfCounted(values, s[x], m[x]);
            flats[static_cast<std::size_t>(y)] = lineFlat(values);
        }
    });
    return flats;
}

template <class T>
std::vector<double> columnFlats(const cv::Mat& image, const cv::Mat& mask) {
    // Columns are gathered a block at a time while walking down the rows, so that every read is
    // a short run of neighbouring pixels.
    constexpr int kBlock = 64;
    std::vector<double> flats(static_cast<std::size_t>(image.cols), 1.0);
    const int blocks = (image.cols + kBlock - 1) / kBlock;
    cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range& r) {
        std::vector<std::vector<T>> values(kBlock);
        for (auto& v : values) v.reserve(static_cast<std::size_t>(image.rows));
        for (int b = r.start; b < r.end; ++b) {
            const int x0 = b * kBlock, x1 = std::min(image.cols, x0 + kBlock);
            for (auto& v : values) v.clear();
            for (int y = 0; y < image.rows; ++y) {
                const T* s = image.ptr<T>(y);
                const std::uint8_t* m = mask.ptr<std::uint8_t>(y);
                for (int x = x0; x < x1; ++x) addIfCounted(values[static_cast<std::size_t>(x - x0)], s[x], m[x]);
            }
            for (int x = x0; x < x1; ++x) flats[static_cast<std::size_t>(x)] = lineFlat(values[static_cast<std::size_t>(x - x0)]);
        }
    });
    return flats;
}

inline std::uint16_t wholeU16(double v) {
    if (!(v > 0)) return 0;
    if (v >= 65535) return 65535;
    return static_cast<std::uint16_t>(v);
}

template <class T>
cv::Mat flatten(const cv::Mat& image, const cv::Mat& mask, FlattenAxis axis) {
    const std::vector<double> flats = axis == FlattenAxis::Rows ? rowFlats<T>(image, mask) : columnFlats<T>(image, mask);
    cv::Mat out(image.size(), CV_16U);
    cv::parallel_for_(cv::Range(0, image.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            const T* s = image.ptr<T>(y);
            const std::uint8_t* m = mask.ptr<std::uint8_t>(y);
            std::uint16_t* d = out.ptr<std::uint16_t>(y);
            for (int x = 0; x < image.cols; ++x) {
                const double v = static_cast<double>(s[x]);
                if (!m[x]) {
                    d[x] = wholeU16(v);
                    continue;
                }
                const double ratio = v / flats[static_cast<std::size_t>(axis == FlattenAxis::Rows ? y : x)];
                // A ratio between 65536 / 37267 and 2 is a bright feature: it saturates.
                d[x] = ratio > kRatioLimit ? 0 : wholeU16(ratio * kFlatScale);
            }
        }
    });
    return out;
}

}  // namespace

cv::Mat median_flatten(const cv::Mat& image, const cv::Mat& mask, FlattenAxis axis) {
    CV_Assert(image.channels() == 1 && mask.type() == CV_8U && mask.size() == image.size());
    switch (image.depth()) {
        case CV_8U: return flatten<std::uint8_t>(image, mask, axis);
        case CV_16U: return flatten<std::uint16_t>(image, mask, axis);
        case CV_32F: return flatten<float>(image, mask, axis);
        case CV_64F: return flatten<double>(image, mask, axis);
        default: {
            cv::Mat f;
            image.convertTo(f, CV_32F);
            return flatten<float>(f, mask, axis);
        }
    }
}

cv::Mat disk_mask(cv::Size size, int radius) {
    cv::Mat mask(size, CV_8U);
    const long long cx = size.width / 2, cy = size.height / 2, r2 = static_cast<long long>(radius) * radius;
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            std::uint8_t* m = mask.ptr<std::uint8_t>(y);
            const long long dy2 = (y - cy) * (y - cy);
            for (int x = 0; x < size.width; ++x) m[x] = (x - cx) * (x - cx) + dy2 < r2 ? 255 : 0;
        }
    });
    return mask;
}

cv::Mat corrige_trans_helium(const cv::Mat& image, int radius) {
    return median_flatten(image, disk_mask(image.size(), radius), FlattenAxis::Rows);
}

cv::Mat pic_histo(const cv::Mat& image) {
    CV_Assert(image.channels() == 1);
    const cv::Mat v = reduce_to_8bit(image);
    cv::Mat mask;
    cv::threshold(v, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    return mask;
}

cv::Mat helium_flat(const cv::Mat& image, const cv::Mat& mask) {
    return median_flatten(image, mask, FlattenAxis::Columns);
}

std::optional<cv::Mat> flatten_disk(const cv::Mat& image) {
    if (image.empty()) return std::nullopt;
    if (image.channels() != 1) {
        print(tr(kMsgColourImage));
        return std::nullopt;
    }
    return helium_flat(image, pic_histo(image));
}

}  // namespace pel::proc
