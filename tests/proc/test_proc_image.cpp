#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgproc.hpp>


#include "common/temp_dir.h"
#include "core/errors.h"
#include "core/image_io.h"
#include "common/print_capture.h"
#include "proc/proc_image.h"

namespace pel::proc {
namespace {

// The line of a refused size, with the sizes the 1000 x 800 image of the cases allows.
constexpr const char* kBadCrop = "Erreur valeurs x ou y (x : 1 .. 1000, y : 1 .. 800)";

TEST(CropBox, CentredRectangle) {
    const struct {
        const char *x, *y;
        int width, height;
        cv::Rect want;
    } cases[] = {
        {"301", "201", 1000, 800, {350, 300, 301, 201}},  // odd sizes: the centre pixel in the middle
        {"300", "200", 1000, 800, {350, 300, 300, 200}},
        {"1000", "800", 1000, 800, {0, 0, 1000, 800}},    // the full even size
        {"1001", "801", 1001, 801, {0, 0, 1001, 801}},    // the full odd size
        {"501", "501", 601, 601, {50, 50, 501, 501}},
        {"500", "1", 601, 601, {50, 300, 500, 1}},
        {" 2 ", "+2", 5, 4, {1, 1, 2, 2}},
    };
    for (const auto& c : cases) {
        testing::PrintCapture out;
        const auto box = crop_box(c.x, c.y, c.width, c.height);
        ASSERT_TRUE(box) << c.x << " " << c.y;
        EXPECT_EQ(box->rect(), c.want) << c.x << " " << c.y;
        EXPECT_TRUE(out.lines().empty());
    }
}

TEST(CropBox, BadFields) {
    const struct {
        const char *x, *y;
    } cases[] = {{"300", "801"}, {"1001", "200"}, {"0", "200"}, {"300", "0"}, {"-300", "200"},
                 {"abc", "200"}, {"300", ""}, {"30.5", "200"}, {"3e2", "200"}, {"99999999999999999999", "2"}};
    for (const auto& c : cases) {
        testing::PrintCapture out;
        EXPECT_FALSE(crop_box(c.x, c.y, 1000, 800)) << c.x << " " << c.y;
        EXPECT_EQ(out.lines(), std::vector<std::string>{kBadCrop}) << c.x << " " << c.y;
    }
}

TEST(CropImage, KeepsTheCentreAndType) {
    cv::Mat img(800, 1000, CV_16UC3);
    for (int y = 0; y < img.rows; ++y)
        for (int x = 0; x < img.cols; ++x) img.at<cv::Vec3w>(y, x) = {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), 7};
    const cv::Mat c = crop_image(img, *crop_box("301", "201", 1000, 800));
    ASSERT_EQ(c.size(), cv::Size(301, 201));
    EXPECT_EQ(c.type(), CV_16UC3);
    EXPECT_EQ(c.at<cv::Vec3w>(0, 0), cv::Vec3w(350, 300, 7));
    EXPECT_EQ(c.at<cv::Vec3w>(100, 150), cv::Vec3w(500, 400, 7));  // the centre stays the centre
    EXPECT_EQ(c.at<cv::Vec3w>(200, 300), cv::Vec3w(650, 500, 7));
    // A box from a size larger than the image is refused, not read out of bounds.
    EXPECT_THROW(crop_image(cv::Mat(10, 10, CV_8U), *crop_box("20", "20", 40, 40)), std::out_of_range);
}

TEST(SaveProcImage, ColourAndDepthKept) {
    testing::TempDir dir;
    cv::Mat rgb(3, 4, CV_8UC3, cv::Scalar(200, 100, 10));  // red 200, green 100, blue 10
    save_proc_image(dir.file("c.png"), rgb);
    const cv::Mat back = pel::read_image(dir.file("c.png"));
    ASSERT_EQ(back.type(), CV_8UC3);
    EXPECT_EQ(back.at<cv::Vec3b>(1, 1), cv::Vec3b(10, 100, 200));  // stored blue, green, red
    EXPECT_EQ(read_proc_image(dir.file("c.png"))->at<cv::Vec3b>(1, 1), cv::Vec3b(200, 100, 10));

    cv::Mat grey(5, 6, CV_16U);
    cv::randu(grey, 0, 65536);
    for (const char* name : {"g.png", "g.fits"}) {
        testing::PrintCapture out;
        save_proc_image(dir.file(name), grey);
        EXPECT_EQ(out.lines(), std::vector<std::string>{dir.file(name)});
        const cv::Mat g = *read_proc_image(dir.file(name));
        ASSERT_EQ(g.type(), CV_16U) << name;
        EXPECT_EQ(cv::norm(g, grey, cv::NORM_INF), 0) << name;
    }
    // JPEG holds 8 bits: 16-bit data are scaled into them, not cut at 255.
    const cv::Mat levels = (cv::Mat_<std::uint16_t>(1, 4) << 0, 100 * 257, 200 * 257, 65535);
    cv::Mat wide;
    cv::resize(levels, wide, {64, 16}, 0, 0, cv::INTER_NEAREST);
    save_proc_image(dir.file("j.jpg"), wide);
    const cv::Mat jpeg = pel::read_image(dir.file("j.jpg"));
    ASSERT_EQ(jpeg.type(), CV_8U);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(jpeg.at<std::uint8_t>(8, 8 + 16 * i), levels.at<std::uint16_t>(0, i) / 257, 2) << i;
    // TIFF both ways, colour in red, green, blue order as for PNG; another name is refused, no
    // file left behind.
    for (const cv::Mat& m : {grey, cv::Mat(rgb)}) {
        save_proc_image(dir.file("g.tif"), m);
        EXPECT_EQ(cv::norm(*read_proc_image(dir.file("g.tif")), m, cv::NORM_INF), 0);
    }
    EXPECT_THROW(save_proc_image(dir.file("g.bmp"), grey), IoError);
    EXPECT_FALSE(std::filesystem::exists(dir.file("g.bmp")));
    EXPECT_FALSE(read_proc_image(dir.file("g.bmp")));  // png, fits and tif only
    EXPECT_FALSE(read_proc_image(dir.file("g.PNG")));
    EXPECT_THROW(save_proc_image(dir.file("g.nosuchformat"), grey), std::exception);
}

// A disk centred on pixel (300, 300) of a 601 x 601 image, and on (300, 300) of a 600 x 600 one:
// crops of odd and even sizes have the size asked and the disk on their centre pixel.
TEST(CropImage, DiskOnTheCentreForOddAndEvenSizes) {
    for (const int side : {601, 600}) {
        cv::Mat img(side, side, CV_16U, cv::Scalar(100));
        cv::circle(img, {300, 300}, 200, cv::Scalar(30000), cv::FILLED);
        for (const int size : {501, 500, 401, 2}) {
            const std::string s = std::to_string(size);
            const cv::Mat c = crop_image(img, *crop_box(s, s, side, side));
            ASSERT_EQ(c.size(), cv::Size(size, size)) << side << " " << size;
            if (size < 400) continue;
            const cv::Moments m = cv::moments(c > 1000, true);
            EXPECT_NEAR(m.m10 / m.m00, size / 2, 1e-6) << side << " " << size;
            EXPECT_NEAR(m.m01 / m.m00, size / 2, 1e-6) << side << " " << size;
        }
    }
}

}  // namespace
}  // namespace pel::proc
