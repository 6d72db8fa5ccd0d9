/*
 * Turns image data into what the view shows: fit and zoom scales, 8-bit grey values under display
 * levels, data ranges, percentile levels, histograms and axis ticks. levelValue is the rule for
 * grey values. levelLut8 and levelLut16 tabulate it for 8- and 16-bit images, and mapLinear
 * computes the same rounding inline for other depths; both feed mapRows, which writes each row in
 * parallel. For 8- and 16-bit images, valueCounts gathers one count per stored value, and
 * rangeOfCounts, percentileOfCounts and binCounts work from those counts instead of the pixels.
 * Other depths are ranked or binned sample by sample.
 */
#include "widgets/view_math.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace pel::view {

double fitScale(double cw, double ch, double vw, double vh, double margin) {
    if (cw <= 0 || ch <= 0 || vw <= 0 || vh <= 0) return 1.0;
    // The free fraction is kept in [0.05, 1]: margin 0.02 leaves 0.96, a margin of 0.475 or more
    // leaves 0.05, and a negative margin leaves 1. Example: content 1000 x 500 in an 800 x 600
    // viewport with no margin gives min(0.8, 1.2) = 0.8.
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
    // In the step case a value equal to lo is not below it, so it shows white: lo = hi = 10, v =
    // 10 gives 255.
    if (levels.hi <= levels.lo) return v < levels.lo ? 0 : 255;
    if (v <= levels.lo) return 0;
    if (v >= levels.hi) return 255;
    // Example: lo 0, hi 1000, v 500 gives g = 127.5, which is rounded half up to 128.
    const double g = (v - levels.lo) * 255.0 / (levels.hi - levels.lo);
    return static_cast<std::uint8_t>(std::min(255.0, std::floor(g + 0.5)));
}

std::vector<std::uint8_t> levelLut16(Levels levels) {
    std::vector<std::uint8_t> lut(65536);
    // The table index is the raw unsigned value, so a 16-bit sample is looked up directly with no
    // bounds check.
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
    // Each row is written by exactly one stripe, so the stripes never share output bytes. The last
    // argument asks for about one stripe per 262144 pixels, with at least one stripe.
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
    // k is precomputed so that each sample costs one multiply. Adding 0.5 before truncation rounds
    // to nearest, which matches levelValue: lo 0, hi 1000, v 500 gives g = 128.0, so 128.
    const double k = step ? 0.0 : 255.0 / (levels.hi - levels.lo);
    mapRows<T>(src, dst, stride, [=](T raw) -> std::uint8_t {
        const double v = static_cast<double>(raw);
        if (!(v == v)) return 0;  // NaN
        if (step) return v < lo ? 0 : 255;
        const double g = (v - lo) * k + 0.5;
        // A g of 0.5 or less means v <= lo, so the pixel is black, as in levelValue.
        if (g <= 0.5) return 0;
        if (g >= 255.0) return 255;
        return static_cast<std::uint8_t>(g);
    });
}

}  // namespace

void applyLevels(const cv::Mat& src, Levels levels, std::uint8_t* dst, std::size_t dstStride) {
    // An empty source returns before dst is touched. Plane count is checked before depth.
    if (src.empty()) return;
    const int planes = src.channels();
    if (planes != 1 && planes != 3 && planes != 4)
        throw std::invalid_argument("image view: images of 1, 3 or 4 planes only");
    switch (src.depth()) {
    case CV_8U: {
        // The 256-entry array is small and captured by reference. The 16-bit table is reached
        // through a raw pointer to avoid indexing the vector.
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
    // Non-continuous images are copied so that reshape can view them as one column of total() rows
    // with one sample per plane, which minMaxLoc needs.
    const cv::Mat whole = image.isContinuous() ? image : image.clone();
    const cv::Mat flat = whole.reshape(1, static_cast<int>(whole.total()));
    if (image.depth() == CV_32F || image.depth() == CV_64F) {
        // minMaxLoc would return NaN when a NaN is met: mask them out.
        cv::Mat finite = (flat == flat);
        // Both +inf and -inf are removed from the mask. If no finite sample is left, the result is
        // {0, 0} rather than whatever minMaxLoc returns for an empty mask.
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

std::vector<std::int64_t> valueCounts(const cv::Mat& image) {
    if (image.empty() || (image.depth() != CV_8U && image.depth() != CV_16U)) return {};
    const int levels = image.depth() == CV_8U ? 256 : 65536;
    std::vector<std::int64_t> full(static_cast<std::size_t>(levels), 0);
    std::mutex m;
    const cv::Mat whole = image.isContinuous() ? image : image.clone();
    // The row holds total() x channels samples, so counts cover every plane.
    const cv::Mat row = whole.reshape(1, 1);
    const int total = row.cols;
    // Each stripe counts into its own table and adds it to `full` under the lock, so `full` is
    // only changed by one stripe at a time. There is about one stripe per 1048576 samples.
    cv::parallel_for_(cv::Range(0, total), [&](const cv::Range& r) {
        std::vector<std::int64_t> local(static_cast<std::size_t>(levels), 0);
        if (image.depth() == CV_8U) {
            const std::uint8_t* p = row.ptr<std::uint8_t>();
            for (int i = r.start; i < r.end; ++i) ++local[p[i]];
        } else {
            const std::uint16_t* p = row.ptr<std::uint16_t>();
            for (int i = r.start; i < r.end; ++i) ++local[p[i]];
        }
        std::lock_guard lock(m);
        for (int v = 0; v < levels; ++v) full[static_cast<std::size_t>(v)] += local[static_cast<std::size_t>(v)];
    }, std::max(1.0, total / 1048576.0));
    return full;
}

Levels rangeOfCounts(const std::vector<std::int64_t>& counts) {
    const auto first = std::find_if(counts.begin(), counts.end(), [](std::int64_t c) { return c > 0; });
    if (first == counts.end()) return {0, 0};
    const auto last = std::find_if(counts.rbegin(), counts.rend(), [](std::int64_t c) { return c > 0; });
    // The reverse iterator `last` is turned back into an index. Example: 256 counts with only 3
    // and 200 nonzero give first 3, and rend - last = 201, so 201 - 1 = 200.
    return {static_cast<double>(first - counts.begin()), static_cast<double>(counts.rend() - last - 1)};
}

namespace {

// Index of the bin of v among n equal bins over [lo, hi] (hi in the last), -1 outside or NaN.
struct Binning {
    int n;
    double lo, hi, k;
    bool step;
    // When hi <= lo, k is 0 and only v == lo is binned, into bin 0. Otherwise v == hi gives n,
    // which of() clamps into the last bin: n 4 over [0, 8] puts 8 in bin 3 and 2 in bin 1.
    Binning(int bins, double lo0, double hi0) : n(bins), lo(lo0), hi(hi0), k(hi0 > lo0 ? bins / (hi0 - lo0) : 0.0), step(hi0 <= lo0) {}
    int of(double v) const {
        if (!(v == v)) return -1;
        if (step) return v == lo ? 0 : -1;
        if (v < lo || v > hi) return -1;
        return std::min(n - 1, static_cast<int>((v - lo) * k));
    }
};

// The two ranks around percentile p of n samples, and the weight of the upper one.
struct Rank {
    std::int64_t below, above;
    double frac;
};
Rank rankOf(double percent, std::int64_t n) {
    // Ranks are 0-based over n samples: 1 % of n = 101 gives r = 1, ranks 1 and 2, frac 0. With n
    // = 1 both ranks are 0.
    const double r = percent / 100.0 * static_cast<double>(n - 1);
    const auto below = static_cast<std::int64_t>(std::floor(r));
    return {below, std::min(below + 1, n - 1), r - static_cast<double>(below)};
}

// A NaN tail is treated as 0, which gives the full range.
double clampTail(double tail) { return std::isnan(tail) ? 0.0 : std::clamp(tail, 0.0, 50.0); }

}  // namespace

std::vector<double> binCounts(const std::vector<std::int64_t>& counts, int bins, double lo, double hi) {
    // A bin count below 1 still yields one bin. The index v of each count is the value it counts.
    std::vector<double> out(static_cast<std::size_t>(std::max(bins, 1)), 0.0);
    const Binning b(static_cast<int>(out.size()), lo, hi);
    for (std::size_t v = 0; v < counts.size(); ++v) {
        if (counts[v] == 0) continue;
        const int i = b.of(static_cast<double>(v));
        if (i >= 0) out[static_cast<std::size_t>(i)] += static_cast<double>(counts[v]);
    }
    return out;
}

Levels percentileOfCounts(const std::vector<std::int64_t>& counts, double tail) {
    tail = clampTail(tail);
    std::int64_t n = 0;
    for (std::int64_t c : counts) n += c;
    if (n == 0) return {0, 0};
    // With no tail the levels are the smallest and largest values present, with no ranking.
    if (tail == 0) return rangeOfCounts(counts);
    const Rank lo = rankOf(tail, n), hi = rankOf(100.0 - tail, n);
    // The values at the four ranks, found in one walk up the cumulative counts, the ranks taken
    // in increasing order (with tails near 50 % the upper rank of the low level can pass the
    // lower rank of the high one).
    std::array<std::pair<std::int64_t, int>, 4> ranks = {
        {{lo.below, 0}, {lo.above, 1}, {hi.below, 2}, {hi.above, 3}}};
    std::sort(ranks.begin(), ranks.end());
    double values[4] = {0, 0, 0, 0};
    std::size_t next = 0;
    std::int64_t seen = 0;
    for (std::size_t v = 0; v < counts.size() && next < ranks.size(); ++v) {
        seen += counts[v];
        while (next < ranks.size() && ranks[next].first < seen) values[ranks[next++].second] = static_cast<double>(v);
    }
    return {values[0] + lo.frac * (values[1] - values[0]), values[2] + hi.frac * (values[3] - values[2])};
}

namespace {

template <class T>
Levels percentileOfSamples(const cv::Mat& flat, double tail) {
    std::vector<T> v;
    v.reserve(flat.total());
    const T* p = flat.ptr<T>();
    for (std::size_t i = 0; i < flat.total(); ++i)
        if (std::isfinite(static_cast<double>(p[i]))) v.push_back(p[i]);
    if (v.empty()) return {0, 0};
    const auto n = static_cast<std::int64_t>(v.size());
    auto at = [&v](std::int64_t k) {
        // Each call reorders v, but nth_element gives the k-th smallest from any order, so the
        // four calls do not depend on each other.
        std::nth_element(v.begin(), v.begin() + k, v.end());
        return static_cast<double>(v[static_cast<std::size_t>(k)]);
    };
    const Rank lo = rankOf(tail, n), hi = rankOf(100.0 - tail, n);
    // Four selections, each over all samples: linear in their number, no sort.
    const double hiAbove = at(hi.above);
    const double hiBelow = at(hi.below);
    const double loAbove = at(lo.above);
    const double loBelow = at(lo.below);
    return {loBelow + lo.frac * (loAbove - loBelow), hiBelow + hi.frac * (hiAbove - hiBelow)};
}

}  // namespace

Levels percentileLevels(const cv::Mat& image, double tail) {
    if (image.empty()) return {0, 0};
    tail = clampTail(tail);
    if (image.depth() == CV_8U || image.depth() == CV_16U) return percentileOfCounts(valueCounts(image), tail);
    // Depths other than 8- and 16-bit take the full range from dataRange, which also skips
    // non-finite values.
    if (tail == 0) return dataRange(image);
    const cv::Mat whole = image.isContinuous() ? image : image.clone();
    const cv::Mat flat = whole.reshape(1, 1);
    switch (image.depth()) {
    case CV_16S: return percentileOfSamples<std::int16_t>(flat, tail);
    case CV_32S: return percentileOfSamples<std::int32_t>(flat, tail);
    case CV_32F: return percentileOfSamples<float>(flat, tail);
    case CV_64F: return percentileOfSamples<double>(flat, tail);
    default: throw std::invalid_argument("image view: unsupported pixel type");
    }
}

std::vector<double> histogram(const cv::Mat& image, int bins, double lo, double hi) {
    if (image.depth() == CV_8U || image.depth() == CV_16U) {
        // Count every stored value once, then spread the counts over the bins.
        if (image.empty()) return std::vector<double>(static_cast<std::size_t>(std::max(bins, 1)), 0.0);
        return binCounts(valueCounts(image), bins, lo, hi);
    }
    std::vector<double> counts(static_cast<std::size_t>(std::max(bins, 1)), 0.0);
    if (image.empty()) return counts;
    const Binning b(static_cast<int>(counts.size()), lo, hi);
    cv::Mat values;
    const cv::Mat whole = image.isContinuous() ? image : image.clone();
    // Converting to double lets one Binning loop serve every other depth. NaN gets bin -1 and is
    // skipped.
    whole.reshape(1, 1).convertTo(values, CV_64F);
    const double* p = values.ptr<double>();
    for (int i = 0; i < values.cols; ++i) {
        const int k = b.of(p[i]);
        if (k >= 0) counts[static_cast<std::size_t>(k)] += 1.0;
    }
    return counts;
}

double niceStep(double span, int count) {
    // The test `!(span > 0)` also catches a NaN span.
    if (!(span > 0) || count < 1) return 1.0;
    const double raw = span / count;
    // The step is the first of 1, 2, 5 or 10 times a power of ten that is not below span / count.
    // Example: span 12 with count 5 gives raw 2.4 and power 1, so the step is 5. Ticks therefore
    // never outnumber `count`.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power) return m * power;
    return 10.0 * power;
}

double binCentre(int i, int bins, double lo, double hi) {
    if (bins <= 0) return lo;
    // Example: 4 bins over [0, 8] put the centre of bin 0 at 1.
    return lo + (i + 0.5) * (hi - lo) / bins;
}

}  // namespace pel::view
