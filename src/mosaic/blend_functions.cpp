#include "mosaic/blend_functions.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>

#include "mosaic/blend_bands.h"

namespace pel {

namespace {

// Conversion of a filtered sample to the element type: integers truncate toward zero.
template <class T>
inline T store(double v) {
    return static_cast<T>(v);
}

// Read access to the rows of a level that may hold only a band of its rows; the others read as a
// row of zeros.
template <class T>
struct Rows {
    const T* base = nullptr;
    int first = 0, last = 0;  // stored rows
    int rows = 0;             // rows of the whole level
    int cols = 0, channels = 1;
    const T* zero = nullptr;
    std::size_t stride() const { return std::size_t(cols) * channels; }
    const T* operator()(int r) const { return r >= first && r < last ? base + std::size_t(r - first) * stride() : zero; }
};

template <class T>
Rows<T> rowsOf(const Image<T>& img, int first, int rows, const std::vector<T>& zero) {
    return {img.data(), first, first + img.rows(), rows, img.cols(), img.channels(), zero.data()};
}

// Row index mirrored about the edges with the edge sample repeated (d c b a | a b c d | d c b a).
inline int mirror(int i, int n) {
    const int period = 2 * n;
    i %= period;
    if (i < 0) i += period;
    return i < n ? i : period - 1 - i;
}

// Output rows are split among the cores when a level is large enough to pay for it.
template <class F>
void forRows(int a, int b, std::size_t rowSamples, F&& body) {
    if (b <= a) return;
    const double work = double(b - a) * double(rowSamples);
    if (work < 65536) {
        body(a, b);
        return;
    }
    const int stripes = std::min(b - a, 16);
    cv::parallel_for_(
        cv::Range(a, b), [&](const cv::Range& r) { body(r.start, r.end); }, stripes);
}

// Reduce: output rows [a, b) of a level of ceil(in.rows/2) rows, written to out.row(r - outFirst).
template <class T>
void reduceRows(const Rows<T>& in, Image<T>& out, int outFirst, int a, int b) {
    const int inCols = in.cols, ch = in.channels, outCols = (inCols + 1) / 2;
    forRows(a, b, in.stride(), [&](int r0, int r1) {
        std::vector<T> tmp(std::size_t(inCols) * ch);
        const std::size_t n = tmp.size();
        for (int ro = r0; ro < r1; ++ro) {
            const int r = 2 * ro;
            const T* p0 = in(mirror(r - 2, in.rows));
            const T* p1 = in(mirror(r - 1, in.rows));
            const T* p2 = in(mirror(r, in.rows));
            const T* p3 = in(mirror(r + 1, in.rows));
            const T* p4 = in(mirror(r + 2, in.rows));
            // Centre tap, outer pair, inner pair: the one fixed order of the sums.
            for (std::size_t j = 0; j < n; ++j)
                tmp[j] = store<T>(0.4 * double(p2[j]) + 0.05 * (double(p0[j]) + double(p4[j])) +
                                  0.25 * (double(p1[j]) + double(p3[j])));
            T* dst = out.row(ro - outFirst);
            auto tap = [&](int c, int k) { return double(tmp[std::size_t(mirror(c, inCols)) * ch + k]); };
            for (int co = 0; co < outCols; ++co) {
                const int c = 2 * co;
                if (c >= 2 && c + 2 < inCols) {
                    const T* t = tmp.data() + std::size_t(c) * ch;
                    for (int k = 0; k < ch; ++k)
                        dst[std::size_t(co) * ch + k] =
                            store<T>(0.4 * double(t[k]) + 0.05 * (double(t[k - 2 * ch]) + double(t[k + 2 * ch])) +
                                     0.25 * (double(t[k - ch]) + double(t[k + ch])));
                } else {
                    for (int k = 0; k < ch; ++k)
                        dst[std::size_t(co) * ch + k] = store<T>(0.4 * tap(c, k) + 0.05 * (tap(c - 2, k) + tap(c + 2, k)) +
                                                                 0.25 * (tap(c - 1, k) + tap(c + 1, k)));
                }
            }
        }
    });
}

enum class ExpandInto { Store, Subtract, Add };

// The expanded sample e combined into *dst as `mode` says.
template <ExpandInto mode, class T>
inline void combine(T* dst, T e) {
    if constexpr (mode == ExpandInto::Store) *dst = e;
    else if constexpr (mode == ExpandInto::Subtract) *dst = *dst - e;
    else *dst = e + *dst;
}

// The column pass of an expand: the row `tmp` (inCols samples of ch planes, zero beyond its ends)
// doubled into dst's outCols samples, even columns 0.8 / 0.1 + 0.1, odd ones 0.5 + 0.5.
template <ExpandInto mode, class T>
void expandColumns(const T* tmp, int inCols, int ch, T* dst, int outCols) {
    auto t = [&](int c, int k) { return c >= 0 && c < inCols ? double(tmp[std::size_t(c) * ch + k]) : 0.0; };
    auto generic = [&](int c) {
        const int q = c / 2;
        const std::size_t o = std::size_t(c) * ch;
        if (c % 2 == 0)
            for (int k = 0; k < ch; ++k) combine<mode>(dst + o + k, store<T>(0.8 * t(q, k) + 0.1 * (t(q - 1, k) + t(q + 1, k))));
        else
            for (int k = 0; k < ch; ++k) combine<mode>(dst + o + k, store<T>(0.5 * (t(q, k) + t(q + 1, k))));
    };
    int c = 0;
    if (ch == 1) {
        // Inside the row every tap exists: columns 2q and 2q + 1 for 1 <= q <= inCols - 2, with
        // the same sums as at the ends.
        for (; c < std::min(outCols, 2); ++c) generic(c);
        const int end = std::min(outCols, 2 * (inCols - 1));
        for (; c + 1 < end; c += 2) {
            const int q = c / 2;
            combine<mode>(dst + c, store<T>(0.8 * double(tmp[q]) + 0.1 * (double(tmp[q - 1]) + double(tmp[q + 1]))));
            combine<mode>(dst + c + 1, store<T>(0.5 * (double(tmp[q]) + double(tmp[q + 1]))));
        }
    }
    for (; c < outCols; ++c) generic(c);
}

// Expand of `in` to a level of outRows x outCols: output rows [a, b) combined with out.row(r -
// outFirst) as `mode` says (the expanded sample, the sample minus it, or it plus the sample).
template <class T>
void expandRows(const Rows<T>& in, int outRows, int outCols, Image<T>& out, int outFirst, int a, int b,
                ExpandInto mode) {
    const int inCols = in.cols, ch = in.channels;
    (void)outRows;
    forRows(a, b, std::size_t(outCols) * ch, [&](int r0, int r1) {
        std::vector<T> tmp(std::size_t(inCols) * ch);
        const std::size_t n = tmp.size();
        for (int r = r0; r < r1; ++r) {
            const int m = r / 2;
            // Along the rows: the zero-filled rows of the inserted level contribute nothing.
            if (r % 2 == 0) {
                const T* x0 = in(m);
                const T* xm = m - 1 >= 0 ? in(m - 1) : in.zero;
                const T* xp = m + 1 < in.rows ? in(m + 1) : in.zero;
                for (std::size_t j = 0; j < n; ++j)
                    tmp[j] = store<T>(0.8 * double(x0[j]) + 0.1 * (double(xm[j]) + double(xp[j])));
            } else {
                const T* x0 = in(m);
                const T* x1 = m + 1 < in.rows ? in(m + 1) : in.zero;
                for (std::size_t j = 0; j < n; ++j) tmp[j] = store<T>(0.5 * (double(x0[j]) + double(x1[j])));
            }
            // Along the columns, the same two phases.
            T* dst = out.row(r - outFirst);
            switch (mode) {
                case ExpandInto::Store: expandColumns<ExpandInto::Store>(tmp.data(), inCols, ch, dst, outCols); break;
                case ExpandInto::Subtract: expandColumns<ExpandInto::Subtract>(tmp.data(), inCols, ch, dst, outCols); break;
                case ExpandInto::Add: expandColumns<ExpandInto::Add>(tmp.data(), inCols, ch, dst, outCols); break;
            }
        }
    });
}

// Range of rows of a reduced level that can be non-zero when rows [a, b) of a level of n rows are.
std::pair<int, int> reducedRange(int a, int b, int n) {
    const int outRows = (n + 1) / 2;
    if (a >= b) return {0, 0};
    const int lo = std::max(0, a - 2 >= 0 ? (a - 2 + 1) / 2 : 0);
    const int hi = std::min(outRows, (b + 1) / 2 + 1);
    return {lo, std::max(lo, hi)};
}

// Range of rows of an expanded level (outRows rows) that can be non-zero when rows [a, b) are.
std::pair<int, int> expandedRange(int a, int b, int outRows) {
    if (a >= b) return {0, 0};
    const int lo = std::max(0, 2 * a - 2), hi = std::min(outRows, 2 * b + 1);
    return {lo, std::max(lo, hi)};
}

int halfUp(int n) { return (n + 1) / 2; }

// (R + B) / 2 rounded down.
inline std::int64_t halfDown(std::int64_t a, std::int64_t b) { return (a + b) >> 1; }
inline std::int32_t halfDown(std::int32_t a, std::int32_t b) { return std::int32_t((std::int64_t(a) + b) >> 1); }
inline double halfDown(double a, double b) { return std::floor((a + b) / 2); }

// One level of the join: the pyramid of image k (k >= 1) enters `J` at seam s; J's rows up to
// s + 1 hold the join so far; rows [s + 2, stop) are taken from B.
template <class T>
void joinLevel(Image<T>& J, const Rows<T>& B, int s, int stop) {
    const int rows = J.rows();
    const std::size_t n = J.rowSize();
    if (s - 1 >= 0 && s - 1 < rows) {
        T* d = J.row(s - 1);
        const T* b = B(s - 1);
        for (std::size_t j = 0; j < n; ++j) d[j] = store<T>(0.75 * double(d[j]) + 0.25 * double(b[j]));
    }
    if (s >= 0 && s < rows) {
        T* d = J.row(s);
        const T* b = B(s);
        for (std::size_t j = 0; j < n; ++j) d[j] = halfDown(d[j], b[j]);
    }
    if (s + 1 >= 0 && s + 1 < rows) {
        T* d = J.row(s + 1);
        const T* b = B(s + 1);
        for (std::size_t j = 0; j < n; ++j) d[j] = store<T>(0.25 * double(d[j]) + 0.75 * double(b[j]));
    }
    for (int r = std::max(0, s + 2); r < std::min(stop, rows); ++r) std::memcpy(J.row(r), B(r), n * sizeof(T));
}

// The first pyramid fills J's rows [0, stop).
template <class T>
void joinFirst(Image<T>& J, const Rows<T>& B, int stop) {
    for (int r = 0; r < std::min(stop, J.rows()); ++r) std::memcpy(J.row(r), B(r), J.rowSize() * sizeof(T));
}

// Rows of J that the next seam's cross-fade still reads, after pyramid k entered.
int joinStop(const std::vector<int>& mid, int k, int level, int rows) {
    if (k >= static_cast<int>(mid.size())) return rows;  // the last image: everything below its seam
    return std::min(rows, (mid[k] >> level) + 2);
}

}  // namespace

template <class T>
Image<T> im_reduce(const Image<T>& img) {
    Image<T> out(halfUp(img.rows()), halfUp(img.cols()), img.channels());
    if (img.empty()) return out;
    std::vector<T> zero(img.rowSize(), T(0));
    reduceRows(rowsOf(img, 0, img.rows(), zero), out, 0, 0, out.rows());
    return out;
}

template <class T>
Image<T> im_expand(const Image<T>& img, const Image<T>& templ) {
    if (img.rows() != halfUp(templ.rows()) || img.cols() != halfUp(templ.cols()))
        throw std::invalid_argument("im_expand: the image must have half the rows and columns of the template");
    Image<T> out(templ.rows(), templ.cols(), img.channels());
    if (out.empty()) return out;
    std::vector<T> zero(img.rowSize(), T(0));
    expandRows(rowsOf(img, 0, img.rows(), zero), out.rows(), out.cols(), out, 0, 0, out.rows(), ExpandInto::Store);
    return out;
}

template <class T>
Pyramid<T> gaussian_pyramid(const Image<T>& image, int layers) {
    Pyramid<T> g;
    g.push_back(image.clone());
    for (int k = 0; k < layers; ++k) g.push_back(im_reduce(g.back()));
    return g;
}

template <class T>
Pyramid<T> laplacian_pyramid(Pyramid<T> gauss) {
    for (std::size_t k = 0; k + 1 < gauss.size(); ++k) {
        Image<T>& g = gauss[k];
        const Image<T>& next = gauss[k + 1];
        if (next.rows() != halfUp(g.rows()) || next.cols() != halfUp(g.cols()))
            throw std::invalid_argument("laplacian_pyramid: levels do not halve");
        if (g.empty()) continue;
        std::vector<T> zero(next.rowSize(), T(0));
        expandRows(rowsOf(next, 0, next.rows(), zero), g.rows(), g.cols(), g, 0, 0, g.rows(), ExpandInto::Subtract);
    }
    return gauss;
}

template <class T>
Image<T> laplacian_collapse(Pyramid<T> pyr) {
    if (pyr.empty()) return {};
    for (int k = static_cast<int>(pyr.size()) - 2; k >= 0; --k) {
        Image<T>& lev = pyr[k];
        const Image<T>& coarse = pyr[k + 1];
        if (coarse.rows() != halfUp(lev.rows()) || coarse.cols() != halfUp(lev.cols()))
            throw std::invalid_argument("laplacian_collapse: levels do not halve");
        if (lev.empty()) continue;
        std::vector<T> zero(coarse.rowSize(), T(0));
        expandRows(rowsOf(coarse, 0, coarse.rows(), zero), lev.rows(), lev.cols(), lev, 0, 0, lev.rows(),
                   ExpandInto::Add);
    }
    return std::move(pyr[0]);
}

template <class T>
Pyramid<T> laplacian_pyr_join(const std::vector<Pyramid<T>>& lpi, const std::vector<int>& mid_point) {
    if (lpi.size() < 2) throw std::invalid_argument("laplacian_pyr_join: at least two pyramids are needed");
    if (mid_point.size() != lpi.size() - 1) throw std::invalid_argument("laplacian_pyr_join: one seam per pair");
    for (const auto& p : lpi) {
        if (p.size() != lpi[0].size()) throw std::invalid_argument("laplacian_pyr_join: pyramids of different depth");
        for (std::size_t i = 0; i < p.size(); ++i)
            if (!p[i].sameShape(lpi[0][i])) throw std::invalid_argument("laplacian_pyr_join: levels of different size");
    }
    Pyramid<T> out;
    for (std::size_t i = 0; i < lpi[0].size(); ++i) {
        const int level = static_cast<int>(i);
        Image<T> J(lpi[0][i].rows(), lpi[0][i].cols(), lpi[0][i].channels());
        std::vector<T> zero(J.rowSize(), T(0));
        for (std::size_t k = 0; k < lpi.size(); ++k) {
            const Image<T>& lev = lpi[k][i];
            const Rows<T> B = rowsOf(lev, 0, lev.rows(), zero);
            const int stop = joinStop(mid_point, static_cast<int>(k), level, J.rows());
            if (k == 0) joinFirst(J, B, stop);
            else joinLevel(J, B, mid_point[k - 1] >> level, stop);
        }
        out.push_back(std::move(J));
    }
    return out;
}

// ---- Band pyramids ----

template <class T>
std::vector<BandImage<T>> band_laplacian_pyramid(int first, int last, int cols, int canvasRows, int layers,
                                                 const std::function<void(int, T*)>& fillRow,
                                                 std::vector<BandImage<T>> spare) {
    const int ch = 1;
    // Level sizes and the rows that can be non-zero at each level.
    std::vector<int> rows{canvasRows}, colsAt{cols};
    std::vector<std::pair<int, int>> g{{first, last}};
    if (last <= first) g[0] = {0, 0};
    for (int k = 0; k < layers; ++k) {
        g.push_back(reducedRange(g[k].first, g[k].second, rows[k]));
        rows.push_back(halfUp(rows[k]));
        colsAt.push_back(halfUp(colsAt[k]));
    }
    // Each level is stored over the rows its Laplacian difference can reach.
    std::vector<std::pair<int, int>> stored = g;
    for (int k = 0; k < layers; ++k) {
        const auto e = expandedRange(g[k + 1].first, g[k + 1].second, rows[k]);
        if (e.first < e.second) {
            if (stored[k].first >= stored[k].second) stored[k] = e;
            else stored[k] = {std::min(stored[k].first, e.first), std::max(stored[k].second, e.second)};
        }
    }

    std::vector<BandImage<T>> pyr(layers + 1);
    for (int k = 0; k <= layers; ++k) {
        pyr[k].rows = rows[k];
        pyr[k].first = stored[k].first;
        const int h = stored[k].second - stored[k].first;
        if (static_cast<std::size_t>(k) < spare.size() && spare[k].data.reshape(h, colsAt[k], ch))
            pyr[k].data = std::move(spare[k].data);
        else
            pyr[k].data = Image<T>(h, colsAt[k], ch);
    }
    // Level 0: the band among zero rows.
    {
        Image<T>& d = pyr[0].data;
        for (int r = 0; r < d.rows(); ++r) {
            const int cr = pyr[0].first + r;
            if (cr >= first && cr < last) fillRow(cr, d.row(r));
            else std::fill(d.row(r), d.row(r) + d.rowSize(), T(0));
        }
    }
    for (int k = 1; k <= layers; ++k) {
        std::vector<T> zero(pyr[k - 1].data.rowSize(), T(0));
        const Rows<T> in = rowsOf(pyr[k - 1].data, pyr[k - 1].first, rows[k - 1], zero);
        reduceRows(in, pyr[k].data, pyr[k].first, pyr[k].first, pyr[k].last());
    }
    for (int k = 0; k < layers; ++k) {
        std::vector<T> zero(pyr[k + 1].data.rowSize(), T(0));
        const Rows<T> in = rowsOf(pyr[k + 1].data, pyr[k + 1].first, rows[k + 1], zero);
        expandRows(in, rows[k], colsAt[k], pyr[k].data, pyr[k].first, pyr[k].first, pyr[k].last(),
                   ExpandInto::Subtract);
    }
    return pyr;
}

template <class T>
std::vector<BandImage<T>> band_laplacian_pyramid(const Image<T>& band, int first, int canvasRows, int layers) {
    if (band.channels() != 1) throw std::invalid_argument("band_laplacian_pyramid: one plane only");
    return band_laplacian_pyramid<T>(first, first + band.rows(), band.cols(), canvasRows, layers, [&](int r, T* dst) {
        std::memcpy(dst, band.row(r - first), band.rowSize() * sizeof(T));
    });
}

template <class T>
PyramidJoin<T>::PyramidJoin(int rows, int cols, int layers, std::vector<int> mid_point, std::size_t level0Bytes)
    : mid_(std::move(mid_point)) {
    for (int k = 0; k <= layers; ++k) {
        levels_.emplace_back(rows, cols, 1, k == 0 ? level0Bytes : 0);
        rows = halfUp(rows);
        cols = halfUp(cols);
    }
}

template <class T>
void PyramidJoin<T>::add(int k, const std::vector<BandImage<T>>& pyr) {
    if (k != added_ || k > static_cast<int>(mid_.size()) || pyr.size() != levels_.size())
        throw std::invalid_argument("PyramidJoin: pyramids must be added in order, one per image");
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        const int level = static_cast<int>(i);
        Image<T>& J = levels_[i];
        if (pyr[i].rows != J.rows() || pyr[i].cols() != J.cols())
            throw std::invalid_argument("PyramidJoin: level of a different size");
        std::vector<T> zero(J.rowSize(), T(0));
        const Rows<T> B = rowsOf(pyr[i].data, pyr[i].first, pyr[i].rows, zero);
        const int stop = joinStop(mid_, k, level, J.rows());
        if (k == 0) joinFirst(J, B, stop);
        else joinLevel(J, B, mid_[k - 1] >> level, stop);
    }
    ++added_;
}

template <class T>
Image<T> PyramidJoin<T>::collapse(int keepRows) {
    if (added_ != static_cast<int>(mid_.size()) + 1) throw std::logic_error("PyramidJoin: not every pyramid was added");
    // Rows of each level that the kept rows of level 0 depend on.
    std::vector<int> need(levels_.size());
    need[0] = std::clamp(keepRows, 0, levels_[0].rows());
    for (std::size_t k = 1; k < levels_.size(); ++k)
        need[k] = need[k - 1] == 0 ? 0 : std::min(levels_[k].rows(), (need[k - 1] - 1) / 2 + 2);
    for (int k = static_cast<int>(levels_.size()) - 2; k >= 0; --k) {
        const Image<T>& coarse = levels_[k + 1];
        std::vector<T> zero(coarse.rowSize(), T(0));
        expandRows(rowsOf(coarse, 0, coarse.rows(), zero), levels_[k].rows(), levels_[k].cols(), levels_[k], 0, 0,
                   need[k], ExpandInto::Add);
        levels_.resize(k + 1);  // the coarser level is no longer needed
    }
    Image<T> out = std::move(levels_[0]);
    levels_.clear();
    return out;
}

namespace {

using Line = std::vector<double>;

Line reduceLine(const Line& in) {
    const int n = static_cast<int>(in.size());
    Line out(static_cast<std::size_t>(halfUp(n)), 0.0);
    for (int o = 0; o < static_cast<int>(out.size()); ++o) {
        const int r = 2 * o;
        out[o] = 0.4 * in[mirror(r, n)] + 0.05 * (in[mirror(r - 2, n)] + in[mirror(r + 2, n)]) +
                 0.25 * (in[mirror(r - 1, n)] + in[mirror(r + 1, n)]);
    }
    return out;
}

// Expanded to `rows` samples, zeros beyond the ends.
Line expandLine(const Line& in, int rows) {
    const int n = static_cast<int>(in.size());
    auto at = [&](int i) { return i >= 0 && i < n ? in[i] : 0.0; };
    Line out(static_cast<std::size_t>(rows), 0.0);
    for (int r = 0; r < rows; ++r) {
        const int m = r / 2;
        out[r] = r % 2 == 0 ? 0.8 * at(m) + 0.1 * (at(m - 1) + at(m + 1)) : 0.5 * (at(m) + at(m + 1));
    }
    return out;
}

}  // namespace

std::vector<double> joined_band_weight(int rows, const std::vector<std::pair<int, int>>& bands, int layers,
                                       const std::vector<int>& mid_point) {
    if (bands.size() != mid_point.size() + 1) throw std::invalid_argument("joined_band_weight: one seam per pair");
    std::vector<Line> joined;
    for (std::size_t k = 0; k < bands.size(); ++k) {
        // Laplacian pyramid of the mask of canvas k.
        std::vector<Line> g{Line(static_cast<std::size_t>(rows), 0.0)};
        for (int r = std::max(0, bands[k].first); r < std::min(rows, bands[k].second); ++r) g[0][r] = 1;
        for (int i = 0; i < layers; ++i) g.push_back(reduceLine(g.back()));
        for (int i = 0; i < layers; ++i) {
            const Line e = expandLine(g[i + 1], static_cast<int>(g[i].size()));
            for (std::size_t r = 0; r < g[i].size(); ++r) g[i][r] -= e[r];
        }
        if (k == 0) {
            joined = std::move(g);
            continue;
        }
        // The same rows as the join of the canvases: rows from the seam on from pyramid k, the
        // three rows about the seam cross-faded.
        for (int i = 0; i <= layers; ++i) {
            Line& J = joined[i];
            const Line& B = g[i];
            const int n = static_cast<int>(J.size());
            const int s = mid_point[k - 1] >> i;
            if (s - 1 >= 0 && s - 1 < n) J[s - 1] = 0.75 * J[s - 1] + 0.25 * B[s - 1];
            if (s >= 0 && s < n) J[s] = 0.5 * (J[s] + B[s]);
            if (s + 1 >= 0 && s + 1 < n) J[s + 1] = 0.25 * J[s + 1] + 0.75 * B[s + 1];
            for (int r = std::max(0, s + 2); r < n; ++r) J[r] = B[r];
        }
    }
    Line p = joined.back();
    for (int i = layers - 1; i >= 0; --i) {
        Line e = expandLine(p, static_cast<int>(joined[i].size()));
        for (std::size_t r = 0; r < e.size(); ++r) e[r] += joined[i][r];
        p = std::move(e);
    }
    return p;
}

#define PEL_BLEND_INSTANTIATE(T)                                                                            \
    template Image<T> im_reduce(const Image<T>&);                                                           \
    template Image<T> im_expand(const Image<T>&, const Image<T>&);                                          \
    template Pyramid<T> gaussian_pyramid(const Image<T>&, int);                                             \
    template Pyramid<T> laplacian_pyramid(Pyramid<T>);                                                      \
    template Image<T> laplacian_collapse(Pyramid<T>);                                                       \
    template Pyramid<T> laplacian_pyr_join(const std::vector<Pyramid<T>>&, const std::vector<int>&);        \
    template std::vector<BandImage<T>> band_laplacian_pyramid(const Image<T>&, int, int, int);             \
    template std::vector<BandImage<T>> band_laplacian_pyramid(int, int, int, int, int,                      \
                                                              const std::function<void(int, T*)>&,          \
                                                              std::vector<BandImage<T>>);                   \
    template class PyramidJoin<T>;

PEL_BLEND_INSTANTIATE(double)
PEL_BLEND_INSTANTIATE(std::int64_t)
PEL_BLEND_INSTANTIATE(std::int32_t)

}  // namespace pel
