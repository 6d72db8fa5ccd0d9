/*
 * Checks that flipping an image file rewrites the file in place and also returns the flipped
 * image. A 16-bit 3 x 4 image is flipped top to bottom, then left to right, and then both flips
 * are undone. A missing file raises IoError.
 */
#include <gtest/gtest.h>


#include "common/temp_dir.h"
#include "core/errors.h"
#include "core/image_io.h"
#include "select/flip_file.h"

namespace {

TEST(FlipFile, TurnsTheFileOverAndBack) {
    pel::testing::TempDir dir;
    cv::Mat image(3, 4, CV_16UC1);
    // Each of the 12 pixels gets its own value, 1000 i + 7, so any misplaced pixel changes a
    // comparison: pixel (2, 0), for example, holds 8007.
    for (int i = 0; i < 12; ++i) image.at<uint16_t>(i / 4, i % 4) = static_cast<uint16_t>(1000 * i + 7);
    const std::string path = dir.file("scan_disk.png");
    pel::write_image(path, image);

    const cv::Mat upsideDown = pel::flip_image_file(path, pel::FlipAxis::TopBottom);
    const cv::Mat stored = pel::read_image(path);
    ASSERT_EQ(stored.type(), CV_16UC1);
    EXPECT_EQ(cv::norm(stored, upsideDown, cv::NORM_INF), 0.0);
    EXPECT_EQ(stored.at<uint16_t>(0, 0), image.at<uint16_t>(2, 0));

    pel::flip_image_file(path, pel::FlipAxis::LeftRight);
    EXPECT_EQ(pel::read_image(path).at<uint16_t>(0, 0), image.at<uint16_t>(2, 3));
    pel::flip_image_file(path, pel::FlipAxis::LeftRight);
    pel::flip_image_file(path, pel::FlipAxis::TopBottom);
    EXPECT_EQ(cv::norm(pel::read_image(path), image, cv::NORM_INF), 0.0);

    EXPECT_THROW(pel::flip_image_file(dir.file("missing.png"), pel::FlipAxis::TopBottom), pel::IoError);
}

}  // namespace
