#include "widgets/view_math.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace pel::view {

double fitScale(double cw, double ch, double vw, double vh, double margin) {
    if (cw <= 0 || ch <= 0 || vw <= 0 || vh <= 0) return 1.0;
    const double free = std::clamp(1.0 - 2.0 * margin, 0.05, 1.0);
    return std::min(vw * free / cw, vh * free / ch);
}

Scale2 fitScaleFree(double cw, double ch, double vw, double vh, double margin) {
    if (cw <= 0 || ch <= 0 || vw <= 0 || vh <= 0) return {};
    const double free = std::clamp(1.0 - 2.0 * margin, 0.05, 1.0);
    return {vw * free / cw, vh * free / ch};
}

double wheelZoomFactor(int angleDelta) {
    // One notch (120) zooms by 20 %; half a notch by the square root of that, and so on, so
    // that a touchpad's many small steps add up to the same zoom as the wheel.
    return std::pow(1.2, angleDelta / 120.0);
}

double clampZoom(double scale) { return std::clamp(scale, 1e-3, 1e3); }

std::uint8_t levelValue(double v, Levels levels) {
    if (std::isnan(v)) return 0;
    if (levels.hi <= levels.lo) return v < levels.lo ? 0 : 255;
    if (v <= levels.lo) return 0;
    if (v >= levels.hi) return 255;
    const double g = (v - levels.lo) * 255.0 / (levels.hi - levels.lo);
    return static_cast<std::uint8_t>(std::min(255.0, std::floor(g + 0.5)));
}

std::vector<std::uint8_t> levelLut16(Levels levels) {
    std::vector<std::uint8_t> lut(65536);
    for (int v = 0; v < 65536; ++v) lut[v] = levelValue(v, levels);
    return lut;
}

std::array<std::uint8_t, 256> levelLut8(Levels levels) {
    std::array<std::uint8_t, 256> lut{};
    for (int v = 0; v < 256; ++v) lut[v] = levelValue(v, levels);
    return lut;
}

namespace {

template <class T, class Map>
void mapRows(const cv::Mat& src, std::uint8_t* dst, std::size_t stride, Map map) {
    const int planes = src.channels();
    const int outPlanes = planes >= 3 ? 3 : 1;
    const int cols = src.cols;
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            const T* in = src.ptr<T>(y);
            std::uint8_t* out = dst + stride * static_cast<std::size_t>(y);
            if (planes == 1) {
                for (int x = 0; x < cols; ++x) out[x] = map(in[x]);
            } else {
                for (int x = 0; x < cols; ++x) {
                    const T* p = in + static_cast<std::ptrdiff_t>(x) * planes;
                    std::uint8_t* o = out + static_cast<std::ptrdiff_t>(x) * outPlanes;
                    o[0] = map(p[0]);
                    o[1] = map(p[1]);
                    o[2] = map(p[2]);
                }
            }
        }
    }, std::max(1.0, src.total() / 262144.0));
}

template <class T>
void mapLinear(const cv::Mat& src, Levels levels, std::uint8_t* dst, std::size_t stride) {
    const double lo = levels.lo;
    const bool step = levels.hi <= levels.lo;
    const double k = step ? 0.0 : 255.0 / (levels.hi - levels.lo);
    mapRows<T>(src, dst, stride, [=](T raw) -> std::uint8_t {
        const double v = static_cast<double>(raw);
        if (!(v == v)) return 0;  // NaN
        if (step) return v < lo ? 0 : 255;
        const double g = (v - lo) * k + 0.5;
        if (g <= 0.5) return 0;
        if (g >= 255.0) return 255;
        return static_cast<std::uint8_t>(g);
    });
}

}  // namespace

void applyLevels(const cv::Mat& src, Levels levels, std::uint8_t* dst, std::size_t dstStride) {
    if (src.empty()) return;
    const int planes = src.channels();
    if (planes != 1 && planes != 3 && planes != 4)
        throw std::invalid_argument("image view: images of 1, 3 or 4 planes only");
    switch (src.depth()) {
    case CV_8U: {
        const auto lut = levelLut8(levels);
        mapRows<std::uint8_t>(src, dst, dstStride, [&](std::uint8_t v) { return lut[v]; });
        break;
    }
    case CV_16U: {
        const auto lut = levelLut16(levels);
        const std::uint8_t* t = lut.data();
        mapRows<std::uint16_t>(src, dst, dstStride, [t](std::uint16_t v) { return t[v]; });
        break;
    }
    case CV_16S: mapLinear<std::int16_t>(src, levels, dst, dstStride); break;
    case CV_32S: mapLinear<std::int32_t>(src, levels, dst, dstStride); break;
    case CV_32F: mapLinear<float>(src, levels, dst, dstStride); break;
    case CV_64F: mapLinear<double>(src, levels, dst, dstStride); break;
    default: throw std::invalid_argument("image view: unsupported pixel type");
    }
}

Levels dataRange(const cv::Mat& image) {
    if (image.empty()) return {0, 0};
    const cv::Mat whole = image.isContinuous() ? image : image.clone();
    const cv::Mat flat = whole.reshape(1, static_cast<int>(whole.total()));
    if (image.depth() == CV_32F || image.depth() == CV_64F) {
        // minMaxLoc would return NaN when a NaN is met: mask them out.
        cv::Mat finite = (flat == flat);
        cv::Mat inf = cv::abs(flat) == std::numeric_limits<double>::infinity();
        finite &= ~inf;
        if (cv::countNonZero(finite) == 0) return {0, 0};
        double lo = 0, hi = 0;
        cv::minMaxLoc(flat, &lo, &hi, nullptr, nullptr, finite);
        return {lo, hi};
    }
    double lo = 0, hi = 0;
    cv::minMaxLoc(flat, &lo, &hi);
    return {lo, hi};
}

std::vector<double> histogram(const cv::Mat& image, int bins, double lo, double hi) {
    std::vector<double> counts(static_cast<std::size_t>(std::max(bins, 1)), 0.0);
    if (image.empty()) return counts;
    const int n = static_cast<int>(counts.size());
    const bool step = hi <= lo;
    const double k = step ? 0.0 : n / (hi - lo);
    auto binOf = [&](double v) -> int {
        if (!(v == v)) return -1;
        if (step) return v == lo ? 0 : -1;
        if (v < lo || v > hi) return -1;
        return std::min(n - 1, static_cast<int>((v - lo) * k));
    };
    if (image.depth() == CV_8U || image.depth() == CV_16U) {
        // Count every stored value once, then spread the counts over the bins.
        const int levels = image.depth() == CV_8U ? 256 : 65536;
        std::vector<std::int64_t> full(levels, 0);
        std::mutex m;
        const cv::Mat whole = image.isContinuous() ? image : image.clone();
        const cv::Mat row = whole.reshape(1, 1);
        const int total = row.cols;
        cv::parallel_for_(cv::Range(0, total), [&](const cv::Range& r) {
            std::vector<std::int64_t> local(levels, 0);
            if (image.depth() == CV_8U) {
                const std::uint8_t* p = row.ptr<std::uint8_t>();
                for (int i = r.start; i < r.end; ++i) ++local[p[i]];
            } else {
                const std::uint16_t* p = row.ptr<std::uint16_t>();
                for (int i = r.start; i < r.end; ++i) ++local[p[i]];
            }
            std::lock_guard lock(m);
            for (int v = 0; v < levels; ++v) full[v] += local[v];
        }, std::max(1.0, total / 1048576.0));
        for (int v = 0; v < levels; ++v) {
            if (full[v] == 0) continue;
            const int b = binOf(v);
            if (b >= 0) counts[b] += static_cast<double>(full[v]);
        }
        return counts;
    }
    cv::Mat values;
    const cv::Mat whole = image.isContinuous() ? image : image.clone();
    whole.reshape(1, 1).convertTo(values, CV_64F);
    const double* p = values.ptr<double>();
    for (int i = 0; i < values.cols; ++i) {
        const int b = binOf(p[i]);
        if (b >= 0) counts[b] += 1.0;
    }
    return counts;
}

double niceStep(double span, int count) {
    if (!(span > 0) || count < 1) return 1.0;
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power) return m * power;
    return 10.0 * power;
}

double binCentre(int i, int bins, double lo, double hi) {
    if (bins <= 0) return lo;
    return lo + (i + 0.5) * (hi - lo) / bins;
}

}  // namespace pel::view
