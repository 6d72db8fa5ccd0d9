#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <opencv2/imgproc.hpp>

#include "common/print_capture.h"
#include "common/temp_dir.h"
#include "core/errors.h"
#include "core/stop.h"
#include "magnet/magnet.h"
#include "magnet_fixtures.h"

namespace pel::magnet {
namespace {

using pel::testing::PrintCapture;
using pel::testing::TempDir;
using testing::positional;
using testing::writePolar;

// Inputs whose values say where each pixel came from, on a bright disk: V is the same everywhere
// and I grows with the position, so V / I varies across the crop.
constexpr float kB1 = 4e6f, kR1 = 1e6f, kB2 = 2e6f, kR2 = 3e6f;
constexpr float kV = (kB1 - kR1) - (kB2 - kR2);
constexpr float kDisk = 1e6f;  // added to every scan on the disk: the centre is brighter than the sky

struct GeometryCase {
    const char* name;
    int cols, rows, xc, yc, r;
    CropBox crop;      // expected crop in whole-image coordinates
};

class CropGeometry : public ::testing::TestWithParam<GeometryCase> {};

bool onDisk(int x, int y, int xc, int yc, int r) { return (x - xc) * (x - xc) + (y - yc) * (y - yc) <= r * r; }

TEST_P(CropGeometry, CropDiskCentreAndMask) {
    const auto& c = GetParam();
    TempDir dir;
    const std::pair<const char*, float> files[] = {{"p_b-1.fits", kB1}, {"p_r-1.fits", kR1}, {"q_b-1.fits", kB2}, {"q_r-1.fits", kR2}};
    for (const auto& [name, base] : files) {
        cv::Mat img = positional(c.cols, c.rows, base);
        for (int y = 0; y < c.rows; ++y)
            for (int x = 0; x < c.cols; ++x)
                if (onDisk(x, y, c.xc, c.yc, c.r)) img.at<float>(y, x) += kDisk;
        writePolar(dir.path(), name, img, c.xc, c.yc, c.r);
    }

    const auto m = magnetogramme(dir.path().string() + "/", "p_", "q_", 1, 1);
    ASSERT_TRUE(m);
    const int w = c.crop.x2 - c.crop.x1, h = c.crop.y2 - c.crop.y1;
    ASSERT_EQ(m->b1.size(), cv::Size(w, h));
    for (const cv::Mat* a : {&m->magnetogram, &m->signal, &m->continuum, &m->b2, &m->r1, &m->r2}) {
        EXPECT_EQ(a->size(), cv::Size(w, h));
        EXPECT_EQ(a->type(), CV_32F);
    }
    // The crop's corners are the whole image's pixels (y1, x1) and (y2 - 1, x2 - 1).
    const auto disk = [&](int x, int y) { return onDisk(x, y, c.xc, c.yc, c.r) ? kDisk : 0.0f; };
    EXPECT_EQ(m->b1.at<float>(0, 0), kB1 + 1000.0f * c.crop.y1 + c.crop.x1 + disk(c.crop.x1, c.crop.y1));
    EXPECT_EQ(m->r2.at<float>(h - 1, w - 1),
              kR2 + 1000.0f * (c.crop.y2 - 1) + (c.crop.x2 - 1) + disk(c.crop.x2 - 1, c.crop.y2 - 1));
    const cv::Point centre(c.xc - c.crop.x1, c.yc - c.crop.y1);
    EXPECT_EQ(disk_in_crop({c.xc, c.yc, c.r}, crop_box(c.xc, c.yc, c.r + kMargin, c.cols, c.rows)), centre);

    const auto intensity = [&](int y, int x) {
        const float p = 1000.0f * (y + c.crop.y1) + (x + c.crop.x1);
        const float d = onDisk(x + c.crop.x1, y + c.crop.y1, c.xc, c.yc, c.r) ? kDisk : 0.0f;
        return (kB1 + p + d) + (kR1 + p + d) + (kB2 + p + d) + (kR2 + p + d);
    };
    const double norm_i = intensity(centre.y, centre.x);
    int inside = 0, outside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(m->signal.at<float>(y, x), kV);
            ASSERT_FLOAT_EQ(m->continuum.at<float>(y, x), intensity(y, x) / 4);
            const float got = m->magnetogram.at<float>(y, x);
            // The mask is the disk of the scans, wherever the crop puts it.
            if (onDisk(x + c.crop.x1, y + c.crop.y1, c.xc, c.yc, c.r)) {
                ++inside;
                ASSERT_NEAR(got, kV / intensity(y, x) * norm_i, 1e-5 * std::abs(got)) << x << "," << y;
            } else {
                ++outside;
                ASSERT_EQ(got, kOutside) << x << "," << y;
            }
        }
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Magnet, CropGeometry,
    ::testing::Values(
        // 2 * (300 + 25) = 650 square.
        GeometryCase{"Centred", 1024, 1024, 500, 500, 300, {175, 825, 175, 825}},
        // Closer than 325 to the left and top edges: the crop starts at 0 and is smaller.
        GeometryCase{"LeftTop", 1024, 1024, 200, 150, 300, {0, 525, 0, 475}},
        // Closer to the right and bottom edges: the crop stops one short of the last column and row.
        GeometryCase{"RightBottom", 1024, 1000, 750, 700, 300, {425, 1023, 375, 999}}),
    [](const auto& p) { return std::string(p.param.name); });

// A known V / I = 0.01 on a limb-darkened disk of centre intensity 10000 over a sky of 100, at
// three framings: the magnetogram is 0.01 x 10000 = 100 on every pixel of the disk, -32767 on
// every pixel of the sky, wherever the disk lies in the frame.
struct Framing {
    const char* name;
    int size, xc, yc, r;
};

class KnownField : public ::testing::TestWithParam<Framing> {};

TEST_P(KnownField, VOverITimesTheCentreIntensityOnTheDisk) {
    const Framing& f = GetParam();
    constexpr double kRatio = 0.01, kCentre = 10000, kSky = 100;
    TempDir dir;
    cv::Mat i(f.size, f.size, CV_32F, cv::Scalar(kSky));
    for (int y = 0; y < f.size; ++y)
        for (int x = 0; x < f.size; ++x) {
            const double d2 = (double(x - f.xc) * (x - f.xc) + double(y - f.yc) * (y - f.yc)) / (double(f.r) * f.r);
            if (d2 <= 1) i.at<float>(y, x) = static_cast<float>(kCentre * (0.4 + 0.6 * std::sqrt(1 - d2)));
        }
    // Each polarisation's wings see I (1 +- V/I) / 4: V = (b1 - r1) - (b2 - r2) = I V/I.
    const std::pair<const char*, double> scans[] = {{"p_b-1.fits", 1 + kRatio}, {"p_r-1.fits", 1 - kRatio},
                                                    {"q_b-1.fits", 1 - kRatio}, {"q_r-1.fits", 1 + kRatio}};
    for (const auto& [name, k] : scans) writePolar(dir.path(), name, i * (k / 4), f.xc, f.yc, f.r);

    PrintCapture out;
    const auto m = magnetogramme(dir.path().string() + "/", "p_", "q_", 1, 1);
    ASSERT_TRUE(m) << out.text();
    const CropBox crop = crop_box(f.xc, f.yc, f.r + kMargin, f.size, f.size);
    int disk = 0, sky = 0;
    for (int y = 0; y < m->magnetogram.rows; ++y)
        for (int x = 0; x < m->magnetogram.cols; ++x) {
            const float v = m->magnetogram.at<float>(y, x);
            if (onDisk(x + crop.x1, y + crop.y1, f.xc, f.yc, f.r)) {
                ++disk;
                ASSERT_NEAR(v, kRatio * kCentre, 1e-4 * kRatio * kCentre) << x << "," << y;
            } else {
                ++sky;
                ASSERT_EQ(v, kOutside) << x << "," << y;
            }
        }
    EXPECT_GT(disk, 10000);
    EXPECT_GT(sky, 1000);
    EXPECT_FLOAT_EQ(m->normIntensity, kCentre);
}

INSTANTIATE_TEST_SUITE_P(Magnet, KnownField,
                         ::testing::Values(Framing{"CentredInALargeFrame", 1600, 800, 800, 300},
                                           Framing{"OffCentre", 1024, 650, 400, 300},
                                           Framing{"NearAnEdge", 1024, 200, 512, 300}),
                         [](const auto& p) { return std::string(p.param.name); });

// A disk of one value over a sky a hundred times fainter.
cv::Mat flatDisk(int size, int r, float value) {
    cv::Mat m(size, size, CV_32F, cv::Scalar(value / 100));
    cv::circle(m, {size / 2, size / 2}, r + 2, cv::Scalar(value), cv::FILLED);
    return m;
}

// Files of one value on the disk each: right b-k = 10 k, r-k = 20 k, left b-k = 30 k, r-k = 50 k.
void writeConstantSeries(const std::string& dir, int n_right, int n_left, int size = 200, int r = 50) {
    for (int k = 1; k <= n_right; ++k) {
        writePolar(dir, "p_b-" + std::to_string(k) + ".fits", flatDisk(size, r, 10.0f * k), size / 2, size / 2, r);
        writePolar(dir, "p_r-" + std::to_string(k) + ".fits", flatDisk(size, r, 20.0f * k), size / 2, size / 2, r);
    }
    for (int k = 1; k <= n_left; ++k) {
        writePolar(dir, "q_b-" + std::to_string(k) + ".fits", flatDisk(size, r, 30.0f * k), size / 2, size / 2, r);
        writePolar(dir, "q_r-" + std::to_string(k) + ".fits", flatDisk(size, r, 50.0f * k), size / 2, size / 2, r);
    }
}

TEST(Magnetogramme, CountsThreeAndTwoDivideEachPolarisation) {
    TempDir dir;
    writeConstantSeries(dir.path(), 3, 2);
    const auto m = magnetogramme(dir.path().string() + "/", "p_", "q_", 3, 2);
    ASSERT_TRUE(m);
    // Means on the disk: k averages to 2 over three images and to 1.5 over two.
    EXPECT_EQ(m->b1.at<float>(60, 70), 20.0f);
    EXPECT_EQ(m->r1.at<float>(60, 70), 40.0f);
    EXPECT_EQ(m->b2.at<float>(60, 70), 45.0f);
    EXPECT_EQ(m->r2.at<float>(60, 70), 75.0f);
    EXPECT_EQ(m->signal.at<float>(60, 70), (20.0f - 40.0f) - (45.0f - 75.0f));
    EXPECT_EQ(m->continuum.at<float>(60, 70), (20.0f + 40.0f + 45.0f + 75.0f) / 4);
    // V / I times I at the normalisation point, the same everywhere here: V.
    EXPECT_FLOAT_EQ(m->magnetogram.at<float>(75, 75), 10.0f);
    EXPECT_EQ(m->magnetogram.at<float>(0, 0), kOutside);
    // The header is the last file's (left r-2).
    EXPECT_EQ(m->header.text("FILENAME").value_or(""), "q_r-2.fits");
}

// Float32 sums depend on the order of the additions: 1e8 + -1e8 + 1 is 1 from the left and 0
// from the right (-1e8 + 1 rounds to -1e8). The crops are added in the order the files are read.
TEST(Magnetogramme, SumsAddTheCropsInReadingOrder) {
    TempDir dir;
    const float right_b[] = {1e8f, -1e8f, 1.0f};
    for (int k = 1; k <= 3; ++k) {
        const cv::Mat v(200, 200, CV_32F, cv::Scalar(right_b[k - 1]));
        writePolar(dir.path(), "p_b-" + std::to_string(k) + ".fits", v, 100, 100, 50);
        writePolar(dir.path(), "p_r-" + std::to_string(k) + ".fits", v, 100, 100, 50);
    }
    for (const char* name : {"q_b-1.fits", "q_r-1.fits"}) writePolar(dir.path(), name, flatDisk(200, 50, 5.0f), 100, 100, 50);
    const auto m = magnetogramme(dir.path().string() + "/", "p_", "q_", 3, 1);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->b1.at<float>(20, 30), 1.0f / 3.0f);
    EXPECT_EQ(m->r1.at<float>(20, 30), 1.0f / 3.0f);
}

// Crops of noise larger than a large page, cut out of bigger images: each sum is the plain
// float32 sum of its crops, pixel for pixel.
TEST(AddCrop, LargeCropsSumExactlyInOrder) {
    cv::RNG rng(7);
    std::vector<cv::Mat> images(3);
    for (auto& img : images) {
        img = cv::Mat(900, 1000, CV_32F);
        rng.fill(img, cv::RNG::UNIFORM, -3e7, 3e7);
    }
    const cv::Rect crop(13, 7, 950, 850);  // 3.2 MB, rows not contiguous in the image
    cv::Mat sum;
    for (const auto& img : images) add_crop(sum, img(crop));
    ASSERT_EQ(sum.size(), crop.size());
    for (int y = 0; y < crop.height; ++y)
        for (int x = 0; x < crop.width; ++x) {
            float expect = images[0].at<float>(y + crop.y, x + crop.x);
            expect += images[1].at<float>(y + crop.y, x + crop.x);
            expect += images[2].at<float>(y + crop.y, x + crop.x);
            ASSERT_EQ(sum.at<float>(y, x), expect) << x << "," << y;
        }
    EXPECT_THROW(add_crop(sum, images[0](cv::Rect(0, 0, 950, 849))), std::invalid_argument);
    EXPECT_THROW(add_crop(sum, cv::Mat(850, 950, CV_64F)), std::invalid_argument);
}

// Every output pixel is what the formulas give one pixel at a time in float32, bit for bit: no
// operation reordered, no division turned into a product, dark pixels in the disk 0.
TEST(Combine, EveryPixelAsComputedOneAtATime) {
    const cv::Size size(301, 257);
    const int radius = 110, n1 = 3, n2 = 2;
    const cv::Point norm(140, 133);  // the disk centre, off the crop's middle
    cv::RNG rng(11);
    SeriesSums sums;
    for (cv::Mat* m : {&sums.b1, &sums.r1, &sums.b2, &sums.r2}) {
        *m = cv::Mat(size, CV_32F);
        rng.fill(*m, cv::RNG::UNIFORM, -1e4, 1e6);
        (*m)(cv::Rect(140, 100, 6, 5)).setTo(0.0);  // I = 0 inside the disk
    }
    const std::vector<cv::Mat> in = {sums.b1.clone(), sums.r1.clone(), sums.b2.clone(), sums.r2.clone()};
    sums.n1 = n1;
    sums.n2 = n2;
    const Magnetogram m = combine(sums, norm, radius);

    const auto means = [&](int y, int x) {
        return std::array<float, 4>{in[0].at<float>(y, x) / float(n1), in[1].at<float>(y, x) / float(n1),
                                    in[2].at<float>(y, x) / float(n2), in[3].at<float>(y, x) / float(n2)};
    };
    const auto intensity = [](const std::array<float, 4>& a) { return a[0] + a[1] + a[2] + a[3]; };
    const float norm_i = intensity(means(norm.y, norm.x));
    int dark = 0;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const auto a = means(y, x);
            const float v = (a[0] - a[1]) - (a[2] - a[3]);
            const float i = intensity(a);
            ASSERT_EQ(m.b1.at<float>(y, x), a[0]);
            ASSERT_EQ(m.r1.at<float>(y, x), a[1]);
            ASSERT_EQ(m.b2.at<float>(y, x), a[2]);
            ASSERT_EQ(m.r2.at<float>(y, x), a[3]);
            ASSERT_EQ(m.signal.at<float>(y, x), v);
            ASSERT_EQ(m.continuum.at<float>(y, x), i / 4.0f);
            float expect = kOutside;
            if (std::hypot(x - norm.x, y - norm.y) <= radius) {
                dark += i == 0.0f;
                expect = i == 0.0f ? 0.0f : v / i * norm_i;
            }
            ASSERT_EQ(m.magnetogram.at<float>(y, x), expect) << x << "," << y;
        }
    EXPECT_EQ(dark, 30);
    // The sums given were shared with the caller: they are left as they were.
    EXPECT_EQ(cv::norm(sums.b1, in[0], cv::NORM_INF), 0.0);
}

// Arrays lent from one run to the next: a result the caller still holds is never written over;
// one handed back is used again.
TEST(Magnetogramme, BuffersLentFromOneRunToTheNext) {
    TempDir dir;
    writeConstantSeries(dir.path(), 1, 1);
    const std::string work = dir.path().string() + "/";
    MagnetBuffers spare;
    auto first = magnetogramme(work, "p_", "q_", 1, 1, {}, {}, {}, &spare);
    ASSERT_TRUE(first);
    const Magnetogram held{first->magnetogram, first->signal, first->continuum, first->b1, first->b2, first->r1, first->r2,
                           {}, 0, 0};
    const cv::Mat before = first->magnetogram.clone();
    spare.recycle(std::move(*first));  // recycled while still held
    auto second = magnetogramme(work, "p_", "q_", 1, 1, {}, {}, {}, &spare);
    ASSERT_TRUE(second);
    EXPECT_NE(second->magnetogram.data, held.magnetogram.data);
    EXPECT_EQ(cv::norm(held.magnetogram, before, cv::NORM_INF), 0.0);
    const uchar* data = second->signal.data;
    spare.recycle(std::move(*second));
    auto third = magnetogramme(work, "p_", "q_", 1, 1, {}, {}, {}, &spare);
    ASSERT_TRUE(third);
    bool reused = false;
    for (const cv::Mat* a : {&third->magnetogram, &third->signal, &third->continuum, &third->b1, &third->b2, &third->r1, &third->r2})
        reused = reused || a->data == data;
    EXPECT_TRUE(reused);
    EXPECT_EQ(cv::norm(third->magnetogram, before, cv::NORM_INF), 0.0);
}

TEST(Magnetogramme, MissingFilePrintsTwoLinesAndStops) {
    TempDir dir;
    writeConstantSeries(dir.path(), 2, 2);
    PrintCapture out;
    const std::string work = dir.path().string() + "/";
    EXPECT_FALSE(magnetogramme(work, "p_", "q_", 3, 2));
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"ERROR: Image " + work + "p_b-3.fits not found.", "End."}));
}

TEST(Magnetogramme, ProgressCountsFilesAndCanStop) {
    TempDir dir;
    writeConstantSeries(dir.path(), 3, 2);
    std::vector<std::pair<int, int>> seen;
    PrintCapture out;
    std::stop_source stopper;
    const auto stop_after_three = [&](int done, int total) {
        seen.emplace_back(done, total);
        if (done == 3) stopper.request_stop();
    };
    EXPECT_THROW(magnetogramme(dir.path().string() + "/", "p_", "q_", 3, 2, stop_after_three, stopper.get_token()),
                 Stopped);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 10}, {2, 10}, {3, 10}}));
    EXPECT_EQ(out.text(), "");
}

TEST(Magnetogramme, CropFromFirstRadiusDiskFromLastRadius) {
    TempDir dir;
    cv::Mat one(400, 400, CV_32F, cv::Scalar(1.0));
    cv::circle(one, {200, 200}, 150, cv::Scalar(100.0), cv::FILLED);
    writePolar(dir.path(), "p_b-1.fits", one, 200, 200, 100);  // half-size 125 for every crop
    writePolar(dir.path(), "p_r-1.fits", one * 2, 200, 200, 150);
    writePolar(dir.path(), "q_b-1.fits", one * 3, 200, 200, 150);
    writePolar(dir.path(), "q_r-1.fits", one * 4, 200, 200, 60);  // the disk of the magnetogram
    const auto m = magnetogramme(dir.path().string() + "/", "p_", "q_", 1, 1);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->signal.size(), cv::Size(250, 250));
    EXPECT_NE(m->magnetogram.at<float>(125, 125 + 60), kOutside);
    EXPECT_EQ(m->magnetogram.at<float>(125, 125 + 61), kOutside);
    EXPECT_EQ(m->signal.at<float>(125, 125 + 61), (100.0f - 200.0f) - (300.0f - 400.0f));
}

TEST(Magnetogramme, DarkPixelsInTheDiskReadZero) {
    TempDir dir;
    cv::Mat img = flatDisk(200, 60, 100.0f);
    img(cv::Rect(60, 60, 20, 20)).setTo(0.0);  // dark in all four images: I = 0 there
    writePolar(dir.path(), "p_b-1.fits", img * 1.2, 100, 100, 60);
    writePolar(dir.path(), "p_r-1.fits", img, 100, 100, 60);
    writePolar(dir.path(), "q_b-1.fits", img, 100, 100, 60);
    writePolar(dir.path(), "q_r-1.fits", img, 100, 100, 60);
    const auto m = magnetogramme(dir.path().string() + "/", "p_", "q_", 1, 1);
    ASSERT_TRUE(m);
    // The crop starts at column and row 15; the dark block is rows and columns 45..64 of it.
    EXPECT_EQ(m->magnetogram.at<float>(50, 50), 0.0f);
    EXPECT_EQ(cv::countNonZero(m->magnetogram != m->magnetogram), 0);  // no NaN anywhere
    EXPECT_GT(m->magnetogram.at<float>(40, 85), 0.0f);
}

TEST(LoadFitsImage, StoredRowsAndValuesWithoutShift) {
    TempDir dir;
    cv::Mat stored = (cv::Mat_<float>(2, 3) << -5, 1, 2, 3, 4, 5);
    save_fits_image(dir.file("neg.fits"), stored, {}, 32);
    cv::Mat u16 = (cv::Mat_<std::uint16_t>(2, 2) << 0, 65535, 40000, 7);
    save_fits_image(dir.file("u16.fits"), u16, {}, 16);

    const FitsImage a = load_fits_image(dir.file("neg"), ".fits");
    ASSERT_EQ(a.image.type(), CV_32F);
    EXPECT_EQ(cv::norm(a.image, stored, cv::NORM_INF), 0.0);  // first stored row first, -5 kept
    const FitsImage b = load_fits_image(dir.file("u16"), ".fits");
    ASSERT_EQ(b.image.type(), CV_32F);
    EXPECT_EQ(b.image.at<float>(0, 1), 65535.0f);
    EXPECT_EQ(b.image.at<float>(1, 0), 40000.0f);
    EXPECT_THROW(load_fits_image(dir.file("absent"), ".fits"), IoError);
}

// Inputs the computation cannot use: one line naming the fault, no result.
struct FaultCase {
    const char* name;
    void (*write)(const std::string& dir);
    const char* line_start;
};

void writeFour(const std::string& dir, int size, const int (*centres)[2], int r, bool drop_yc = false, bool flat = false) {
    const char* names[] = {"p_b-1.fits", "p_r-1.fits", "q_b-1.fits", "q_r-1.fits"};
    for (int i = 0; i < 4; ++i) {
        cv::Mat img(size, size, CV_32F, cv::Scalar(1.0 + i));
        if (!flat) cv::circle(img, {centres[i][0], centres[i][1]}, r, cv::Scalar(100.0 + i), cv::FILLED);
        writePolar(dir, names[i], img, centres[i][0], drop_yc && i == 2 ? -1 : centres[i][1], r);
    }
}

const FaultCase kFaults[] = {
    {"MissingKeyword",
     [](const std::string& d) {
         const int c[4][2] = {{100, 100}, {100, 100}, {100, 100}, {100, 100}};
         writeFour(d, 200, c, 50, true);
     },
     "Erreur mot-clé FITS absent ou invalide : ORVA_YC "},
    {"CropSizesDiffer",
     [](const std::string& d) {
         const int c[4][2] = {{100, 100}, {100, 100}, {40, 100}, {100, 100}};  // third disk near the left edge
         writeFour(d, 200, c, 50);
     },
     "Erreur zone découpée de taille différente de la première : "},
    {"DiskCentreOutsideTheCrop",
     [](const std::string& d) {
         const int c[4][2] = {{1023, 900}, {1023, 900}, {1023, 900}, {1023, 900}};  // crop columns 898..1022
         writeFour(d, 1024, c, 100);
     },
     "Erreur point de normalisation hors de la zone découpée : x 125 y 125 125x248"},
    {"CentreNoBrighterThanTheSky",
     [](const std::string& d) {
         const int c[4][2] = {{100, 100}, {100, 100}, {100, 100}, {100, 100}};
         writeFour(d, 200, c, 50, false, true);  // flat frames: no disk
     },
     "Erreur centre du disque pas plus lumineux que le ciel : x 75 y 75 I 10 sky 10"},
    {"DarkCentre",
     [](const std::string& d) {
         const int c[4][2] = {{100, 100}, {100, 100}, {100, 100}, {100, 100}};
         writeFour(d, 200, c, 50);
         for (const char* name : {"p_b-1.fits", "p_r-1.fits", "q_b-1.fits", "q_r-1.fits"}) {
             FitsImage f = read_fits_stored(join_path(d, name));
             f.image.at<float>(100, 100) = 0;  // I of 0 at the centre
             save_fits_image(join_path(d, name), f.image, f.header, 32);
         }
     },
     "Erreur centre du disque pas plus lumineux que le ciel : x 75 y 75 I 0 sky "},
    {"DiskOutsideImage",
     [](const std::string& d) {
         const int c[4][2] = {{500, 100}, {100, 100}, {100, 100}, {100, 100}};
         writeFour(d, 200, c, 50);
     },
     "Erreur disque hors de l'image : "},
    {"NotFits",
     [](const std::string& d) {
         const int c[4][2] = {{100, 100}, {100, 100}, {100, 100}, {100, 100}};
         writeFour(d, 200, c, 50);
         std::FILE* f = std::fopen(join_path(d, "q_b-1.fits").c_str(), "wb");
         std::fputs("not a FITS file", f);
         std::fclose(f);
     },
     "Erreur lecture image FITS : "},
    {"ColourCube",
     [](const std::string& d) {
         const int c[4][2] = {{100, 100}, {100, 100}, {100, 100}, {100, 100}};
         writeFour(d, 200, c, 50);
         save_fits_image(join_path(d, "p_r-1.fits"), cv::Mat(200, 200, CV_32FC3, cv::Scalar::all(1)), {}, 32);
     },
     "Erreur lecture image FITS : "},
};

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, OneLineAndNoResult) {
    TempDir dir;
    GetParam().write(dir.path().string());
    PrintCapture out;
    EXPECT_FALSE(magnetogramme(dir.path().string() + "/", "p_", "q_", 1, 1));
    const auto lines = out.lines();
    ASSERT_EQ(lines.size(), 1u) << out.text();
    EXPECT_EQ(lines[0].rfind(GetParam().line_start, 0), 0u) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Magnet, Faults, ::testing::ValuesIn(kFaults),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace pel::magnet
