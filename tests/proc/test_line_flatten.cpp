/*
 * Tests line flattening: median_flatten divides each masked row or column by the median of its
 * non-zero values, floored and at least 1, scales to 37267 at the median and saturates at 65535,
 * leaving pixels outside the mask unchanged. corrige_trans_helium applies this to rows inside
 * disk_mask, a disk about the image centre with a strict distance bound, and flatten_disk applies
 * it to columns inside the mask pic_histo finds. The same lines are run as rows and as transposed
 * columns, at every input depth, and against a plain sort.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "common/print_capture.h"
#include "proc/line_flatten.h"

namespace pel::proc {
namespace {

std::uint16_t at(const cv::Mat& m, int y, int x) { return m.at<std::uint16_t>(y, x); }

// One line of pixels flattened inside a mask: the median, the scale and the saturation.
TEST(MedianFlatten, OneLineCases) {
    // Each case is one line: 100 / 250 * 37267 = 14906.8, truncated to 14906; 17585 / 10000 *
    // 37267 = 65534.02 stays below saturation, while 17586 passes 65535 and is capped there.
    const struct {
        const char* what;
        std::vector<float> values;
        std::vector<std::uint8_t> inside;
        std::vector<std::uint16_t> expected;
    } cases[] = {
        {"even count: mean of the two middle values (250)",
         {100, 200, 300, 1000, 7}, {1, 1, 1, 1, 0}, {14906, 29813, 44720, 65535, 7}},
        {"zeros inside count for nothing in the median",
         {0, 0, 0, 100, 200, 300, 1000}, {1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 14906, 29813, 44720, 65535}},
        {"median 3.5 truncates to 3", {2, 3, 4, 9}, {1, 1, 1, 1}, {24844, 37267, 49689, 65535}},
        {"median 1: ratios 2 and 3 saturate", {1, 1, 1, 2, 3}, {1, 1, 1, 1, 1}, {37267, 37267, 37267, 65535, 65535}},
        {"no counted value", {0, 0, 5}, {1, 1, 0}, {0, 0, 5}},
        {"a median below 1 divides by 1", {0.4f, 0.5f, 0.25f}, {1, 1, 1}, {14906, 18633, 9316}},
        {"bright pixels saturate about a median of 10000, never wrap or turn dark",
         {10000, 10000, 10000, 10000, 10000, 10000, 17585, 17586, 19000, 20000, 20001},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {37267, 37267, 37267, 37267, 37267, 37267, 65534, 65535, 65535, 65535, 65535}},
    };
    for (const auto& c : cases) {
        const int n = static_cast<int>(c.values.size());
        // The Mat header points at the case's vector without copying it.
        cv::Mat img(1, n, CV_32F, const_cast<float*>(c.values.data()));
        cv::Mat mask(1, n, CV_8U);
        for (int i = 0; i < n; ++i) mask.at<std::uint8_t>(0, i) = c.inside[static_cast<std::size_t>(i)] ? 255 : 0;
        for (FlattenAxis axis : {FlattenAxis::Rows, FlattenAxis::Columns}) {
            // The same line as a row, or as a column of the transposed image.
            const bool rows = axis == FlattenAxis::Rows;
            // Columns are tested by transposing the line and its mask, so both axes must give the
            // same numbers.
            const cv::Mat out = median_flatten(rows ? img : cv::Mat(img.t()), rows ? mask : cv::Mat(mask.t()), axis);
            const cv::Mat line = rows ? out : cv::Mat(out.t());
            for (int i = 0; i < n; ++i) EXPECT_EQ(at(line, 0, i), c.expected[static_cast<std::size_t>(i)]) << c.what << " #" << i;
        }
    }
}

// The same data as 8-bit, 16-bit and float give the same result.
TEST(MedianFlatten, AllDepthsAgree) {
    cv::Mat img8(40, 30, CV_8U), mask(40, 30, CV_8U);
    cv::randu(img8, 0, 256);
    // About half the pixels fall inside the mask, as 0 or 1 scaled to 0 or 255.
    cv::randu(mask, 0, 2);
    mask *= 255;
    cv::Mat img16, img32;
    img8.convertTo(img16, CV_16U);
    img8.convertTo(img32, CV_32F);
    for (FlattenAxis axis : {FlattenAxis::Rows, FlattenAxis::Columns}) {
        const cv::Mat a = median_flatten(img8, mask, axis);
        EXPECT_EQ(cv::norm(a, median_flatten(img16, mask, axis), cv::NORM_INF), 0);
        EXPECT_EQ(cv::norm(a, median_flatten(img32, mask, axis), cv::NORM_INF), 0);
    }
}

// Medians against a plain sort, on long lines whose values spread over many levels (the bucketed
// selection crosses bucket borders there).
TEST(MedianFlatten, MediansMatchSorting) {
    cv::Mat img(7, 2001, CV_32F), mask(7, 2001, CV_8U, cv::Scalar(255));
    cv::randu(img, 0, 65535);
    // Row 3 is constant at 300.5 apart from one value above 65535, testing values beyond 16 bits.
    img.row(3).setTo(300.5f);
    img.at<float>(3, 0) = 70000;  // beyond 16 bits
    for (int y = 0; y < img.rows; ++y) {
        for (int n : {2001, 2000}) {
            cv::Mat m = mask.clone();
            // Masking one pixel makes the count even, so the median becomes the mean of the two
            // middle values.
            if (n == 2000) m.at<std::uint8_t>(y, 5) = 0;
            const cv::Mat out = median_flatten(img, m, FlattenAxis::Rows);
            std::vector<double> v;
            for (int x = 0; x < img.cols; ++x)
                if (m.at<std::uint8_t>(y, x)) v.push_back(img.at<float>(y, x));
            std::sort(v.begin(), v.end());
            const double med = n % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
            // Row 3: median 300.5, floored to 300, so its pixel at x 10 gives 300.5 / 300 * 37267
            // = 37329.
            const double flat = std::max(1.0, std::floor(med));
            const int x = 10;
            const double ratio = img.at<float>(y, x) / flat;
            const double want = std::min(65535.0, std::floor(ratio * 37267));
            EXPECT_EQ(at(out, y, x), want) << "row " << y << " n " << n;
        }
    }
}

// A 16-bit disk of 10000 in a 101 x 121 image (not square), radius 45 about (60, 50), the sky
// at 777.
cv::Mat heliumDisk() {
    cv::Mat img(101, 121, CV_16U);
    for (int y = 0; y < img.rows; ++y)
        for (int x = 0; x < img.cols; ++x)
            img.at<std::uint16_t>(y, x) = (x - 60) * (x - 60) + (y - 50) * (y - 50) < 45 * 45 ? 10000 : 777;
    return img;
}

TEST(CorrigeTransHelium, RowMedianExamples) {
    cv::Mat img = heliumDisk();
    // Row 50 holds 89 disk pixels at 10000, so three raised ones leave the median at 10000: 17000
    // gives 63353.
    img.at<std::uint16_t>(50, 40) = 17000;  // ratio 1.7
    img.at<std::uint16_t>(50, 41) = 19000;  // ratio 1.9: saturates
    img.at<std::uint16_t>(50, 42) = 21000;  // ratio 2.1: saturates too
    const cv::Mat out = corrige_trans_helium(img, 45);
    EXPECT_EQ(at(out, 50, 60), 37267);
    EXPECT_EQ(at(out, 50, 40), 63353);
    EXPECT_EQ(at(out, 50, 41), 65535);
    EXPECT_EQ(at(out, 50, 42), 65535);
    EXPECT_EQ(at(out, 0, 0), 777);    // outside the disk: kept
    // x 15 lies exactly 45 from the centre and is excluded, because inside means a squared
    // distance strictly below 45 * 45.
    EXPECT_EQ(at(out, 50, 15), 777);  // distance 45: outside (strictly below R is inside)
    EXPECT_EQ(at(out, 50, 16), 37267);  // distance 44: inside
}

TEST(CorrigeTransHelium, DiskIsAboutTheImageCentre) {
    // The size is width 121 by height 101, so the centre is (60, 50).
    const cv::Mat mask = disk_mask({121, 101}, 45);
    EXPECT_EQ(mask.at<std::uint8_t>(50, 60), 255);
    EXPECT_EQ(mask.at<std::uint8_t>(50, 16), 255);
    EXPECT_EQ(mask.at<std::uint8_t>(50, 15), 0);
    EXPECT_EQ(mask.at<std::uint8_t>(50, 104), 255);
    EXPECT_EQ(mask.at<std::uint8_t>(50, 105), 0);
    EXPECT_EQ(mask.at<std::uint8_t>(5, 60), 0);   // distance 45
    EXPECT_EQ(mask.at<std::uint8_t>(6, 60), 255);
    // From (24, 23): 36 across and 27 up, 36^2 + 27^2 = 2025, exactly the radius squared, so
    // outside.
    EXPECT_EQ(mask.at<std::uint8_t>(23, 24), 0);  // 27^2 + 36^2 = 2025 = 45^2: outside
    EXPECT_EQ(mask.at<std::uint8_t>(23, 25), 255);
    int inside = 0;
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 121; ++x) inside += (x - 60) * (x - 60) + (y - 50) * (y - 50) < 45 * 45;
    EXPECT_EQ(cv::countNonZero(mask), inside);
    // A radius larger than the image covers it all.
    EXPECT_EQ(cv::countNonZero(disk_mask({30, 20}, 100)), 600);
}

// A disk at 20000 on a sky of 500 in a 60 x 90 image; the last 10 columns see only sky.
cv::Mat flatDisk() {
    // The disk rectangle spans columns 5..79, so columns 80..89 hold only sky.
    cv::Mat img(60, 90, CV_16U, cv::Scalar(500));
    img(cv::Rect(5, 5, 75, 50)).setTo(20000);
    return img;
}

TEST(HeliumFlat, ColumnMedianExamples) {
    cv::Mat img = flatDisk();
    img.at<std::uint16_t>(20, 30) = 41000;  // ratio 2.05
    img.at<std::uint16_t>(21, 30) = 30000;  // ratio 1.5
    img.at<std::uint16_t>(40, 85) = 800;    // sky column
    // pic_histo separates disk from sky: (10, 10) lies on the disk and (2, 10) on the sky.
    const cv::Mat mask = pic_histo(img);
    EXPECT_EQ(mask.at<std::uint8_t>(10, 10), 255);
    EXPECT_EQ(mask.at<std::uint8_t>(2, 10), 0);
    const cv::Mat out = *flatten_disk(img);
    EXPECT_EQ(at(out, 10, 10), 37267);
    // Column 30 has a median of 20000: 41000 gives 76397, capped at 65535, and 30000 gives
    // 55900.5, truncated to 55900.
    EXPECT_EQ(at(out, 20, 30), 65535);
    EXPECT_EQ(at(out, 21, 30), 55900);
    EXPECT_EQ(at(out, 2, 10), 500);
    // A column with no disk pixel has nothing to divide by and is copied unchanged, including the
    // 800.
    for (int y = 0; y < img.rows; ++y) EXPECT_EQ(at(out, y, 85), at(img, y, 85));
}

TEST(HeliumFlat, EightBitImageHasNoDisk) {
    cv::Mat img(30, 40, CV_8U);
    cv::randu(img, 0, 256);
    // On 8-bit input pic_histo finds no disk, so flatten_disk only converts the image to 16 bits.
    EXPECT_EQ(cv::countNonZero(pic_histo(img)), 0);
    cv::Mat img16;
    img.convertTo(img16, CV_16U);
    EXPECT_EQ(cv::norm(*flatten_disk(img), img16, cv::NORM_INF), 0);
}

TEST(HeliumFlat, ColourImageRefused) {
    testing::PrintCapture out;
    // Colour input returns nothing and prints the refusal line.
    EXPECT_FALSE(flatten_disk(cv::Mat(10, 10, CV_16UC3, cv::Scalar::all(1000))));
    EXPECT_TRUE(out.has("Image couleur : ce traitement demande une image monochrome"));
}

}  // namespace
}  // namespace pel::proc
