// The stacking run: names, companions, modes, outputs and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <opencv2/imgproc.hpp>
#include <stop_token>

#include "common/print_capture.h"
#include "common/temp_dir.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "core/stop.h"
#include "demo/demo_data.h"
#include "stack/stack_run.h"

namespace {

namespace fs = std::filesystem;


// Builds the same 16-bit texture for the same seed: uniform noise, blurred with sigma 1.2 so that
// neighbouring pixels correlate, then stretched to [lo, hi]. The default low of 5000 stays above
// the threshold of 1000 that stack_threshold gives 16-bit names starting with "_".
cv::Mat textured(cv::Size size, int seed, double lo = 5000, double hi = 50000) {
    cv::Mat noise(size, CV_32F);
    cv::RNG(seed).fill(noise, cv::RNG::UNIFORM, 0.0, 1.0);
    cv::GaussianBlur(noise, noise, cv::Size(), 1.2);
    cv::normalize(noise, noise, lo, hi, cv::NORM_MINMAX);
    cv::Mat out;
    noise.convertTo(out, CV_16U);
    return out;
}

// Writes the log file "_<ser>_log.txt" for "<ser>.ser", which gives the disk centre (cx, cy) and
// radius r. The stacking run reads this disk for its eclipse output, as the tests below show.
void log(const pel::testing::TempDir& dir, const std::string& ser, int cx, int cy, int r) {
    pel::demo::write_orva_log(dir.file("_" + ser + "_log.txt"), ser + ".ser", cx, cy, r, 0, 100, 0, 100,
                              "2026-06-14T09:00:00.000");
}

// The root is the first file's name cut at its first dot, then "-", then the last file's name cut
// the same way with its leading "_" dropped. Files in between and folders play no part. For
// example, "_a.v2_disk.png" gives "_a", and a single file is paired with itself.
TEST(StackNames, RootName) {
    struct Case {
        std::vector<std::string> files;
        std::string root;
    } cases[] = {
        {{"/d/_a_disk.png", "/d/_m_disk.png", "/d/_b_disk.png"}, "_a_disk-b_disk"},
        {{"/d/_a_disk.png"}, "_a_disk-a_disk"},
        {{"/d/_a.v2_disk.png", "/e/_b_disk.png"}, "_a-b_disk"},
        {{"/d/halvik01_disk.png", "/d/halvik02_disk.png"}, "halvik01_disk-halvik02_disk"},
        // only ORVA's leading "_" goes: a restack of corrected images keeps every letter
        {{"/d/st_sun_091521_disk.png", "/d/st_sun_091727_disk.png"}, "st_sun_091521_disk-st_sun_091727_disk"},
    };
    for (const auto& c : cases) EXPECT_EQ(pel::stack_root_name(c.files), c.root);
}

// The pattern is the name up to the "_" before its suffix ("_a" from "_a_disk.png", the whole
// "sun.png" when there is none), then "*_", then the companion in lower case, then ".png".
TEST(StackNames, CompanionPatternAndLookUp) {
    EXPECT_EQ(pel::companion_pattern("/d/_a_disk.png", "Protus"), "_a*_protus.png");
    EXPECT_EQ(pel::companion_pattern("/d/_b_disk.png", "protus"), "_b*_protus.png");
    EXPECT_EQ(pel::companion_pattern("/d/_a_clahe.png", "disk"), "_a*_disk.png");
    EXPECT_EQ(pel::companion_pattern("/d/sun.png", "clahe"), "sun.png*_clahe.png");

    // The exact <root>_<companion>.png first; among other matches the first in name order, never
    // a file the program wrote (a stack's outputs, the corrected "st" images).
    struct Case {
        std::vector<const char*> files;
        const char* pattern;
        const char* found;  // nullptr: none
    } cases[] = {
        {{"_a_x_protus.png", "_a_protus.png", "_ab_protus.txt", "st_a_protus.png"}, "_a*_protus.png", "_a_protus.png"},
        {{"_a_disk-b_disk_stack_protus.png", "_a_protus.png"}, "_a*_protus.png", "_a_protus.png"},
        {{"_a_disk-b_disk_stack_protus.png", "_a_b_protus.png"}, "_a*_protus.png", "_a_b_protus.png"},
        {{"_a_disk-b_disk_stack_protus.png", "_a_stack_protus.png"}, "_a*_protus.png", nullptr},
        {{"_a_protus.png"}, "_ab*_protus.png", nullptr},
        {{"_a_x_protus.png"}, "_a_[x]*_protus.png", nullptr},  // no bracket sets
        {{"st_a_protus.png", "sta_protus.png"}, "st*_protus.png", nullptr},
    };
    // Each case gets a fresh folder of empty files. In the first case the exact "_a_protus.png"
    // wins over "_a_x_protus.png", which sorts first, while ".txt" and "st"-prefixed names never
    // count. A name carrying "_stack_" is passed over, yet "_a_b_protus.png" is taken. "[x]" is
    // matched literally, so it finds nothing.
    for (const Case& c : cases) {
        pel::testing::TempDir dir;
        for (const char* f : c.files) dir.write(f, "");
        const auto want = c.found ? std::optional<std::string>(dir.file(c.found)) : std::nullopt;
        EXPECT_EQ(pel::find_companion(dir.path().string(), c.pattern), want) << c.pattern << " " << c.files.front();
    }
}

// For names starting with "_", 16-bit images get 1000 and 8-bit ones 3. A name without the leading
// "_" gets 0.
TEST(StackNames, Threshold) {
    EXPECT_EQ(pel::stack_threshold("/d/_a_disk.png", 16), 1000);
    EXPECT_EQ(pel::stack_threshold("/d/_a_disk.png", 8), 3);
    EXPECT_EQ(pel::stack_threshold("/d/halvik_a_disk.png", 16), 0);
}

// In plain mode (the second option true), flat images of 100, 200 and 300 must average to exactly
// 200. They are stacked without the companion "None".
TEST(StackRun, PlainModeMeanOfUniformImages) {
    pel::testing::TempDir dir;
    std::vector<std::string> files;
    for (int v : {100, 200, 300}) {
        files.push_back(dir.file("_u" + std::to_string(v) + "_disk.png"));
        pel::write_image(files.back(), cv::Mat(40, 60, CV_16U, cv::Scalar(v)));
    }
    std::vector<std::string> progress;
    const pel::Progress p = [&](int done, int total) {
        progress.push_back(std::to_string(done) + "/" + std::to_string(total));
    };
    pel::testing::PrintCapture console;
    const auto r = pel::run_stack(files, {dir.path().string(), true, "None", 1}, p);
    ASSERT_TRUE(r.ok) << console.text();
    const std::string root = dir.file("_u100_disk-u300_disk");
    // Progress is reported once before the first image and once after each image, so there are 3 +
    // 1 calls.
    EXPECT_EQ(progress, (std::vector<std::string>{"0/3", "1/3", "2/3", "3/3"}));
    EXPECT_EQ(r.files, (std::vector<std::string>{files[0], root + "_stack.png", root + "_stack_sharp.png"}));
    EXPECT_EQ(r.names.back(), "_u100_disk-u300_disk_stack_sharp.png");
    EXPECT_EQ(r.display, root + "_stack_sharp.fits");
    const cv::Mat mean = pel::read_image(root + "_stack.png");
    EXPECT_EQ(mean.type(), CV_16U);
    EXPECT_EQ(cv::norm(mean, cv::Mat(40, 60, CV_16U, cv::Scalar(200)), cv::NORM_INF), 0);
    const cv::Mat fits = pel::read_fits_image(root + "_stack.fits").image;
    EXPECT_EQ(cv::norm(fits, cv::Mat(40, 60, CV_16U, cv::Scalar(200)), cv::NORM_INF), 0);
    EXPECT_FALSE(pel::file_exist(dir.file("st_u100_disk.png")));
    EXPECT_TRUE(console.contains("Pas de fichier _log.txt pour image des protubérances"));
}

// The three inputs are identical, so correction changes nothing. The stack equals the image, and
// the "Clahe" companions at half value stack to img / 2. The log for s1 adds the eclipse output.
// The first input serves as the reference: it is not reported "deformed", while every other input
// is.
TEST(StackRun, NormalModeOfIdenticalImagesGivesTheImageWithEverything) {
    pel::testing::TempDir dir;
    const cv::Mat img = textured({120, 100}, 3);
    std::vector<std::string> files;
    for (const char* ser : {"s1", "s2", "s3"}) {
        files.push_back(dir.file(std::string("_") + ser + "_disk.png"));
        pel::write_image(files.back(), img);
        pel::write_image(dir.file(std::string("_") + ser + "_clahe.png"), img / 2);
    }
    log(dir, "s1", 60, 50, 30);
    pel::testing::PrintCapture console;
    const auto r = pel::run_stack(files, {dir.path().string(), false, "Clahe", 3});
    ASSERT_TRUE(r.ok) << console.text();
    const std::string root = dir.file("_s1_disk-s3_disk");
    // The order is: first input, stack, eclipse, sharpened stack, first companion, companion
    // stack, its sharpened copy.
    EXPECT_EQ(r.files, (std::vector<std::string>{files[0], root + "_stack.png", root + "_stack_protus.png",
                                                 root + "_stack_sharp.png", dir.file("_s1_clahe.png"),
                                                 root + "_stack_second.png", root + "_stack_second_sharp.png"}));
    EXPECT_EQ(r.display, root + "_stack_second_sharp.fits");
    EXPECT_EQ(cv::norm(pel::read_image(root + "_stack.png"), img, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(pel::read_image(root + "_stack_second.png"), cv::Mat(img / 2), cv::NORM_INF), 0);
    for (const char* f : {"st_s1_disk.png", "st_s3_disk.png", "st_s2_clahe.png", "_s1_disk-s3_disk_stack_sharp.fits",
                          "_s1_disk-s3_disk_stack_second_sharp.png", "_s1_disk-s3_disk_stack_protus.fits"})
        EXPECT_TRUE(pel::file_exist(dir.file(f))) << f;
    // Even the corrected images come back bit for bit, since the measured field between identical
    // images moves nothing.
    EXPECT_EQ(cv::norm(pel::read_image(dir.file("st_s2_disk.png")), img, cv::NORM_INF), 0);
    for (const char* line : {"start dedistord...\n", "_s1_disk.png deformed\n", "_s3_disk.png deformed\n"})
        EXPECT_TRUE(console.contains(line)) << line;
    EXPECT_TRUE(console.contains(dir.file("_s2_clahe.png") + "\n"));
}

TEST(StackRun, NormalModeSumsFirstAsReadAndOthersCorrected) {
    // The second image is the first moved by 2 columns (a whole-image shift on a periodic
    // texture): once corrected it equals the first, also beyond the measured patch centres,
    // except in the last columns, whose content the second image no longer holds.
    pel::testing::TempDir dir;
    const cv::Mat tile = textured({32, 32}, 8);
    cv::Mat a, b;
    cv::repeat(tile, 4, 5, a);
    // b is a with its last 2 columns moved to the front. The tile is 32 wide and a is 5 tiles (160
    // columns), so the wrapped columns continue the periodic texture and b is an exact 2-column
    // shift.
    cv::hconcat(a.colRange(a.cols - 2, a.cols), a.colRange(0, a.cols - 2), b);
    const std::vector<std::string> files{dir.file("_p_disk.png"), dir.file("_q_disk.png")};
    pel::write_image(files[0], a);
    pel::write_image(files[1], b);
    pel::testing::PrintCapture console;
    ASSERT_TRUE(pel::run_stack(files, {dir.path().string(), false, "None", 1}).ok) << console.text();
    const cv::Mat mean = pel::read_image(dir.file("_p_disk-q_disk_stack.png"));
    const cv::Rect kept(0, 0, a.cols - 2, a.rows);
    EXPECT_EQ(cv::norm(mean(kept), a(kept), cv::NORM_INF), 0);
}

TEST(StackRun, EclipseSaturatesAndUsesTheLogDisk) {
    // The disk drawn is 1.1 % larger than the log's radius: diameter 2 x floor(r x 1.011). Only a
    // large radius tells it from the radius itself (500 -> 1010, where 50 -> 100 either way).
    struct Case {
        int size, r;
        int inside, outside;  // distances from the centre along the row: blacked out, kept
    } cases[] = {{220, 50, 48, 52}, {1100, 500, 503, 508}};
    // The drawn radius is floor(r × 1.011). For r = 50 that is floor(50.55) = 50, so 48 is black
    // and 52 kept. For r = 500 it is floor(505.5) = 505, so 503 is black, where a radius of 500
    // would have kept it, and 508 is kept.
    for (const Case& c : cases) {
        pel::testing::TempDir dir;
        const std::vector<std::string> files{dir.file("_e1_disk.png"), dir.file("_e2_disk.png")};
        // The images are 20 rows shorter than they are wide, so the centre's x and y differ and a
        // swap of the two would show.
        for (const auto& f : files) pel::write_image(f, cv::Mat(c.size - 20, c.size, CV_16U, cv::Scalar(40000)));
        const int cx = c.size / 2, cy = (c.size - 20) / 2;
        log(dir, "e1", cx, cy, c.r);
        pel::testing::PrintCapture console;
        ASSERT_TRUE(pel::run_stack(files, {dir.path().string(), true, "None", 1}).ok) << console.text();
        const cv::Mat protus = pel::read_image(dir.file("_e1_disk-e2_disk_stack_protus.png"));
        EXPECT_EQ(protus.at<std::uint16_t>(cy, cx), 0) << c.r;
        EXPECT_EQ(protus.at<std::uint16_t>(cy, cx + c.inside), 0) << c.r;
        EXPECT_EQ(protus.at<std::uint16_t>(cy, cx - c.inside), 0) << c.r;
        EXPECT_EQ(protus.at<std::uint16_t>(cy, cx + c.outside), 65535) << c.r;  // 80000 saturates, never wraps
        EXPECT_EQ(protus.at<std::uint16_t>(0, 0), 65535) << c.r;
    }
}

TEST(StackRun, CompanionsAreNotTakenFromAnEarlierRunsOutputs) {
    // A first run writes its eclipse image _s1_disk-s2_disk_stack_protus.png beside the inputs; it
    // matches the companion pattern _s1*_protus.png as well as ORVA's _s1_protus.png. A second run
    // with companions must stack ORVA's files, as in a folder that never saw a run.
    const cv::Mat img = textured({120, 100}, 11);
    auto fill = [&](const pel::testing::TempDir& dir) {
        std::vector<std::string> files;
        for (const char* ser : {"s1", "s2"}) {
            files.push_back(dir.file(std::string("_") + ser + "_disk.png"));
            pel::write_image(files.back(), img);
            // The seed is the character '1' or '2' as an int, so the two companions differ from
            // each other and from the disk images.
            pel::write_image(dir.file(std::string("_") + ser + "_protus.png"), textured({120, 100}, ser[1]));
        }
        log(dir, "s1", 60, 50, 30);
        return files;
    };
    pel::testing::TempDir used, clean;
    const auto usedFiles = fill(used), cleanFiles = fill(clean);
    pel::testing::PrintCapture console;
    ASSERT_TRUE(pel::run_stack(usedFiles, {used.path().string(), false, "None", 1}).ok) << console.text();
    ASSERT_TRUE(pel::file_exist(used.file("_s1_disk-s2_disk_stack_protus.png")));
    const auto again = pel::run_stack(usedFiles, {used.path().string(), false, "Protus", 1});
    ASSERT_TRUE(again.ok) << console.text();
    ASSERT_TRUE(pel::run_stack(cleanFiles, {clean.path().string(), false, "Protus", 1}).ok) << console.text();
    EXPECT_EQ(again.files.at(4), used.file("_s1_protus.png"));
    const std::string second = "_s1_disk-s2_disk_stack_second.png";
    // The companion stacks of the reused folder and of the fresh folder must match exactly.
    EXPECT_EQ(cv::norm(pel::read_image(used.file(second)), pel::read_image(clean.file(second)), cv::NORM_INF), 0);
}

// Only _c1 has a companion, so the missing _c2 one drops every companion output. There is no
// companion stack and no corrected companion, not even for _c1. The disk images are still
// corrected, and only three results remain.
TEST(StackRun, CompanionMissingMeansNoCompanionOutputs) {
    pel::testing::TempDir dir;
    const cv::Mat img = textured({100, 90}, 5);
    const std::vector<std::string> files{dir.file("_c1_disk.png"), dir.file("_c2_disk.png")};
    for (const auto& f : files) pel::write_image(f, img);
    pel::write_image(dir.file("_c1_protus.png"), img);
    pel::testing::PrintCapture console;
    const auto r = pel::run_stack(files, {dir.path().string(), false, "protus", 1});
    ASSERT_TRUE(r.ok) << console.text();
    EXPECT_TRUE(console.contains("Fichier _c2*_protus.png non trouvé\n")) << console.text();
    EXPECT_EQ(r.files.size(), 3u);
    EXPECT_FALSE(pel::file_exist(dir.file("_c1_disk-c2_disk_stack_second.png")));
    EXPECT_FALSE(pel::file_exist(dir.file("st_c1_protus.png")));
    EXPECT_TRUE(pel::file_exist(dir.file("st_c2_disk.png")));
}

// The 8-bit texture is about 1/256 of the 16-bit one. Two identical inputs must stack to the same
// picture on the 16-bit scale: each value × 257, so 255 becomes 65535.
TEST(StackRun, EightBitInputsAreMeasuredWithAScaledThreshold) {
    pel::testing::TempDir dir;
    cv::Mat img8;
    textured({100, 90}, 6).convertTo(img8, CV_8U, 1.0 / 256);
    const std::vector<std::string> files{dir.file("_h1_disk.png"), dir.file("_h2_disk.png")};
    for (const auto& f : files) pel::write_image(f, img8);
    pel::testing::PrintCapture console;
    ASSERT_TRUE(pel::run_stack(files, {dir.path().string(), false, "None", 1}).ok) << console.text();
    const cv::Mat mean = pel::read_image(dir.file("_h1_disk-h2_disk_stack.png"));
    EXPECT_EQ(mean.type(), CV_16U);  // 16-bit file, 16-bit scale of values
    cv::Mat img16;
    img8.convertTo(img16, CV_16U, 257);
    EXPECT_EQ(cv::norm(mean, img16, cv::NORM_INF), 0);
}

TEST(StackRun, FitsResultsReadBackTheRightWayUp) {
    // A picture bright at the top: every FITS result, read as FITS readers read it (the first
    // stored row at the bottom), shows it as its PNG twin does.
    pel::testing::TempDir dir;
    cv::Mat img(40, 50, CV_16U);
    for (int y = 0; y < img.rows; ++y) img.row(y).setTo(60000 - 1000 * y);
    const std::vector<std::string> files{dir.file("_u1_disk.png"), dir.file("_u2_disk.png")};
    for (const auto& f : files) pel::write_image(f, img);
    log(dir, "u1", 25, 20, 5);
    pel::testing::PrintCapture console;
    ASSERT_TRUE(pel::run_stack(files, {dir.path().string(), true, "None", 1}).ok) << console.text();
    for (const char* r : {"_stack", "_stack_sharp", "_stack_protus"}) {
        const std::string base = dir.file(std::string("_u1_disk-u2_disk") + r);
        const cv::Mat fits = pel::read_fits_image(base + ".fits").image, png = pel::read_image(base + ".png");
        EXPECT_EQ(cv::norm(fits, png, cv::NORM_INF), 0) << r;
        EXPECT_GT(fits.at<std::uint16_t>(0, 0), fits.at<std::uint16_t>(39, 0)) << r;  // the bright side on top
    }
}

TEST(StackRun, AnEightBitSeriesKeepsThePrecisionOfItsAverage) {
    // Plain mode, 8-bit values 100, 101 and 101: the mean 100.667 becomes 25871 (x 257,
    // rounded), not 100 in 8-bit units.
    pel::testing::TempDir dir;
    std::vector<std::string> files;
    for (const int v : {100, 101, 101}) {
        // The names come out as _e0, _e1 and _e2, numbered by how many files are already listed.
        files.push_back(dir.file("_e" + std::to_string(files.size()) + "_disk.png"));
        pel::write_image(files.back(), cv::Mat(20, 30, CV_8U, cv::Scalar(v)));
    }
    pel::testing::PrintCapture console;
    ASSERT_TRUE(pel::run_stack(files, {dir.path().string(), true, "None", 1}).ok) << console.text();
    const cv::Mat mean = pel::read_image(dir.file("_e0_disk-e2_disk_stack.png"));
    EXPECT_EQ(mean.at<std::uint16_t>(10, 10), 25871);  // (257 x 302 + 1) / 3
}

// Each case writes its own inputs into a fresh folder. "file" is matched on the failure line
// against its full path in that folder.
struct FailureCase {
    const char* what;
    std::function<void(const pel::testing::TempDir&, std::vector<std::string>&)> setUp;
    const char* file;     // the file named on the failure line
    const char* reason;   // part of the reason
    std::vector<const char*> absent;  // a failed run puts none of its files in place
};

// Every case must fail without throwing and print "Erreur empilement : <full path> : " along with
// its reason. It must leave no temporary files behind and none of the listed outputs in place.
TEST(StackRun, FailuresStopWithALineNamingTheFile) {
    const FailureCase cases[] = {
        {"other size",
         [](const auto&, auto& files) {
             pel::write_image(files[0], textured({80, 80}, 1));
             pel::write_image(files[1], textured({80, 70}, 2));
         },
         "_f2_disk.png", "differs from the first image", {"st_f1_disk.png", "_f1_disk-f2_disk_stack.png"}},
        {"unreadable",
         [](const auto& d, auto& files) {
             pel::write_image(files[0], textured({80, 80}, 1));
             d.write("_f2_disk.png", "not a picture");
         },
         "_f2_disk.png", "cannot read", {"st_f1_disk.png", "_f1_disk-f2_disk_stack.png"}},
        {"too few bright patches",
         [](const auto&, auto& files) {
             // A flat 500 lies below the threshold of 1000 and has no texture, so no patch is
             // measured. The first file is the one named.
             for (const auto& f : files) pel::write_image(f, cv::Mat(80, 80, CV_16U, cv::Scalar(500)));
         },
         "_f1_disk.png", "too few measured patches", {"st_f1_disk.png"}},
        {"disk too large",
         [](const auto& d, auto& files) {
             for (const auto& f : files) pel::write_image(f, textured({80, 80}, 1));
             // A radius of 60 gives a drawn diameter of 2 × floor(60 × 1.011) = 120, larger than
             // the 80-pixel image. The log is named, and the stack, its corrected images and all
             // other outputs stay absent.
             log(d, "f1", 40, 40, 60);
         },
         "_f1_log.txt", "Le diamètre du disque",
         {"st_f1_disk.png", "st_f2_disk.png", "_f1_disk-f2_disk_stack.fits", "_f1_disk-f2_disk_stack.png",
          "_f1_disk-f2_disk_stack_sharp.png", "_f1_disk-f2_disk_stack_protus.png"}},
    };
    for (const auto& c : cases) {
        pel::testing::TempDir dir;
        std::vector<std::string> files{dir.file("_f1_disk.png"), dir.file("_f2_disk.png")};
        c.setUp(dir, files);
        pel::testing::PrintCapture console;
        const auto r = pel::run_stack(files, {dir.path().string(), false, "None", 3});
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_TRUE(console.contains("Erreur empilement : " + dir.file(c.file) + " : ")) << c.what << "\n" << console.text();
        EXPECT_TRUE(console.contains(c.reason)) << c.what << "\n" << console.text();
        // No file with the run's temporary prefix may be left in the folder, whatever step failed.
        EXPECT_TRUE(std::none_of(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator(),
                                 [](const auto& e) { return e.path().filename().string().starts_with(".pelorin-tmp-"); }))
            << c.what;
        for (const char* f : c.absent) EXPECT_FALSE(pel::file_exist(dir.file(f))) << c.what << " " << f;
    }
}

// An empty list with default options succeeds: it produces no files and prints nothing.
TEST(StackRun, EmptyListDoesNothing) {
    pel::testing::PrintCapture console;
    const auto r = pel::run_stack({}, {});
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.files.empty());
    EXPECT_TRUE(console.text().empty());
}

}  // namespace

// The stop is asked for from the progress callback once 2 images are done. The run then throws
// Stopped with progress stuck at 2, and prints no "Erreur", since a stop is not counted as a
// failure.
TEST(StackRun, AStopEndsTheRunBeforeItsResults) {
    pel::testing::TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        files.push_back(dir.file("_s" + std::to_string(i) + "_disk.png"));
        pel::write_image(files.back(), textured({120, 100}, 20 + i));
    }
    // Asked once the second image is done: the third is not started.
    std::stop_source stop;
    int last = -1;
    const pel::Progress p = [&](int done, int) {
        last = done;
        if (done == 2) stop.request_stop();
    };
    pel::testing::PrintCapture console;
    EXPECT_THROW(pel::run_stack(files, {dir.path().string(), false, "None", 1}, p, stop.get_token()), pel::Stopped);
    EXPECT_EQ(last, 2);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // Nothing of the run is put in place, not even the images corrected before the stop.
    EXPECT_EQ(left, (std::vector<std::string>{"_s0_disk.png", "_s1_disk.png", "_s2_disk.png", "_s3_disk.png"}));
    EXPECT_FALSE(console.contains("Erreur"));

    // Plain mode likewise: no mean.
    std::stop_source now;
    now.request_stop();
    // A token stopped before the call ends a plain-mode run too, with no progress callback given,
    // and leaves no mean.
    EXPECT_THROW(pel::run_stack(files, {dir.path().string(), true, "None", 1}, {}, now.get_token()), pel::Stopped);
    EXPECT_FALSE(pel::file_exist(dir.file("_s0_disk-s3_disk_stack.png")));
}
