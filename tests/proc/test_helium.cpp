/*
 * Tests the helium chain step by step: a forced threshold, the stretch applied to FITS input, a
 * feathered circular mask, weighted blending, then helium_process and helium_action, which combine
 * them. Expected images are rebuilt inside the tests from the same exported pieces
 * (corrige_trans_helium, disk_mask, percentile, helium_stretch), so each larger step is checked
 * against its parts rather than against stored numbers. HeliumFiles writes a FITS image with or
 * without a SOLAR_R radius into a temporary directory, and helium_action is run on it with and
 * without a continuum file. The last test compares the whole chain with fixture images from the
 * test data directory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "common/temp_dir.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "common/print_capture.h"
#include "proc/helium.h"
#include "proc/levels.h"
#include "proc/line_flatten.h"
#include "proc/proc_image.h"

namespace pel::proc {
namespace {

// The exact line printed when a colour image is refused; Refusals checks for it in the captured
// output.
constexpr const char* kColourLine = "Image couleur : ce traitement demande une image monochrome";

// Euclidean distance of pixel (x, y) from a centre that may lie between pixels.
double dist(int x, int y, double cx, double cy) { return std::hypot(x - cx, y - cy); }

TEST(SeuilImageForce, ClampsInPlaceAndScales) {
    cv::Mat img = (cv::Mat_<std::uint16_t>(1, 5) << 0, 50, 100, 200, 300);
    // 200 is the upper bound and 50 the lower: values are clamped to 200 in the caller's matrix,
    // then mapped as (v - 50) * 65535 / 150 and floored at 0.
    const cv::Mat out = seuil_image_force(img, 200, 50);
    EXPECT_EQ(img.at<std::uint16_t>(0, 4), 200);  // clamped in place
    ASSERT_EQ(out.type(), CV_64F);
    // 100 gives 50 * 65535 / 150 = 21845; 0 and 50 both give 0; 200 and the clamped 300 both give
    // 65535.
    const double want[] = {0, 0, 50 * 65535.0 / 150, 65535, 65535};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out.at<double>(0, i), want[i]);
    // Equal bounds leave no range to divide by, so the call throws instead of dividing by zero.
    EXPECT_THROW(seuil_image_force(img, 10, 10), std::invalid_argument);
}

TEST(HeliumStretch, FitsShiftedToHundredThenStretched) {
    // Values 1000..5000 are shifted to 100..4100, and everything at or above the 99.99th
    // percentile becomes 65535.
    cv::Mat img(100, 100, CV_16U);
    // Integer division spreads 1000..5000 over the 10000 pixels: pixel 0 is 1000 and pixel 9999 is
    // 5000.
    for (int i = 0; i < 10000; ++i) img.at<std::uint16_t>(i / 100, i % 100) = static_cast<std::uint16_t>(1000 + i * 4000 / 9999);
    std::vector<int> shifted;
    // Subtracting 900 matches the shift to 100 only because the smallest pixel is 1000.
    for (auto it = img.begin<std::uint16_t>(); it != img.end<std::uint16_t>(); ++it) shifted.push_back(*it - 900);
    std::sort(shifted.begin(), shifted.end());
    // The percentile is interpolated between sorted neighbours: pos = 9998.0001, so lo = 9998 with
    // weight 0.0001 on the next value.
    const double pos = 0.9999 * 9999;
    const auto lo = static_cast<std::size_t>(pos);
    // Truncated, as the stretch uses a whole-number upper level.
    const double upper = std::trunc(shifted[lo] + (shifted[lo + 1] - shifted[lo]) * (pos - lo));
    EXPECT_EQ(shifted.front(), 100);

    // true selects the FITS stretch; false, below, skips it.
    const cv::Mat out = helium_stretch(img, true);
    ASSERT_EQ(out.type(), CV_64F);
    for (int i = 0; i < 10000; ++i) {
        const double s = img.at<std::uint16_t>(i / 100, i % 100) - 900;
        // Values at or above the level saturate; the rest scale linearly, so s = upper / 2 gives
        // 32767.5.
        const double want = s >= upper ? 65535.0 : s * 65535.0 / upper;
        ASSERT_DOUBLE_EQ(out.at<double>(i / 100, i % 100), want) << i;
    }
    // Other files are not stretched; an 8-bit PNG keeps its 0..255 values.
    const cv::Mat img8(4, 4, CV_8U, cv::Scalar(200));
    // The 8-bit input is only converted to 16 bits, with no rescaling, so 200 stays 200.
    const cv::Mat png = helium_stretch(img8, false);
    EXPECT_EQ(png.type(), CV_16U);
    EXPECT_EQ(png.at<std::uint16_t>(1, 1), 200);
}

TEST(CircularMask, FeatherFallsLinearly) {
    // Checked below as 41 rows by 61 columns, centre x 30, y 20, radius 10, feather 15.
    const cv::Mat m = create_circular_mask(41, 61, 30, 20, 10, 15);
    ASSERT_EQ(m.type(), CV_64F);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
            // The weight is 1 up to the radius and falls linearly to 0 over the feather: (25 - d)
            // / 15, clamped to 0..1.
            const double want = std::clamp((25 - dist(x, y, 30, 20)) / 15, 0.0, 1.0);
            ASSERT_DOUBLE_EQ(m.at<double>(y, x), want) << x << "," << y;
        }
    EXPECT_EQ(m.at<double>(20, 40), 1.0);    // distance 10 = radius
    EXPECT_EQ(m.at<double>(20, 55), 0.0);    // distance 25 = radius + feather
    // x 48 lies at distance 18, so (25 - 18) / 15 = 7/15.
    EXPECT_DOUBLE_EQ(m.at<double>(20, 48), 7.0 / 15);
}

TEST(BlendImages, WeightedTruncatedClamped) {
    const cv::Mat bg = (cv::Mat_<float>(1, 4) << 1000.9f, 1000, 70000, 5);
    const cv::Mat fg = (cv::Mat_<std::uint16_t>(1, 4) << 3000, 3001, 0, 9);
    const cv::Mat m = (cv::Mat_<float>(1, 4) << 0, 0.25f, 0, 1);
    // out = bg * (1 - m) + fg * m, truncated and clamped to 16 bits.
    const cv::Mat out = blend_images(bg, fg, m);
    EXPECT_EQ(out.at<std::uint16_t>(0, 0), 1000);
    // 1000 * 0.75 + 3001 * 0.25 = 1500.25, truncated to 1500; pixel 0 truncates 1000.9 to 1000,
    // pixel 2 clamps 70000 to 65535, and pixel 3 with weight 1 takes fg's 9.
    EXPECT_EQ(out.at<std::uint16_t>(0, 1), 1500);
    EXPECT_EQ(out.at<std::uint16_t>(0, 2), 65535);
    EXPECT_EQ(out.at<std::uint16_t>(0, 3), 9);
}

// A stretched-looking float disk of radius 80 in a 200 x 240 image (not square), brightness
// drifting from row to row.
cv::Mat stretchedDisk() {
    cv::Mat img(200, 240, CV_32F);
    // A fixed seed makes the noise, and so every expected value, reproducible.
    cv::RNG rng(5);
    for (int y = 0; y < img.rows; ++y)
        for (int x = 0; x < img.cols; ++x) {
            // Distances below 81 count as disk, about centre x 120, y 100, the centre disk_mask
            // uses for a 240 x 200 image.
            const bool disk = dist(x, y, 120, 100) < 81;
            img.at<float>(y, x) = static_cast<float>((disk ? 20000 + 60 * y : 300) + rng.uniform(0.0, 900.0));
        }
    return img;
}

// The level the disk is normalised by: the 99.5th percentile of the values inside the disk.
double diskLevel(const cv::Mat& sum, int r) {
    // disk_mask is centred on the image, and sum must be 16-bit because its values index a
    // 65536-bin histogram.
    const cv::Mat disk = disk_mask(sum.size(), r);
    std::vector<std::uint64_t> hist(65536, 0);
    for (int y = 0; y < sum.rows; ++y)
        for (int x = 0; x < sum.cols; ++x)
            if (disk.at<std::uint8_t>(y, x)) ++hist[sum.at<std::uint16_t>(y, x)];
    return percentile(hist, 99.5);
}

// Scales so that the level maps to 65535, truncates and saturates: v = level / 2 gives 32767.
int normalised(double v, double level) { return static_cast<int>(std::min(v / level * 65535.0, 65535.0)); }

TEST(HeliumProcess, CorrectedDiskInsideStretchedImageBeyondTheFade) {
    const cv::Mat st = stretchedDisk();
    const int r = 80;
    // helium_process must equal three zones checked below: the corrected and normalised disk
    // inside r, the input unchanged from r + 15 out, and a blend in the ring between, which is not
    // checked pixel by pixel.
    const cv::Mat out = helium_process(st, r);
    const cv::Mat corrected = corrige_trans_helium(st, r);
    const double level = diskLevel(corrected, r);
    int inner = 0, outer = 0, ring = 0;
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.cols; ++x) {
            const double d = dist(x, y, 120, 100);
            const int got = out.at<std::uint16_t>(y, x);
            if (d >= r + 15) {
                // The float input is truncated toward zero outside the fade.
                ASSERT_EQ(got, static_cast<int>(st.at<float>(y, x))) << x << "," << y;
                ++outer;
            } else if (d < r) {
                ASSERT_EQ(got, normalised(corrected.at<std::uint16_t>(y, x), level)) << x << "," << y;
                ++inner;
            } else {
                ++ring;
            }
        }
    // The counts make sure each zone actually held pixels, so an empty zone cannot pass unnoticed.
    EXPECT_GT(inner, 10000);
    EXPECT_GT(outer, 10000);
    EXPECT_GT(ring, 1000);
    // The drift from row to row is gone on the whole disk, up to the limb: row means of the
    // central band, and of the edge of the disk at the top and the bottom, agree.
    auto ratio = [&](cv::Rect top, cv::Rect bottom) { return cv::mean(out(top))[0] / cv::mean(out(bottom))[0]; };
    // Before correction these bands differ: 20000 + 60 * 42 = 22520 against 20000 + 60 * 157 =
    // 29420, a ratio near 0.77, so 2 % shows the drift is removed.
    EXPECT_NEAR(ratio({110, 40, 20, 5}, {110, 155, 20, 5}), 1.0, 0.02);
    EXPECT_NEAR(ratio({115, 24, 10, 3}, {115, 173, 10, 3}), 1.0, 0.02);  // 73 to 76 from the centre
}

TEST(HeliumProcess, ContinuumAddedAboveItsOffset) {
    const cv::Mat st = stretchedDisk();
    // 37767 everywhere adds 0.8 * 5000 = 4000 to each pixel.
    cv::Mat cont(st.size(), CV_16U, cv::Scalar(32767 + 5000));
    cont.at<std::uint16_t>(100, 120) = 0;      // no continuum: nothing added
    // 30000 lies 2767 below the offset 32767, so 0.8 * 2767 = 2213.6 is taken away there.
    cont.at<std::uint16_t>(101, 120) = 30000;  // below the offset: subtracted
    const cv::Mat corrected = corrige_trans_helium(st, 80);
    cv::Mat sum(st.size(), CV_16U);
    for (int y = 0; y < st.rows; ++y)
        for (int x = 0; x < st.cols; ++x) {
            const int c = cont.at<std::uint16_t>(y, x);
            const double s = corrected.at<std::uint16_t>(y, x) + 0.8 * (c > 0 ? c - 32767 : 0);
            sum.at<std::uint16_t>(y, x) = static_cast<std::uint16_t>(std::clamp(s, 0.0, 65535.0));
        }
    // The level is recomputed from the sum because the added continuum moves the disk's 99.5th
    // percentile.
    const double level = diskLevel(sum, 80);
    const cv::Mat out = helium_process(st, 80, cont);
    for (cv::Point p : {cv::Point(120, 100), cv::Point(120, 101), cv::Point(100, 90)})
        EXPECT_EQ(out.at<std::uint16_t>(p), normalised(sum.at<std::uint16_t>(p), level));
}

TEST(HeliumProcess, BlackDiskStaysBlack) {
    // With an all-black disk the level is 0, yet every output pixel must stay 0.
    const cv::Mat out = helium_process(cv::Mat::zeros(60, 60, CV_16U), 25);
    EXPECT_EQ(cv::countNonZero(out), 0);
}

TEST(ContinuumName, FromImageName) {
    // The name is taken after the last slash and before its first dot, its last five characters
    // are dropped and _sum.fits is appended: sun01_disk gives sun01.
    EXPECT_EQ(continuum_name("/data/sun01_disk.fits"), "sun01_sum.fits");
    EXPECT_EQ(continuum_name("_he_121500_disk.fits"), "_he_121500_sum.fits");
    EXPECT_EQ(continuum_name("d.x/_he_1_clahe.v2.png"), "_he_1__sum.fits");  // up to the first dot, less 5
    // abc is shorter than five characters and leaves nothing, so only the suffix remains.
    EXPECT_EQ(continuum_name("abc.fits"), "_sum.fits");
}

// A FITS helium image in a temporary working directory.
struct HeliumFiles {
    // dir owns the temporary working directory, image holds the 16-bit pixels and fits the written
    // file's path.
    testing::TempDir dir;
    cv::Mat image;
    std::string fits;

    explicit HeliumFiles(bool withRadius = true) {
        // Halved and offset so the disk still fits in 16 bits after conversion.
        image = to_u16(stretchedDisk() * 0.5 + 1000);
        FitsHeader hdr;
        if (withRadius) hdr.setNumber("SOLAR_R", 80.7);
        fits = dir.file("sun01_disk.fits");
        cv::Mat stored;
        // The rows are stored in the opposite order, yet the tests compare results with image
        // itself.
        cv::flip(image, stored, 0);
        save_fits_image(fits, stored, hdr, 16);
    }
    void writeContinuum(const std::string& path, cv::Size size) const {
        // Complements may not exist yet, so its parent directories are created first.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        save_fits_image(path, cv::Mat(size, CV_16U, cv::Scalar(40000)), {}, 16);
    }
};

TEST(HeliumAction, FitsWithRadiusKeyword) {
    HeliumFiles f;
    const auto out = helium_action(f.image, f.fits, f.dir.path().string(), false);
    ASSERT_TRUE(out);
    // SOLAR_R 80.7 is used as radius 80, and FITS input goes through helium_stretch first.
    EXPECT_EQ(cv::norm(*out, helium_process(helium_stretch(f.image, true), 80), cv::NORM_INF), 0);
}

TEST(HeliumAction, PngRadiusFromLog) {
    testing::TempDir dir;
    const cv::Mat img = to_u16(stretchedDisk());
    const std::string png = dir.file("_sun_disk.png");
    write_image(png, img);
    // The radius is the third number on the xcc,ycc,radius line; a PNG is not stretched, so the
    // expected result is helium_process on the image itself.
    dir.write("_sun_log.txt", "xcc,ycc,radius : 120 100 80\n");
    const auto out = helium_action(img, png, dir.path().string(), false);
    ASSERT_TRUE(out);
    EXPECT_EQ(cv::norm(*out, helium_process(img, 80), cv::NORM_INF), 0);
}

TEST(HeliumAction, Refusals) {
    HeliumFiles noRadius(false);
    {
        testing::PrintCapture out;
        // Without SOLAR_R the radius cannot be read, so an error is printed and nothing is
        // returned.
        EXPECT_FALSE(helium_action(noRadius.image, noRadius.fits, noRadius.dir.path().string(), false));
        EXPECT_TRUE(out.has("Erreur lecture rayon du disque"));
    }
    {
        testing::PrintCapture out;
        // Names other than FITS or PNG are refused without any message.
        EXPECT_FALSE(helium_action(noRadius.image, "sun.jpg", noRadius.dir.path().string(), false));
        EXPECT_FALSE(helium_action(noRadius.image, "", noRadius.dir.path().string(), false));
        EXPECT_TRUE(out.lines().empty());
    }
    {
        testing::PrintCapture out;
        EXPECT_FALSE(helium_action(cv::Mat(50, 50, CV_16UC3), noRadius.fits, noRadius.dir.path().string(), false));
        EXPECT_TRUE(out.has(kColourLine));
    }
}

TEST(HeliumAction, ContinuumLookup) {
    HeliumFiles f;
    const std::string dir = f.dir.path().string();
    const std::string first = join_path(join_path(dir, "Complements"), "sun01_sum.fits");
    const std::string second = join_path(dir, "sun01_sum.fits");
    {
        testing::PrintCapture out;
        // The Complements subfolder is tried before the working directory; with neither present
        // the action fails after printing both paths.
        EXPECT_FALSE(helium_action(f.image, f.fits, dir, true));
        EXPECT_TRUE(out.has(first));
        EXPECT_TRUE(out.has("Erreur ouverture fichier :  " + second));
    }
    // A continuum of another size does not count; the one in the working directory does.
    f.writeContinuum(first, {10, 10});
    f.writeContinuum(second, f.image.size());
    const auto withCont = helium_action(f.image, f.fits, dir, true);
    ASSERT_TRUE(withCont);
    const cv::Mat cont(f.image.size(), CV_16U, cv::Scalar(40000));
    EXPECT_EQ(cv::norm(*withCont, helium_process(helium_stretch(f.image, true), 80, cont), cv::NORM_INF), 0);
    // The continuum must actually change the result.
    EXPECT_GT(cv::norm(*withCont, *helium_action(f.image, f.fits, dir, false), cv::NORM_INF), 0);
}

}  // namespace
}  // namespace pel::proc

namespace pel::proc {
namespace {

// Results computed independently with numpy (tests/data/proc/make_proc_fixtures.py).
TEST(ProcFixtures, HeliumAndFlatteningMatchNumpy) {
    const std::string dir = std::string(PELORIN_TEST_DATA) + "/proc";
    auto expected = [&](const char* name) { return to_u16(read_fits_image(dir + "/" + name).image); };
    const std::string he = dir + "/he_disk.fits";
    const cv::Mat heImage = *read_proc_image(he);
    testing::PrintCapture quiet;
    // Checks the helium chain both without and with its continuum, then the flattening on a
    // drifting disk.
    EXPECT_EQ(cv::norm(*helium_action(heImage, he, dir, false), expected("he_expected.fits"), cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(*helium_action(heImage, he, dir, true), expected("he_expected_continuum.fits"), cv::NORM_INF), 0);
    const cv::Mat drift = *read_proc_image(dir + "/drift_disk.fits");
    EXPECT_EQ(cv::norm(*flatten_disk(drift), expected("drift_expected.fits"), cv::NORM_INF), 0);
}

}  // namespace
}  // namespace pel::proc
