#include "proc/line_flatten.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "core/print.h"
#include "proc/levels.h"
#include "proc/limb_profile.h"
#include "proc/proc_messages.h"
#include "proc/vector_clones.h"

namespace pel::proc {

namespace {

// Order statistics of one line's values. The values are first counted in 256 buckets of their
// 16-bit level / 256; only the bucket holding the wanted rank is then ordered, which keeps the
// selection to a few short passes for the smooth rows of a solar disk.
template <class T>
class RankSelector {
public:
    // Takes the values of a run of pixels that are inside the mask and not 0, bucketing them on
    // the way: one pass, without a branch per pixel.
    void loadMasked(const T* s, const std::uint8_t* m, int n) {
        const auto un = static_cast<std::size_t>(std::max(n, 0));
        values_.resize(un);
        keys_.resize(un);
        counts_.fill(0);
        // Through plain pointers: byte stores through the vectors could alias their bookkeeping
        // and keep the loop slow.
        T* v = values_.data();
        std::uint8_t* keys = keys_.data();
        std::uint32_t* counts = counts_.data();
        std::size_t kept = 0;
        for (std::size_t x = 0; x < un; ++x) {
            const T value = s[x];
            const std::uint8_t k = key(value);
            const std::uint32_t counted = static_cast<std::uint32_t>((m[x] != 0) & (value != 0));
            v[kept] = value;
            keys[kept] = k;
            // Four interleaved tables: neighbouring pixels of a smooth row share a bucket, and
            // one table would make every increment wait for the one before.
            counts[(x & 3) * 256 + k] += counted;
            kept += counted;
        }
        values_.resize(kept);
        keys_.resize(kept);
    }

    // Takes values gathered elsewhere (all counted).
    void load(const std::vector<T>& values) {
        values_ = values;
        const std::size_t n = values_.size();
        keys_.resize(n);
        counts_.fill(0);
        const T* v = values_.data();
        std::uint8_t* keys = keys_.data();
        std::uint32_t* counts = counts_.data();
        for (std::size_t i = 0; i < n; ++i) keys[i] = key(v[i]);
        for (std::size_t i = 0; i < n; ++i) ++counts[(i & 3) * 256 + keys[i]];
    }

    std::size_t size() const { return values_.size(); }

    // The values of ranks k - 1 and k (k >= 1), or of rank k alone (k = 0: both the same), of
    // the values loaded; k below size().
    std::pair<T, T> around(std::size_t k) {
        const auto [bk, firstK] = bucketOf(k);
        gather(bk);
        const std::size_t ik = k - firstK;
        std::nth_element(bucket_.begin(), bucket_.begin() + static_cast<std::ptrdiff_t>(ik), bucket_.end());
        const T atK = bucket_[ik];
        if (k == 0) return {atK, atK};
        if (ik > 0) return {*std::max_element(bucket_.begin(), bucket_.begin() + static_cast<std::ptrdiff_t>(ik)), atK};
        // Rank k - 1 is the largest value of the nearest non-empty bucket below.
        const auto [bPrev, unused] = bucketOf(k - 1);
        gather(bPrev);
        return {*std::max_element(bucket_.begin(), bucket_.end()), atK};
    }

private:
    // The bucket of a value: its 16-bit level / 256 (floating values clamped to 0..65535 first,
    // NaN to 0), computed without branches.
    static std::uint8_t key(T v) {
        if constexpr (std::is_integral_v<T>) {
            return static_cast<std::uint8_t>(v >> 8);
        } else {
            const T c = v > T(0) ? (v < T(65535) ? v : T(65535)) : T(0);
            return static_cast<std::uint8_t>(static_cast<int>(c) >> 8);
        }
    }
    std::pair<int, std::size_t> bucketOf(std::size_t k) const {
        std::size_t before = 0;
        int b = 0;
        auto count = [&](int bin) {
            const auto u = static_cast<std::size_t>(bin);
            return std::size_t{counts_[u]} + counts_[256 + u] + counts_[512 + u] + counts_[768 + u];
        };
        while (before + count(b) <= k) before += count(b++);
        return {b, before};
    }
    void gather(int b) {
        const std::size_t n = values_.size();
        bucket_.resize(n);
        T* out = bucket_.data();
        const T* v = values_.data();
        const std::uint8_t* keys = keys_.data();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            out[kept] = v[i];
            kept += static_cast<std::size_t>(keys[i] == b);
        }
        bucket_.resize(kept);
    }

    std::vector<T> values_;
    std::vector<std::uint8_t> keys_;
    std::array<std::uint32_t, 4 * 256> counts_{};
    std::vector<T> bucket_;
};

// Median of the values loaded into the selector, as the whole number the flat image holds.
template <class T>
double lineFlat(RankSelector<T>& select) {
    const std::size_t n = select.size();
    if (n == 0) return std::numeric_limits<double>::quiet_NaN();
    const auto [below, at] = select.around(n / 2);
    const double median = n % 2 ? static_cast<double>(at) : (static_cast<double>(below) + static_cast<double>(at)) / 2.0;
    // Truncated to a 16-bit whole number; a median below 1 would divide by 0 and gives 1.
    const double whole = std::min(65535.0, std::floor(median));
    return whole >= 1 ? whole : 1;
}

// The first and one past the last column of a mask row that are inside (first == last when the
// row has none), eight bytes at a time.
std::pair<int, int> insideSpan(const std::uint8_t* m, int n) {
    auto word = [&](int x) {
        std::uint64_t w;
        std::memcpy(&w, m + x, 8);
        return w;
    };
    int first = 0;
    while (first + 8 <= n && word(first) == 0) first += 8;
    while (first < n && m[first] == 0) ++first;
    if (first == n) return {n, n};
    int last = n;
    while (last - 8 >= first && word(last - 8) == 0) last -= 8;
    while (m[last - 1] == 0) --last;
    return {first, last};
}

template <class T>
std::vector<double> rowFlats(const cv::Mat& image, const cv::Mat& mask) {
    std::vector<double> flats(static_cast<std::size_t>(image.rows), std::numeric_limits<double>::quiet_NaN());
    cv::parallel_for_(cv::Range(0, image.rows), [&](const cv::Range& r) {
        RankSelector<T> select;
        for (int y = r.start; y < r.end; ++y) {
            const std::uint8_t* m = mask.ptr<std::uint8_t>(y);
            const auto [x0, x1] = insideSpan(m, image.cols);
            select.loadMasked(image.ptr<T>(y) + x0, m + x0, x1 - x0);
            flats[static_cast<std::size_t>(y)] = lineFlat(select);
        }
    });
    return flats;
}

template <class T>
std::vector<double> columnFlats(const cv::Mat& image, const cv::Mat& mask) {
    // Columns are gathered a block at a time while walking down the rows, so that every read is
    // a short run of neighbouring pixels.
    constexpr int kBlock = 64;
    std::vector<double> flats(static_cast<std::size_t>(image.cols), std::numeric_limits<double>::quiet_NaN());
    const int blocks = (image.cols + kBlock - 1) / kBlock;
    cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range& r) {
        std::vector<std::vector<T>> values(kBlock);
        for (auto& v : values) v.reserve(static_cast<std::size_t>(image.rows));
        RankSelector<T> select;
        for (int b = r.start; b < r.end; ++b) {
            const int x0 = b * kBlock, x1 = std::min(image.cols, x0 + kBlock);
            for (auto& v : values) v.clear();
            for (int y = 0; y < image.rows; ++y) {
                const T* s = image.ptr<T>(y);
                const std::uint8_t* m = mask.ptr<std::uint8_t>(y);
                for (int x = x0; x < x1; ++x)
                    if (m[x] && s[x] != 0) values[static_cast<std::size_t>(x - x0)].push_back(s[x]);
            }
            for (int x = x0; x < x1; ++x) {
                select.load(values[static_cast<std::size_t>(x - x0)]);
                flats[static_cast<std::size_t>(x)] = lineFlat(select);
            }
        }
    });
    return flats;
}

// Values as 16-bit whole numbers: truncated toward zero and clamped to 0..65535 (NaN gives 0).
inline double clampWhole(double v) { return v > 0 ? std::min(v, 65535.0) : 0.0; }

// One row of the output, written without branches so that the loop runs on vector registers.
template <class T>
void flattenRowLoop(const T* s, const std::uint8_t* m, const double* f, std::uint16_t* d, int n) {
    for (int x = 0; x < n; ++x) {
        const double v = static_cast<double>(s[x]);
        // A bright feature saturates at the top of the range; it never wraps or turns dark.
        const double scaled = v / f[x] * kFlatScale;
        d[x] = static_cast<std::uint16_t>(clampWhole(m[x] ? scaled : v));
    }
}

PEL_VECTOR_CLONES void flattenRow(const std::uint8_t* s, const std::uint8_t* m, const double* f, std::uint16_t* d, int n) {
    flattenRowLoop(s, m, f, d, n);
}
PEL_VECTOR_CLONES void flattenRow(const std::uint16_t* s, const std::uint8_t* m, const double* f, std::uint16_t* d, int n) {
    flattenRowLoop(s, m, f, d, n);
}
PEL_VECTOR_CLONES void flattenRow(const float* s, const std::uint8_t* m, const double* f, std::uint16_t* d, int n) {
    flattenRowLoop(s, m, f, d, n);
}
PEL_VECTOR_CLONES void flattenRow(const double* s, const std::uint8_t* m, const double* f, std::uint16_t* d, int n) {
    flattenRowLoop(s, m, f, d, n);
}

// Pixels outside the mask: their values as 16-bit whole numbers.
template <class T>
void copyWhole(const T* __restrict s, std::uint16_t* __restrict d, int n) {
    for (int x = 0; x < n; ++x) d[x] = static_cast<std::uint16_t>(clampWhole(static_cast<double>(s[x])));
}

template <class T>
std::vector<double> flatsOf(const cv::Mat& image, const cv::Mat& mask, FlattenAxis axis) {
    return axis == FlattenAxis::Rows ? rowFlats<T>(image, mask) : columnFlats<T>(image, mask);
}

template <class T>
cv::Mat applyFlats(const cv::Mat& image, std::vector<double> flats, const cv::Mat& mask, FlattenAxis axis) {
    for (double& f : flats)
        if (std::isnan(f)) f = 1;
    cv::Mat out(image.size(), CV_16U);
    cv::parallel_for_(cv::Range(0, image.rows), [&](const cv::Range& r) {
        std::vector<double> rowFlat(static_cast<std::size_t>(image.cols));
        for (int y = r.start; y < r.end; ++y) {
            const T* s = image.ptr<T>(y);
            const std::uint8_t* m = mask.ptr<std::uint8_t>(y);
            std::uint16_t* d = out.ptr<std::uint16_t>(y);
            const double* f = flats.data();
            if (axis == FlattenAxis::Rows) {
                std::fill(rowFlat.begin(), rowFlat.end(), flats[static_cast<std::size_t>(y)]);
                f = rowFlat.data();
            }
            // Outside the mask's span the values are only copied; the division runs inside it.
            const auto [x0, x1] = insideSpan(m, image.cols);
            copyWhole(s, d, x0);
            flattenRow(s + x0, m + x0, f + x0, d + x0, x1 - x0);
            copyWhole(s + x1, d + x1, image.cols - x1);
        }
    });
    return out;
}

// Runs `work.template operator()<T>(image)` for the sample type of a one-plane image; signed
// data go through double precision, as everything else here.
template <class Work>
auto byDepth(const cv::Mat& image, Work work) {
    switch (image.depth()) {
        case CV_8U: return work.template operator()<std::uint8_t>(image);
        case CV_16U: return work.template operator()<std::uint16_t>(image);
        case CV_32F: return work.template operator()<float>(image);
        case CV_64F: return work.template operator()<double>(image);
        default: {
            cv::Mat f;
            image.convertTo(f, CV_64F);
            return work.template operator()<double>(f);
        }
    }
}

}  // namespace

std::vector<double> line_flats(const cv::Mat& image, const cv::Mat& mask, FlattenAxis axis) {
    CV_Assert(image.channels() == 1 && mask.type() == CV_8U && mask.size() == image.size());
    return byDepth(image, [&]<class T>(const cv::Mat& m) { return flatsOf<T>(m, mask, axis); });
}

cv::Mat apply_flats(const cv::Mat& image, const std::vector<double>& flats, const cv::Mat& mask, FlattenAxis axis) {
    CV_Assert(image.channels() == 1 && mask.type() == CV_8U && mask.size() == image.size());
    CV_Assert(flats.size() == static_cast<std::size_t>(axis == FlattenAxis::Rows ? image.rows : image.cols));
    return byDepth(image, [&]<class T>(const cv::Mat& m) { return applyFlats<T>(m, flats, mask, axis); });
}

cv::Mat median_flatten(const cv::Mat& image, const cv::Mat& mask, FlattenAxis axis) {
    return apply_flats(image, line_flats(image, mask, axis), mask, axis);
}

cv::Mat disk_mask(cv::Size size, int radius) {
    cv::Mat mask(size, CV_8U);
    const long long cx = size.width / 2, cy = size.height / 2, r2 = static_cast<long long>(radius) * radius;
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            std::uint8_t* m = mask.ptr<std::uint8_t>(y);
            std::memset(m, 0, static_cast<std::size_t>(size.width));
            // Columns with (x - cx)^2 < r2 - (y - cy)^2: |x - cx| <= s, s the largest whole number
            // whose square is below the remainder.
            const long long rem = r2 - (y - cy) * (y - cy);
            if (rem <= 0) continue;
            auto s = static_cast<long long>(std::sqrt(static_cast<double>(rem - 1)));
            while (s * s >= rem) --s;
            while ((s + 1) * (s + 1) < rem) ++s;
            const long long x0 = std::max(0LL, cx - s), x1 = std::min<long long>(size.width - 1, cx + s);
            if (x0 <= x1) std::memset(m + x0, 255, static_cast<std::size_t>(x1 - x0 + 1));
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

std::optional<cv::Mat> flatten_disk(const cv::Mat& image, bool limb) {
    if (image.empty()) return std::nullopt;
    if (image.channels() != 1) {
        print(tr(kMsgColourImage));
        return std::nullopt;
    }
    const cv::Mat mask = pic_histo(image);
    if (!limb) return helium_flat(image, mask);
    // The limb darkening divided out inside the disk first; the columns then even out the drift.
    return helium_flat(even_limb(image, mask, mask, disk_geometry(mask)), mask);
}

}  // namespace pel::proc
