// Turning an image about a point off its centre.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "grid/img_rotate.h"

using pel::grid::img_rotate;

TEST(ImgRotate, QuarterTurnClockwiseAboutAPointOffCentre) {
    cv::Mat img = cv::Mat::zeros(60, 80, CV_16U);
    const int cx = 30, cy = 20;
    img.at<std::uint16_t>(cy, cx) = 500;
    img.at<std::uint16_t>(cy, cx + 10) = 1000;  // right of the point
    img.at<std::uint16_t>(cy - 8, cx) = 2000;   // above it
    const cv::Mat out = img_rotate(img, 90, cx, cy);
    ASSERT_EQ(out.type(), CV_16U);
    ASSERT_EQ(out.size(), img.size());
    EXPECT_EQ(out.at<std::uint16_t>(cy, cx), 500);          // the centre stays
    EXPECT_EQ(out.at<std::uint16_t>(cy + 10, cx), 1000);    // right goes down
    EXPECT_EQ(out.at<std::uint16_t>(cy, cx + 8), 2000);     // up goes right
    EXPECT_EQ(cv::countNonZero(out), 3);
    EXPECT_EQ(img.at<std::uint16_t>(cy, cx + 10), 1000);    // the input is left as it was
}

TEST(ImgRotate, BilinearOnARampAndZeroOutside) {
    // A linear ramp turned by 30 degrees about (50, 35): inside, every pixel holds the ramp's value
    // at the point it came from; pixels that came from outside the image are 0.
    const int w = 100, h = 70;
    const double cx = 50, cy = 35, a = 30 * std::numbers::pi / 180;
    cv::Mat ramp(h, w, CV_32F);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ramp.at<float>(y, x) = static_cast<float>(1000 + 20 * x + 7 * y);
    const cv::Mat out = img_rotate(ramp, 30, cx, cy);
    ASSERT_EQ(out.type(), CV_16U);
    int inside = 0, outside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Clockwise as seen (y down): the source is the point turned back.
            const double sx = cx + (x - cx) * std::cos(a) + (y - cy) * std::sin(a);
            const double sy = cy - (x - cx) * std::sin(a) + (y - cy) * std::cos(a);
            const int v = out.at<std::uint16_t>(y, x);
            if (sx >= 1 && sx <= w - 2 && sy >= 1 && sy <= h - 2) {
                ASSERT_NEAR(v, 1000 + 20 * sx + 7 * sy, 1.5) << x << "," << y;
                ++inside;
            } else if (sx < -1 || sx > w || sy < -1 || sy > h) {
                ASSERT_EQ(v, 0) << x << "," << y;
                ++outside;
            }
        }
    EXPECT_GT(inside, 3000);
    EXPECT_GT(outside, 500);
}

TEST(ImgRotate, SixteenBitConversionAndEmptyInput) {
    cv::Mat f(4, 4, CV_32F, cv::Scalar(70000.7f));
    f.at<float>(0, 0) = -5.0f;
    const cv::Mat out = img_rotate(f, 0, 1.5, 1.5);
    EXPECT_EQ(out.at<std::uint16_t>(2, 2), 65535);  // clamped, not wrapped
    EXPECT_EQ(out.at<std::uint16_t>(0, 0), 0);
    EXPECT_THROW(img_rotate(cv::Mat(), 10, 0, 0), std::invalid_argument);
}

TEST(ImgRotate, TurnByTheAngleFieldAboutTheDiskCentre) {
    cv::Mat img = cv::Mat::zeros(60, 80, CV_16U);
    img.at<std::uint16_t>(24, 40) = 1000;  // 10 pixels right of the disk centre (30, 24)
    pel::FitsHeader hdr;
    hdr.setInteger("CENTER_X", 30);
    hdr.setInteger("CENTER_Y", 35);  // stored rows from the bottom, from 0: picture row 59 - 35 = 24
    for (const char* text : {"90", " +90 ", "90.0", "9e1", "90,0"}) {
        const cv::Mat out = pel::grid::turn_by_p(img, hdr, text);
        EXPECT_EQ(out.at<std::uint16_t>(34, 30), 1000) << text;  // right goes down
    }
    // Mirrored left-right, the spot is left of the centre; the turn goes the other way and
    // brings it down too. Mirrored top-bottom, the centre is row 35.
    cv::Mat lr, tb;
    cv::flip(img, lr, 1);
    cv::flip(img, tb, 0);
    EXPECT_EQ(pel::grid::turn_by_p(lr, hdr, "90", {true, false}).at<std::uint16_t>(34, 49), 1000);
    EXPECT_EQ(pel::grid::turn_by_p(tb, hdr, "90", {false, true}).at<std::uint16_t>(25, 30), 1000);
    for (const char* text : {"", " ", "abc", "+", "nan", "inf", "90 degrees"})
        EXPECT_THROW(pel::grid::turn_by_p(img, hdr, text), pel::grid::GridError) << text;
    hdr.remove("CENTER_Y");
    EXPECT_THROW(pel::grid::turn_by_p(img, hdr, "90"), pel::grid::GridError);
}
