#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgproc.hpp>

#include "common/print_capture.h"
#include "common/temp_dir.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "demo/demo_magnet.h"
#include "grid/grid_geometry.h"
#include "magnet/magnet_run.h"

namespace pel::magnet {
namespace {

namespace fs = std::filesystem;
using pel::testing::PrintCapture;
using pel::testing::TempDir;
using Names = std::vector<std::string>;

Names seriesNames(const std::string& root, int n) {
    Names out;
    for (int k = 1; k <= n; ++k) {
        out.push_back(root + "b-" + std::to_string(k) + ".fits");
        out.push_back(root + "r-" + std::to_string(k) + ".fits");
    }
    return out;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixture series written by astropy, and the magnetogram and continuum numpy computed from
// them (tests/data/magnet/make_magnet_fixtures.py).
TEST(RunMagnet, MatchesTheIndependentComputation) {
    const std::string data = std::string(PELORIN_TEST_DATA) + "/magnet";
    TempDir out;
    PrintCapture lines;
    const MagnetRun run = run_magnet(seriesNames("fx_d_", 2), seriesNames("fx_g_", 1), data, out.path());
    ASSERT_TRUE(run.ok) << lines.text();
    EXPECT_EQ(lines.text(), "");
    EXPECT_EQ(run.racine_droite, "fx_d_");
    EXPECT_EQ(run.racine_gauche, "fx_g_");
    EXPECT_EQ(run.result_names, (Names{"mag_s.png", "mag_s_color.png", "mag_cont.png"}));
    EXPECT_EQ(run.file_results, (Names{out.file("mag_s.png"), out.file("mag_s_color.png"), out.file("mag_cont.png")}));
    ASSERT_EQ(run.fits_files.size(), 6u);
    for (const char* name : kResultFits) EXPECT_TRUE(fs::exists(out.file(name))) << name;

    for (const char* name : {"mag_s.fits", "mag_cont.fits"}) {
        const FitsImage got = read_fits_stored(out.file(name));
        const FitsImage want = read_fits_stored(data + "/expected_" + name);
        ASSERT_EQ(got.image.type(), CV_32F) << name;  // BITPIX -32
        ASSERT_EQ(got.image.size(), want.image.size()) << name;
        EXPECT_EQ(cv::norm(got.image, want.image, cv::NORM_INF), 0.0) << name;  // the same float32 steps
        // The header of the last file read (left r-1) with the sizes of the crop, its disk centre
        // (41, 40) moved by the crop's origin (4, 3).
        EXPECT_EQ(got.header.number("ORVA_XC"), 37);
        EXPECT_EQ(got.header.number("ORVA_YC"), 37);
        EXPECT_EQ(got.header.text("DATE-OBS"), "2026-06-14T13:10:00.000");
        EXPECT_EQ(got.header.number("NAXIS1"), 74);
        EXPECT_FALSE(got.header.has("BZERO"));
    }
    // The PNG: the magnetogram shifted by 32767 (0 outside the disk), the continuum as it is, both
    // top row first: the FITS's last stored row is the PNG's first.
    const cv::Mat mag = read_fits_stored(out.file("mag_s.fits")).image;
    const cv::Mat png = read_image(out.file("mag_s.png"));
    ASSERT_EQ(png.type(), CV_16U);
    const int last = mag.rows - 1;
    EXPECT_EQ(png.at<std::uint16_t>(0, 0), 0);
    EXPECT_EQ(png.at<std::uint16_t>(last - 37, 42), static_cast<std::uint16_t>(mag.at<float>(37, 42) + 32767.0f));
    EXPECT_EQ(png.at<std::uint16_t>(last - 33, 40), static_cast<std::uint16_t>(mag.at<float>(33, 40) + 32767.0f));
    const cv::Mat cont = read_image(out.file("mag_cont.png"));
    EXPECT_EQ(cont.at<std::uint16_t>(last - 30, 37),
              static_cast<std::uint16_t>(read_fits_stored(out.file("mag_cont.fits")).image.at<float>(30, 37)));
}

// The demo's right and left series give a bipolar region where the demo put its poles.
TEST(RunMagnet, DemoSeriesShowTheBipolarRegion) {
    TempDir tmp;
    const std::string dir = demo::write_magnet_demo(tmp.path());
    const auto lay = demo::magnet_demo_layout();
    Names droite = seriesNames("droite_", lay.count), gauche = seriesNames("gauche_", lay.count);
    for (auto& n : droite) n = join_path(dir, n);  // paths: only the file names count
    const MagnetRun run = run_magnet(droite, gauche, dir, dir);
    ASSERT_TRUE(run.ok);
    const cv::Mat mag = read_fits_stored(join_path(dir, "mag_s.fits")).image;
    const int delta = lay.radius + kMargin;
    ASSERT_EQ(mag.size(), cv::Size(2 * delta, 2 * delta));

    // The crop is centred on the disk; its rows run from the bottom of the picture upward.
    const auto mean_at = [&](cv::Point2d offset) {
        const cv::Point c(cvRound(delta + offset.x), cvRound(delta - offset.y));
        return cv::mean(mag(cv::Rect(c.x - 4, c.y - 4, 9, 9)))[0];
    };
    cv::Mat disk = cv::Mat::zeros(mag.size(), CV_8U);
    cv::circle(disk, {delta, delta}, lay.radius - 2, cv::Scalar(255), cv::FILLED);
    cv::Mat values;
    mag.copyTo(values, disk);
    std::vector<float> abs_in;
    for (int y = 0; y < mag.rows; ++y)
        for (int x = 0; x < mag.cols; ++x)
            if (disk.at<std::uint8_t>(y, x)) abs_in.push_back(std::abs(mag.at<float>(y, x)));
    std::nth_element(abs_in.begin(), abs_in.begin() + abs_in.size() / 2, abs_in.end());
    const double typical = abs_in[abs_in.size() / 2];

    EXPECT_GT(mean_at(lay.positive), 20 * typical);
    EXPECT_LT(mean_at(lay.negative), -20 * typical);
    EXPECT_EQ(mag.at<float>(0, 0), kOutside);
    EXPECT_EQ(mag.at<float>(delta, delta + lay.radius + 5), kOutside);
}

// The results of the demo series as the other tools see them: the PNGs are the FITS as the FITS
// reader shows them (upright, as the scans and ORVA's PNGs), and the keywords of the FITS find
// the disk in the crop: the grid's limb lies on it within a pixel.
TEST(RunMagnet, ResultsUprightAndTheirKeywordsOnTheDisk) {
    TempDir tmp;
    const std::string dir = demo::write_magnet_demo(tmp.path());
    const auto lay = demo::magnet_demo_layout();
    const MagnetRun run = run_magnet(seriesNames("droite_", lay.count), seriesNames("gauche_", lay.count), dir, dir);
    ASSERT_TRUE(run.ok);
    const FitsImage cont = read_fits_image(join_path(dir, "mag_cont.fits"));
    cv::Mat cont16;
    cont.image.convertTo(cont16, CV_16U);
    const cv::Mat png = read_image(join_path(dir, "mag_cont.png"));
    ASSERT_EQ(png.size(), cont16.size());
    EXPECT_LE(cv::norm(png, cont16, cv::NORM_INF), 1.0);
    // V as the tab shows it is upright too.
    cv::Mat v;
    cv::flip(read_fits_stored(join_path(dir, "mag_s.fits")).image, v, 0);
    EXPECT_EQ(run.signal.size(), v.size());

    // The disk seen in the continuum: pixels brighter than an eighth of the brightest.
    double peak = 0;
    cv::minMaxLoc(cont.image, nullptr, &peak);
    const cv::Moments m = cv::moments(cont.image > peak / 8, true);
    const double x = m.m10 / m.m00 + 0.5, y = m.m01 / m.m00 + 0.5;  // pixel centres at +0.5
    const auto disk = grid::disk_from_header(cont.header, cont.image.rows);
    ASSERT_TRUE(disk);
    EXPECT_NEAR(disk->xc, x, 1.0);
    EXPECT_NEAR(disk->yc, y, 1.0);
    EXPECT_NEAR(std::sqrt(m.m00 / CV_PI), disk->r, 3.0);
    // ORVA's own centre keywords agree (stored rows from the bottom).
    EXPECT_EQ(cont.header.number("ORVA_XC"), cont.header.number("CENTER_X"));
    EXPECT_EQ(cont.header.number("ORVA_YC"), cont.header.number("CENTER_Y"));
}

TEST(RunMagnet, TheSameScansForBothPolarisationsAreRefused) {
    TempDir tmp;
    const std::string dir = tmp.path().string();
    fs::copy(std::string(PELORIN_TEST_DATA) + "/magnet", dir);
    PrintCapture lines;
    const MagnetRun run = run_magnet(seriesNames("fx_d_", 2), seriesNames("fx_d_", 2), dir, dir);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(lines.lines(), (Names{"Erreur mêmes fichiers pour les polarisations droite et gauche fx_d_"}));
    EXPECT_FALSE(fs::exists(join_path(dir, "mag_s.fits")));
    // The same files reached through another path are the same files.
    fs::create_directory_symlink(dir, join_path(dir, "link"));
    lines.clear();
    EXPECT_FALSE(run_magnet(FileList::in_folder(dir, seriesNames("fx_d_", 2)),
                            FileList::in_folder(join_path(dir, "link"), seriesNames("fx_d_", 2)), dir)
                     .ok);
    EXPECT_EQ(lines.lines().size(), 1u);
}

TEST(RunMagnet, FailuresLeaveTheResultsAsTheyWere) {
    TempDir tmp;
    const std::string dir = tmp.path().string();
    fs::copy(std::string(PELORIN_TEST_DATA) + "/magnet", dir);
    const std::string old_png = join_path(dir, "mag_s.png");
    std::ofstream(old_png) << "previous result";
    fs::remove(join_path(dir, "fx_d_r-2.fits"));

    PrintCapture lines;
    // The names are complete, the file is not: the computation stops, the program goes on.
    MagnetRun run = run_magnet(seriesNames("fx_d_", 2), seriesNames("fx_g_", 1), dir, dir);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(lines.lines(), (Names{"ERROR: Image " + join_path(dir, "fx_d_r-2.fits") + " not found.", "End."}));
    EXPECT_EQ(readText(old_png), "previous result");
    EXPECT_FALSE(fs::exists(join_path(dir, "mag_s.fits")));

    // A name error computes nothing.
    lines.clear();
    run = run_magnet({"fx_d_b-1.fits", "fx_d_r-1.fits", "fx_d_r-2.fits"}, seriesNames("fx_g_", 1), dir, dir);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(lines.lines(),
              (Names{"Polarisation droite : Erreur nombre de fichiers polarisation droite r et b différents"}));
    EXPECT_EQ(readText(old_png), "previous result");
    EXPECT_TRUE(run.file_results.empty());
}

}  // namespace
}  // namespace pel::magnet
