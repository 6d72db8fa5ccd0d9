// Sharpening and the eclipse effect.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "stack/sharpen.h"

namespace {

TEST(Sharpen, UniformImagesStayUnchangedAtEveryLevelDepthAndPlaneCount) {
    for (const int type : {CV_8UC1, CV_16UC1, CV_32FC1, CV_64FC1, CV_16UC3, CV_8UC3})
        for (int level = 0; level <= 4; ++level) {
            const cv::Mat img(40, 50, type, cv::Scalar(200, 150, 100));
            const cv::Mat out = pel::sharpenImage(img, level);
            ASSERT_EQ(out.type(), type);
            ASSERT_EQ(out.size(), img.size());
            // Integers come back exactly; floats within the rounding of the blur's weights.
            EXPECT_LE(cv::norm(out, img, cv::NORM_INF), CV_MAT_DEPTH(type) >= CV_32F ? 1e-3 : 0.0)
                << "type " << type << " level " << level;
        }
}

// A lone 65535 spike on a flat field of 1000 at level 1. The spike cannot rise past the 16-bit
// top, so it stays at 65535. Its eight neighbours are pulled down only to the floor, half of 1000.
// Everything farther off keeps 1000.
TEST(Sharpen, SpikeOnSixteenBitsClampsAndStaysLocal) {
    cv::Mat img(41, 41, CV_16U, cv::Scalar(1000));
    img.at<std::uint16_t>(20, 20) = 65535;
    const cv::Mat copy = img.clone();
    const cv::Mat out = pel::sharpenImage(img, 1);
    EXPECT_EQ(cv::norm(img, copy, cv::NORM_INF), 0);  // the input is left alone
    EXPECT_EQ(out.at<std::uint16_t>(20, 20), 65535);
    // The undershoot beside the spike stops at half of each pixel's value.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) {
                EXPECT_EQ(out.at<std::uint16_t>(20 + dy, 20 + dx), 500) << dx << " " << dy;
            }
    // Level 1 runs a 9x9 pass and then a 3x3 pass (see the rounds below), which reach 4 and 1
    // pixels. Together that is 5 pixels, so any pixel 6 or more away on either axis must come back
    // exactly 1000.
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.cols; ++x)
            if (std::abs(x - 20) >= 6 || std::abs(y - 20) >= 6) {
                ASSERT_EQ(out.at<std::uint16_t>(y, x), 1000) << x << " " << y;
            }
}

// A limb-darkened disk on a black sky with a faint, structured prominence just outside the limb:
// at every level the prominence keeps its pixels above 0 and its bright parts brighter than its
// faint ones.
TEST(Sharpen, FaintProminenceAtTheLimbKeepsItsStructure) {
    // The prominence lies within 14 pixels outside the limb and within 0.35 rad of the +x
    // direction. Its values run 600 ± 400, so from 200 to 1000. They vary with angle (9 cycles per
    // turn) and with distance, which gives it both bright and faint parts.
    const int size = 400, radius = 150, c = size / 2;
    cv::Mat img(size, size, CV_16U, cv::Scalar(0));
    std::vector<cv::Point> prominence;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - c, y - c), angle = std::atan2(y - c, x - c);
            auto& v = img.at<std::uint16_t>(y, x);
            if (d < radius) {
                // The disk runs from 40000 at the centre down to 20000 at the limb. It then drops
                // straight to the black sky, a steep edge right beside the faint prominence.
                v = static_cast<std::uint16_t>(40000 * (0.5 + 0.5 * std::sqrt(1 - d * d / (radius * radius))));
            } else if (d <= radius + 14 && std::abs(angle) < 0.35) {
                v = static_cast<std::uint16_t>(600 + 400 * std::cos(9 * angle) * std::cos((d - radius) * 0.6));
                prominence.push_back({x, y});
            }
        }
    // A guard that the arc really covers enough pixels for the quartiles and means below to mean
    // something.
    ASSERT_GT(prominence.size(), 800u);
    std::vector<std::uint16_t> before;
    for (const auto& p : prominence) before.push_back(img.at<std::uint16_t>(p));
    std::vector<std::uint16_t> sorted = before;
    std::sort(sorted.begin(), sorted.end());
    // The prominence's own lower and upper quartiles: "faint" pixels are its bottom quarter,
    // "bright" its top quarter, both taken before sharpening.
    const std::uint16_t low = sorted[sorted.size() / 4], high = sorted[sorted.size() * 3 / 4];
    for (int level = 1; level <= 4; ++level) {
        const cv::Mat out = pel::sharpenImage(img, level);
        std::size_t kept = 0;
        double bright = 0, faint = 0;
        int nBright = 0, nFaint = 0;
        for (std::size_t i = 0; i < prominence.size(); ++i) {
            const int v = out.at<std::uint16_t>(prominence[i]);
            kept += v > 0;
            if (before[i] >= high) bright += v, ++nBright;
            if (before[i] <= low) faint += v, ++nFaint;
        }
        EXPECT_GT(static_cast<double>(kept) / static_cast<double>(prominence.size()), 0.95) << "level " << level;
        // Sharpening may dim the prominence near the bright limb, but its bright quarter must
        // still average more than 1.5 times its faint quarter.
        EXPECT_GT(bright / nBright, 1.5 * faint / nFaint) << "level " << level;
    }
}

// Rebuilds each level by hand. Each pass is an unsharp mask, 1.5 x image − 0.5 x blur. Its result
// is floored at half of the original grey, not half of the pass's input, because the lambda always
// reads the captured grey.
TEST(Sharpen, NarrowPassOnlyInTheFirstTwoRoundsAndPlanesAlike) {
    cv::Mat grey(60, 70, CV_32F);
    cv::RNG(4).fill(grey, cv::RNG::UNIFORM, 0.0, 1000.0);
    auto pass = [&grey](cv::Mat m, int k, double sigma) {
        cv::Mat b;
        cv::GaussianBlur(m, b, cv::Size(k, k), sigma, sigma);
        cv::Mat r;
        cv::addWeighted(m, 1.5, b, -0.5, 0, r);
        return cv::Mat(cv::max(r, grey * 0.5));  // the floor: half the value before sharpening
    };
    cv::Mat manual = grey.clone();
    // 'w' is the wide pass (9x9 kernel, sigma 10) and 'n' the narrow one (3x3, sigma 8). Level 2,
    // for example, runs w, n, w, n. Level 3 adds one more w. Only the first two rounds hold a
    // narrow pass.
    const char* rounds = "wnwnwwww";  // levels 1..5 take the first 2, 4, 5, 6, 7 passes
    const int passes[] = {0, 2, 4, 5, 6, 7};
    for (int level = 1; level <= 5; ++level) {
        cv::Mat want = grey.clone();
        for (int i = 0; i < passes[level]; ++i) want = rounds[i] == 'w' ? pass(want, 9, 10.0) : pass(want, 3, 8.0);
        EXPECT_LT(cv::norm(pel::sharpenImage(grey, level), want, cv::NORM_INF), 1e-3) << level;
    }
    // Each plane of a colour image is sharpened as a grey image would be.
    cv::Mat g16;
    // Scales the 0–1000 floats to 0–40000 in 16 bits. The planes below are this image, its
    // complement 65535 − g16, and half of it.
    grey.convertTo(g16, CV_16U, 40);
    cv::Mat colour;
    cv::merge(std::vector<cv::Mat>{g16, 65535 - g16, g16 / 2}, colour);
    std::vector<cv::Mat> planes;
    cv::split(pel::sharpenImage(colour, 3), planes);
    EXPECT_EQ(cv::norm(planes[0], pel::sharpenImage(g16, 3), cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(planes[1], pel::sharpenImage(cv::Mat(65535 - g16), 3), cv::NORM_INF), 0);
}

// The disk has diameter 1010 around (1000, 1000), so its radius is 505. Out to 504 it must be 0,
// and from 506 it keeps 40000. Between the two lies the soft edge, left unchecked. The count of
// zeros must stay within one circumference of π·505².
TEST(Eclipse, BlacksOutTheDiskAndKeepsTheSoftEdgeAndTheRest) {
    const cv::Mat img(2000, 2000, CV_16U, cv::Scalar(40000));
    const cv::Mat out = pel::make_eclipse_effect(img, 1010, 1000, 1000);
    int zeros = 0;
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.cols; ++x) {
            const double d = std::hypot(x - 1000, y - 1000);
            const auto v = out.at<std::uint16_t>(y, x);
            if (d <= 504) {
                ASSERT_EQ(v, 0) << x << " " << y;
            } else if (d >= 506) {
                ASSERT_EQ(v, 40000) << x << " " << y;
            }
            zeros += v == 0;
        }
    EXPECT_NEAR(zeros, CV_PI * 505 * 505, 2 * CV_PI * 505);
    EXPECT_EQ(img.at<std::uint16_t>(1000, 1000), 40000);  // a new image
}

// The arguments are the diameter and then the centre x, y. A diameter of 200 fits the 200-pixel
// height, while 201 throws EclipseError. A disk centred on the corner (0, 0) blacks out that
// corner and leaves the far one at 1.5.
TEST(Eclipse, DiameterUpToTheSmallerDimension) {
    const cv::Mat img(200, 300, CV_32F, cv::Scalar(1.5));
    EXPECT_NO_THROW(pel::make_eclipse_effect(img, 200, 150, 100));
    EXPECT_THROW(pel::make_eclipse_effect(img, 201, 150, 100), pel::EclipseError);
    // A disk near the edge may reach past the image.
    const cv::Mat edge = pel::make_eclipse_effect(img, 100, 0, 0);
    EXPECT_EQ(edge.at<float>(0, 0), 0.0f);
    EXPECT_EQ(edge.at<float>(199, 299), 1.5f);
}

}  // namespace
