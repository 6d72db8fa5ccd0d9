// Measuring and correcting the distortion between two images.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <opencv2/imgproc.hpp>

#include "core/image_io.h"

#include "stack/dedistord.h"
#include "textures.h"

namespace {

struct ShiftCase {
    int sx, sy;
};

class KnownShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(KnownShift, EveryPatchGivesTheShiftAndTheCorrectionUndoesIt) {
    const auto [sx, sy] = GetParam();
    const cv::Size size(142, 122);
    const cv::Mat ref = pel::testing::texture(size, 32, 5);
    const cv::Mat def = pel::testing::texture(size, 32, 5, sx, sy);
    const auto m = pel::measure_distortion(ref, def, pel::kPatchSize, pel::kStepSize, pel::kIntensityThreshold);
    ASSERT_EQ(m.samples.size(), 12u * 10u);  // corners 0..110 by 0..90
    for (const auto& s : m.samples) {
        ASSERT_NEAR(s.dx, -sx, 1e-9) << s.x << " " << s.y;
        ASSERT_NEAR(s.dy, -sy, 1e-9) << s.x << " " << s.y;
    }
    const auto f = pel::interpolate_field(m, size);
    const cv::Mat corrected = pel::correct_image(def, f.dx_map, f.dy_map);
    ASSERT_EQ(corrected.type(), CV_16U);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const bool inHull = x >= 16 && x <= 126 && y >= 16 && y <= 106;
            if (inHull)
                ASSERT_EQ(corrected.at<std::uint16_t>(y, x), ref.at<std::uint16_t>(y, x)) << x << " " << y;
            else  // outside the measured centres the field is 0: the input is kept
                ASSERT_EQ(corrected.at<std::uint16_t>(y, x), def.at<std::uint16_t>(y, x)) << x << " " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Shifts, KnownShift,
                         ::testing::Values(ShiftCase{0, 0}, ShiftCase{3, 2}, ShiftCase{-5, 4}, ShiftCase{7, -6}));

TEST(Distortion, ShiftOfAnOrdinaryTextureHasItsPeakAtTheShift) {
    // Not periodic: patches are no exact circular shifts, but the correlation peaks at the true
    // lag; the parabola moves the result by at most half a pixel from it.
    const cv::Size size(150, 130);
    const cv::Mat ref = pel::testing::texture(size, 0, 9), def = pel::testing::texture(size, 0, 9, 3, 2);
    const auto m = pel::measure_distortion(ref, def, pel::kPatchSize, pel::kStepSize, pel::kIntensityThreshold);
    ASSERT_EQ(m.samples.size(), 12u * 10u);
    for (const auto& s : m.samples) {
        EXPECT_LE(std::fabs(s.dx + 3), 0.5) << s.x << " " << s.y;
        EXPECT_LE(std::fabs(s.dy + 2), 0.5) << s.x << " " << s.y;
    }
    const auto f = pel::interpolate_field(m, size);
    const cv::Mat corrected = pel::correct_image(def, f.dx_map, f.dy_map);
    const cv::Rect inner(20, 20, 100, 80);
    cv::Mat before, after;
    cv::absdiff(def(inner), ref(inner), before);
    cv::absdiff(corrected(inner), ref(inner), after);
    EXPECT_LT(cv::mean(after)[0], cv::mean(before)[0] / 4);
}

// A pair written by tests/data/stack/make_fixtures.py with what a plain numpy/scipy run of the
// same steps gives: every patch and every corrected pixel must agree.
TEST(Distortion, AgreesWithAPlainNumpyScipyRunToTheLastPixel) {
    auto load = [](const char* name) {
        cv::Mat m = pel::read_fits_image(std::string(PELORIN_TEST_DATA) + "/stack/" + name).image;
        cv::flip(m, m, 0);  // the fixtures hold the first row first
        return m;
    };
    const cv::Mat ref = load("pair_ref.fits"), def = load("pair_def.fits"), want = load("pair_corrected.fits");
    ASSERT_EQ(ref.type(), CV_16U);
    std::ifstream in(std::string(PELORIN_TEST_DATA) + "/stack/pair_patches.txt");
    std::vector<pel::DistortionSample> expected;
    pel::DistortionSample s;
    while (in >> s.x >> s.y >> s.dx >> s.dy) expected.push_back(s);
    ASSERT_GT(expected.size(), 50u);

    const auto m = pel::measure_distortion(ref, def, pel::kPatchSize, pel::kStepSize, pel::kIntensityThreshold);
    ASSERT_EQ(m.samples.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(m.samples[i].x, expected[i].x);
        EXPECT_EQ(m.samples[i].y, expected[i].y);
        EXPECT_NEAR(m.samples[i].dx, expected[i].dx, 1e-9);
        EXPECT_NEAR(m.samples[i].dy, expected[i].dy, 1e-9);
    }
    const auto f = pel::find_distorsion(ref, def, pel::kPatchSize, pel::kStepSize, pel::kIntensityThreshold);
    EXPECT_EQ(cv::norm(pel::correct_image(def, f.dx_map, f.dy_map), want, cv::NORM_INF), 0);
    std::vector<cv::Mat> out;
    pel::measure_and_correct(ref, def, pel::kPatchSize, pel::kStepSize, pel::kIntensityThreshold, {def}, out);
    EXPECT_EQ(cv::norm(out[0], want, cv::NORM_INF), 0);
}

TEST(Distortion, CorrectingRowByRowEqualsCorrectingThroughTheMaps) {
    const cv::Size size(150, 130);
    const cv::Mat ref = pel::testing::texture(size, 0, 11), def = pel::testing::texture(size, 0, 12, 2, -1);
    cv::Mat companion;
    def.convertTo(companion, CV_8U, 1.0 / 256);
    const auto f = pel::find_distorsion(ref, def, pel::kPatchSize, pel::kStepSize, pel::kIntensityThreshold);
    std::vector<cv::Mat> out;
    const auto m = pel::measure_and_correct(ref, def, pel::kPatchSize, pel::kStepSize, pel::kIntensityThreshold,
                                            {def, companion}, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(m.samples.size(), 120u);
    EXPECT_EQ(cv::norm(out[0], pel::correct_image(def, f.dx_map, f.dy_map), cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(out[1], pel::correct_image(companion, f.dx_map, f.dy_map), cv::NORM_INF), 0);
}

TEST(Distortion, AnImageAgainstItselfMeasuresAsAgainstACopy) {
    // The first image of a run is measured against itself, its spectrum computed once.
    const cv::Mat ref = pel::testing::texture({120, 100}, 0, 21);
    const auto a = pel::measure_distortion(ref, ref, 32, 10, 1000);
    const auto b = pel::measure_distortion(ref, ref.clone(), 32, 10, 1000);
    ASSERT_EQ(a.samples.size(), b.samples.size());
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        EXPECT_EQ(a.samples[i].dx, b.samples[i].dx);
        EXPECT_EQ(a.samples[i].dy, b.samples[i].dy);
    }
}

TEST(Distortion, AFieldThatMovesNoPixelCopiesTheImagesAndStillNeedsATriangle) {
    // Measured against itself, an image gets shifts of zero or of FFT rounding: the images are
    // copied, and the copy equals the resampling through the interpolated field.
    const cv::Mat ref = pel::testing::texture({150, 130}, 0, 31);
    cv::Mat companion;
    ref.convertTo(companion, CV_8U, 1.0 / 256);
    const auto m = pel::measure_distortion(ref, ref, pel::kPatchSize, pel::kStepSize, pel::kIntensityThreshold);
    std::vector<cv::Mat> out;
    pel::SeriesGrid series;
    pel::correct_measured(m, ref.size(), {ref, companion}, out, series);
    const auto field = pel::interpolate_field(m, ref.size());
    EXPECT_EQ(cv::norm(out[0], ref, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(out[0], pel::correct_image(ref, field.dx_map, field.dy_map), cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(out[1], pel::correct_image(companion, field.dx_map, field.dy_map), cv::NORM_INF), 0);
    EXPECT_EQ(out[1].type(), CV_16U);

    // Two measured patches give no field, shifts or not.
    const pel::DistortionMeasurement two{{{16, 16, 0, 0}, {26, 16, 0, 0}}, 2};
    EXPECT_THROW(pel::correct_measured(two, ref.size(), {ref}, out, series), pel::DistortionError);
}

TEST(Distortion, APatchIsMeasuredOnlyWhenNoneOfItsPixelsIsBelowTheThreshold) {
    cv::Mat ref = pel::testing::texture({150, 130}, 0, 41);
    const std::vector<cv::Point> dark{{0, 0}, {31, 31}, {32, 45}, {149, 129}, {77, 100}, {100, 5}};
    for (const auto& p : dark) ref.at<std::uint16_t>(p) = 999;
    const cv::Mat def = ref.clone();  // the deformed image plays no part in the choice
    const auto m = pel::measure_distortion(ref, def, 32, 10, 1000);
    std::vector<cv::Point> want;
    for (int y = 0; y + 32 <= ref.rows; y += 10)
        for (int x = 0; x + 32 <= ref.cols; x += 10) {
            const cv::Rect patch(x, y, 32, 32);
            if (std::none_of(dark.begin(), dark.end(), [&](const cv::Point& p) { return patch.contains(p); }))
                want.emplace_back(x + 16, y + 16);
        }
    std::vector<cv::Point> got;
    for (const auto& s : m.samples) got.emplace_back(s.x, s.y);
    EXPECT_EQ(got, want);
    EXPECT_EQ(m.corners, 15 * 13);
}

TEST(Distortion, FlatPatchesGiveTheFirstLag) {
    for (const double v : {0.0, 1234.0}) {
        const cv::Mat flat(32, 32, CV_16U, cv::Scalar(v));
        const auto s = pel::cross_correlation_shift_fft(flat, flat);
        EXPECT_EQ(s.dx, -16);
        EXPECT_EQ(s.dy, -16);
    }
    // Threshold 0 measures every patch, also on a black sky.
    const cv::Mat black = cv::Mat::zeros(72, 92, CV_16U);
    const auto m = pel::measure_distortion(black, black, 32, 10, 0);
    EXPECT_EQ(m.corners, 8 * 10);
    ASSERT_EQ(m.samples.size(), 5u * 7u);  // corners up to 40 by 60
    EXPECT_EQ(m.skipped(), 80 - 35);
    for (const auto& s : m.samples) {
        EXPECT_EQ(s.dx, -16);
        EXPECT_EQ(s.dy, -16);
    }
    EXPECT_EQ(m.samples.front().x, 16);
    EXPECT_EQ(m.samples.back().y, 56);
}

// A correlation with a given peak, set out in FFT order (centred index i at (i - 16) mod 32).
struct PeakCase {
    int r, c;                 // centred peak
    double up, down, left, right;  // neighbours of the peak
    double dx, dy;            // expected
};

class Peak : public ::testing::TestWithParam<PeakCase> {};

TEST_P(Peak, CentredLagAndParabolaUnlessOnTheEdge) {
    const PeakCase p = GetParam();
    std::vector<double> corr(32 * 32, 0.0);
    auto set = [&](int r, int c, double v) {
        if (r >= 0 && r < 32 && c >= 0 && c < 32) corr[((r + 16) % 32) * 32 + (c + 16) % 32] = v;
    };
    set(p.r, p.c, 3.0);
    set(p.r - 1, p.c, p.up);
    set(p.r + 1, p.c, p.down);
    set(p.r, p.c - 1, p.left);
    set(p.r, p.c + 1, p.right);
    const auto s = pel::correlation_peak(corr.data(), 32);
    EXPECT_DOUBLE_EQ(s.dx, p.dx);
    EXPECT_DOUBLE_EQ(s.dy, p.dy);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Peak,
    ::testing::Values(
        // interior: (L - R) / (2 (L - 2M + R)) = (1 - 2) / (2 (1 - 6 + 2)) = 1/6 on x
        PeakCase{20, 10, 2, 1, 1, 2, -6 + 1.0 / 6, 4 - 1.0 / 6},
        // first and last row, first and last column: no refinement on that axis
        PeakCase{0, 10, 0, 1, 1, 2, -6 + 1.0 / 6, -16}, PeakCase{31, 10, 2, 0, 1, 2, -6 + 1.0 / 6, 15},
        PeakCase{20, 0, 2, 1, 0, 2, -16, 4 - 1.0 / 6}, PeakCase{20, 31, 2, 1, 1, 0, 15, 4 - 1.0 / 6},
        // equal neighbours: vertex on the peak
        PeakCase{5, 5, 1, 1, 2, 2, -11, -11},
        // ties: the first maximum in row order wins (the neighbour of equal value lies after it)
        PeakCase{7, 9, 0, 3, 0, 0, -7, -8.5}));

TEST(Distortion, EightBitImagesNeverReachTheSixteenBitThreshold) {
    cv::Mat ref8;
    pel::testing::texture(cv::Size(80, 80), 32, 3).convertTo(ref8, CV_8U, 1.0 / 256);
    EXPECT_THROW(pel::find_distorsion(ref8, ref8, 32, 10, 1000), pel::DistortionError);
    const auto f = pel::find_distorsion(ref8, ref8, 32, 10, 1000 / 256);
    EXPECT_EQ(f.dx_map.size(), ref8.size());
    EXPECT_EQ(f.dx_map.type(), CV_64F);
}

struct SampleCase {
    double dx, dy;
    int x, y;   // output pixel
    int want;
};

// Readable test names in ctest's list instead of the bytes of the case.
void PrintTo(const SampleCase& c, std::ostream* os) {
    *os << "dx " << c.dx << " dy " << c.dy << " at " << c.x << "," << c.y << " -> " << c.want;
}

class Sampling : public ::testing::TestWithParam<SampleCase> {};

TEST_P(Sampling, BilinearReplicatedBorderHalvesUp) {
    // 0 10 / 21 31 on a 2 x 2 image
    const cv::Mat img = (cv::Mat_<std::uint16_t>(2, 2) << 0, 10, 21, 31);
    const auto p = GetParam();
    cv::Mat dx(2, 2, CV_64F, cv::Scalar(0)), dy(2, 2, CV_64F, cv::Scalar(0));
    dx.at<double>(p.y, p.x) = p.dx;
    dy.at<double>(p.y, p.x) = p.dy;
    EXPECT_EQ(pel::correct_image(img, dx, dy).at<std::uint16_t>(p.y, p.x), p.want);
}

INSTANTIATE_TEST_SUITE_P(Table, Sampling,
                         ::testing::Values(SampleCase{-0.5, 0, 0, 0, 5},       // halfway 0..10
                                           SampleCase{-0.25, -0.5, 0, 0, 13},  // (2.5 + 23.5) / 2 = 13
                                           SampleCase{-0.5, -0.5, 0, 0, 16},   // 15.5 rounds up
                                           SampleCase{0.5, 0, 1, 1, 26},       // 26 exactly
                                           SampleCase{5, 0, 1, 0, 0},          // far left: the border column
                                           SampleCase{-3, -7, 0, 0, 31},       // beyond the corner
                                           SampleCase{0, 0.5, 1, 0, 10}));     // above the top: the top row

}  // namespace
