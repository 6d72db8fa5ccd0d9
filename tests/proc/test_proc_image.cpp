#include <gtest/gtest.h>

#include <filesystem>


#include "common/temp_dir.h"
#include "core/errors.h"
#include "core/image_io.h"
#include "common/print_capture.h"
#include "proc/proc_image.h"

namespace pel::proc {
namespace {

constexpr const char* kBadCrop = "Erreur valeurs x ou y";

TEST(CropBox, CentredRectangle) {
    const struct {
        const char *x, *y;
        int width, height;
        cv::Rect want;
    } cases[] = {
        {"301", "201", 1000, 800, {350, 300, 300, 200}},  // odd sizes lose one pixel
        {"1000", "800", 1000, 800, {0, 0, 1000, 800}},    // the full even size
        {"1001", "801", 1001, 801, {0, 0, 1000, 800}},    // full odd size: last column and row dropped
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
    } cases[] = {{"300", "802"}, {"1002", "200"}, {"0", "200"}, {"300", "1"}, {"-300", "200"},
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
    ASSERT_EQ(c.size(), cv::Size(300, 200));
    EXPECT_EQ(c.type(), CV_16UC3);
    EXPECT_EQ(c.at<cv::Vec3w>(0, 0), cv::Vec3w(350, 300, 7));
    EXPECT_EQ(c.at<cv::Vec3w>(199, 299), cv::Vec3w(649, 499, 7));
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
    // PNG and JPEG are the picture formats written; a TIFF name is refused, no file left behind.
    EXPECT_THROW(save_proc_image(dir.file("g.tif"), grey), IoError);
    EXPECT_FALSE(std::filesystem::exists(dir.file("g.tif")));
    EXPECT_FALSE(read_proc_image(dir.file("g.tif")));  // only png and fits are read
    EXPECT_FALSE(read_proc_image(dir.file("g.PNG")));
    EXPECT_THROW(save_proc_image(dir.file("g.nosuchformat"), grey), std::exception);
}

}  // namespace
}  // namespace pel::proc
