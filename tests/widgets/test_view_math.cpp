#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cmath>
#include <limits>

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
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(fitScale(c.cw, c.ch, c.vw, c.vh, c.margin), c.want) << c.cw << "x" << c.ch;
    const Scale2 s = fitScaleFree(1000, 1500, 500, 300);
    EXPECT_DOUBLE_EQ(s.sx, 0.5);
    EXPECT_DOUBLE_EQ(s.sy, 0.2);
}

TEST(ViewMath, WheelZoomIsSymmetricAndClamped) {
    EXPECT_DOUBLE_EQ(wheelZoomFactor(120), 1.2);
    EXPECT_NEAR(wheelZoomFactor(120) * wheelZoomFactor(-120), 1.0, 1e-12);
    EXPECT_NEAR(wheelZoomFactor(60) * wheelZoomFactor(60), 1.2, 1e-12);  // two half steps = one notch
    EXPECT_DOUBLE_EQ(clampZoom(1e-9), 1e-3);
    EXPECT_DOUBLE_EQ(clampZoom(1e9), 1e3);
    EXPECT_DOUBLE_EQ(clampZoom(3.0), 3.0);
}

TEST(ViewMath, LevelValueMapsLinearlyAndClips) {
    const Levels l{100, 355};  // 255 steps: one grey level per unit
    struct Case { double v; int want; };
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
    for (int v : {0, 1000, 1001, 2000, 20500, 39999, 40000, 65535}) EXPECT_EQ(lut[v], levelValue(v, l)) << v;
    const auto lut8 = levelLut8({10, 20});
    EXPECT_EQ(lut8[10], 0);
    EXPECT_EQ(lut8[15], 128);
    EXPECT_EQ(lut8[20], 255);
}

TEST(ViewMath, ApplyLevelsEveryPixelTypeAndColour) {
    const Levels l{0, 255};
    for (int depth : {CV_8U, CV_16U, CV_16S, CV_32S, CV_32F, CV_64F}) {
        cv::Mat grey(2, 3, CV_MAKETYPE(depth, 1));
        cv::Mat(cv::Mat_<double>({2, 3}, {0, 10, 100, 200, 255, 300})).convertTo(grey, depth);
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
    applyLevels(rgba, l, out.data(), 6);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{10, 20, 30, 255, 0, 128}));
    EXPECT_THROW(applyLevels(cv::Mat(1, 1, CV_8UC2), l, out.data(), 6), std::invalid_argument);
}

TEST(ViewMath, ApplyLevelsNonContinuousSource) {
    cv::Mat big(4, 4, CV_16U);
    for (int i = 0; i < 16; ++i) big.at<std::uint16_t>(i / 4, i % 4) = static_cast<std::uint16_t>(i * 10);
    const cv::Mat sub = big(cv::Rect(1, 1, 2, 2));
    std::vector<std::uint8_t> out(4);
    applyLevels(sub, {0, 255}, out.data(), 2);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{50, 60, 90, 100}));
}

TEST(ViewMath, DataRangeSkipsNanAndInfinity) {
    cv::Mat f = (cv::Mat_<float>(1, 5) << 3.5f, std::numeric_limits<float>::quiet_NaN(), -2.f,
                 std::numeric_limits<float>::infinity(), 7.f);
    const Levels r = dataRange(f);
    EXPECT_DOUBLE_EQ(r.lo, -2.0);
    EXPECT_DOUBLE_EQ(r.hi, 7.0);
    EXPECT_EQ(dataRange(cv::Mat()), (Levels{0, 0}));
    cv::Mat u(2, 2, CV_16UC3, cv::Scalar(5, 60000, 9));
    EXPECT_EQ(dataRange(u), (Levels{5, 60000}));
}

TEST(ViewMath, HistogramBinsIntegerAndFloatAlike) {
    cv::Mat u = (cv::Mat_<std::uint16_t>(1, 6) << 0, 1, 2, 3, 3, 9);
    cv::Mat f;
    u.convertTo(f, CV_32F);
    for (const cv::Mat& m : {u, f}) {
        const auto h = histogram(m, 4, 0, 4);  // bins of width 1 over [0, 4]; 9 is outside
        EXPECT_EQ(h, (std::vector<double>{1, 1, 1, 2}));
        const auto top = histogram(m, 3, 0, 9);  // 9 == hi falls in the last bin
        EXPECT_EQ(top, (std::vector<double>{3, 2, 1}));
    }
    EXPECT_EQ(histogram(u, 2, 3, 3), (std::vector<double>{2, 0}));  // hi == lo: values equal to lo
    EXPECT_DOUBLE_EQ(binCentre(0, 4, 0, 4), 0.5);
    EXPECT_DOUBLE_EQ(binCentre(3, 4, 0, 4), 3.5);
}

TEST(ViewMath, NiceStepsForAxisTicks) {
    struct Case { double span; int count; double want; };
    const Case cases[] = {{27000, 10, 5000}, {1, 5, 0.2}, {65535, 8, 10000}, {0.03, 3, 0.01}, {100, 10, 10}, {0, 4, 1}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(niceStep(c.span, c.count), c.want) << c.span;
}
