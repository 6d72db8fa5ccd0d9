#include "proc/levels.h"

#include <cmath>
#include <mutex>
#include <numeric>
#include <stdexcept>

#include "core/image_io.h"

namespace pel::proc {

cv::Mat reduce_to_8bit(const cv::Mat& image) {
    CV_Assert(image.channels() == 1);
    const cv::Mat src = image.depth() == CV_16U ? image : to_u16(image);
    cv::Mat v(src.size(), CV_8U);
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            const std::uint16_t* s = src.ptr<std::uint16_t>(y);
            std::uint8_t* d = v.ptr<std::uint8_t>(y);
            for (int x = 0; x < src.cols; ++x) d[x] = static_cast<std::uint8_t>(s[x] >> 8);
        }
    });
    return v;
}

namespace {

// Counts key(value) over the image, one stripe of rows per core. Interleaved tables (Ways) keep
// runs of equal values (the smooth disk) from waiting on each other's increments.
template <class T, int Ways, class Key>
std::vector<std::uint64_t> countLevels(const cv::Mat& image, std::size_t bins, Key key) {
    std::vector<std::uint64_t> total(bins, 0);
    std::mutex lock;
    cv::parallel_for_(cv::Range(0, image.rows), [&](const cv::Range& r) {
        // 32-bit counts are enough for one stripe of rows and halve the cache the tables take.
        std::vector<std::uint32_t> h(bins * Ways, 0);
        for (int y = r.start; y < r.end; ++y) {
            const T* s = image.ptr<T>(y);
            int x = 0;
            for (; x + Ways <= image.cols; x += Ways)
                for (int w = 0; w < Ways; ++w) ++h[static_cast<std::size_t>(w) * bins + key(s[x + w])];
            for (; x < image.cols; ++x) ++h[key(s[x])];
        }
        std::lock_guard<std::mutex> g(lock);
        for (std::size_t w = 0; w < static_cast<std::size_t>(Ways); ++w)
            for (std::size_t i = 0; i < bins; ++i) total[i] += h[w * bins + i];
    }, 2.0);  // one stripe per core: the tables are summed once per stripe
    return total;
}

}  // namespace

std::vector<std::uint64_t> histogram(const cv::Mat& image) {
    if (image.channels() != 1) throw std::invalid_argument("histogram of a colour image");
    if (image.depth() == CV_8U) return countLevels<std::uint8_t, 4>(image, 256, [](std::uint8_t v) { return v; });
    if (image.depth() == CV_16U)
        return countLevels<std::uint16_t, 2>(image, 65536, [](std::uint16_t v) { return v; });
    throw std::invalid_argument("histogram of an image that is neither 8 nor 16 bit");
}

std::vector<std::uint64_t> reduced_histogram(const cv::Mat& image) {
    CV_Assert(image.channels() == 1);
    const cv::Mat src = image.depth() == CV_16U ? image : to_u16(image);
    return countLevels<std::uint16_t, 4>(src, 256, [](std::uint16_t v) { return v >> 8; });
}

int value_at_rank(const std::vector<std::uint64_t>& hist, std::uint64_t k) {
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < hist.size(); ++i) {
        seen += hist[i];
        if (seen > k) return static_cast<int>(i);
    }
    throw std::out_of_range("rank beyond the number of values");
}

double percentile(const std::vector<std::uint64_t>& hist, double q) {
    const std::uint64_t n = std::accumulate(hist.begin(), hist.end(), std::uint64_t{0});
    if (n == 0) return 0;
    const double pos = q / 100.0 * static_cast<double>(n - 1);
    const auto lo = static_cast<std::uint64_t>(std::floor(pos));
    const double frac = pos - static_cast<double>(lo);
    const double a = value_at_rank(hist, lo);
    if (lo + 1 >= n) return a;
    const double b = value_at_rank(hist, lo + 1);
    // The symmetric form keeps the result exact at both ends of the interval.
    const double diff = b - a;
    return frac >= 0.5 ? b - diff * (1.0 - frac) : a + diff * frac;
}

}  // namespace pel::proc
