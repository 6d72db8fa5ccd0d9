#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "anim/anim_create.h"
#include "anim/anim_register.h"
#include "anim_fixtures.h"
#include "common/print_capture.h"
#include "core/image_io.h"
#include "demo/sun_model.h"

namespace {

using pel::testing::PrintCapture;
using pel::testing::TempDir;

// Where the disk of image i lies, against the first: sub-pixel moves of either sign.
const cv::Point2d kMoves[] = {{0, 0}, {3.4, -2.2}, {-5.7, 1.35}, {0.45, 7.8}};

struct SceneCase {
    const char* name;
    bool textured;  // surface features, or a plain limb-darkened disk
};

class AnimRegister : public ::testing::TestWithParam<SceneCase> {};

// The Sun drawn at the moved centres: each image's disk must be brought back onto the first one's.
std::vector<std::string> movedSuns(const TempDir& dir, bool textured, const char* ext = ".png") {
    pel::demo::SunModel sun(90, 7);
    pel::demo::SunLook look;
    if (!textured) look = {0.55, 0.002, 0, 0, 0, 0, 0, 0.012, 0};
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        cv::Mat img = sun.render({256, 240}, cv::Point2d(120, 118) + kMoves[i], look);
        img.convertTo(img, CV_16U, 40000);
        files.push_back(dir.file("_m" + std::to_string(i) + "_disk" + ext));
        if (std::string(ext) == ".png") pel::write_image(files.back(), img);
    }
    return files;
}

TEST_P(AnimRegister, DiskShiftsComeBackToATenthOfAPixel) {
    TempDir dir;
    const auto files = movedSuns(dir, GetParam().textured);
    PrintCapture out;
    const pel::SeriesShifts s = pel::register_series(files);
    EXPECT_EQ(s.by, pel::RegisteredBy::Limb) << out.text();
    ASSERT_EQ(s.shifts.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(s.shifts[i].x, -kMoves[i].x, 0.2) << i;
        EXPECT_NEAR(s.shifts[i].y, -kMoves[i].y, 0.2) << i;
    }
    EXPECT_TRUE(out.contains("Recalage : _m1_disk.png -3.")) << out.text();
}

INSTANTIATE_TEST_SUITE_P(Anim, AnimRegister, ::testing::Values(SceneCase{"textured", true}, SceneCase{"plain", false}),
                         [](const auto& c) { return std::string(c.param.name); });

// The limb fit alone, on the plain disk, with prominences: centre and radius of the drawn disk.
TEST(LimbFit, FindsTheDrawnDisk) {
    pel::demo::SunModel sun(90, 3);
    for (const cv::Point2d c : {cv::Point2d(120.3, 118.7), cv::Point2d(60.5, 118)}) {
        const cv::Mat img = sun.render({256, 240}, c);
        const auto fit = pel::fit_limb(img);
        ASSERT_TRUE(fit) << c;
        EXPECT_NEAR(fit->centre.x, c.x, 0.15) << c;
        EXPECT_NEAR(fit->centre.y, c.y, 0.15) << c;
        EXPECT_NEAR(fit->radius, 90, 1.0) << c;
    }
    // No disk: the sky, a picture wholly inside the disk, a sliver of limb.
    EXPECT_FALSE(pel::fit_limb(cv::Mat(100, 100, CV_16U, cv::Scalar(300))));
    EXPECT_FALSE(pel::fit_limb(sun.render({400, 400}, {200, 200})(cv::Rect(150, 150, 100, 100)).clone()));
    EXPECT_FALSE(pel::fit_limb(sun.render({256, 240}, {128, 330})));
}

// A picture without the limb (the disk larger than the frame): the centres of the FITS keywords
// give the shifts, phase correlation of the surface refines them.
TEST(AnimRegisterSeries, CentresFromTheFitsKeywordsWhenNoLimbShows) {
    TempDir dir;
    pel::demo::SunModel sun(400, 11);
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        const cv::Point2d c = cv::Point2d(100, 90) + kMoves[i];
        cv::Mat img = sun.render({200, 180}, c);
        img.convertTo(img, CV_16U, 40000);
        cv::flip(img, img, 0);  // FITS stores the bottom row first
        pel::FitsHeader hdr;
        hdr.setInteger("CENTER_X", std::lround(c.x));
        hdr.setInteger("CENTER_Y", std::lround(180 - 1 - c.y));
        files.push_back(dir.file("_f" + std::to_string(i) + "_recon.fits"));
        pel::save_fits_image(files.back(), img, hdr);
    }
    PrintCapture out;
    const pel::SeriesShifts s = pel::register_series(files);
    EXPECT_EQ(s.by, pel::RegisteredBy::Logged) << out.text();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(s.shifts[i].x, -kMoves[i].x, 0.2) << i;
        EXPECT_NEAR(s.shifts[i].y, -kMoves[i].y, 0.2) << i;
    }
}

// The whole creation with registration: the disks of the frames lie where the first one's does.
TEST(AnimRegisterSeries, FramesOfARegisteredSeriesHoldTheDiskStill) {
    TempDir dir;
    const auto files = movedSuns(dir, true);
    PrintCapture out;
    const auto timing = pel::anim_time_sample_validate(files, {"4", "2", false});
    pel::AnimOptions opt{dir.path().string(), "m", 1.0, {}};
    opt.registration = true;
    ASSERT_EQ(pel::anim_create(timing, opt).status, pel::AnimResult::Status::Done) << out.text();
    const auto first = pel::fit_limb(pel::read_image(dir.file("fr0.png")));
    ASSERT_TRUE(first);
    for (int k = 1; k < 4; ++k) {
        const auto fit = pel::fit_limb(pel::read_image(dir.file("fr" + std::to_string(k) + ".png")));
        ASSERT_TRUE(fit) << k;
        EXPECT_LT(cv::norm(fit->centre - first->centre), 0.25) << k;
    }
}

}  // namespace
