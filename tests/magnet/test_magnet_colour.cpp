// The colour magnetogram of a known V / I: polarity on the colour side, no field white, the sky
// grey, full colour at the clip level, and the default level the 99.5th percentile on the disk.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "common/print_capture.h"
#include "common/temp_dir.h"
#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "magnet/magnet_colour.h"
#include "magnet/magnet_run.h"
#include "magnet_fixtures.h"

namespace pel::magnet {
namespace {

using pel::testing::PrintCapture;
using pel::testing::TempDir;

constexpr int kSize = 400, kXc = 200, kYc = 200, kR = 150;
constexpr double kCentre = 10000, kSky = 100;
constexpr double kHalf = 0.004;   // V / I on the east half (+) and the west half (-)
constexpr double kSpot = 0.02;    // V / I of a small spot, 0.16 % of the disk
const cv::Point kSpotAt{kXc - 60, kYc - 60};  // off the middle row: the picture's order shows

double ratioAt(int x, int y) {
    if ((x - kSpotAt.x) * (x - kSpotAt.x) + (y - kSpotAt.y) * (y - kSpotAt.y) <= 36) return kSpot;
    if (std::abs(x - kXc) < 5) return 0;
    return x < kXc ? kHalf : -kHalf;
}

// The four scans of the scene: each wing sees I (1 +- V/I) / 4, on a limb-darkened disk.
void writeScene(const std::string& dir) {
    cv::Mat b1(kSize, kSize, CV_32F), r1(kSize, kSize, CV_32F);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double d2 = (double(x - kXc) * (x - kXc) + double(y - kYc) * (y - kYc)) / (kR * kR);
            const double i = d2 <= 1 ? kCentre * (0.4 + 0.6 * std::sqrt(1 - d2)) : kSky;
            const double k = d2 <= 1 ? ratioAt(x, y) : 0;
            b1.at<float>(y, x) = static_cast<float>(i * (1 + k) / 4);
            r1.at<float>(y, x) = static_cast<float>(i * (1 - k) / 4);
        }
    testing::writePolar(dir, "p_b-1.fits", b1, kXc, kYc, kR);
    testing::writePolar(dir, "p_r-1.fits", r1, kXc, kYc, kR);
    testing::writePolar(dir, "q_b-1.fits", r1, kXc, kYc, kR);
    testing::writePolar(dir, "q_r-1.fits", b1, kXc, kYc, kR);
}

// The colour of the picture at a point of the scene (the picture is the crop, top row first).
cv::Vec3b colourAt(const cv::Mat& picture, int x, int y) {
    const CropBox crop = crop_box(kXc, kYc, kR + kMargin, kSize, kSize);
    return picture.at<cv::Vec3b>(crop.height() - 1 - (y - crop.y1), x - crop.x1);
}

const cv::Vec3b kRed(0, 0, 255), kBlue(255, 0, 0), kWhite(255, 255, 255), kGrey(128, 128, 128);

MagnetRun runScene(const std::string& dir, std::optional<double> clip) {
    PrintCapture out;
    MagnetRun run = run_magnet({"p_b-1.fits", "p_r-1.fits"}, {"q_b-1.fits", "q_r-1.fits"}, dir, dir, {}, {}, nullptr, clip);
    EXPECT_TRUE(run.ok) << out.text();
    EXPECT_EQ(out.text(), "");
    return run;
}

TEST(ColourMagnetogram, KnownFieldAtTheDefaultLevel) {
    TempDir dir;
    writeScene(dir.path().string());
    const MagnetRun run = runScene(dir.path().string(), std::nullopt);
    ASSERT_EQ(run.file_results.size(), 3u);
    EXPECT_EQ(short_name(run.file_results[1]), "mag_s_color.png");
    // 99.5 % of the disk lies within |V/I| = 0.004: the default level is 0.004 x the centre.
    EXPECT_NEAR(run.clip, kHalf * kCentre, 1e-3);
    const cv::Mat png = read_image(run.file_results[1]);
    ASSERT_EQ(png.type(), CV_8UC3);
    EXPECT_EQ(png.size(), read_image(run.file_results[0]).size());
    EXPECT_EQ(colourAt(png, kXc - 100, kYc + 50), kRed);     // positive: red, full at the level
    EXPECT_EQ(colourAt(png, kXc + 100, kYc - 50), kBlue);    // negative: blue
    EXPECT_EQ(colourAt(png, kXc, kYc + 80), kWhite);         // no field
    EXPECT_EQ(colourAt(png, kSpotAt.x, kSpotAt.y), kRed);    // beyond the level: clipped
    EXPECT_EQ(colourAt(png, kXc - kR - 10, kYc), kGrey);     // sky
    EXPECT_EQ(png.at<cv::Vec3b>(0, 0), kGrey);
}

TEST(ColourMagnetogram, ChosenLevelAndRedrawing) {
    TempDir dir;
    writeScene(dir.path().string());
    const double level = kSpot * kCentre;  // the spot in full colour, the halves a fifth of it
    const MagnetRun run = runScene(dir.path().string(), level);
    EXPECT_DOUBLE_EQ(run.clip, level);
    const auto check = [&](const cv::Mat& png) {
        EXPECT_EQ(colourAt(png, kSpotAt.x, kSpotAt.y), kRed);
        EXPECT_EQ(colourAt(png, kXc - 100, kYc), cv::Vec3b(204, 204, 255));
        EXPECT_EQ(colourAt(png, kXc + 100, kYc), cv::Vec3b(255, 204, 204));
        EXPECT_EQ(colourAt(png, kXc, kYc + 80), kWhite);
    };
    check(read_image(run.file_results[1]));

    // Drawn again from mag_s.fits: at the default level, then at the chosen one.
    EXPECT_NEAR(recolour(dir.path().string(), 0), kHalf * kCentre, 1e-3);
    EXPECT_EQ(colourAt(read_image(run.file_results[1]), kXc - 100, kYc), kRed);
    EXPECT_DOUBLE_EQ(recolour(dir.path().string(), level), level);
    check(read_image(run.file_results[1]));
    EXPECT_THROW(recolour(dir.file("none"), 1), IoError);
}

TEST(ColourMagnetogram, LevelsAsTyped) {
    struct Case {
        const char* text;
        bool valid;
        double level;  // 0: the default
    };
    const Case cases[] = {{"", true, 0}, {"  ", true, 0}, {"40", true, 40}, {" 12,5 ", true, 12.5},
                          {"1e3", true, 1000}, {"0", false, 0}, {"-3", false, 0}, {"abc", false, 0},
                          {"12 nm", false, 0}, {"nan", false, 0}};
    for (const Case& c : cases) {
        const auto clip = parse_clip(c.text);
        ASSERT_EQ(clip.has_value(), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(clip->value_or(0), c.level) << c.text;
        }
    }
}

}  // namespace
}  // namespace pel::magnet
