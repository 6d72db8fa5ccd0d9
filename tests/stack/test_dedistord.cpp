// Measuring and correcting the distortion between two images.
#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>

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
        // Measured again where the content was found, a patch whose moved copy lies in the image
        // holds exactly the reference's content: exact. At the edge the copy moves less.
        const int x = s.x - 16, y = s.y - 16;
        const bool movable = x + sx >= 0 && y + sy >= 0 && x + sx + 32 <= size.width && y + sy + 32 <= size.height;
        ASSERT_NEAR(s.dx, -sx, movable ? 1e-9 : 0.25) << s.x << " " << s.y;
        ASSERT_NEAR(s.dy, -sy, movable ? 1e-9 : 0.25) << s.x << " " << s.y;
    }
    // The field holds the shift on the whole image, also beyond the patch centres: where the
    // moved content lies in the image and the field stands on exact patches, the correction gives
    // the reference back.
    const auto f = pel::interpolate_field(m, size);
    const cv::Mat corrected = pel::correct_image(def, f.dx_map, f.dy_map);
    ASSERT_EQ(corrected.type(), CV_16U);
    const int margin = 2 * pel::kStepSize + 16;  // nodes two steps in from the last patches
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const bool exact = x >= std::max(0, -sx) + 2 && y >= std::max(0, -sy) + 2 &&
                               x < size.width - std::max(0, sx) - 2 && y < size.height - std::max(0, sy) - 2 &&
                               x >= margin && y >= margin && x < size.width - margin && y < size.height - margin;
            const int d = std::abs(corrected.at<std::uint16_t>(y, x) - ref.at<std::uint16_t>(y, x));
            if (exact) {
                ASSERT_EQ(d, 0) << x << " " << y;
            }
        }
    EXPECT_NEAR(f.dx_map.at<double>(0, 0), -sx, 0.25);  // the corner, beyond every centre
    EXPECT_NEAR(f.dy_map.at<double>(size.height - 1, size.width - 1), -sy, 0.25);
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

TEST(Distortion, CorrectingRowByRowEqualsCorrectingThroughTheMaps) {
    const cv::Size size(150, 130);
    const cv::Mat ref = pel::testing::texture(size, 0, 11), def = pel::testing::texture(size, 0, 11, 2, -1);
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
    // The first image of a run is measured against itself without a transform: it keeps the
    // patches a copy keeps, in place, and none where the image is only a slope.
    cv::Mat slope(100, 120, CV_16U);
    for (int y = 0; y < slope.rows; ++y)
        for (int x = 0; x < slope.cols; ++x) slope.at<std::uint16_t>(y, x) = static_cast<std::uint16_t>(20000 + 40 * x + 7 * y);
    for (const cv::Mat& ref : {pel::testing::texture({120, 100}, 0, 21), slope}) {
        const auto a = pel::measure_distortion(ref, ref, 32, 10, 1000);
        const auto b = pel::measure_distortion(ref, ref.clone(), 32, 10, 1000);
        ASSERT_EQ(a.samples.size(), b.samples.size());
        for (std::size_t i = 0; i < a.samples.size(); ++i) {
            EXPECT_EQ(a.samples[i].x, b.samples[i].x);
            EXPECT_EQ(a.samples[i].y, b.samples[i].y);
            EXPECT_EQ(a.samples[i].dx, 0);
            EXPECT_EQ(a.samples[i].dy, 0);
            EXPECT_EQ(b.samples[i].dx, 0);
            EXPECT_EQ(b.samples[i].dy, 0);
        }
    }
    EXPECT_TRUE(pel::measure_distortion(slope, slope, 32, 10, 1000).samples.empty());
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

TEST(Distortion, FlatPatchesGiveTheFirstLagAndNoMeasurement) {
    for (const double v : {0.0, 1234.0}) {
        const cv::Mat flat(32, 32, CV_16U, cv::Scalar(v));
        const auto s = pel::cross_correlation_shift_fft(flat, flat);
        EXPECT_EQ(s.dx, -16);
        EXPECT_EQ(s.dy, -16);
        EXPECT_EQ(s.peak, 0);
        EXPECT_FALSE(s.clear());
    }
    // A plain slope is levelled away as well: nothing left to measure.
    cv::Mat ramp(32, 32, CV_16U);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ramp.at<std::uint16_t>(y, x) = static_cast<std::uint16_t>(20000 + 300 * x + 50 * y);
    EXPECT_FALSE(pel::cross_correlation_shift_fft(ramp, ramp).clear());
    // Threshold 0 visits every patch, also on a black sky, and rejects them all.
    const cv::Mat black = cv::Mat::zeros(72, 92, CV_16U);
    const auto m = pel::measure_distortion(black, black, 32, 10, 0);
    EXPECT_EQ(m.corners, 8 * 10);
    EXPECT_EQ(m.rejected, 5 * 7);  // corners up to 40 by 60
    EXPECT_TRUE(m.samples.empty());
    EXPECT_EQ(m.skipped(), 80);
}

TEST(Distortion, ASlopeDoesNotPullTheMeasurementTowardsZero) {
    // Texture on a steep ramp (a patch across the limb darkening or a spot's edge), moved: the
    // result follows the texture, not the ramp, and the taper does not pull it towards zero.
    for (const cv::Point2d shift : {cv::Point2d(3, -2), cv::Point2d(-5, 4)}) {
        // A texture smooth enough for the fractional shift of the deformed copy to be faithful.
        const cv::Size size(120, 120);
        cv::Mat texF(size, CV_32F), ref(size, CV_16U), def(size, CV_16U);
        cv::RNG(51).fill(texF, cv::RNG::UNIFORM, 0.0, 1.0);
        cv::GaussianBlur(texF, texF, cv::Size(), 2.5);
        cv::normalize(texF, texF, 3000, 60000, cv::NORM_MINMAX);
        cv::Mat mapX(size, CV_32F), mapY(size, CV_32F);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                mapX.at<float>(y, x) = static_cast<float>(x + shift.x);
                mapY.at<float>(y, x) = static_cast<float>(y + shift.y);
            }
        cv::Mat moved;
        cv::remap(texF, moved, mapX, mapY, cv::INTER_CUBIC, cv::BORDER_REFLECT);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                // a ramp of 250 per pixel under a texture of a few thousand, moved with it
                ref.at<std::uint16_t>(y, x) = cv::saturate_cast<std::uint16_t>(0.3 * texF.at<float>(y, x) + 250 * x);
                def.at<std::uint16_t>(y, x) =
                    cv::saturate_cast<std::uint16_t>(0.3 * moved.at<float>(y, x) + 250 * (x + shift.x));
            }
        const auto m = pel::measure_distortion(ref, def, 32, 10, 0);
        ASSERT_GT(m.samples.size(), 50u);
        for (const auto& s : m.samples) {
            if (s.x < 24 || s.y < 24 || s.x > 96 || s.y > 96) continue;  // away from the reflected border
            EXPECT_NEAR(s.dx, shift.x, 0.02) << s.x << " " << s.y;  // def(q) = ref(q + shift)
            EXPECT_NEAR(s.dy, shift.y, 0.02) << s.x << " " << s.y;
        }
    }
}

TEST(Distortion, AFalsePeakIsRejected) {
    // One patch of the deformed image replaced by another texture: its result would be anything;
    // it is left out and the field is that of its neighbours.
    const cv::Size size(150, 130);
    const cv::Mat ref = pel::testing::texture(size, 0, 61);
    cv::Mat def = pel::testing::texture(size, 0, 61, 2, 1);
    pel::testing::texture(size, 0, 62)(cv::Rect(60, 50, 32, 32)).copyTo(def(cv::Rect(60, 50, 32, 32)));
    const auto m = pel::measure_distortion(ref, def, 32, 10, 1000);
    EXPECT_GT(m.rejected, 0);
    for (const auto& s : m.samples) {
        EXPECT_FALSE(s.x == 76 && s.y == 66);  // the patch replaced whole
        const cv::Rect patch(s.x - 16, s.y - 16, 32, 32);
        if ((patch & cv::Rect(60, 50, 32, 32)).area() > 0) continue;  // partly replaced: a part moved
        EXPECT_NEAR(s.dx, -2, 0.05) << s.x << " " << s.y;
        EXPECT_NEAR(s.dy, -1, 0.05) << s.x << " " << s.y;
    }
    const auto f = pel::interpolate_field(m, size);
    EXPECT_NEAR(f.dx_map.at<double>(66, 76), -2, 0.25);
    EXPECT_NEAR(f.dy_map.at<double>(66, 76), -1, 0.25);
}

// A correlation with a given peak, set out in FFT order (centred index i at (i - 16) mod 32).
struct PeakCase {
    int r, c;                 // centred peak
    double up, down, left, right;  // neighbours of the peak
    double dx, dy;            // expected
};

class Peak : public ::testing::TestWithParam<PeakCase> {};

TEST_P(Peak, CentredLagAndVertexUnlessOnTheEdge) {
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

// Three positive values 1, 3, 2: the vertex of the parabola through their logarithms (a Gaussian
// peak), (ln 1 - ln 2) / (2 (ln 1 - 2 ln 3 + ln 2)).
const double kGauss = std::log(2.0) / (2 * (2 * std::log(3.0) - std::log(2.0)));

INSTANTIATE_TEST_SUITE_P(
    Table, Peak,
    ::testing::Values(
        // interior, positive neighbours: Gaussian vertex
        PeakCase{20, 10, 2, 1, 1, 2, -6 + kGauss, 4 - kGauss},
        // first and last row, first and last column: no refinement on that axis
        PeakCase{0, 10, 0, 1, 1, 2, -6 + kGauss, -16}, PeakCase{31, 10, 2, 0, 1, 2, -6 + kGauss, 15},
        PeakCase{20, 0, 2, 1, 0, 2, -16, 4 - kGauss}, PeakCase{20, 31, 2, 1, 1, 0, 15, 4 - kGauss},
        // equal neighbours: vertex on the peak
        PeakCase{5, 5, 1, 1, 2, 2, -11, -11},
        // ties: the first maximum in row order wins (the neighbour of equal value lies after it);
        // a neighbour of 0 gives the plain parabola, (0 - 3) / (2 (0 - 6 + 3)) = 1/2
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

TEST_P(Sampling, CubicReplicatedBorderHalvesUp) {
    // 0 10 / 21 31 on a 2 x 2 image; Keys' weights at a half: -1/16, 9/16, 9/16, -1/16
    const cv::Mat img = (cv::Mat_<std::uint16_t>(2, 2) << 0, 10, 21, 31);
    const auto p = GetParam();
    cv::Mat dx(2, 2, CV_64F, cv::Scalar(0)), dy(2, 2, CV_64F, cv::Scalar(0));
    dx.at<double>(p.y, p.x) = p.dx;
    dy.at<double>(p.y, p.x) = p.dy;
    EXPECT_EQ(pel::correct_image(img, dx, dy).at<std::uint16_t>(p.y, p.x), p.want);
}

INSTANTIATE_TEST_SUITE_P(Table, Sampling,
                         ::testing::Values(SampleCase{-0.5, 0, 0, 0, 5},       // halfway 0..10
                                           SampleCase{-0.25, -0.5, 0, 0, 13},  // (2.03125 + 23.03125) / 2
                                           SampleCase{-0.5, -0.5, 0, 0, 16},   // 15.5 rounds up
                                           SampleCase{0.5, 0, 1, 1, 26},       // 26 exactly
                                           SampleCase{5, 0, 1, 0, 0},          // far left: the border column
                                           SampleCase{-3, -7, 0, 0, 31},       // beyond the corner
                                           SampleCase{0, 0.5, 1, 0, 9}));      // 10 x 17/16 - 31/16 = 8.69

TEST(Sampling, TheCubicKeepsTheSixteenBitRangeAndRamps) {
    // Beside a full-scale edge the kernel's negative lobes would go below 0 and above 65535.
    const cv::Mat edge = (cv::Mat_<std::uint16_t>(4, 1) << 0, 0, 65535, 65535);
    cv::Mat dx(4, 1, CV_64F, cv::Scalar(0)), dy(4, 1, CV_64F, cv::Scalar(0));
    dy.at<double>(1, 0) = 0.5;   // samples 0.5: under 0
    dy.at<double>(2, 0) = -0.5;  // samples 2.5: over 65535
    const cv::Mat out = pel::correct_image(edge, dx, dy);
    EXPECT_EQ(out.at<std::uint16_t>(1, 0), 0);
    EXPECT_EQ(out.at<std::uint16_t>(2, 0), 65535);
    // A linear ramp is resampled exactly.
    cv::Mat ramp(1, 8, CV_16U);
    for (int x = 0; x < 8; ++x) ramp.at<std::uint16_t>(0, x) = static_cast<std::uint16_t>(1000 + 400 * x);
    const cv::Mat rx(1, 8, CV_64F, cv::Scalar(-0.25)), ry(1, 8, CV_64F, cv::Scalar(0));
    EXPECT_EQ(pel::correct_image(ramp, rx, ry).at<std::uint16_t>(0, 3), 1000 + 400 * 3 + 100);
}

}  // namespace
