// Preparing and assembling mosaics of ORVA strips, on strips written by the tests themselves.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "common/print_capture.h"
#include "common/temp_dir.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/orva.h"
#include "demo/demo_data.h"
#include "demo/demo_mosaic.h"
#include "mosaic/mosaic.h"
#include "mosaic/mosaic_output.h"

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

std::string writeFits(const TempDir& dir, const Strip& s, bool boxKeywords = true) {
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
    const std::string path = dir.file(s.name);
    pel::save_fits_image(path, stored, hdr, 16);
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
    // No step across the seam (canvas row 550 = picture row 1500 - 1 - 650).
    EXPECT_NEAR(png.at<std::uint16_t>(846, 750), png.at<std::uint16_t>(852, 750), 150);
}

TEST(Mosaic, OverlapDecidesThePyramidDepthOrEndsTheRun) {
    struct Case { int y2; const char* overlap; const char* levels; bool done; };
    for (const Case c : {Case{500, "Recouvrement de : 100 pixels", "Niveaux de multiresolution : 2  Levels of multiresolution : 2", true},
                         Case{440, "Recouvrement de : 40 pixels", nullptr, false},
                         Case{680, "Recouvrement de : 280 pixels", "Niveaux de multiresolution : 7  Levels of multiresolution : 7", true},
                         Case{681, "Recouvrement de : 281 pixels", nullptr, true}}) {
        TempDir dir;
        auto strips = sceneStrips(200, 700, {0, 400}, 650, 100, 90);
        strips[0].y2 = c.y2;
        const auto paths = writeAll(dir, strips);
        PrintCapture out;
        const auto res = pel::run_mosaic(paths, dir.path().string(), 0);
        EXPECT_TRUE(out.has(c.overlap)) << out.text();
        const bool degraded = out.has("Attention, faible zone de recouvrement, mode degradé  Caution, low overlap zone, degraded mode");
        EXPECT_EQ(degraded, c.levels != nullptr) << c.y2;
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

TEST(Mosaic, SecondStripIsBroughtToTheRadiusOfTheFirst) {
    // The second strip is the same scene taken with a disk 4/5 as large about its middle: once
    // enlarged by 1.25 its marker and limb fall where the first strip's would.
    TempDir dir;
    const int w = 1500, h = 700;
    auto strips = sceneStrips(w, h, {0, 400}, 650, 750, 500);
    auto small = sceneStrips(w, h, {0, 400}, 650, 750, 500);
    cv::Mat shrunk;
    cv::resize(small[1].picture, shrunk, cv::Size(1200, 560), 0, 0, cv::INTER_AREA);
    strips[1].picture.setTo(2000);
    shrunk.copyTo(strips[1].picture(cv::Rect(150, 70, 1200, 560)));
    strips[1].r = 400;
    const auto paths = writeAll(dir, strips);
    PrintCapture out;
    const auto res = pel::run_mosaic(paths, dir.path().string(), 0);
    ASSERT_EQ(res.status, pel::MosaicStatus::Done) << out.text();
    const cv::Mat png = pel::read_image(dir.file("_a_disk-_b_disk.png"));
    // The marker (from the second strip, above the seam) back at the disk centre.
    const cv::Point2d marker = markerAt(png);
    EXPECT_NEAR(marker.x, 750, 1.5);
    EXPECT_NEAR(marker.y, 749, 1.5);
    // The limb on the disk's middle row (from the second strip) where the first strip has it.
    EXPECT_LT(png.at<std::uint16_t>(749, 246), png.at<std::uint16_t>(749, 254) / 4);
    EXPECT_LT(png.at<std::uint16_t>(749, 1254), png.at<std::uint16_t>(749, 1246) / 4);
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
    pel::MosaicControl control;
    control.step = [&](int done, int all) {
        steps = done;
        total = all;
    };
    control.stop = [&] { return steps >= 2; };
    PrintCapture out;
    EXPECT_EQ(pel::run_mosaic(paths, dir.path().string(), 0, control).status, pel::MosaicStatus::Stopped);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(filesIn(dir), before);
    control.stop = {};
    EXPECT_EQ(pel::run_mosaic(paths, dir.path().string(), 0, control).status, pel::MosaicStatus::Done);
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
    };
    const Case cases[] = {
        {"default", 700, "", 0, {"_a_disk-_b_disk.png", "_a_disk-_b_disk_sharp.fits", "_a_disk-_b_disk_sharp.png"},
         "Image png : _a_disk-_b_disk.png"},
        {"no copy, elsewhere", 700, "--sharp none --workdir out", 0, {"out/_a_disk-_b_disk.png"}, "Succès !!"},
        {"too little overlap", 440, "--sharp 3", 1, {}, "Pas assez de recouvrement !!"},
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
        std::vector<std::string> expected = before;
        expected.insert(expected.end(), c.written.begin(), c.written.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(filesUnder(dir), expected) << c.what;
    }
}

}  // namespace
