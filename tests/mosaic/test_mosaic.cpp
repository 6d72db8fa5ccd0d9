// Preparing and assembling mosaics of ORVA strips, on strips written by the tests themselves.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <opencv2/imgproc.hpp>

#include "common/print_capture.h"
#include "common/temp_dir.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/orva.h"
#include "core/stop.h"
#include "demo/demo_data.h"
#include "demo/demo_mosaic.h"
#include "mosaic/mosaic.h"
#include "mosaic/mosaic_output.h"
#include "mosaic/mosaic_place.h"

namespace {

namespace fs = std::filesystem;
using pel::testing::PrintCapture;
using pel::testing::TempDir;

// A strip in picture order (row 0 at the top) and the geometry ORVA reports for it: centre row and
// box rows counted from the bottom.
struct Strip {
    std::string name;  // e.g. "_a_disk.png"
    cv::Mat picture;
    int cx = 0, cy = 0, r = 0, y1 = 0, y2 = 0;
    bool log = true;
};

std::string writePng(const TempDir& dir, const Strip& s) {
    const std::string path = dir.file(s.name);
    pel::write_image(path, s.picture);
    if (s.log) {
        const std::string base = pel::get_baseline(path.substr(0, path.rfind('.')));
        pel::demo::write_orva_log(base + "_log.txt", "x.ser", s.cx, s.cy, s.r, s.y1, s.y2, 0, s.picture.cols,
                                  "2026-06-14T10:00:00.000");
    }
    return path;
}

// `factor` other than 1: floating samples, the picture times it.
std::string writeFits(const TempDir& dir, const Strip& s, bool boxKeywords = true, double factor = 1) {
    pel::FitsHeader hdr;
    hdr.setInteger("CENTER_X", s.cx);
    hdr.setInteger("CENTER_Y", s.cy);
    hdr.setInteger("SOLAR_R", s.r);
    if (boxKeywords) {
        hdr.setInteger("ORVA_Y1", s.y1);
        hdr.setInteger("ORVA_Y2", s.y2);
        hdr.setInteger("ORVA_X1", 0);
        hdr.setInteger("ORVA_X2", s.picture.cols);
    }
    cv::Mat stored;
    cv::flip(s.picture, stored, 0);
    if (factor != 1) stored.convertTo(stored, CV_32F, factor);
    const std::string path = dir.file(s.name);
    pel::save_fits_image(path, stored, hdr, factor != 1 ? 32 : 16);
    return path;
}

// A scene in canvas rows (row 0 at the bottom): sky, a uniform disk and a bright 5 x 5 marker at
// its centre, cut into strips of h rows whose bottom rows lie at `bottoms`.
std::vector<Strip> sceneStrips(int w, int h, std::vector<int> bottoms, int centreRow, int centreCol, int radius,
                               const std::string& ext = "png") {
    std::vector<Strip> out;
    for (std::size_t i = 0; i < bottoms.size(); ++i) {
        Strip s;
        s.name = std::string("_") + char('a' + i) + "_disk." + ext;
        cv::Mat img(h, w, CV_16U);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int row = bottoms[i] + (h - 1 - y);  // canvas row of picture row y
                const double d = std::hypot(row - centreRow, x - centreCol);
                std::uint16_t v = d <= radius ? 30000 : 2000;
                if (std::abs(row - centreRow) <= 2 && std::abs(x - centreCol) <= 2) v = 60000;
                img.at<std::uint16_t>(y, x) = v;
            }
        s.picture = img;
        s.cx = centreCol;
        s.cy = centreRow - bottoms[i];
        s.r = radius;
        s.y1 = 0;
        s.y2 = h;
        out.push_back(s);
    }
    return out;
}

std::vector<std::string> filesIn(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> writeAll(const TempDir& dir, const std::vector<Strip>& strips) {
    std::vector<std::string> paths;
    for (const auto& s : strips) paths.push_back(writePng(dir, s));
    return paths;
}

// Centre of the pixels brighter than 80 % of the brightest: the marker.
cv::Point2d markerAt(const cv::Mat& u16) {
    double mx = 0;
    cv::minMaxLoc(u16, nullptr, &mx);
    cv::Mat mask = u16 >= 0.8 * mx;
    const cv::Moments m = cv::moments(mask, true);
    return {m.m10 / m.m00, m.m01 / m.m00};
}

// Two 16-bit strips of 700 x 1500 whose disk centres lie on rows 650 and 250 (400 apart), the
// first scanned to its top row and the second from its bottom row: 300 rows of overlap.
TEST(Mosaic, TwoStripsJoinIntoTheSquareAroundTheDisk) {
    TempDir dir;
    const auto paths = writeAll(dir, sceneStrips(1500, 700, {0, 400}, 650, 750, 600));
    PrintCapture out;
    const auto res = pel::run_mosaic({paths[1], paths[0]}, dir.path().string(), 0);
    ASSERT_EQ(res.status, pel::MosaicStatus::Done) << out.text();
    EXPECT_TRUE(out.has("_a_disk.png -- _b_disk.png"));  // sorted by decreasing centre row
    EXPECT_TRUE(out.has("Recouvrement de : 300 pixels"));
    EXPECT_FALSE(out.contains("mode degradé"));
    EXPECT_TRUE(out.has("Niveaux de multiresolution : 5  Levels of multiresolution : 5"));
    EXPECT_TRUE(out.has("[550]"));
    EXPECT_TRUE(out.has("Succès !!"));
    EXPECT_TRUE(out.has("Image png : _a_disk-_b_disk.png"));
    EXPECT_FALSE(out.contains("Image fits"));
    EXPECT_EQ(res.nom_base, "_a_disk-_b_disk");
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"_a_disk-_b_disk.png", "_a_disk.png", "_a_log.txt",
                                                      "_b_disk.png", "_b_log.txt"}));

    const cv::Mat png = pel::read_image(dir.file("_a_disk-_b_disk.png"));
    ASSERT_EQ(png.type(), CV_16U);
    ASSERT_EQ(png.size(), cv::Size(1500, 1500));
    // The disk centre on row and column 750 counted from the bottom: picture row 749.
    const cv::Point2d marker = markerAt(png);
    EXPECT_NEAR(marker.x, 750, 0.5);
    EXPECT_NEAR(marker.y, 749, 0.5);
    // Rows 100 up to 1500 (from the bottom) hold the join; the 100 bottom rows stay black.
    EXPECT_EQ(cv::countNonZero(png.rowRange(1400, 1500)), 0);
    EXPECT_GT(png.at<std::uint16_t>(1399, 750), 0);
    // The display image is the PNG, in picture order.
    EXPECT_EQ(cv::norm(res.im, png, cv::NORM_INF), 0);
}

TEST(Mosaic, OverlapDecidesThePyramidDepthOrEndsTheRun) {
    EXPECT_EQ(pel::depth_for_overlap(41), 2);
    EXPECT_EQ(pel::depth_for_overlap(60), 3);
    EXPECT_EQ(pel::depth_for_overlap(300), 5);
    EXPECT_EQ(pel::depth_for_overlap(5000), 7);
    struct Case { int y2; const char* overlap; const char* levels; bool degraded, done; };
    for (const Case c : {Case{500, "Recouvrement de : 100 pixels", "Niveaux de multiresolution : 4  Levels of multiresolution : 4", true, true},
                         Case{440, "Recouvrement de : 40 pixels", nullptr, false, false},
                         Case{680, "Recouvrement de : 280 pixels", "Niveaux de multiresolution : 5  Levels of multiresolution : 5", true, true},
                         Case{681, "Recouvrement de : 281 pixels", "Niveaux de multiresolution : 5  Levels of multiresolution : 5", false, true}}) {
        TempDir dir;
        auto strips = sceneStrips(200, 700, {0, 400}, 650, 100, 90);
        strips[0].y2 = c.y2;
        const auto paths = writeAll(dir, strips);
        PrintCapture out;
        const auto res = pel::run_mosaic(paths, dir.path().string(), 0);
        EXPECT_TRUE(out.has(c.overlap)) << out.text();
        const bool degraded = out.has("Attention, faible zone de recouvrement, mode degradé  Caution, low overlap zone, degraded mode");
        EXPECT_EQ(degraded, c.degraded) << c.y2;
        if (c.levels) {
            EXPECT_TRUE(out.has(c.levels)) << out.text();
        }
        EXPECT_EQ(res.status == pel::MosaicStatus::Done, c.done) << c.y2;
        EXPECT_EQ(out.has("Pas assez de recouvrement !!"), !c.done);
        EXPECT_EQ(filesIn(dir).size(), c.done ? 5u : 4u) << c.y2;  // the mosaic PNG, or nothing new
        // A narrow strip puts the disk centre beyond half the width: the join is kept uncut.
        if (c.done) {
            EXPECT_TRUE(out.has("Allo Houston, on n'a un problème"));
        }
    }
}

// ---- Known scenes: strips cut from one Sun must join into that Sun ----

constexpr double kFlat = 30000;

// The scene in canvas coordinates (rows from the bottom): a disk of kFlat on a black sky,
// optionally with a granulation-like texture of a few percent (for registration): smoothed noise
// held four times finer than the pixels and read bilinearly, so that it is smooth at any
// fractional position.
struct Scene {
    Scene(double x, double y, double radius, std::shared_ptr<cv::Mat> tex = {})
        : cx(x), cy(y), r(radius), texture(std::move(tex)) {}
    double cx, cy, r;
    std::shared_ptr<cv::Mat> texture;  // CV_32F, 4 samples a pixel, values about +-1
    double at(double x, double y) const {
        if (std::hypot(x - cx, y - cy) > r) return 0;
        if (!texture) return kFlat;
        const float fx = float(4 * x), fy = float(4 * y);
        const int ix = std::clamp(int(std::floor(fx)), 0, texture->cols - 2), iy = std::clamp(int(std::floor(fy)), 0, texture->rows - 2);
        const float u = fx - ix, v = fy - iy;
        const float t = (1 - v) * ((1 - u) * texture->at<float>(iy, ix) + u * texture->at<float>(iy, ix + 1)) +
                        v * ((1 - u) * texture->at<float>(iy + 1, ix) + u * texture->at<float>(iy + 1, ix + 1));
        return kFlat * (1 + 0.05 * t);
    }
};

std::shared_ptr<cv::Mat> granulation(int cols, int rows) {
    auto t = std::make_shared<cv::Mat>(4 * rows, 4 * cols, CV_32F);
    cv::RNG rng(26);
    rng.fill(*t, cv::RNG::NORMAL, 0, 1);
    cv::GaussianBlur(*t, *t, {0, 0}, 10);
    cv::normalize(*t, *t, -1, 1, cv::NORM_MINMAX);
    return t;
}

// A FITS strip of `rows` x `cols` whose disk centre row (from its bottom) is `cy`, seeing the
// scene at `scale` times its size about the disk centre and moved by (sx, sy); each sample the
// mean of the scene over 4 x 4 points of its pixel. Exposure `gain`.
Strip fitsStrip(const Scene& sc, const std::string& name, int rows, int cols, int bottom, double scale = 1,
                double gain = 1, double sx = 0, double sy = 0) {
    Strip s;
    s.name = name;
    s.cx = static_cast<int>(sc.cx);
    s.cy = static_cast<int>(sc.cy) - bottom;
    s.r = static_cast<int>(std::lround(sc.r * scale));
    s.y1 = 0;
    s.y2 = rows;
    s.picture = cv::Mat(rows, cols, CV_16U);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const int row = rows - 1 - y;  // from the bottom
            double sum = 0;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    const double px = x + (i - 1.5) / 4 - sx, py = row + (j - 1.5) / 4 - sy;
                    sum += sc.at(sc.cx + (px - s.cx) / scale, bottom + s.cy + (py - s.cy) / scale);
                }
            s.picture.at<std::uint16_t>(y, x) = cv::saturate_cast<std::uint16_t>(gain * sum / 16);
        }
    return s;
}

struct Joined {
    cv::Mat samples;  // CV_64F, rows from the bottom
    double cx = 0, cy = 0, r = 0;
    std::string text;
};

Joined joinFits(const TempDir& dir, const std::vector<Strip>& strips, pel::MosaicOptions options = {},
                double factor = 1) {
    std::vector<std::string> paths;
    for (const auto& s : strips) paths.push_back(writeFits(dir, s, true, factor));
    PrintCapture out;
    const auto res = pel::run_mosaic(paths, dir.path().string(), 0, options);
    Joined j;
    j.text = out.text();
    if (res.status != pel::MosaicStatus::Done) return j;
    const auto fits = pel::read_fits_stored(dir.file(res.nom_base + ".fits"));
    fits.image.convertTo(j.samples, CV_64F);
    j.cx = fits.header.number("CENTER_X").value_or(-1);
    j.cy = fits.header.number("CENTER_Y").value_or(-1);
    j.r = fits.header.number("SOLAR_R").value_or(-1);
    return j;
}

// Worst relative departure from `level` over the disk pixels at least `margin` inside the limb.
double worstOnDisk(const Joined& j, double r, double level, double margin = 3) {
    double worst = 0;
    for (int y = 0; y < j.samples.rows; ++y)
        for (int x = 0; x < j.samples.cols; ++x)
            if (std::hypot(x - j.cx, y - j.cy) < r - margin)
                worst = std::max(worst, std::abs(j.samples.at<double>(y, x) / level - 1));
    return worst;
}

// Radii of the limb (the half-level crossing) from (cx, cy) along 72 directions.
std::vector<double> limbRadii(const cv::Mat& img, double cx, double cy, double level) {
    std::vector<double> radii;
    cv::Mat img32;
    img.convertTo(img32, CV_32F);
    for (int a = 0; a < 72; ++a) {
        const double t = a * CV_PI / 36, ux = std::cos(t), uy = std::sin(t);
        auto at = [&](double d) {
            cv::Mat patch;
            cv::getRectSubPix(img32, {1, 1}, cv::Point2f(float(cx + d * ux), float(cy + d * uy)), patch, CV_32F);
            return double(patch.at<float>(0, 0));
        };
        double d = 1;
        while (d < img.cols && at(d + 0.25) > level / 2) d += 0.25;
        // Between d and d + 0.25, linearly.
        const double a0 = at(d), a1 = at(d + 0.25);
        radii.push_back(d + 0.25 * (a0 - level / 2) / (a0 - a1));
    }
    return radii;
}

// Three strips of one flat disk, at overlaps from the smallest the tool accepts to most of a
// strip, with a shallow and the deepest pyramid: the join is the disk, flat, everywhere on it.
TEST(MosaicScene, FlatDiskJoinsFlatAtEveryOverlapAndDepth) {
    for (const int overlap : {60, 150, 240, 300, 500}) {
        const int rows = overlap + 200, height = 3 * rows - 2 * overlap, cols = height + height % 2;
        const Scene sc{cols / 2.0, height / 2.0, 0.42 * height};
        std::vector<Strip> strips;
        for (int k = 0; k < 3; ++k)
            strips.push_back(fitsStrip(sc, std::string("_") + char('a' + k) + "_recon.fits", rows, cols, k * (rows - overlap)));
        for (const int layers : {2, 7}) {
            TempDir dir;
            pel::MosaicOptions options;
            options.layers = layers;
            const Joined j = joinFits(dir, strips, options);
            ASSERT_FALSE(j.samples.empty()) << j.text;
            EXPECT_TRUE(j.text.find("Recouvrement de : " + std::to_string(overlap) + " pixels") != std::string::npos);
            EXPECT_LT(worstOnDisk(j, sc.r, kFlat), 0.005) << overlap << " rows, " << layers << " levels\n" << j.text;
        }
    }
}

// Floating strips of values far beyond 16 bits (the disk at 6e8) are joined on 64-bit samples,
// as flat as 16-bit ones.
TEST(MosaicScene, WideRangeStripsJoinFlat) {
    const int rows = 400, overlap = 200, height = 3 * rows - 2 * overlap, cols = height;
    const Scene sc{cols / 2.0, height / 2.0, 0.42 * height};
    std::vector<Strip> strips;
    for (int k = 0; k < 3; ++k)
        strips.push_back(fitsStrip(sc, std::string("_") + char('a' + k) + "_recon.fits", rows, cols, k * (rows - overlap)));
    TempDir dir;
    const double factor = 20000;
    const Joined j = joinFits(dir, strips, {}, factor);
    ASSERT_FALSE(j.samples.empty()) << j.text;
    EXPECT_LT(worstOnDisk(j, sc.r, kFlat * factor), 0.005) << j.text;
}

// Overlaps of 80 then 270 rows: the shallower seam sets the depth of both.
TEST(MosaicScene, DegradedModeTakesTheDepthTheSmallestOverlapNeeds) {
    const int rows = 420, cols = 600;
    const Scene sc{300, 400, 250};
    const std::vector<Strip> strips{fitsStrip(sc, "_a_recon.fits", rows, cols, 0),
                                    fitsStrip(sc, "_b_recon.fits", rows, cols, rows - 270),
                                    fitsStrip(sc, "_c_recon.fits", rows, cols, 2 * rows - 270 - 80)};
    TempDir dir;
    const Joined j = joinFits(dir, strips);
    ASSERT_FALSE(j.samples.empty()) << j.text;
    EXPECT_NE(j.text.find("Niveaux de multiresolution : 3 "), std::string::npos) << j.text;
    EXPECT_LT(worstOnDisk(j, sc.r, kFlat), 0.005) << j.text;
}

// Exposures rising or falling along the strips: every strip is brought to the darkest, no step at
// any seam, and the factor printed is the one applied.
TEST(MosaicScene, ExposureChainsLeaveNoStep) {
    struct Case { std::array<double, 3> gains; std::vector<std::string> lines; };
    const Case cases[] = {
        {{1.1, 1.0, 0.9}, {"Correction exposition Img1 : 0.818", "Correction exposition Img1 : 0.9"}},
        {{0.9, 1.0, 1.1}, {"Correction exposition Img2 : 0.9", "Correction exposition Img2 : 0.818"}},
    };
    const int rows = 500, overlap = 300, height = 3 * rows - 2 * overlap, cols = height;
    const Scene sc{cols / 2.0, height / 2.0, 0.42 * height};
    for (const Case& c : cases) {
        std::vector<Strip> strips;
        for (int k = 0; k < 3; ++k)
            strips.push_back(fitsStrip(sc, std::string("_") + char('a' + k) + "_recon.fits", rows, cols,
                                       k * (rows - overlap), 1, c.gains[k]));
        TempDir dir;
        const Joined j = joinFits(dir, strips);
        ASSERT_FALSE(j.samples.empty()) << j.text;
        EXPECT_LT(worstOnDisk(j, sc.r, kFlat * 0.9), 0.005) << c.gains[0] << "\n" << j.text;
        for (const auto& l : c.lines)
            EXPECT_NE(j.text.find(l), std::string::npos) << l << "\n" << j.text;
    }
}

// A strip seen at 0.9 or 1.1 times the first one's scale (its disk centre far from its middle
// row) is brought to the first one's radius about its own disk centre: the disk stays round.
TEST(MosaicScene, StripsOfAnotherRadiusGiveARoundDisk) {
    const int rows = 520, cols = 900;
    const Scene sc{450, 450, 300};
    for (const double scale : {0.9, 1.1}) {
        // The middle strip seen at another scale; its band, brought back, still overlaps both neighbours.
        const std::vector<Strip> strips{fitsStrip(sc, "_a_recon.fits", rows, cols, 0),
                                        fitsStrip(sc, "_b_recon.fits", rows, cols, 190, scale),
                                        fitsStrip(sc, "_c_recon.fits", rows, cols, 380)};
        TempDir dir;
        const Joined j = joinFits(dir, strips);
        ASSERT_FALSE(j.samples.empty()) << j.text;
        const auto radii = limbRadii(j.samples, j.cx, j.cy, kFlat);
        const auto [lo, hi] = std::minmax_element(radii.begin(), radii.end());
        EXPECT_LT(*hi - *lo, 1.0) << scale << ": " << *lo << " .. " << *hi << "\n" << j.text;
        EXPECT_NEAR((*hi + *lo) / 2, sc.r, 1) << scale;
        EXPECT_LT(worstOnDisk(j, sc.r, kFlat, 4), 0.01) << scale;
    }
}

// The mosaic FITS says where its disk is: the centre in the header is the centre of the disk
// drawn, so that the grid's limb falls on the limb.
TEST(MosaicScene, FitsHeaderGivesTheMosaicsOwnDisk) {
    const int rows = 500, cols = 800;
    const Scene sc{400, 330, 300};  // the first strip's centre row far from the middle of the square
    const std::vector<Strip> strips{fitsStrip(sc, "_a_recon.fits", rows, cols, 0),
                                    fitsStrip(sc, "_b_recon.fits", rows, cols, 250)};
    TempDir dir;
    const Joined j = joinFits(dir, strips);
    ASSERT_FALSE(j.samples.empty()) << j.text;
    ASSERT_EQ(j.samples.size(), cv::Size(cols, cols));
    cv::Mat disk = j.samples > kFlat / 2;
    const cv::Moments m = cv::moments(disk, true);
    EXPECT_NEAR(j.cx, m.m10 / m.m00, 1);
    EXPECT_NEAR(j.cy, m.m01 / m.m00, 1);
    EXPECT_EQ(j.r, 300);
    const auto hdr = pel::read_fits_stored(dir.file("_a_recon-_b_recon.fits")).header;
    EXPECT_EQ(hdr.number("ORVA_Y2"), cols);
    EXPECT_EQ(hdr.number("ORVA_X2"), cols);
}

// Registration: the second strip moved by (3.4, -2.2) pixels is put back; with registration off,
// or on a featureless overlap, the logged position stands.
TEST(MosaicScene, ShiftedStripIsPlacedBackByItsOverlap) {
    const int rows = 400, cols = 500;
    const Scene sc{250, 350, 240, granulation(500, 700)};
    const std::vector<Strip> strips{fitsStrip(sc, "_a_recon.fits", rows, cols, 0),
                                    fitsStrip(sc, "_b_recon.fits", rows, cols, 250, 1, 1, 3.4, -2.2)};
    // The overlap alone: the shift measured.
    const cv::Mat a = strips[0].picture.rowRange(0, 150), b = strips[1].picture.rowRange(250, 400);
    const auto s = pel::overlap_shift(a, b);
    ASSERT_TRUE(s.has_value());
    EXPECT_NEAR(s->x, -3.4, 0.2);
    EXPECT_NEAR(s->y, -2.2, 0.2);  // in picture rows, counted downwards
    // The whole mosaic against the scene, on rows of the second strip.
    for (const bool reg : {true, false}) {
        TempDir dir;
        pel::MosaicOptions options;
        options.registration = reg;
        const Joined j = joinFits(dir, strips, options);
        ASSERT_FALSE(j.samples.empty()) << j.text;
        EXPECT_EQ(j.text.find("Recalage Img2") != std::string::npos, reg) << j.text;
        // Canvas rows 480 .. 560 come from the second strip only; in the square they lie dy lower.
        const int dy = j.cy - 350;
        cv::Mat truth(80, 200, CV_64F), got(80, 200, CV_64F);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 200; ++x) {
                truth.at<double>(y, x) = sc.at(150 + x, 480 + y);
                got.at<double>(y, x) = j.samples.at<double>(480 + y + dy, 150 + x + int(j.cx - 250));
            }
        const cv::Point2d left = cv::phaseCorrelate(truth, got);
        if (reg) {
            EXPECT_LT(std::hypot(left.x, left.y), 0.2) << left;
        } else {
            EXPECT_GT(std::hypot(left.x, left.y), 3) << left;
        }
    }
    std::vector<Strip> flat{fitsStrip(Scene{250, 350, 240}, "_a_recon.fits", rows, cols, 0),
                            fitsStrip(Scene{250, 350, 240}, "_b_recon.fits", rows, cols, 250)};
    for (auto& f : flat) f.picture.setTo(1000);
    TempDir dir;
    const Joined j = joinFits(dir, flat);
    EXPECT_NE(j.text.find("Recalage : pas assez de structure dans le recouvrement, position du journal gardée"),
              std::string::npos) << j.text;
}

TEST(Mosaic, SameStripTwiceIsRefused) {
    TempDir dir;
    const auto paths = writeAll(dir, sceneStrips(200, 700, {0, 400}, 650, 100, 90));
    fs::create_symlink(paths[0], dir.file("link.png"));
    for (const auto& second : {paths[0], dir.file("link.png")}) {
        PrintCapture out;
        const auto res = pel::run_mosaic({paths[0], second, paths[1]}, dir.path().string(), 0);
        EXPECT_EQ(res.status, pel::MosaicStatus::Failed);
        EXPECT_TRUE(out.contains("Le même fichier est donné deux fois : ")) << out.text();
    }
}

TEST(Mosaic, ExposureOfTheBrighterStripIsScaledDown) {
    struct Case { std::uint16_t first, second; const char* line; };
    for (const Case c : {Case{500, 400, "Correction exposition Img1 : 0.8"}, Case{400, 500, "Correction exposition Img2 : 0.8"},
                         Case{300, 300, "Correction exposition Img2 : 1"}}) {
        TempDir dir;
        auto strips = sceneStrips(200, 700, {0, 400}, 650, 100, 90);
        strips[0].picture.setTo(c.first);
        strips[1].picture.setTo(c.second);
        const auto paths = writeAll(dir, strips);
        PrintCapture out;
        const auto res = pel::run_mosaic(paths, dir.path().string(), 0);
        EXPECT_EQ(res.status, pel::MosaicStatus::Done);
        EXPECT_TRUE(out.has(c.line)) << out.text();
    }
}

TEST(Mosaic, ColourStripsAreJoinedPlaneByPlane) {
    TempDir dir;
    auto strips = sceneStrips(300, 200, {0, 100}, 150, 150, 120);
    for (auto& s : strips) {
        cv::Mat rgb[3];
        s.picture.convertTo(rgb[0], CV_8U, 200.0 / 60000);  // red
        s.picture.convertTo(rgb[1], CV_8U, 100.0 / 60000);  // green
        s.picture.convertTo(rgb[2], CV_8U, 40.0 / 60000);   // blue
        cv::Mat bgr;
        cv::merge(std::vector<cv::Mat>{rgb[2], rgb[1], rgb[0]}, bgr);
        s.picture = bgr;
    }
    const auto paths = writeAll(dir, strips);
    PrintCapture out;
    const auto res = pel::run_mosaic(paths, dir.path().string(), 1);
    ASSERT_EQ(res.status, pel::MosaicStatus::Done) << out.text();
    EXPECT_TRUE(out.has("color"));
    const auto lines = out.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "_a_disk.png -- _b_disk.png"), 3);
    EXPECT_EQ(res.planes, 3);
    EXPECT_FALSE(fs::exists(dir.file("_a_disk-_b_disk.fits")));
    EXPECT_FALSE(fs::exists(dir.file("_a_disk-_b_disk_sharp.fits")));
    const cv::Mat png = pel::read_image(dir.file("_a_disk-_b_disk.png"));
    ASSERT_EQ(png.type(), CV_16UC3);
    const auto bgr = png.at<cv::Vec<std::uint16_t, 3>>(150, 150);  // in the disk
    EXPECT_GT(bgr[2], bgr[1]);
    EXPECT_GT(bgr[1], bgr[0]);
    const auto rgb = res.im.at<cv::Vec<std::uint16_t, 3>>(150, 150);
    EXPECT_EQ(rgb[0], bgr[2]);
    EXPECT_EQ(rgb[2], bgr[0]);
    const cv::Mat sharp = pel::read_image(dir.file("_a_disk-_b_disk_sharp.png"));
    EXPECT_EQ(sharp.type(), CV_16UC3);
}

TEST(Mosaic, FitsStripsGiveASixtyFourBitFitsWithTheirHeader) {
    TempDir dir;
    const auto strips = sceneStrips(300, 200, {0, 100}, 150, 150, 120, "fits");
    const std::string a = writeFits(dir, strips[0]);
    const std::string b = writeFits(dir, strips[1], false);  // no box keywords: the log gives them
    pel::demo::write_orva_log(dir.file("_b_log.txt"), "b.ser", 150, 50, 120, 0, 200, 0, 300, "2026-06-14T10:00:00.000");
    PrintCapture out;
    const auto res = pel::run_mosaic({b, a}, dir.path().string(), 3);
    ASSERT_EQ(res.status, pel::MosaicStatus::Done) << out.text();
    EXPECT_TRUE(out.has("Processed with too old version of Orva"));
    EXPECT_TRUE(out.has("Centre x,y - rayon : 150 50 120"));
    EXPECT_TRUE(out.has("300  x  200"));
    EXPECT_TRUE(out.has("Image fits : _a_disk-_b_disk.fits"));
    const auto fits = pel::read_fits_stored(dir.file("_a_disk-_b_disk.fits"));
    EXPECT_EQ(fits.header.number("BITPIX"), 64);
    EXPECT_FALSE(fits.header.has("BZERO"));
    EXPECT_EQ(fits.header.number("CENTERY"), 150);
    EXPECT_EQ(fits.header.number("SOLAR_R"), 120);
    EXPECT_EQ(fits.header.number("CENTER_Y"), 150);
    ASSERT_EQ(fits.image.size(), cv::Size(300, 300));
    // Rows from the bottom: the marker on row 150 (the disk centre), whole samples.
    double mx = 0;
    cv::Point at;
    cv::minMaxLoc(fits.image.col(150), nullptr, &mx, nullptr, &at);
    EXPECT_NEAR(at.y, 150, 2);
    EXPECT_EQ(mx, std::floor(mx));
    // The sharpened copy: a 16-bit PNG in picture order and a FITS of it with the bottom row first.
    const auto sharp = pel::read_fits_stored(dir.file("_a_disk-_b_disk_sharp.fits"));
    const cv::Mat sharpPng = pel::read_image(dir.file("_a_disk-_b_disk_sharp.png"));
    ASSERT_EQ(sharp.image.type(), CV_16U);
    cv::Mat flipped;
    cv::flip(sharpPng, flipped, 0);
    EXPECT_EQ(cv::norm(sharp.image, flipped, cv::NORM_INF), 0);
    EXPECT_GT(cv::norm(sharpPng, pel::read_image(dir.file("_a_disk-_b_disk.png")), cv::NORM_INF), 0);
}

TEST(Mosaic, StripsAreSortedByDecreasingCentreRow) {
    TempDir dir;
    std::vector<std::string> paths;
    const int rows[] = {900, 100, 500};
    for (int i = 0; i < 3; ++i) {
        Strip s;
        s.name = "s" + std::to_string(i) + ".fits";
        s.picture = cv::Mat(30, 20, CV_16U, cv::Scalar(100 + i));
        s.cx = 10;
        s.cy = rows[i];
        s.r = 100 + i;
        s.y1 = i;
        s.y2 = 20 + i;
        paths.push_back(writeFits(dir, s));
    }
    PrintCapture out;
    const auto p = pel::prepare_files(paths);
    ASSERT_FALSE(p.flag_error) << out.text();
    EXPECT_EQ(p.centerY, (std::vector<int>{900, 500, 100}));
    EXPECT_EQ(p.solarR, (std::vector<int>{100, 102, 101}));
    EXPECT_EQ(p.y1, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(p.files, (std::vector<std::string>{paths[0], paths[2], paths[1]}));
    EXPECT_EQ(p.myimg[1].at<std::uint16_t>(0, 0), 102);
    EXPECT_EQ(p.ext, ".fits");
}

TEST(Mosaic, PngStripsAreTurnedUpsideDown) {
    TempDir dir;
    auto strips = sceneStrips(40, 100, {0, 50}, 70, 20, 10);
    strips[0].picture.at<std::uint16_t>(0, 0) = 7;  // top-left of the picture
    const auto p = pel::prepare_files(writeAll(dir, strips));
    ASSERT_FALSE(p.flag_error);
    EXPECT_EQ(p.myimg[0].at<std::uint16_t>(99, 0), 7);
    EXPECT_EQ(p.centerY[0], 70);
}

TEST(Mosaic, BaseNameTakesBothNamesUpToTheirFirstDot) {
    EXPECT_EQ(pel::mosaic_base_name({"/d/a.b_disk.png", "/e/c_disk.png"}), "a-c_disk");
    EXPECT_EQ(pel::mosaic_base_name({"_x_disk.fits", "_y_disk.fits", "_z_disk.fits"}), "_x_disk-_z_disk");
}

TEST(Mosaic, BadInputWritesNothingAndSaysWhy) {
    struct Case {
        const char* what;
        std::function<std::vector<std::string>(const TempDir&)> make;
        std::vector<std::string> lines;
        bool geometryError;
    };
    auto two = [](const TempDir& d) { return writeAll(d, sceneStrips(200, 700, {0, 400}, 650, 100, 90)); };
    const std::vector<Case> cases{
        {"one file", [&](const TempDir& d) { return std::vector<std::string>{two(d)[0]}; },
         {"Sélectionner au moins 2 fichiers"}, true},
        {"missing log",
         [&](const TempDir& d) {
             auto p = two(d);
             fs::remove(d.file("_a_log.txt"));
             return p;
         },
         {}, true},
        {"mixed types",
         [&](const TempDir& d) {
             auto p = two(d);
             auto s = sceneStrips(200, 700, {0}, 650, 100, 90, "fits");
             p[1] = writeFits(d, s[0]);
             return p;
         },
         {"Probleme de format de fichiers", "Verifier entête fits", "Mots clefs CENTER_X, CENTER_Y, SOLAR_R",
          "['_a_disk.png', '_a_disk.fits']", "", "file not selected"},
         true},
        {"sizes differ",
         [&](const TempDir& d) {
             auto s = sceneStrips(200, 700, {0, 400}, 650, 100, 90);
             s[1].picture = s[1].picture.rowRange(0, 690).clone();
             s[1].y2 = 690;
             return writeAll(d, s);
         },
         {"Les images n'ont pas la même dimension !!", "Probleme de format de fichiers"}, true},
        {"no box line",
         [&](const TempDir& d) {
             auto p = two(d);
             d.write("_b_log.txt", "xcc,ycc,radius : 100 250 90\n");
             return p;
         },
         {"Probleme de format de fichiers"}, true},
        {"not a disk image",
         [&](const TempDir& d) {
             auto s = sceneStrips(200, 700, {0, 400}, 650, 100, 90);
             s[1].r = 0;
             return writeAll(d, s);
         },
         {"Pas une image de disque solaire : _b_disk.png (rayon 0, lignes 0 à 700 sur 700)"}, true},
        {"box outside the strip",
         [&](const TempDir& d) {
             auto s = sceneStrips(200, 700, {0, 400}, 650, 100, 90);
             s[0].y2 = 900;
             return writeAll(d, s);
         },
         {"Pas une image de disque solaire : _a_disk.png (rayon 90, lignes 0 à 900 sur 700)"}, true},
        {"not enough overlap",
         [&](const TempDir& d) {
             auto s = sceneStrips(200, 700, {0, 400}, 650, 100, 90);
             s[0].y2 = 420;
             return writeAll(d, s);
         },
         {"Recouvrement de : 20 pixels", "Pas assez de recouvrement !!"}, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto paths = c.make(dir);
        const auto before = filesIn(dir);
        PrintCapture out;
        const auto res = pel::run_mosaic(paths, dir.path().string(), 1);
        EXPECT_EQ(res.status, pel::MosaicStatus::Failed) << c.what;
        EXPECT_EQ(filesIn(dir), before) << c.what;
        // The expected lines, in order.
        const auto lines = out.lines();
        auto it = lines.begin();
        for (const auto& l : c.lines) {
            it = std::find(it, lines.end(), l);
            EXPECT_NE(it, lines.end()) << c.what << ": " << l << "\n" << out.text();
        }
        EXPECT_EQ(out.has("Erreur lecture géométrie"), c.geometryError) << c.what << "\n" << out.text();
        if (std::string(c.what) == "missing log") {
            EXPECT_TRUE(out.contains("Erreur fichier :")) << out.text();
        }
    }
}

TEST(Mosaic, StopEndsTheRunBetweenStepsWithoutWriting) {
    TempDir dir;
    const auto paths = writeAll(dir, sceneStrips(200, 700, {0, 400}, 650, 100, 90));
    const auto before = filesIn(dir);
    int steps = 0, total = 0;
    std::stop_source source;
    const pel::Progress progress = [&](int done, int all) {
        steps = done;
        total = all;
        if (done == 2) source.request_stop();
    };
    PrintCapture out;
    EXPECT_THROW(pel::run_mosaic(paths, dir.path().string(), 1, {}, progress, source.get_token()), pel::Stopped);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(filesIn(dir), before);
    EXPECT_FALSE(out.has("Succès !!"));
    // Stopped while the sharpened copy is made: the mosaic staged before it goes too.
    std::stop_source late;
    const pel::Progress atEnd = [&](int done, int all) {
        if (done == all) late.request_stop();
    };
    EXPECT_THROW(pel::run_mosaic(paths, dir.path().string(), 1, {}, atEnd, late.get_token()), pel::Stopped);
    EXPECT_EQ(filesIn(dir), before);
    EXPECT_EQ(pel::run_mosaic(paths, dir.path().string(), 0, {}, progress).status, pel::MosaicStatus::Done);
    EXPECT_EQ(steps, total);
    EXPECT_EQ(total, 5);  // one pair, two pyramids, the collapse, the files
}

TEST(Mosaic, StretchUsesInterpolatedPercentilesAndAFlatMosaicIsBlack) {
    // 0..99: the 25th percentile lies at rank 24.75.
    pel::Image<std::int64_t> ramp(10, 10);
    for (int i = 0; i < 100; ++i) ramp.data()[i] = i;
    const auto st = pel::mosaic_stretch(ramp);
    EXPECT_DOUBLE_EQ(st.s2, 24.75);
    EXPECT_NEAR(st.s1, 1.05 * (98 + 0.999999 * 99 - 98), 1e-9);
    EXPECT_EQ(st.apply(10), 0);
    EXPECT_EQ(st.apply(1e9), static_cast<std::uint16_t>((std::trunc(st.s1) - st.s2) * 65535 / (st.s1 - st.s2)));
    pel::Image<std::int64_t> flat(4, 4);
    flat.fill(0);
    EXPECT_TRUE(pel::mosaic_stretch(flat).flat());
    EXPECT_EQ(pel::mosaic_stretch(flat).apply(0), 0);
}

TEST(Mosaic, DemoStripsJoinIntoASquareFullDisk) {
    TempDir dir;
    PrintCapture out;
    const std::string d = pel::demo::write_mosaic_demo(dir.path().string());
    for (const char* ext : {"_disk.png", "_recon.fits"}) {
        std::vector<std::string> paths;
        for (const auto& e : fs::directory_iterator(d))
            if (e.path().string().ends_with(ext)) paths.push_back(e.path().string());
        std::sort(paths.begin(), paths.end());
        ASSERT_EQ(paths.size(), 3u);
        out.clear();
        const auto res = pel::run_mosaic(paths, d, 0);
        ASSERT_EQ(res.status, pel::MosaicStatus::Done) << out.text();
        EXPECT_FALSE(out.contains("Allo Houston")) << out.text();
        EXPECT_FALSE(out.contains("mode degradé")) << out.text();
        const cv::Mat png = pel::read_image(pel::join_path(d, res.nom_base + ".png"));
        ASSERT_EQ(png.cols, png.rows);
        // The disk is round and in the middle: its extent along the middle row and column.
        const int w = png.cols;
        cv::Mat mask = png > 0.25 * 65535;
        const cv::Moments m = cv::moments(mask, true);
        EXPECT_NEAR(m.m10 / m.m00, w / 2.0, 3) << ext;
        EXPECT_NEAR(m.m01 / m.m00, w / 2.0, 3) << ext;
        EXPECT_NEAR(std::sqrt(m.m00 / CV_PI), 1200, 15) << ext;
        // The strips' exposures differ: each pair was evened out.
        const auto lines = out.lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.starts_with("Correction exposition Img"); }),
                  2);
    }
}

// pelorin-cli mosaic: the tab's files and lines, and its exit codes.
TEST(MosaicCli, WritesWhatTheTabWritesAndFailsOnTooLittleOverlap) {
    struct Case {
        const char* what;
        int y2;               // top box row of the first strip: 700 gives 300 rows of overlap, 440 gives 40
        const char* options;
        int code;
        std::vector<std::string> written;  // new files, in the strips' folder or in out/
        const char* said;
        const char* folder = nullptr;  // a folder made first, where an output would go
    };
    const Case cases[] = {
        {"default", 700, "", 0, {"_a_disk-_b_disk.png", "_a_disk-_b_disk_sharp.fits", "_a_disk-_b_disk_sharp.png"},
         "Image png : _a_disk-_b_disk.png"},
        {"no copy, elsewhere", 700, "--sharp none --workdir out", 0, {"out/_a_disk-_b_disk.png"}, "Succès !!"},
        {"too little overlap", 440, "--sharp 3", 1, {}, "Pas assez de recouvrement !!"},
        // The sharpened copy cannot be written: the run failed, never said it succeeded, and put
        // none of its files in place.
        {"last file refused", 700, "--workdir out", 1, {},
         "cannot write out/_a_disk-_b_disk_sharp.png: a folder of that name is there", "out/_a_disk-_b_disk_sharp.png"},
    };
    auto filesUnder = [](const TempDir& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file()) names.push_back(fs::relative(e.path(), dir.path()).string());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::create_directories(dir.file("out"));
        if (c.folder) fs::create_directories(dir.file(c.folder));
        auto strips = sceneStrips(200, 700, {0, 400}, 650, 100, 90);
        strips[0].y2 = c.y2;
        writeAll(dir, strips);
        const auto before = filesUnder(dir);
        const std::string cmd = "cd '" + dir.path().string() + "' && LC_ALL= LC_MESSAGES= LANG=fr_FR.UTF-8 '" PELORIN_CLI "' mosaic " + c.options +
                                " _b_disk.png _a_disk.png 2>&1";
        std::string out;
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::array<char, 4096> buf{};
        while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
        const int status = ::pclose(p);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.code) << c.what << "\n" << out;
        EXPECT_NE(out.find(std::string(c.said) + "\n"), std::string::npos) << c.what << "\n" << out;
        EXPECT_NE(out.find("_a_disk.png -- _b_disk.png\n"), std::string::npos) << c.what;
        if (c.code != 0) {
            EXPECT_EQ(out.find("Succès"), std::string::npos) << c.what << "\n" << out;
        }
        std::vector<std::string> expected = before;
        expected.insert(expected.end(), c.written.begin(), c.written.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(filesUnder(dir), expected) << c.what;
    }
}

}  // namespace
