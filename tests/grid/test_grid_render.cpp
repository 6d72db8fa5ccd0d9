// The saved grid picture: levels, size, and the overlay drawn in its colours.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cmath>

#include "grid/grid_render.h"

using namespace pel::grid;

namespace {

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "test_grid";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = new QGuiApplication(argc, argv);
    return *a;
}

AngleTexts level() {
    AngleTexts a;
    a.P = "0.0";
    a.B0 = "0.0";
    a.L0 = "10.0";
    return a;
}

cv::Vec3b at(const cv::Mat& m, int x, int y) { return m.at<cv::Vec3b>(y, x); }

// The pixel of a column, rows y - 2 to y + 2, that differs most from `background`: a 1-pixel
// antialiased line lying between two rows shares itself between them.
cv::Vec3b strongest(const cv::Mat& m, int x, int y, cv::Vec3b background) {
    cv::Vec3b best = background;
    double bestD = -1;
    for (int r = y - 2; r <= y + 2; ++r) {
        const cv::Vec3b v = at(m, x, r);
        const double d = cv::norm(cv::Vec3d(v) - cv::Vec3d(background));
        if (d > bestD) {
            bestD = d;
            best = v;
        }
    }
    return best;
}

}  // namespace

TEST(GridRender, DisplayLevels) {
    const cv::Mat u16 = (cv::Mat_<std::uint16_t>(1, 5) << 0, 100, 250, 300, 400);
    const cv::Mat a = display_8bit(u16, 100, 300);
    ASSERT_EQ(a.type(), CV_8U);
    EXPECT_EQ(cv::countNonZero(a != (cv::Mat_<std::uint8_t>(1, 5) << 0, 0, 191, 255, 255)), 0);
    const cv::Mat step = display_8bit(u16, 150, 150);
    EXPECT_EQ(cv::countNonZero(step != (cv::Mat_<std::uint8_t>(1, 5) << 0, 0, 255, 255, 255)), 0);
    const cv::Mat f = (cv::Mat_<float>(1, 3) << -1.0f, NAN, 3.0f);
    const cv::Mat fitted = display_8bit(f);
    EXPECT_EQ(fitted.at<std::uint8_t>(0, 0), 0);
    EXPECT_EQ(fitted.at<std::uint8_t>(0, 2), 255);
    const cv::Mat bgr(2, 2, CV_16UC3, cv::Scalar(10, 20, 30));
    EXPECT_EQ(display_8bit(bgr, 0, 30).type(), CV_8UC3);
}

TEST(GridRender, SizeLinesAndTextsInTheirColours) {
    app();
    const cv::Mat black = cv::Mat::zeros(80, 100, CV_8U);
    const DiskGeometry disk{50, 40, 30};
    GridOptions o;
    o.textHeight = default_text_height("2024-06-07");
    EXPECT_GT(o.textHeight, 3);
    const GridOverlay g = grid_overlay(disk, "2024-06-07", level(), o);
    const cv::Mat out = render_grid_raster(black, g, grid_colours(0));
    ASSERT_EQ(out.type(), CV_8UC3);
    ASSERT_EQ(out.rows, 800);
    ASSERT_EQ(out.cols, 1000);
    // The equator, 10 output pixels per image pixel: yellow at alpha 96 over black.
    const cv::Vec3b eq = strongest(out, 330, 400, {0, 0, 0});
    EXPECT_GT(eq[2], 40);            // red
    EXPECT_NEAR(eq[1], eq[2], 12);   // green as red
    EXPECT_LT(eq[0], eq[2] / 3);     // little blue
    EXPECT_EQ(at(out, 10, 790), cv::Vec3b(0, 0, 0));  // away from every line and text
    // The date, anchored at (50, 10) of the image: text pixels just right of and below it.
    const cv::Mat label = out(cv::Rect(500, 100, 300, static_cast<int>(o.textHeight) + 4));
    std::vector<cv::Mat> planes;
    cv::split(label, planes);
    EXPECT_GT(cv::countNonZero(planes[2] > 40), 10);
    EXPECT_EQ(cv::countNonZero(out(cv::Rect(0, 0, 490, 95)).reshape(1)), 0);  // nothing above-left of it

    // Black lines on a white picture: the equator darkens it, grey.
    const cv::Mat white(80, 100, CV_8U, cv::Scalar(255));
    const cv::Mat dark = render_grid_raster(white, g, grid_colours(1));
    const cv::Vec3b limb = strongest(dark, 330, 400, {255, 255, 255});
    EXPECT_LT(limb[0], 220);
    EXPECT_EQ(limb[0], limb[1]);
    EXPECT_EQ(limb[1], limb[2]);
    EXPECT_EQ(at(dark, 10, 790), cv::Vec3b(255, 255, 255));

    EXPECT_THROW(render_grid_raster(cv::Mat(), g, grid_colours(0)), std::invalid_argument);
    EXPECT_THROW(render_grid_raster(cv::Mat(4, 4, CV_16U), g, grid_colours(0)), std::invalid_argument);
}
