#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "common/print_capture.h"
#include "common/temp_dir.h"
#include "core/image_io.h"
#include "proc/proc_image.h"
#include "proc/colorise.h"
#include "proc/levels.h"

namespace pel::proc {
namespace {

using RGB = std::array<int, 3>;

struct LineRow {
    const char* line;
    RGB at[5];  // levels 0, 64, 128, 192, 255
};

// Reference colours of each line for a pixel of 8-bit level v, before the calcium gain.
const LineRow kLines[] = {
    {"H-alpha", {{0, 0, 0}, {101, 46, 0}, {161, 109, 10}, {211, 180, 27}, {255, 255, 54}}},
    {"Calcium", {{0, 0, 0}, {44, 44, 80}, {89, 89, 143}, {134, 134, 201}, {178, 178, 255}}},
    {"H Beta", {{0, 0, 0}, {13, 20, 48}, {35, 56, 111}, {63, 101, 181}, {94, 152, 255}}},
    {"H Béta", {{0, 0, 0}, {13, 20, 48}, {35, 56, 111}, {63, 101, 181}, {94, 152, 255}}},
    {"Pale", {{0, 0, 0}, {16, 15, 13}, {64, 61, 53}, {144, 138, 121}, {255, 243, 214}}},
    {"Sodium", {{0, 0, 0}, {33, 30, 17}, {88, 83, 47}, {159, 150, 85}, {239, 225, 128}}},
    {"Helium", {{0, 0, 0}, {30, 30, 20}, {83, 83, 56}, {150, 150, 101}, {225, 225, 152}}},
    {"Magnesium", {{0, 0, 0}, {6, 10, 6}, {28, 40, 27}, {64, 91, 60}, {113, 163, 106}}},
};
const int kLevels[] = {0, 64, 128, 192, 255};

RGB pixel(const cv::Mat& rgb, int y, int x) {
    const auto p = rgb.at<cv::Vec3b>(y, x);
    return {p[0], p[1], p[2]};
}

TEST(GammaTable, EndsFixedAndIdentityForOne) {
    for (double g : {0.3, 0.5, 0.55, 0.7, 1.0, 1.2, 1.5}) {
        const auto t = gamma_table(g);
        EXPECT_EQ(t[0], 0) << g;
        EXPECT_EQ(t[255], 255) << g;
    }
    const auto id = gamma_table(1.0);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(id[i], i);
    EXPECT_LT(gamma_table(0.5)[128], 128);  // below 1 darkens the middle tones
    EXPECT_GT(gamma_table(1.5)[128], 128);
}

// Every line at every reference level, read from the tables and from a whole image whose 16-bit
// values all reduce to that level (v * 256 + 255 truncates to v).
TEST(ColoriseImage, ReferenceColoursOfEveryLine) {
    for (const auto& row : kLines) {
        const auto& t = line_tables(row.line);
        for (int i = 0; i < 5; ++i) {
            const int v = kLevels[i];
            const RGB fromTable{t[0][v], t[1][v], t[2][v]};
            EXPECT_EQ(fromTable, row.at[i]) << row.line << " level " << v;
            if (std::string(row.line) == "Calcium") continue;  // the image adds the gain
            const cv::Mat img(3, 4, CV_16U, cv::Scalar(v * 256 + 255));
            const cv::Mat rgb = Colorise_Image(row.line, img);
            ASSERT_EQ(rgb.type(), CV_8UC3);
            EXPECT_EQ(pixel(rgb, 2, 3), row.at[i]) << row.line << " level " << v;
        }
    }
}

TEST(ColoriseImage, BothHBetaSpellingsAgree) {
    cv::Mat img(64, 64, CV_16U);
    cv::randu(img, 0, 65536);
    EXPECT_EQ(cv::norm(Colorise_Image("H Beta", img), Colorise_Image("H Béta", img), cv::NORM_INF), 0);
}

// The calcium gain applied to the whole image, as a reference: OpenCV's scaled absolute
// conversion with gain 127 / (0.5 * P99.7).
TEST(ColoriseImage, CalciumGainFromThe997thPercentile) {
    cv::Mat img(200, 150, CV_16U);
    cv::randu(img, 0, 40000);
    const cv::Mat v = reduce_to_8bit(img);
    std::vector<double> sorted(v.begin<std::uint8_t>(), v.end<std::uint8_t>());
    std::sort(sorted.begin(), sorted.end());
    const double pos = 0.997 * (sorted.size() - 1);
    const auto lo = static_cast<std::size_t>(pos);
    const double p = sorted[lo] + (sorted[lo + 1] - sorted[lo]) * (pos - lo);
    EXPECT_NEAR(percentile(histogram(v), 99.7), p, 1e-9);

    const auto& t = line_tables("Calcium");
    cv::Mat planes[3];
    for (int k = 0; k < 3; ++k) cv::LUT(v, cv::Mat(1, 256, CV_8U, const_cast<std::uint8_t*>(t[k].data())), planes[k]);
    cv::Mat before, expected;
    cv::merge(planes, 3, before);
    cv::convertScaleAbs(before, expected, 127.0 / (p * 0.5));
    EXPECT_EQ(cv::norm(Colorise_Image("Calcium", img), expected, cv::NORM_INF), 0);
}

TEST(ColoriseImage, CalciumWithZeroPercentileSaturates) {
    // 99.8 % of the pixels are 0: P = 0 and the gain is infinite.
    cv::Mat img = cv::Mat::zeros(100, 100, CV_16U);
    img.at<std::uint16_t>(5, 5) = 128 * 256;
    img.at<std::uint16_t>(7, 7) = 2 * 256;
    const cv::Mat rgb = Colorise_Image("Calcium", img);
    EXPECT_EQ(pixel(rgb, 0, 0), (RGB{0, 0, 0}));
    EXPECT_EQ(pixel(rgb, 5, 5), (RGB{255, 255, 255}));
    const auto& t = line_tables("Calcium");
    EXPECT_EQ(pixel(rgb, 7, 7), (RGB{t[0][2] ? 255 : 0, t[1][2] ? 255 : 0, t[2][2] ? 255 : 0}));
}

// A dark sky at level 10 around a disk whose most frequent level is `peak`. Otsu's threshold
// falls at the sky level, whose bin stays: the disk is made the larger part of the picture.
cv::Mat diskWithPeak(int peak) {
    cv::Mat img(120, 120, CV_16U, cv::Scalar(10 * 256));
    cv::circle(img, {60, 60}, 58, cv::Scalar(peak * 256 + 100), cv::FILLED);
    cv::circle(img, {60, 60}, 10, cv::Scalar((peak - 3) * 256), cv::FILLED);  // a darker feature
    return img;
}

TEST(ColoriseImage, AutomaticChoiceByDiskPeak) {
    const struct {
        int peak;
        const char* line;
    } cases[] = {{40, "Calcium"}, {97, "Calcium"}, {98, "H-alpha"}, {199, "H-alpha"}, {200, "Pale"}, {250, "Pale"}};
    for (const auto& c : cases) {
        const cv::Mat img = diskWithPeak(c.peak);
        EXPECT_EQ(disk_peak(reduce_to_8bit(img)), c.peak);
        EXPECT_EQ(auto_line(c.peak), c.line);
        EXPECT_EQ(cv::norm(Colorise_Image("on", img), Colorise_Image(c.line, img), cv::NORM_INF), 0) << c.peak;
    }
}

TEST(ColoriseImage, NothingToShow) {
    const cv::Mat grey(8, 8, CV_16U, cv::Scalar(30000));
    EXPECT_TRUE(Colorise_Image("", grey).empty());
    EXPECT_TRUE(Colorise_Image("Aucune", grey).empty());
    EXPECT_TRUE(Colorise_Image("h-alpha", grey).empty());  // names are exact
    EXPECT_FALSE(is_colour_choice("Hbeta"));
    EXPECT_TRUE(is_colour_choice("on"));

    testing::PrintCapture out;
    EXPECT_TRUE(Colorise_Image("H-alpha", cv::Mat(8, 8, CV_8UC3, cv::Scalar(1, 2, 3))).empty());
    EXPECT_TRUE(out.has("Image couleur : ce traitement demande une image monochrome"));
}

TEST(ApplyColour, NoneLeavesTheImage) {
    const cv::Mat grey(8, 8, CV_16U, cv::Scalar(30000));
    for (const char* none : {"Aucune", "None"}) {
        const auto out = apply_colour(none, grey);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->data, grey.data);
    }
    EXPECT_EQ(apply_colour("Pale", grey)->type(), CV_8UC3);
    EXPECT_FALSE(apply_colour("", grey));
}

// An 8-bit picture (PNG, or a FITS file of BITPIX 8) is coloured as the same picture in 16 bits.
TEST(ColoriseImage, EightBitInputColouredAsSixteenBit) {
    cv::Mat img8(40, 50, CV_8U);
    cv::randu(img8, 0, 256);
    cv::circle(img8, {25, 20}, 15, cv::Scalar(180), cv::FILLED);
    cv::Mat img16;
    img8.convertTo(img16, CV_16U, 257);
    testing::TempDir dir;
    cv::Mat stored;
    cv::flip(img8, stored, 0);  // FITS keeps the bottom row first
    save_fits_image(dir.file("g8.fits"), stored, {}, 8);
    const cv::Mat fits8 = *read_proc_image(dir.file("g8.fits"));
    for (const auto& row : kLines)
        for (const cv::Mat& in : {img8, fits8}) {
            const cv::Mat want = Colorise_Image(row.line, img16);
            const cv::Mat got = Colorise_Image(row.line, in);
            ASSERT_FALSE(got.empty()) << row.line;
            EXPECT_EQ(cv::norm(got, want, cv::NORM_INF), 0) << row.line;
            EXPECT_GT(cv::countNonZero(got.reshape(1)), 0) << row.line;
        }
    EXPECT_EQ(Colorise_Image("on", img8).size(), img8.size());
}

}  // namespace
}  // namespace pel::proc
