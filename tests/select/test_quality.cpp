#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>
#include <stop_token>
#include <opencv2/imgproc.hpp>

#include "common/temp_dir.h"
#include "core/image_io.h"
#include "core/stop.h"
#include "select/quality.h"

namespace {

using pel::testing::TempDir;

// A ramp of `step` per column, the same on every row. The 5 x 5 median keeps a ramp as it is
// (replicated borders included), and the Laplacian of a ramp vanishes except on the first and
// last columns, where the mirrored border gives +2 step and -2 step. Over a window of width W
// the standard deviation is therefore step * sqrt(8 / W).
void drawRamp(cv::Mat& image, cv::Rect area, int step, int offset) {
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            image.at<uint16_t>(y, x) = static_cast<uint16_t>(offset + step * (x - area.x));
}

TEST(QualityIndex, UsesTheCentreWindowOfALargeImage) {
    // 1000 rows by 1400 columns: rows 300..699 and columns 500..899. Everything else is wild
    // noise, so a window off by a single row or column gives a very different index.
    cv::Mat image(1000, 1400, CV_16U);
    cv::randu(image, 0, 65535);
    const cv::Rect window(500, 300, 400, 400);
    ASSERT_EQ(pel::quality_window(1000, 1400), window);
    drawRamp(image, window, 100, 1000);  // 100 * sqrt(8 / 400) = 14.142 over a mean of 20950
    const double want = 1000 * 100 * std::sqrt(8.0 / 400) / 20950;  // 0.675

    TempDir dir;
    pel::write_image(dir.file("big.png"), image);
    EXPECT_NEAR(pel::img_variance(dir.file("big.png")), want, 1e-9);
    // FITS rows come back reversed; 1000 rows keep the window on the same rows.
    pel::save_fits_image(dir.file("big.fits"), image, {}, 16);
    EXPECT_NEAR(pel::img_variance(dir.file("big.fits")), want, 1e-9);
}

TEST(QualityIndex, SmallImageIsMeasuredWhole) {
    cv::Mat image(300, 300, CV_16U);
    drawRamp(image, {0, 0, 300, 300}, 200, 0);  // 200 * sqrt(8 / 300) = 32.66 over a mean of 29900
    EXPECT_EQ(pel::quality_window(300, 300), cv::Rect(0, 0, 300, 300));
    TempDir dir;
    pel::write_image(dir.file("small.png"), image);
    EXPECT_NEAR(pel::img_variance(dir.file("small.png")), 1000 * 200 * std::sqrt(8.0 / 300) / 29900, 1e-9);
    EXPECT_EQ(pel::quality_text(pel::img_variance(dir.file("small.png"))), "1.09");
}

TEST(QualityIndex, AllPlanesCountTogether) {
    // Three planes: one ramp, one flat, one flat. Values: W*H*(1/W * 2 of +-2 step); the spread
    // over all planes is step * sqrt(8 / (3 W)).
    cv::Mat ramp(300, 300, CV_16U), flat(300, 300, CV_16U, cv::Scalar(500));
    drawRamp(ramp, {0, 0, 300, 300}, 200, 0);
    cv::Mat colour;
    cv::merge(std::vector<cv::Mat>{flat, ramp, flat}, colour);
    // 200 * sqrt(8 / 900) = 18.86 over the mean of all planes, (500 + 29900 + 500) / 3
    EXPECT_NEAR(pel::quality_of_image(colour), 1000 * 200 * std::sqrt(8.0 / 900) / 10300, 1e-9);
}

// The PNG reader that stops below the window must give exactly what OpenCV reads, for every
// layout it takes and those it hands back to OpenCV.
TEST(QualityIndex, PngWindowMatchesOpenCvReading) {
    struct Case {
        int type;
        cv::Size size;
    };
    const Case cases[] = {
        {CV_8UC1, {611, 517}}, {CV_16UC1, {1400, 1000}}, {CV_8UC3, {450, 430}},
        {CV_16UC3, {401, 399}}, {CV_16UC4, {500, 420}}, {CV_8UC1, {7, 6}},
    };
    TempDir dir;
    cv::RNG rng(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(cv::typeToString(c.type) + " " + std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
        cv::Mat image(c.size, c.type);
        rng.fill(image, cv::RNG::UNIFORM, 0, c.type == CV_8UC1 || c.type == CV_8UC3 ? 256 : 65536);
        const std::string path = dir.file("layout.png");
        pel::write_image(path, image);
        const cv::Mat stored = pel::read_image(path);
        const cv::Mat expected = stored(pel::quality_window(stored.rows, stored.cols));
        const cv::Mat window = pel::read_quality_window(path);
        ASSERT_EQ(window.type(), expected.type());
        ASSERT_EQ(window.size(), expected.size());
        EXPECT_EQ(cv::norm(window, expected, cv::NORM_INF), 0.0);
        EXPECT_EQ(pel::img_variance(path), pel::quality_of_image(stored));
    }
}

TEST(QualityIndex, RanksSharpnessNotExposure) {
    // A textured scan, the same at lower exposures (thin cloud) and blurred by seeing.
    cv::Mat texture(400, 400, CV_32F);
    cv::RNG(3).fill(texture, cv::RNG::NORMAL, 0.0, 1.0);
    cv::GaussianBlur(texture, texture, cv::Size(), 1.0);
    cv::normalize(texture, texture, 26000, 34000, cv::NORM_MINMAX);
    auto scan = [&](double exposure, double sigma, int depth) {
        cv::Mat img = texture * exposure;
        if (sigma > 0) cv::GaussianBlur(img, img, cv::Size(), sigma);
        cv::Mat out;
        img.convertTo(out, depth, depth == CV_8U ? 1.0 / 257 : 1.0);
        return pel::quality_of_image(out);
    };
    // A sharp scan at 0.8 of the light beats a copy blurred by half a pixel at full light.
    EXPECT_GT(scan(0.8, 0, CV_16U), scan(1.0, 0.5, CV_16U));
    EXPECT_NEAR(scan(0.5, 0, CV_16U), scan(1.0, 0, CV_16U), 0.01 * scan(1.0, 0, CV_16U));
    // 8-bit copies keep their order from sharp to blurred: no ties for the names to break.
    double last = INFINITY;
    for (const double sigma : {0.0, 1.0, 2.0, 3.0, 4.0}) {
        const double q = scan(1.0, sigma, CV_8U);
        EXPECT_LT(q, last) << sigma;
        last = q;
    }
    // A black window holds no structure.
    EXPECT_EQ(pel::quality_of_window(cv::Mat(50, 50, CV_16U, cv::Scalar(0))), 0);
}

TEST(QualityIndex, MinusOneForWhatCannotBeMeasured) {
    TempDir dir;
    cv::Mat grey(200, 200, CV_8U);
    cv::randu(grey, 0, 255);
    // The bytes of an image file as the program writes it.
    auto encoded = [&](const cv::Mat& image, const std::string& ext) {
        const std::string path = dir.file("encoded" + ext);
        pel::write_image(path, image);
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string jpegBytes = encoded(grey, ".jpg");
    cv::Mat ramp(300, 300, CV_16U);
    drawRamp(ramp, {0, 0, 300, 300}, 200, 0);
    const std::string pngBytes = encoded(ramp, ".png");

    dir.write("good.jpg", jpegBytes);
    dir.write("upper.JPG", jpegBytes);
    dir.write("long.jpeg", jpegBytes);
    dir.write("scan.tif", pngBytes);
    dir.write("text.png", "not an image\n");
    dir.write("empty.png", "");
    cv::Mat noise(300, 300, CV_16U);
    cv::randu(noise, 0, 65535);
    const std::string noisy = encoded(noise, ".png");
    dir.write("cut.png", noisy.substr(0, noisy.size() / 4));  // ends inside the window
    cv::Mat tall(1000, 300, CV_16U);
    cv::randu(tall, 0, 65535);
    const std::string tallBytes = encoded(tall, ".png");
    dir.write("cut_below.png", tallBytes.substr(0, tallBytes.size() - tallBytes.size() / 8));  // ends under it
    cv::Mat wide(300, 300, CV_64F, cv::Scalar(3.0));
    pel::save_fits_image(dir.file("int64.fits"), wide, {}, 64);  // read as 64-bit float: the median refuses it
    pel::save_fits_image(dir.file("ramp.fits"), ramp, {}, 16);

    EXPECT_GE(pel::img_variance(dir.file("good.jpg")), 0);
    EXPECT_NEAR(pel::img_variance(dir.file("ramp.fits")), 1000 * 200 * std::sqrt(8.0 / 300) / 29900, 1e-9);
    EXPECT_GE(pel::img_variance(dir.file("scan.tif")), 0);  // a TIFF name: the content decides (a PNG here)
    for (const char* name : {"upper.JPG", "long.jpeg", "text.png", "empty.png", "cut.png", "cut_below.png", "int64.fits",
                             "missing.png", "noextension"}) {
        EXPECT_EQ(pel::img_variance(dir.file(name)), -1) << name;
    }
    EXPECT_EQ(pel::quality_of_window(cv::Mat(50, 50, CV_32S, cv::Scalar(1))), -1);
    EXPECT_EQ(pel::quality_of_window(cv::Mat(50, 50, CV_16UC2, cv::Scalar(1))), -1);
    // An infinite block survives the median and makes the Laplacian NaN.
    cv::Mat infinite(50, 50, CV_32F, cv::Scalar(1.0f));
    infinite(cv::Rect(20, 20, 6, 6)).setTo(std::numeric_limits<float>::infinity());
    EXPECT_EQ(pel::quality_of_window(infinite), -1);
}

TEST(QualityIndices, ParallelRunKeepsOrderReportsProgressAndStops) {
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 9; ++i) {
        cv::Mat image(300, 300, CV_16U);
        drawRamp(image, {0, 0, 300, 300}, 20 * (i + 1), 0);
        paths.push_back(dir.file("s" + std::to_string(i) + ".png"));
        pel::write_image(paths.back(), image);
    }
    paths.push_back(dir.file("missing.png"));

    std::vector<int> seen;
    const auto indices = pel::compute_quality_indices(
        paths,
        [&](int done, int total) {
            EXPECT_EQ(total, static_cast<int>(paths.size()));
            seen.push_back(done);
        },
        {}, 2);
    ASSERT_EQ(indices.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(indices[i], pel::img_variance(paths[i])) << i;
    std::vector<int> counted(paths.size());
    std::iota(counted.begin(), counted.end(), 1);
    EXPECT_EQ(seen, counted);  // every image once, one call at a time, the count going up

    // A stop asked after the third image: the images under way finish, no other starts.
    std::stop_source stop;
    int last = 0;
    const pel::Progress stopAtThree = [&](int done, int) {
        last = done;
        if (done == 3) stop.request_stop();
    };
    EXPECT_THROW(pel::compute_quality_indices(paths, stopAtThree, stop.get_token(), 2), pel::Stopped);
    EXPECT_GE(last, 3);
    EXPECT_LE(last, 4);  // the other worker's image under way
    std::stop_source already;
    already.request_stop();
    EXPECT_THROW(pel::compute_quality_indices(paths, {}, already.get_token()), pel::Stopped);
    EXPECT_TRUE(pel::compute_quality_indices({}, {}, already.get_token(), 2).empty());
}

}  // namespace
