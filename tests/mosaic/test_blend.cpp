// The multiresolution spline: reduce, expand, pyramids, collapse and join.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "mosaic/blend_bands.h"
#include "mosaic/blend_functions.h"

namespace {

using pel::Image;
using I64 = std::int64_t;

// Every sample of every channel is set to v; with ch left out the image has one channel.
template <class T>
Image<T> constant(int rows, int cols, T v, int ch = 1) {
    Image<T> im(rows, cols, ch);
    im.fill(v);
    return im;
}

// The fixed seed gives the same samples on each run of one build. The default range reaches below
// zero and past 16 bits, and for integer T the cast truncates toward zero, so -2.7 is stored as
// -2.
template <class T>
Image<T> randomImage(int rows, int cols, int ch, unsigned seed, double lo = -3000, double hi = 70000) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(lo, hi);
    Image<T> im(rows, cols, ch);
    for (std::size_t i = 0; i < im.size(); ++i) im.data()[i] = static_cast<T>(d(gen));
    return im;
}

// The filters written the long way: the whole zero-filled or mirrored array filtered sample by
// sample along the rows, stored, then along the columns, with the taps summed centre, outer pair,
// inner pair. The library's polyphase filters must agree with it exactly.
template <class T>
Image<T> filterRows(const Image<T>& in, const double w[3], bool mirrorEdges) {
    Image<T> out(in.rows(), in.cols(), in.channels());
    auto get = [&](int r, int c, int k) -> double {
        if (r < 0 || r >= in.rows()) {
            // Rows past an edge read as zero, or are reflected about it: -1 maps to 0, -2 to 1,
            // rows to rows - 1. The loop repeats the reflection for images shorter than the
            // two-row reach: with one row, -2 goes to 1 and then to 0.
            if (!mirrorEdges) return 0;
            while (r < 0 || r >= in.rows()) r = r < 0 ? -r - 1 : 2 * in.rows() - 1 - r;
        }
        return double(in.at(r, c, k));
    };
    // For integer T the cast truncates each row-pass result toward zero before the column pass
    // reads it, so the library has to round at the same two points to match.
    for (int r = 0; r < in.rows(); ++r)
        for (int c = 0; c < in.cols(); ++c)
            for (int k = 0; k < in.channels(); ++k)
                out.at(r, c, k) = static_cast<T>(w[0] * get(r, c, k) + w[2] * (get(r - 2, c, k) + get(r + 2, c, k)) +
                                                 w[1] * (get(r - 1, c, k) + get(r + 1, c, k)));
    return out;
}

template <class T>
Image<T> transposed(const Image<T>& in) {
    Image<T> out(in.cols(), in.rows(), in.channels());
    for (int r = 0; r < in.rows(); ++r)
        for (int c = 0; c < in.cols(); ++c)
            for (int k = 0; k < in.channels(); ++k) out.at(c, r, k) = in.at(r, c, k);
    return out;
}

// Reduce taps sum to 0.4 + 2 x 0.25 + 2 x 0.05 = 1, so a constant is kept. Expand taps sum to 2,
// but only even samples of the zero-stuffed input are set: an even output sees 0.8 + 0.1 + 0.1 and
// an odd one 0.5 + 0.5, weight 1 along each axis.
const double kReduce[3] = {0.4, 0.25, 0.05};
const double kExpand[3] = {0.8, 0.5, 0.1};

template <class T>
Image<T> slowReduce(const Image<T>& in) {
    // Mirrored edges, then every second row and column from 0; (n + 1) / 2 keeps the last one when
    // n is odd: 5 rows give 3, 4 give 2, 1 gives 1.
    Image<T> f = transposed(filterRows(transposed(filterRows(in, kReduce, true)), kReduce, true));
    Image<T> out((in.rows() + 1) / 2, (in.cols() + 1) / 2, in.channels());
    for (int r = 0; r < out.rows(); ++r)
        for (int c = 0; c < out.cols(); ++c)
            for (int k = 0; k < in.channels(); ++k) out.at(r, c, k) = f.at(2 * r, 2 * c, k);
    return out;
}

template <class T>
Image<T> slowExpand(const Image<T>& in, int rows, int cols) {
    // Input samples go to even rows and columns of a zero canvas of the target shape; in may have
    // at most (rows + 1) / 2 rows and (cols + 1) / 2 columns, or 2 * r and 2 * c leave the canvas.
    Image<T> z = Image<T>::zeros(rows, cols, in.channels());
    for (int r = 0; r < in.rows(); ++r)
        for (int c = 0; c < in.cols(); ++c)
            for (int k = 0; k < in.channels(); ++k) z.at(2 * r, 2 * c, k) = in.at(r, c, k);
    // Zero-filled edges drop the taps that fall outside, so samples next to a border get less than
    // full weight.
    return transposed(filterRows(transposed(filterRows(z, kExpand, false)), kExpand, false));
}

TEST(Blend, ShapesOfReduceAndExpand) {
    struct Case { int rows, cols, ch, outRows, outCols; };
    // Halving rounds up and keeps the channel count: 5 x 4 gives 3 x 2, 1 x 7 gives 1 x 4, 1 x 1
    // stays 1 x 1.
    for (const Case c : {Case{5, 4, 1, 3, 2}, Case{1, 7, 1, 1, 4}, Case{8, 9, 3, 4, 5}, Case{1, 1, 1, 1, 1}}) {
        const auto img = randomImage<double>(c.rows, c.cols, c.ch, 1);
        const auto r = pel::im_reduce(img);
        EXPECT_EQ(r.rows(), c.outRows);
        EXPECT_EQ(r.cols(), c.outCols);
        EXPECT_EQ(r.channels(), c.ch);
        const auto e = pel::im_expand(r, img);
        EXPECT_TRUE(e.sameShape(img)) << c.rows << "x" << c.cols;
    }
    // The second argument sets the shape; 5 rows need (5 + 1) / 2 = 3 reduced rows, so a 2 x 2
    // source is refused.
    EXPECT_THROW(pel::im_expand(constant<double>(2, 2, 1), constant<double>(5, 4, 1)), std::invalid_argument);
}

TEST(Blend, FiltersAgreeWithTheLongWayExactly) {
    for (const auto& [rows, cols, ch] : {std::tuple{5, 4, 1}, {1, 6, 1}, {2, 3, 1}, {17, 12, 3}, {33, 40, 1}}) {
        const auto d = randomImage<double>(rows, cols, ch, rows * 7 + cols);
        const auto i = randomImage<I64>(rows, cols, ch, rows * 11 + cols);
        EXPECT_TRUE(pel::im_reduce(d) == slowReduce(d)) << rows << "x" << cols;
        EXPECT_TRUE(pel::im_reduce(i) == slowReduce(i)) << rows << "x" << cols;
        // Expand is fed the slow reduction, so its check does not depend on the library's reduce.
        const auto rd = slowReduce(d);
        const auto ri = slowReduce(i);
        EXPECT_TRUE(pel::im_expand(rd, d) == slowExpand(rd, rows, cols)) << rows << "x" << cols;
        EXPECT_TRUE(pel::im_expand(ri, i) == slowExpand(ri, rows, cols)) << rows << "x" << cols;
    }
}

TEST(Blend, ConstantsUnderReduceAndExpand) {
    const auto c43 = constant<I64>(9, 7, 43);  // odd sizes: the last row and column are even ones
    const auto r = pel::im_reduce(c43);
    // The constant survives reduce exactly because mirroring keeps all five taps at the edges and
    // they sum to one.
    for (std::size_t k = 0; k < r.size(); ++k) ASSERT_EQ(r.data()[k], 43);
    // Expanded back: 43 inside (summed left to right it would come out 42), darker at the edges.
    const auto e = pel::im_expand(r, c43);
    // At an edge one outer tap falls outside the zero-filled expand: rows 0 and 8 are even, so
    // along that axis the weight is 0.8 + 0.1 = 0.9 and the sample drops below 43.
    for (int y = 0; y < e.rows(); ++y)
        for (int x = 0; x < e.cols(); ++x) {
            const bool edge = y == 0 || x == 0 || y == e.rows() - 1 || x == e.cols() - 1;
            if (edge) {
                EXPECT_LT(e.at(y, x), 43) << y << "," << x;
            } else {
                EXPECT_EQ(e.at(y, x), 43) << y << "," << x;
            }
        }
    // Floating samples of a non-integer value, three channels, are held to 1e-9 rather than exact
    // equality.
    const auto d = pel::im_reduce(constant<double>(6, 7, 1000.25, 3));
    for (std::size_t k = 0; k < d.size(); ++k) ASSERT_NEAR(d.data()[k], 1000.25, 1e-9);
}

TEST(Blend, CollapseOfAnUnchangedPyramidGivesItsInputBack) {
    for (const auto& [rows, cols, ch, layers] : {std::tuple{64, 48, 1, 7}, {37, 21, 1, 3}, {15, 30, 3, 4}, {1, 9, 1, 2}}) {
        const auto i = randomImage<I64>(rows, cols, ch, 3);
        // Integer samples must come back exactly; doubles below only within 1e-7.
        EXPECT_TRUE(pel::laplacian_collapse(pel::laplacian_pyramid(pel::gaussian_pyramid(i, layers))) == i);
        const auto d = randomImage<double>(rows, cols, ch, 4);
        const auto back = pel::laplacian_collapse(pel::laplacian_pyramid(pel::gaussian_pyramid(d, layers)));
        for (std::size_t k = 0; k < d.size(); ++k) ASSERT_NEAR(back.data()[k], d.data()[k], 1e-7);
    }
    // Three reductions give four levels, the input first: 40 x 30, 20 x 15, 10 x 8, 5 x 4.
    const auto g = pel::gaussian_pyramid(randomImage<I64>(40, 30, 1, 5), 3);
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[3].rows(), 5);
    EXPECT_EQ(g[3].cols(), 4);
    const auto l = pel::laplacian_pyramid(pel::gaussian_pyramid(randomImage<I64>(40, 30, 1, 5), 3));
    EXPECT_TRUE(l[3] == g[3]);  // the coarse residue is the last Gaussian level
}

TEST(Blend, JoinTakesRowsAboveAndBelowTheSeamAndCrossFadesThree) {
    struct Case { I64 a, b; int seam; I64 above, mid, below; };
    // 3/4 a + 1/4 b and 1/4 a + 3/4 b truncated toward zero; (a + b) / 2 rounded down.
    for (const Case c : {Case{100, 200, 10, 125, 150, 175}, Case{-5, -6, 10, -5, -6, -5}, Case{7, 0, 6, 5, 3, 1},
                         Case{-5, -6, 0, 0, -6, -5}}) {
        std::vector<pel::Pyramid<I64>> lpi;
        for (I64 v : {c.a, c.b}) {
            pel::Pyramid<I64> p;
            p.push_back(constant<I64>(20, 3, v));
            p.push_back(constant<I64>(10, 2, v));
            lpi.push_back(std::move(p));
        }
        // One seam per adjacent pair; each level is joined at the seam halved once per level down.
        const auto j = pel::laplacian_pyr_join(lpi, {c.seam});
        const int s = c.seam;
        for (int r = 0; r < 20; ++r) {
            // Rows up to s - 2 come from a and rows from s + 2 on from b, with three mixed rows
            // between. With seam 0 the row above is -1, so row 0 holds the mid value and row 1 the
            // below one.
            const I64 want = r < s - 1 ? c.a : r == s - 1 ? c.above : r == s ? c.mid : r == s + 1 ? c.below : c.b;
            EXPECT_EQ(j[0].at(r, 1), want) << "seam " << s << " row " << r;
        }
        // The next level joins at the halved seam.
        EXPECT_EQ(j[1].at(s / 2, 0), (c.a + c.b) >> 1);
        // Level 1 has 10 rows; the check two rows past the halved seam is made only where that row
        // exists.
        if (s / 2 + 2 < 10) {
            EXPECT_EQ(j[1].at(s / 2 + 2, 0), c.b);
        }
    }
    // Three images: the middle one between the two seams.
    std::vector<pel::Pyramid<double>> three;
    for (double v : {1.0, 2.0, 3.0}) {
        pel::Pyramid<double> p;
        p.push_back(constant<double>(30, 2, v));
        three.push_back(std::move(p));
    }
    // Two seams for three images: rows between the first seam and the second come from the middle
    // image.
    const auto j = pel::laplacian_pyr_join(three, {8, 20});
    EXPECT_EQ(j[0].at(5, 0), 1.0);
    EXPECT_EQ(j[0].at(14, 0), 2.0);
    EXPECT_EQ(j[0].at(25, 0), 3.0);
    EXPECT_EQ(j[0].at(20, 0), 2.0);  // (2 + 3) / 2 rounded down
    // A single pyramid with no seams is refused with invalid_argument.
    EXPECT_THROW(pel::laplacian_pyr_join(std::vector<pel::Pyramid<double>>(1), {}), std::invalid_argument);
}

// A canvas that is zero outside one band of rows: the band pyramid and the streamed join must give
// what the whole-canvas functions give, sample for sample.
TEST(Blend, BandPyramidsAndStreamedJoinMatchTheWholeCanvas) {
    // Each seam lies inside the overlap of its two bands: 50 in rows 40 to 60, 93 in rows 85 to
    // 100; the last band reaches the canvas's 150 rows.
    const int rows = 150, cols = 37, layers = 5;
    struct Band { int first, last; };
    const std::vector<Band> bands{{0, 61}, {40, 101}, {85, 150}};
    const std::vector<int> seams{50, 93};
    std::vector<pel::Pyramid<I64>> whole;
    pel::PyramidJoin<I64> join(rows, cols, layers, seams);
    for (std::size_t k = 0; k < bands.size(); ++k) {
        const auto band = randomImage<I64>(bands[k].last - bands[k].first, cols, 1, 40 + unsigned(k), 0, 60000);
        auto canvas = Image<I64>::zeros(rows, cols);
        for (int r = 0; r < band.rows(); ++r)
            for (int c = 0; c < cols; ++c) canvas.at(bands[k].first + r, c) = band.at(r, c);
        whole.push_back(pel::laplacian_pyramid(pel::gaussian_pyramid(canvas, layers)));
        // Each level holds rows first up to last() of a level with bp[i].rows rows; the loop below
        // reads every row outside that range as zero against the whole-canvas level.
        const auto bp = pel::band_laplacian_pyramid(band, bands[k].first, rows, layers);
        ASSERT_EQ(bp.size(), whole.back().size());
        for (std::size_t i = 0; i < bp.size(); ++i) {
            const auto& lev = whole.back()[i];
            ASSERT_EQ(bp[i].rows, lev.rows());
            for (int r = 0; r < lev.rows(); ++r)
                for (int c = 0; c < lev.cols(); ++c) {
                    const I64 v = r >= bp[i].first && r < bp[i].last() ? bp[i].data.at(r - bp[i].first, c) : 0;
                    ASSERT_EQ(v, lev.at(r, c)) << "image " << k << " level " << i << " row " << r;
                }
        }
        join.add(int(k), bp);
    }
    const auto joined = pel::laplacian_collapse(pel::laplacian_pyr_join(whole, seams));
    // The streamed result has all 150 rows, but only rows below 120 are compared with the
    // whole-canvas join.
    const auto streamed = join.collapse(120);
    ASSERT_EQ(streamed.rows(), rows);
    for (int r = 0; r < 120; ++r)
        for (int c = 0; c < cols; ++c) ASSERT_EQ(streamed.at(r, c), joined.at(r, c)) << r << "," << c;
}

}  // namespace

TEST(Blend, ThirtyTwoBitJoinGivesTheSixtyFourBitResult) {
    // The mosaic joins on 32-bit samples while the strips stay well inside that range: the same
    // pyramids, seams and collapse sample for sample, sharp edges and values up to 2^26 included.
    const int rows = 300, cols = 211, layers = 6;
    const std::vector<std::pair<int, int>> bands{{0, 130}, {90, 220}, {180, 300}};
    const std::vector<int> seams{110, 200};
    // The second range puts samples up to 2^26 - 1 = 67108863, far past 16 bits.
    for (const double hi : {65535.0, double(1 << 26) - 1}) {
        pel::PyramidJoin<I64> wide(rows, cols, layers, seams);
        // The fifth argument, rows x cols x 8 = 506400, is checked below against the capacity of
        // the collapsed image.
        pel::PyramidJoin<std::int32_t> narrow(rows, cols, layers, seams, std::size_t(rows) * cols * 8);
        for (std::size_t k = 0; k < bands.size(); ++k) {
            const auto band = randomImage<I64>(bands[k].second - bands[k].first, cols, 1, 70 + unsigned(k), 0, hi);
            // Canvas row r is read as band row r minus the band's first row and cast to dst's
            // element type, so one lambda feeds the 64-bit and the 32-bit pyramid the same
            // samples.
            auto fill = [&](int r, auto* dst) {
                for (int c = 0; c < cols; ++c) dst[c] = static_cast<std::remove_pointer_t<decltype(dst)>>(band.at(r - bands[k].first, c));
            };
            wide.add(int(k), pel::band_laplacian_pyramid<I64>(bands[k].first, bands[k].second, cols, rows, layers,
                                                              [&](int r, I64* d) { fill(r, d); }));
            narrow.add(int(k), pel::band_laplacian_pyramid<std::int32_t>(bands[k].first, bands[k].second, cols, rows,
                                                                         layers, [&](int r, std::int32_t* d) { fill(r, d); }));
        }
        const auto a = wide.collapse(rows);
        const auto b = narrow.collapse(rows);
        EXPECT_GE(b.capacity(), std::size_t(rows) * cols * 8);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) ASSERT_EQ(I64(b.at(r, c)), a.at(r, c)) << hi << ": " << r << "," << c;
    }
}
