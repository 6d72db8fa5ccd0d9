#include "proc/helium.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/orva.h"
#include "core/print.h"
#include "proc/levels.h"
#include "proc/line_flatten.h"
#include "proc/proc_messages.h"

namespace pel::proc {

namespace {

inline std::uint16_t wholeU16(double v) {
    if (!(v > 0)) return 0;
    if (v >= 65535) return 65535;
    return static_cast<std::uint16_t>(v);
}

// Calls f(y, row of doubles...) for every row, the rows of each image converted to double.
template <class F>
void forRowsAsDouble(const std::vector<cv::Mat>& images, F&& f) {
    const cv::Mat& first = images.front();
    cv::parallel_for_(cv::Range(0, first.rows), [&](const cv::Range& r) {
        std::vector<cv::Mat> rows(images.size());
        for (int y = r.start; y < r.end; ++y) {
            for (std::size_t i = 0; i < images.size(); ++i) images[i].row(y).convertTo(rows[i], CV_64F);
            f(y, rows);
        }
    });
}

}  // namespace

cv::Mat seuil_image_force(cv::Mat& image, double upper, double lower) {
    CV_Assert(image.channels() == 1);
    if (!(upper > lower)) throw std::invalid_argument("stretch levels: the upper level must be above the lower one");
    cv::min(image, upper, image);
    cv::Mat out(image.size(), CV_32F);
    const double scale = 65535.0;
    forRowsAsDouble({image}, [&](int y, const std::vector<cv::Mat>& rows) {
        const double* s = rows[0].ptr<double>();
        float* d = out.ptr<float>(y);
        for (int x = 0; x < image.cols; ++x) {
            const double v = (s[x] - lower) * scale / (upper - lower);
            d[x] = v < 0 ? 0.0f : static_cast<float>(v);
        }
    });
    return out;
}

cv::Mat create_circular_mask(int height, int width, double cx, double cy, double radius, double feather) {
    cv::Mat mask(height, width, CV_32F);
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            float* m = mask.ptr<float>(y);
            const double dy2 = (y - cy) * (y - cy);
            for (int x = 0; x < width; ++x) {
                const double d = std::sqrt((x - cx) * (x - cx) + dy2);
                m[x] = static_cast<float>(std::clamp((radius + feather - d) / feather, 0.0, 1.0));
            }
        }
    });
    return mask;
}

cv::Mat blend_images(const cv::Mat& background, const cv::Mat& foreground, const cv::Mat& mask) {
    CV_Assert(background.channels() == 1 && foreground.channels() == 1 && mask.channels() == 1);
    CV_Assert(background.size() == foreground.size() && background.size() == mask.size());
    cv::Mat out(background.size(), CV_16U);
    forRowsAsDouble({background, foreground, mask}, [&](int y, const std::vector<cv::Mat>& rows) {
        const double* b = rows[0].ptr<double>();
        const double* f = rows[1].ptr<double>();
        const double* m = rows[2].ptr<double>();
        std::uint16_t* d = out.ptr<std::uint16_t>(y);
        for (int x = 0; x < out.cols; ++x) d[x] = wholeU16(m[x] * f[x] + (1.0 - m[x]) * b[x]);
    });
    return out;
}

cv::Mat helium_stretch(const cv::Mat& image, bool fits) {
    CV_Assert(image.channels() == 1);
    cv::Mat u16 = to_u16(image);
    if (!fits) return u16;
    double lowest = 0;
    cv::minMaxLoc(u16, &lowest);
    // value - min + 100 never goes below 100; above 65535 it saturates.
    u16.convertTo(u16, CV_16U, 1.0, kFitsFloor - lowest);
    const double upper = std::trunc(percentile(histogram(u16), kStretchPercentile));
    if (upper == 0) return u16;
    return seuil_image_force(u16, upper, 0);
}

cv::Mat helium_process(const cv::Mat& stretched, int radius, const cv::Mat& continuum) {
    CV_Assert(stretched.channels() == 1);
    cv::Mat sum = corrige_trans_helium(stretched, radius);
    if (!continuum.empty()) {
        CV_Assert(continuum.type() == CV_16U && continuum.size() == sum.size());
        cv::parallel_for_(cv::Range(0, sum.rows), [&](const cv::Range& r) {
            for (int y = r.start; y < r.end; ++y) {
                const std::uint16_t* c = continuum.ptr<std::uint16_t>(y);
                std::uint16_t* s = sum.ptr<std::uint16_t>(y);
                for (int x = 0; x < sum.cols; ++x) {
                    const int excess = c[x] > 0 ? int{c[x]} - kContinuumOffset : 0;
                    s[x] = wholeU16(s[x] + kContinuumWeight * excess);
                }
            }
        });
    }
    double highest = 0;
    cv::minMaxLoc(sum, nullptr, &highest);
    cv::Mat normalised = cv::Mat::zeros(sum.size(), CV_16U);  // a sum that is 0 everywhere stays black
    if (highest > 0) {
        cv::parallel_for_(cv::Range(0, sum.rows), [&](const cv::Range& r) {
            for (int y = r.start; y < r.end; ++y) {
                const std::uint16_t* s = sum.ptr<std::uint16_t>(y);
                std::uint16_t* d = normalised.ptr<std::uint16_t>(y);
                for (int x = 0; x < sum.cols; ++x) d[x] = wholeU16(s[x] / highest * 65535.0);
            }
        });
    }
    const cv::Mat mask = create_circular_mask(sum.rows, sum.cols, sum.cols / 2, sum.rows / 2,
                                              radius - kBlendInset, kFeather);
    return blend_images(stretched, normalised, mask);
}

std::string continuum_name(const std::string& image_path) {
    std::string base = short_name(image_path);
    base = base.substr(0, base.find('.'));
    base = base.substr(0, base.size() > 5 ? base.size() - 5 : 0);
    return base + "_sum.fits";
}

std::optional<cv::Mat> read_continuum(const std::string& image_path, const std::string& working_dir, cv::Size size) {
    const std::string name = continuum_name(image_path);
    const std::string first = join_path(join_path(working_dir, "Complements"), name);
    const std::string second = join_path(working_dir, name);
    print(first);
    for (const std::string& path : {first, second}) {
        try {
            cv::Mat c = to_u16(read_fits_image(path).image);
            if (c.channels() == 1 && c.size() == size) return c;
        } catch (const IoError&) {
        }
    }
    print(tr(kMsgOpenFailed), second);
    return std::nullopt;
}

std::optional<cv::Mat> helium_action(const cv::Mat& original, const std::string& file_proc,
                                     const std::string& working_dir, bool add_continuum) {
    if (original.empty()) return std::nullopt;
    if (original.channels() != 1) {
        print(tr(kMsgColourImage));
        return std::nullopt;
    }
    const std::string ext = get_extension(file_proc);
    if (ext != "fits" && ext != "png") return std::nullopt;
    const cv::Mat stretched = helium_stretch(original, ext == "fits");
    const double r = get_radius(file_proc, working_dir);
    const int radius = static_cast<int>(r);
    if (radius <= 0) {
        print(tr(kMsgNoRadius));
        return std::nullopt;
    }
    cv::Mat continuum;
    if (add_continuum) {
        auto c = read_continuum(file_proc, working_dir, original.size());
        if (!c) return std::nullopt;
        continuum = *c;
    }
    return helium_process(stretched, radius, continuum);
}

}  // namespace pel::proc
