/*
 * Pure view arithmetic is checked against values worked out by hand: fit scales, wheel zoom,
 * mapping values to grey levels and the lookup tables built from it, level application for each
 * pixel type, data ranges, histograms, tick steps, percentile levels and key stepping. Most checks
 * are tables of cases. Together they fix the rounding, the clipping and the handling of NaN,
 * infinity, empty input and zero sizes.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cmath>
#include <limits>
#include <optional>

#include "widgets/key_stepping.h"
#include "widgets/view_math.h"

using namespace pel::view;

TEST(ViewMath, FitScaleKeepsAspectAndMargin) {
    struct Case { double cw, ch, vw, vh, margin, want; };
    const Case cases[] = {
        {1000, 500, 500, 500, 0.0, 0.5},   // width decides
        {500, 1000, 500, 500, 0.0, 0.5},   // height decides
        {100, 100, 400, 200, 0.0, 2.0},    // enlarges small images
        {100, 100, 100, 100, 0.1, 0.8},    // 10 % free on each side
        {0, 100, 100, 100, 0.0, 1.0},      // degenerate content
        {100, 100, 0, 100, 0.0, 1.0},      // view not laid out yet
    };
    // Example: content of 100 x 100 in a 100 x 100 view with a margin of 0.1 leaves 80 pixels, so
    // the scale is 0.8. A zero content or view size gives 1.0 instead of a division by zero.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(fitScale(c.cw, c.ch, c.vw, c.vh, c.margin), c.want) << c.cw << "x" << c.ch;
    // Each axis gets its own scale: 500 / 1000 = 0.5 and 300 / 1500 = 0.2.
    const Scale2 s = fitScaleFree(1000, 1500, 500, 300);
    EXPECT_DOUBLE_EQ(s.sx, 0.5);
    EXPECT_DOUBLE_EQ(s.sy, 0.2);
}

TEST(ViewMath, WheelZoomIsSymmetricAndClamped) {
    EXPECT_DOUBLE_EQ(wheelZoomFactor(120), 1.2);
    EXPECT_NEAR(wheelZoomFactor(120) * wheelZoomFactor(-120), 1.0, 1e-12);
    // Opposite notches cancel, and half-notch deltas compose to one notch. The factor therefore
    // behaves as a power of 1.2 in the delta.
    EXPECT_NEAR(wheelZoomFactor(60) * wheelZoomFactor(60), 1.2, 1e-12);  // two half steps = one notch
    EXPECT_DOUBLE_EQ(clampZoom(1e-9), 1e-3);
    EXPECT_DOUBLE_EQ(clampZoom(1e9), 1e3);
    EXPECT_DOUBLE_EQ(clampZoom(3.0), 3.0);
}

TEST(ViewMath, LevelValueMapsLinearlyAndClips) {
    const Levels l{100, 355};  // 255 steps: one grey level per unit
    struct Case { double v; int want; };
    // The mapping is (v - lo) / (hi - lo) * 255, rounded. For example, 227.5 gives 127.5 / 255 *
    // 255 = 127.5, which rounds to 128. Values outside the levels clip to 0 or 255, and NaN gives
    // 0.
    const Case cases[] = {{-5, 0}, {100, 0}, {100.4, 0}, {100.6, 1}, {227.5, 128}, {354, 254}, {355, 255}, {1e9, 255},
                          {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) EXPECT_EQ(levelValue(c.v, l), c.want) << c.v;
    // Equal levels: a step at the level.
    EXPECT_EQ(levelValue(9, {10, 10}), 0);
    EXPECT_EQ(levelValue(10, {10, 10}), 255);
}

TEST(ViewMath, LookupTablesAgreeWithLevelValue) {
    const Levels l{1000.5, 40000};
    const auto lut = levelLut16(l);
    ASSERT_EQ(lut.size(), 65536u);
    // The 16-bit table has one entry per possible value and must equal levelValue everywhere. With
    // the fractional lo of 1000.5, the value 1000 maps to 0.
    for (int v : {0, 1000, 1001, 2000, 20500, 39999, 40000, 65535}) EXPECT_EQ(lut[v], levelValue(v, l)) << v;
    const auto lut8 = levelLut8({10, 20});
    EXPECT_EQ(lut8[10], 0);
    // 15 lies halfway between 10 and 20: 127.5 rounds to 128.
    EXPECT_EQ(lut8[15], 128);
    EXPECT_EQ(lut8[20], 255);
}

TEST(ViewMath, ApplyLevelsEveryPixelTypeAndColour) {
    const Levels l{0, 255};
    for (int depth : {CV_8U, CV_16U, CV_16S, CV_32S, CV_32F, CV_64F}) {
        cv::Mat grey(2, 3, CV_MAKETYPE(depth, 1));
        cv::Mat(cv::Mat_<double>({2, 3}, {0, 10, 100, 200, 255, 300})).convertTo(grey, depth);
        // With 3 columns and a row stride of 5, bytes 3 and 4 of each output row must keep their
        // fill value of 7.
        std::vector<std::uint8_t> out(2 * 5, 7);  // stride 5: padding must stay untouched
        applyLevels(grey, l, out.data(), 5);
        const std::vector<std::uint8_t> want{0, 10, 100, 7, 7, 200, 255, 255, 7, 7};
        if (depth == CV_8U) {
            // 300 does not fit in 8 bits: saturate_cast made it 255.
            EXPECT_EQ(out, want);
        } else {
            EXPECT_EQ(out, want) << "depth " << depth;
        }
    }
    // Colour: planes in order, fourth plane dropped.
    cv::Mat rgba(1, 2, CV_16UC4, cv::Scalar(10, 20, 30, 40));
    rgba.at<cv::Vec4w>(0, 1) = cv::Vec4w(255, 0, 128, 9);
    std::vector<std::uint8_t> out(6);
    // Each pixel writes three bytes, planes 0 to 2 in order, with levels 0..255 passing values
    // through unchanged.
    applyLevels(rgba, l, out.data(), 6);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{10, 20, 30, 255, 0, 128}));
    // Two-channel input has no mapping and throws, like the same case in the view.
    EXPECT_THROW(applyLevels(cv::Mat(1, 1, CV_8UC2), l, out.data(), 6), std::invalid_argument);
}

TEST(ViewMath, ApplyLevelsNonContinuousSource) {
    cv::Mat big(4, 4, CV_16U);
    for (int i = 0; i < 16; ++i) big.at<std::uint16_t>(i / 4, i % 4) = static_cast<std::uint16_t>(i * 10);
    const cv::Mat sub = big(cv::Rect(1, 1, 2, 2));
    std::vector<std::uint8_t> out(4);
    // The 2 x 2 view starts at row 1, column 1 of a 4 x 4 matrix, so it holds indices 5, 6, 9 and
    // 10, times 10. Row ends are followed through the matrix step rather than read as one block.
    applyLevels(sub, {0, 255}, out.data(), 2);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{50, 60, 90, 100}));
}

TEST(ViewMath, DataRangeSkipsNanAndInfinity) {
    cv::Mat f = (cv::Mat_<float>(1, 5) << 3.5f, std::numeric_limits<float>::quiet_NaN(), -2.f,
                 std::numeric_limits<float>::infinity(), 7.f);
    const Levels r = dataRange(f);
    EXPECT_DOUBLE_EQ(r.lo, -2.0);
    EXPECT_DOUBLE_EQ(r.hi, 7.0);
    // An empty matrix gives {0, 0}. Colour data is ranged over all planes together: 5 to 60000.
    EXPECT_EQ(dataRange(cv::Mat()), (Levels{0, 0}));
    cv::Mat u(2, 2, CV_16UC3, cv::Scalar(5, 60000, 9));
    EXPECT_EQ(dataRange(u), (Levels{5, 60000}));
}

TEST(ViewMath, HistogramBinsIntegerAndFloatAlike) {
    cv::Mat u = (cv::Mat_<std::uint16_t>(1, 6) << 0, 1, 2, 3, 3, 9);
    cv::Mat f;
    u.convertTo(f, CV_32F);
    for (const cv::Mat& m : {u, f}) {
        // Values below lo or above hi are dropped.
        const auto h = histogram(m, 4, 0, 4);  // bins of width 1 over [0, 4]; 9 is outside
        EXPECT_EQ(h, (std::vector<double>{1, 1, 1, 2}));
        // Bins are 3 wide over [0, 9]: 0, 1 and 2 fall in bin 0, the two 3s in bin 1, and 9, equal
        // to hi, is counted in the last bin instead of being dropped.
        const auto top = histogram(m, 3, 0, 9);  // 9 == hi falls in the last bin
        EXPECT_EQ(top, (std::vector<double>{3, 2, 1}));
    }
    // With zero width, every value equal to lo goes into bin 0: the two 3s.
    EXPECT_EQ(histogram(u, 2, 3, 3), (std::vector<double>{2, 0}));  // hi == lo: values equal to lo
    // Centres are lo + (i + 0.5) * (hi - lo) / bins: 0.5 for bin 0 and 3.5 for bin 3.
    EXPECT_DOUBLE_EQ(binCentre(0, 4, 0, 4), 0.5);
    EXPECT_DOUBLE_EQ(binCentre(3, 4, 0, 4), 3.5);
}

TEST(ViewMath, NiceStepsForAxisTicks) {
    struct Case { double span; int count; double want; };
    const Case cases[] = {{27000, 10, 5000}, {1, 5, 0.2}, {65535, 8, 10000}, {0.03, 3, 0.01}, {100, 10, 10}, {0, 4, 1}};
    // Each case gives the smallest 1, 2 or 5 times a power of ten at or above span / count. For
    // example, 27000 / 10 = 2700 becomes 5000, and 65535 / 8 is about 8192, which becomes 10000. A
    // span of 0 gives 1.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(niceStep(c.span, c.count), c.want) << c.span;
}

TEST(ViewMath, PercentileLevelsRankEveryPixelTypeAlike) {
    // The samples 0..999 in a scrambled order: numpy's percentile (linear) gives 9.99 and 989.01
    // at 1 %, and the plain range at 0 %.
    cv::Mat base(25, 40, CV_64F);
    for (int i = 0; i < 1000; ++i) base.at<double>(i / 40, i % 40) = (i * 7919) % 1000;
    for (int type : {CV_16U, CV_16S, CV_32S, CV_32F, CV_64F}) {
        cv::Mat m;
        base.convertTo(m, type);
        const Levels p = percentileLevels(m, 1.0);
        EXPECT_NEAR(p.lo, 9.99, 1e-9) << type;
        EXPECT_NEAR(p.hi, 989.01, 1e-9) << type;
        // A percentile of 0 gives the plain minimum and maximum.
        EXPECT_EQ(percentileLevels(m, 0.0), (Levels{0, 999})) << type;
        EXPECT_EQ(percentileLevels(m, 50.0).lo, percentileLevels(m, 50.0).hi) << type;  // the median twice
    }
    // 8-bit and colour: all planes ranked together.
    cv::Mat rgb(1, 2, CV_8UC3, cv::Scalar(10, 20, 30));
    rgb.at<cv::Vec3b>(0, 1) = cv::Vec3b(40, 50, 60);
    // The six bytes 10 to 60 are ranked as one list. The 20 % position is 0.2 * 5 = 1, giving 20,
    // and the 80 % position 4 gives 50.
    EXPECT_NEAR(percentileLevels(rgb, 20.0).lo, 20, 1e-9);
    EXPECT_NEAR(percentileLevels(rgb, 20.0).hi, 50, 1e-9);
    // An empty matrix gives {0, 0}.
    EXPECT_EQ(percentileLevels(cv::Mat(), 1.0), (Levels{0, 0}));
}

TEST(ViewMath, PercentileLevelsIgnoreOneHotPixelAndNan) {
    cv::Mat disk(100, 100, CV_16U);
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 100; ++c) disk.at<std::uint16_t>(r, c) = static_cast<std::uint16_t>(1000 + 10 * c);
    disk.at<std::uint16_t>(5, 5) = 65535;
    const Levels p = percentileLevels(disk, 0.1);
    EXPECT_GT(p.lo, 999);
    // The 10000 values run from 1000 to 1990, with one pixel at 65535. The 99.9 % position, 9989,
    // still lands among the 1990s, so the high level stays below 1991.
    EXPECT_LT(p.hi, 1991);  // the hot pixel does not set white
    // The counts give what the image gives, and the histogram as before.
    const std::vector<std::int64_t> counts = valueCounts(disk);
    ASSERT_EQ(counts.size(), 65536u);
    EXPECT_EQ(percentileOfCounts(counts, 0.1), p);
    // The plain range of the counts still includes the hot pixel.
    EXPECT_EQ(rangeOfCounts(counts), (Levels{1000, 65535}));
    EXPECT_EQ(binCounts(counts, 8, 1000, 1990), histogram(disk, 8, 1000, 1990));

    cv::Mat f(1, 5, CV_32F, cv::Scalar(1));
    f.at<float>(0, 1) = std::numeric_limits<float>::quiet_NaN();
    f.at<float>(0, 2) = std::numeric_limits<float>::infinity();
    f.at<float>(0, 3) = 3;
    EXPECT_NEAR(percentileLevels(f, 10.0).lo, 1, 1e-9);
    // NaN and infinity are both skipped, which leaves 1, 1 and 3. The 90 % position is 0.9 * 2 =
    // 1.8, so the value is 1 + 0.8 * (3 - 1) = 2.6.
    EXPECT_NEAR(percentileLevels(f, 10.0).hi, 2.6, 1e-9);
}

TEST(ViewMath, SteppingKeysMoveWithinTheItems) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int current, count;
        std::optional<int> want;
    };
    const Case cases[] = {
        {Qt::Key_Right, {}, 0, 5, 1},  {Qt::Key_Down, {}, 3, 5, 4},  {Qt::Key_Right, {}, 4, 5, 4},  // stays on the last
        {Qt::Key_Left, {}, 2, 5, 1},   {Qt::Key_Up, {}, 0, 5, 0},     {Qt::Key_Home, {}, 3, 5, 0},
        {Qt::Key_End, {}, 0, 5, 4},    {Qt::Key_Left, {}, -1, 5, 0},  // nothing current yet
        {Qt::Key_Right, Qt::KeypadModifier, 0, 5, 1},
        {Qt::Key_Right, Qt::ShiftModifier, 0, 5, std::nullopt},  // a range selection: the list's own
        {Qt::Key_Right, Qt::ControlModifier, 0, 5, std::nullopt},
        {Qt::Key_A, {}, 0, 5, std::nullopt},  {Qt::Key_Right, {}, 0, 0, std::nullopt},
    };
    // Plain arrows and Home/End step, with the keypad modifier allowed. The result stays within
    // 0..count-1, and -1 counts as nothing current. Shift, Control, other keys or zero items give
    // no step (nullopt), so the caller leaves the key to default handling.
    for (const Case& c : cases) EXPECT_EQ(pel::steppedIndex(c.key, c.mods, c.current, c.count), c.want) << c.key << " " << c.current;
}
