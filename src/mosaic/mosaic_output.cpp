#include "mosaic/mosaic_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <opencv2/imgproc.hpp>

#include "core/file_names.h"
#include "core/image_io.h"
#include "core/output_batch.h"

namespace pel {

namespace {

// k-th smallest sample from a histogram of whole values starting at `lowest`.
double kthOfCounts(const std::vector<std::uint32_t>& counts, std::int64_t lowest, std::size_t k) {
    std::size_t seen = 0;
    for (std::size_t v = 0; v < counts.size(); ++v) {
        seen += counts[v];
        if (seen > k) return double(lowest + std::int64_t(v));
    }
    return double(lowest + std::int64_t(counts.size()) - 1);
}

Stretch stretchOf(std::size_t count, const std::function<double(std::size_t)>& kth) {
    Stretch s;
    if (count == 0) return s;
    s.s2 = percentile_linear(count, 25, kth);
    s.s1 = 1.05 * percentile_linear(count, 99.9999, kth);
    return s;
}

}  // namespace

double percentile_linear(std::size_t count, double p, const std::function<double(std::size_t)>& kth) {
    const double q = p / 100;
    const double index = double(count - 1) * q;
    const double below = std::floor(index);
    const std::size_t lo = static_cast<std::size_t>(below);
    const std::size_t hi = std::min(lo + 1, count - 1);
    const double t = index - below;
    const double a = kth(lo), b = kth(hi);
    const double diff = b - a;
    // From the nearer rank, so that a percentile between two equal samples is that sample.
    return t >= 0.5 ? b - diff * (1 - t) : a + diff * t;
}

std::uint16_t Stretch::apply(double v) const {
    if (flat()) return 0;
    if (v > s1) v = std::trunc(s1);
    const double x = (v - s2) * 65535 / (s1 - s2);
    if (!(x > 0)) return 0;
    return x >= 65535 ? 65535 : static_cast<std::uint16_t>(x);
}

template <class T>
Stretch mosaic_stretch(const Image<T>& samples) {
    const std::size_t n = samples.size();
    if (n == 0) return {};
    const T* p = samples.data();
    const auto [lo, hi] = std::minmax_element(p, p + n);
    const std::int64_t lowest = *lo, range = std::int64_t(*hi) - *lo;
    // Whole samples over a range not much wider than their number are counted, not sorted.
    if (range < std::int64_t(4 * n) && range < (std::int64_t(1) << 26)) {
        std::vector<std::uint32_t> counts(std::size_t(range) + 1, 0);
        for (std::size_t i = 0; i < n; ++i) ++counts[std::size_t(p[i] - lowest)];
        return stretchOf(n, [&](std::size_t k) { return kthOfCounts(counts, lowest, k); });
    }
    std::vector<T> sorted(p, p + n);
    return stretchOf(n, [&](std::size_t k) {
        std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(k), sorted.end());
        return double(sorted[k]);
    });
}

Stretch mosaic_stretch(const cv::Mat& bgr8) {
    std::vector<std::uint32_t> counts(256, 0);
    for (int r = 0; r < bgr8.rows; ++r) {
        const std::uint8_t* p = bgr8.ptr<std::uint8_t>(r);
        for (int i = 0; i < bgr8.cols * bgr8.channels(); ++i) ++counts[p[i]];
    }
    return stretchOf(bgr8.total() * bgr8.channels(), [&](std::size_t k) { return kthOfCounts(counts, 0, k); });
}

template <class T>
MosaicOutput write_mosaic(const std::string& dir, const std::string& nom_base, const std::string& ext,
                          std::vector<Image<T>>& planes, const FitsHeader* firstHeader, int centreCol,
                          int centreRow, int radius, OutputBatch* batch) {
    const auto where = [batch](const std::string& target) { return batch ? batch->stage(target) : target; };
    MosaicOutput out;
    const int rows = planes.at(0).rows(), cols = planes.at(0).cols();
    const bool colour = planes.size() == 3;

    // The colour planes saturated to 8 bits, blue, green, red.
    cv::Mat colour8;
    if (colour) {
        colour8 = cv::Mat(rows, cols, CV_8UC3);
        for (int r = 0; r < rows; ++r) {
            std::uint8_t* d = colour8.ptr<std::uint8_t>(r);
            for (int c = 0; c < cols; ++c)
                for (int k = 0; k < 3; ++k)
                    d[3 * c + k] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(planes[2 - k].at(r, c), 0, 255));
        }
    }

    // The PNG, in picture order (row 0 at the top).
    cv::Mat png;
    if (colour) {
        const Stretch st = mosaic_stretch(colour8);
        std::uint16_t lut[256];
        for (int v = 0; v < 256; ++v) lut[v] = st.apply(v);
        png = cv::Mat(rows, cols, CV_16UC3);
        for (int r = 0; r < rows; ++r) {
            const std::uint8_t* s = colour8.ptr<std::uint8_t>(rows - 1 - r);
            std::uint16_t* d = png.ptr<std::uint16_t>(r);
            for (int i = 0; i < cols * 3; ++i) d[i] = lut[s[i]];
        }
        cv::cvtColor(png, out.display, cv::COLOR_BGR2RGB);
    } else {
        const Stretch st = mosaic_stretch(planes[0]);
        png = cv::Mat(rows, cols, CV_16U);
        // Whole samples over a range not much wider than their number: each value stretched once.
        const auto [lo, hi] = std::minmax_element(planes[0].data(), planes[0].data() + planes[0].size());
        const std::int64_t lowest = *lo, span = std::int64_t(*hi) - *lo;
        std::vector<std::uint16_t> lut;
        if (span < std::int64_t(planes[0].size()) && span < (std::int64_t(1) << 24)) {
            lut.resize(std::size_t(span) + 1);
            for (std::size_t v = 0; v < lut.size(); ++v) lut[v] = st.apply(double(lowest + std::int64_t(v)));
        }
        cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& range) {
            for (int r = range.start; r < range.end; ++r) {
                const T* s = planes[0].row(rows - 1 - r);
                std::uint16_t* d = png.ptr<std::uint16_t>(r);
                if (!lut.empty())
                    for (int c = 0; c < cols; ++c) d[c] = lut[std::size_t(std::int64_t(s[c]) - lowest)];
                else
                    for (int c = 0; c < cols; ++c) d[c] = st.apply(double(s[c]));
            }
        });
        out.display = png;
    }

    const bool fits = ext == ".fits";
    FitsHeader hdr;
    if (fits) {
        hdr = firstHeader ? *firstHeader : FitsHeader{};
        // The disk where it lies in the mosaic, so that the grid and any viewer find it.
        hdr.setInteger("CENTER_X", centreCol);
        hdr.setInteger("CENTER_Y", centreRow);
        hdr.setInteger("CENTERY", centreRow);
        hdr.setInteger("SOLAR_R", radius);
        for (const auto& [key, value] : {std::pair<const char*, int>{"ORVA_XC", centreCol}, {"ORVA_YC", centreRow},
                                         {"ORVA_R", radius}, {"ORVA_X1", 0}, {"ORVA_X2", cols}, {"ORVA_Y1", 0},
                                         {"ORVA_Y2", rows}})
            if (hdr.has(key)) hdr.setInteger(key, value);
        for (const char* key : {"BZERO", "BSCALE", "BLANK", "DATAMIN", "DATAMAX", "CHECKSUM", "DATASUM"}) hdr.remove(key);
    }
    // The FITS samples: the 8-bit colour planes, or the grey samples as doubles.
    const auto fitsData = [&]() -> cv::Mat {
        if (colour) return colour8;
        if (planes[0].capacity() >= planes[0].size() * sizeof(double)) {
            // Whole values, exact as doubles below 2^53, converted where they lie: from the last
            // on, so that a wider sample only covers samples already converted.
            T* s = planes[0].data();
            auto* d = reinterpret_cast<unsigned char*>(s);
            for (std::size_t i = planes[0].size(); i-- > 0;) {
                const double v = double(s[i]);
                std::memcpy(d + i * sizeof v, &v, sizeof v);
            }
            return cv::Mat(rows, cols, CV_64F, static_cast<void*>(s));
        }
        cv::Mat wide = cv::Mat(rows, cols, CV_64F);
        cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& range) {
            for (int r = range.start; r < range.end; ++r) {
                const T* s = planes[0].row(r);
                double* d = wide.ptr<double>(r);
                for (int c = 0; c < cols; ++c) d[c] = double(s[c]);
            }
        });
        return wide;
    };
    // Both files staged first (a target that cannot be replaced fails before anything is
    // written), then written one after the other by this thread alone: a signal that ends the
    // command while a file is written finds every temporary file in the table, none on its way.
    const std::string fitsName = join_path(dir, nom_base + ".fits"), pngName = join_path(dir, nom_base + ".png");
    const std::string fitsPath = fits ? where(fitsName) : std::string(), pngPath = where(pngName);
    if (fits) save_fits_image(fitsPath, fitsData(), hdr, 64);  // rows as on the canvas: the bottom row first
    write_image(pngPath, png);
    if (fits) out.written.push_back(fitsName);
    out.written.push_back(pngName);
    return out;
}

template Stretch mosaic_stretch(const Image<std::int32_t>&);
template Stretch mosaic_stretch(const Image<std::int64_t>&);
template MosaicOutput write_mosaic(const std::string&, const std::string&, const std::string&,
                                   std::vector<Image<std::int32_t>>&, const FitsHeader*, int, int, int, OutputBatch*);
template MosaicOutput write_mosaic(const std::string&, const std::string&, const std::string&,
                                   std::vector<Image<std::int64_t>>&, const FitsHeader*, int, int, int, OutputBatch*);

}  // namespace pel
