/*
 * Checks the crop and frame-making steps of an animation. roi_pixels turns a drawn fractional
 * rectangle into whole pixels. anim_crop_files writes cropped single-channel 16-bit copies under a
 * "cr" prefix. blend_frame_u16 mixes two images of a series by a fraction and a gain, and
 * equalise_factors picks per-frame gains from region medians. video_frame and video_size give the
 * 8-bit, resized picture of a frame. Images go through write_image and read_image in a TempDir, so
 * every check also crosses the file format.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "anim/anim_crop.h"
#include "anim/anim_frames.h"
#include "anim_fixtures.h"
#include "core/errors.h"
#include "core/image_io.h"

namespace {

using pel::testing::TempDir;

TEST(AnimCrop, TheDrawnRegionCropsRowsAndColumns) {
    // The expected rectangle fits corners rounded up and sizes cut down: 40.7 → 41, 10.2 → 11,
    // 99.6 → 99, 50.5 → 50.
    const cv::Rect roi = pel::roi_pixels(40.7, 10.2, 99.6, 50.5);
    EXPECT_EQ(roi, cv::Rect(41, 11, 99, 50));  // rows 11 .. 60, columns 41 .. 139

    TempDir dir;
    // Each pixel holds 300 × row + column, so a read-back value tells where it was cut from; the
    // largest, 300 × 99 + 199 = 29899, fits in 16 bits.
    cv::Mat image(100, 200, CV_16UC1);
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) image.at<std::uint16_t>(y, x) = static_cast<std::uint16_t>(300 * y + x);
    const std::string src = dir.file("_a_disk.png");
    pel::write_image(src, image);
    const std::string work = dir.file("work");
    std::filesystem::create_directory(work);
    // The crop is named after the source with "cr" in front and written into the work folder,
    // while sources keeps the original path beside it.
    const auto crop = pel::anim_crop_files({src}, roi, work);
    ASSERT_EQ(crop.files, std::vector<std::string>{work + "/cr_a_disk.png"});
    EXPECT_EQ(crop.names, std::vector<std::string>{"cr_a_disk.png"});
    EXPECT_EQ(crop.sources, std::vector<std::string>{src});
    const cv::Mat back = pel::read_image(crop.files[0]);
    ASSERT_EQ(back.type(), CV_16UC1);
    ASSERT_EQ(back.size(), cv::Size(99, 50));
    // Crop pixel (0, 0) is source row 11, column 41, the rectangle's corner.
    EXPECT_EQ(back.at<std::uint16_t>(0, 0), 300 * 11 + 41);
    // The last crop pixel (49, 98) is source row 11 + 49 = 60, column 41 + 98 = 139.
    EXPECT_EQ(back.at<std::uint16_t>(49, 98), 300 * 60 + 139);

    // A region reaching beyond the image gives a smaller crop; one wholly outside is refused.
    EXPECT_EQ(pel::read_image(pel::anim_crop_files({src}, {150, 80, 100, 100}, work).files[0]).size(), cv::Size(50, 20));
    // The clipped crop above keeps columns 150 to 199 and rows 80 to 99, 50 × 20; a rectangle
    // starting at x = 300 lies past the 200-wide image, so IoError is thrown.
    EXPECT_THROW(pel::anim_crop_files({src}, {300, 0, 10, 10}, work), pel::IoError);
}

TEST(AnimCrop, ColourBecomesLumaAndEightBitsTheSixteenBitScale) {
    TempDir dir;
    // OpenCV orders the channels blue, green, red, so red is 200.
    cv::Mat colour(4, 4, CV_8UC3, cv::Scalar(10, 20, 200));  // blue, green, red
    pel::write_image(dir.file("c.png"), colour);
    const auto crop = pel::anim_crop_files({dir.file("c.png")}, {0, 0, 2, 2}, dir.path().string());
    const cv::Mat back = pel::read_image(crop.files[0]);
    ASSERT_EQ(back.type(), CV_16UC1);
    // luma 0.299 x 200 + 0.587 x 20 + 0.114 x 10 = 72.68 -> 73, on the 16-bit scale x 257
    EXPECT_EQ(back.at<std::uint16_t>(1, 1), 73 * 257);
}

TEST(AnimFrames, BlendIsExactAtTheImageTimes) {
    std::vector<cv::Mat> series = {cv::Mat(2, 3, CV_16U, cv::Scalar(1000)), cv::Mat(2, 3, CV_16U, cv::Scalar(2001))};
    // A plan entry is the two image indices and the fraction u between them: u 0 gives the first
    // image unchanged, u 1 the second.
    const cv::Mat a = pel::blend_frame_u16(series, {0, 1, 0.0});
    const cv::Mat b = pel::blend_frame_u16(series, {0, 1, 1.0});
    const cv::Mat mid = pel::blend_frame_u16(series, {0, 1, 0.3});
    EXPECT_EQ(a.at<std::uint16_t>(1, 2), 1000);
    EXPECT_EQ(b.at<std::uint16_t>(1, 2), 2001);
    EXPECT_EQ(mid.at<std::uint16_t>(0, 0), 1300);  // 700 + 600.3, truncated
    // Saturation, never wrapping: a bright pixel made brighter stays white.
    EXPECT_EQ(pel::blend_frame_u16(series, {0, 1, 1.0}, 40.0).at<std::uint16_t>(0, 0), 65535);
}

TEST(AnimFrames, RegionEqualisationByMedians) {
    // Medians 400 and 500 over the region: the first frame x 1.25, the second x 1.
    cv::Mat f0(20, 20, CV_16U, cv::Scalar(400)), f1(20, 20, CV_16U, cv::Scalar(500));
    // The bright stripe is columns 0 to 2, left of the region, which starts at column 5.
    f0(cv::Rect(0, 0, 3, 20)) = 60000;  // bright outside the region: does not count
    f1.at<std::uint16_t>(5, 5) = 0;             // one dark pixel does not move a median
    const std::vector<cv::Mat> series = {f0, f1};
    // Two frames over times 0 and 10 fall exactly on the two images.
    const auto plan = pel::frame_plan({0, 10}, 2);
    // The region is rows 3 to 12 and columns 5 to 14; the factors bring both medians to 500, 500 /
    // 400 = 1.25 for the first.
    const auto factors = pel::equalise_factors(series, plan, pel::roi_pixels(4.5, 2.9, 10.2, 10.9));
    ASSERT_EQ(factors.size(), 2u);
    EXPECT_DOUBLE_EQ(factors[0], 1.25);
    EXPECT_DOUBLE_EQ(factors[1], 1.0);
    // The region pixel (10, 10) of the first frame becomes 400 × 1.25 = 500.
    EXPECT_EQ(pel::blend_frame_u16(series, plan[0], factors[0]).at<std::uint16_t>(10, 10), 500);
    // A frame with no light in the region is left as it is.
    const std::vector<cv::Mat> dark = {cv::Mat(20, 20, CV_16U, cv::Scalar(0)), f1};
    // A median of 0 gives factor 1 rather than a division by zero; the dark pixel at (5, 5) is one
    // of 16 in this region, so f1 still has median 500.
    EXPECT_EQ(pel::equalise_factors(dark, plan, {5, 5, 4, 4}), (std::vector<double>{1.0, 1.0}));
}

TEST(AnimFrames, Median) {
    // An even count gives the mean of the two middle values, sorted 1, 2, 3, 4 → (2 + 3) / 2; an
    // odd count gives the middle one, 1, 3, 5, 7, 9 → 5.
    EXPECT_EQ(pel::median_of((cv::Mat_<double>(1, 4) << 4, 1, 3, 2)), 2.5);
    EXPECT_EQ(pel::median_of((cv::Mat_<float>(1, 5) << 9, 1, 7, 3, 5)), 5.0);
}

TEST(AnimFrames, VideoFrameIsTheHighByteResized) {
    // 0x12ff keeps high byte 0x12: the low byte is dropped, not rounded up to 0x13.
    cv::Mat f(4, 4, CV_16UC1, cv::Scalar(0x12ff));
    f(cv::Rect(0, 0, 2, 4)) = 0x3400;
    const cv::Mat v = pel::video_frame(f, {4, 4});
    EXPECT_EQ(v.at<std::uint8_t>(0, 0), 0x34);
    EXPECT_EQ(v.at<std::uint8_t>(0, 3), 0x12);
    // The left half is all 0x3400, so shrinking to 2 × 2 keeps 0x34 at (0, 0).
    const cv::Mat half = pel::video_frame(f, pel::video_size(4, 4, 0.5));
    ASSERT_EQ(half.size(), cv::Size(2, 2));
    EXPECT_EQ(half.at<std::uint8_t>(0, 0), 0x34);
    // Halved sizes are cut down: 500.5 → 500 and 499.5 → 499.
    EXPECT_EQ(pel::video_size(1001, 999, 0.5), cv::Size(500, 499));
}

}  // namespace
