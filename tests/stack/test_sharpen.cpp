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

TEST(Sharpen, SpikeOnSixteenBitsClampsAndStaysLocal) {
    cv::Mat img(41, 41, CV_16U, cv::Scalar(1000));
    img.at<std::uint16_t>(20, 20) = 65535;
    const cv::Mat copy = img.clone();
    const cv::Mat out = pel::sharpenImage(img, 1);
    EXPECT_EQ(cv::norm(img, copy, cv::NORM_INF), 0);  // the input is left alone
    EXPECT_EQ(out.at<std::uint16_t>(20, 20), 65535);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) {
                EXPECT_EQ(out.at<std::uint16_t>(20 + dy, 20 + dx), 0) << dx << " " << dy;
            }
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.cols; ++x)
            if (std::abs(x - 20) >= 6 || std::abs(y - 20) >= 6) {
                ASSERT_EQ(out.at<std::uint16_t>(y, x), 1000) << x << " " << y;
            }
}

TEST(Sharpen, NarrowPassOnlyInTheFirstTwoRoundsAndPlanesAlike) {
    cv::Mat grey(60, 70, CV_32F);
    cv::RNG(4).fill(grey, cv::RNG::UNIFORM, 0.0, 1000.0);
    auto pass = [](cv::Mat m, int k, double sigma) {
        cv::Mat b;
        cv::GaussianBlur(m, b, cv::Size(k, k), sigma, sigma);
        cv::Mat r;
        cv::addWeighted(m, 1.5, b, -0.5, 0, r);
        return r;
    };
    cv::Mat manual = grey.clone();
    const char* rounds = "wnwnwwww";  // levels 1..5 take the first 2, 4, 5, 6, 7 passes
    const int passes[] = {0, 2, 4, 5, 6, 7};
    for (int level = 1; level <= 5; ++level) {
        cv::Mat want = grey.clone();
        for (int i = 0; i < passes[level]; ++i) want = rounds[i] == 'w' ? pass(want, 9, 10.0) : pass(want, 3, 8.0);
        EXPECT_LT(cv::norm(pel::sharpenImage(grey, level), want, cv::NORM_INF), 1e-3) << level;
    }
    // Each plane of a colour image is sharpened as a grey image would be.
    cv::Mat g16;
    grey.convertTo(g16, CV_16U, 40);
    cv::Mat colour;
    cv::merge(std::vector<cv::Mat>{g16, 65535 - g16, g16 / 2}, colour);
    std::vector<cv::Mat> planes;
    cv::split(pel::sharpenImage(colour, 3), planes);
    EXPECT_EQ(cv::norm(planes[0], pel::sharpenImage(g16, 3), cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(planes[1], pel::sharpenImage(cv::Mat(65535 - g16), 3), cv::NORM_INF), 0);
}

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
