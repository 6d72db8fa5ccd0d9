// pelorin-cli distortion: the per-patch lines, the summary and the map files.
#include <gtest/gtest.h>

#include <sstream>

#include "common/temp_dir.h"
#include "core/image_io.h"
#include "core/print.h"
#include "stack/distortion_report.h"
#include "textures.h"

namespace {

// Holds the exit code, the lines that parse as four numbers (patch x, y, dx, dy), the line that
// starts with "patches measured", and every piece of printed text joined together.
struct Report {
    int code = 0;
    std::vector<std::array<double, 4>> patches;  // x y dx dy
    std::string summary, text;
};

// Captures everything report_distortion prints by swapping in a print sink that appends to r.text,
// then puts the previous sink back. It then sorts the captured text line by line into patch lines
// and the summary.
Report run(const std::string& ref, const std::string& def, std::optional<double> threshold,
           const std::optional<std::string>& maps = std::nullopt) {
    Report r;
    auto old = pel::setPrintSink([&](std::string_view t) { r.text += t; });
    r.code = pel::report_distortion(ref, def, threshold, maps);
    pel::setPrintSink(old);
    std::istringstream in(r.text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::array<double, 4> p{};
        // A line counts as a patch only if its first four words read as numbers and nothing
        // follows them. A summary line fails at its first word, so it falls through to the prefix
        // check.
        if (words >> p[0] >> p[1] >> p[2] >> p[3] && words.eof())
            r.patches.push_back(p);
        else if (line.rfind("patches measured", 0) == 0)
            r.summary = line;
    }
    return r;
}

TEST(DistortionReport, KnownShiftOnEveryPatchAndSummary) {
    pel::testing::TempDir dir;
    const cv::Size size(142, 122);
    const std::string ref = dir.file("ref.png"), def = dir.file("def.png");
    pel::write_image(ref, pel::testing::texture(size, 32, 5));
    pel::write_image(def, pel::testing::texture(size, 32, 5, 4, -3));
    // With no threshold given, the report uses its own default.
    const Report r = run(ref, def, std::nullopt);
    EXPECT_EQ(r.code, 0) << r.text;
    // In a 142 x 122 image, 32-pixel patches at a step of 10 have corners 0..110 by 0..90, which
    // gives 12 x 10 = 120 patches.
    ASSERT_EQ(r.patches.size(), 120u);
    EXPECT_EQ(r.patches.front()[0], 16);
    EXPECT_EQ(r.patches.front()[1], 16);
    EXPECT_EQ(r.patches[1][0], 26);  // grid order: along the row first
    EXPECT_EQ(r.patches.back()[0], 126);
    EXPECT_EQ(r.patches.back()[1], 106);
    for (const auto& p : r.patches) {
        // exact where the patch's moved copy lies in the image; at the edges it moves less
        const bool movable = p[0] - 16 + 4 + 32 <= size.width && p[1] - 16 - 3 >= 0;
        EXPECT_NEAR(p[2], -4, movable ? 1e-9 : 0.15) << p[0] << " " << p[1];
        EXPECT_NEAR(p[3], 3, movable ? 1e-9 : 0.15) << p[0] << " " << p[1];
    }
    // 15 x 13 corners, 120 measured; most lengths are exactly 5.
    ASSERT_EQ(r.summary.rfind("patches measured 120 skipped 75 median 5 max 5", 0), 0u) << r.summary;
}

TEST(DistortionReport, AFlatPairHasNothingToMeasure) {
    // Every patch of a black pair is visited with threshold 0, and none holds a measurement.
    pel::testing::TempDir dir;
    const std::string ref = dir.file("a.png");
    pel::write_image(ref, cv::Mat(62, 82, CV_16U, cv::Scalar(0)));
    const Report r = run(ref, ref, 0.0);
    EXPECT_EQ(r.code, 1) << r.text;
    EXPECT_TRUE(r.patches.empty());
    // For 62 x 82, the step points are 7 x 9 = 63. All of them are skipped, and the run exits with
    // 1.
    EXPECT_EQ(r.summary, "patches measured 0 skipped 63 median 0 max 0");
    EXPECT_NE(r.text.find("too few measured patches"), std::string::npos) << r.text;
}

// A shift of (2, 1) must give maps of -2 and -1 within 0.1 over every pixel, including the border,
// beyond the outermost patch centres.
TEST(DistortionReport, MapsHaveTheReferenceSizeAndHoldTheShiftToTheEdges) {
    pel::testing::TempDir dir;
    const cv::Size size(142, 122);
    const std::string ref = dir.file("ref.png"), def = dir.file("def.png"), maps = dir.file("maps");
    pel::write_image(ref, pel::testing::texture(size, 32, 5));
    pel::write_image(def, pel::testing::texture(size, 32, 5, 2, 1));
    ASSERT_EQ(run(ref, def, std::nullopt, maps).code, 0);
    for (const char* name : {"dx_map.fits", "dy_map.fits"}) {
        // Floating maps keep their physical values (negative shifts too).
        const cv::Mat m = pel::read_fits_image(maps + "/" + name).image;
        ASSERT_EQ(m.type(), CV_32F) << name;
        ASSERT_EQ(m.size(), size) << name;
        // name[1] is 'x' for "dx_map.fits" and 'y' for "dy_map.fits".
        const float inside = name[1] == 'x' ? -2.0f : -1.0f;
        for (int y = 0; y < m.rows; ++y)
            for (int x = 0; x < m.cols; ++x) ASSERT_NEAR(m.at<float>(y, x), inside, 0.1) << name << " " << x << " " << y;
    }
    const cv::Mat corrected = pel::read_image(maps + "/corrected.png");
    EXPECT_EQ(corrected.type(), CV_16U);
    EXPECT_EQ(corrected.size(), size);
}

TEST(DistortionReport, FailsWhenTooFewPatchesQualify) {
    pel::testing::TempDir dir;
    const std::string ref = dir.file("ref.png");
    pel::write_image(ref, pel::testing::texture({80, 80}, 32, 5));
    // At a threshold of 65535, no patch of this texture qualifies. The 80 x 80 image has 8 x 8 =
    // 64 step points, and all of them are skipped.
    const Report r = run(ref, ref, 65535.0);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.summary, "patches measured 0 skipped 64 median 0 max 0");
    EXPECT_NE(r.text.find("too few measured patches"), std::string::npos) << r.text;
    // A deformed image that cannot be read also ends with code 1.
    EXPECT_EQ(run(ref, dir.file("missing.png"), std::nullopt).code, 1);
}

TEST(DistortionReport, ImagesOfAnotherSizeAreRefusedBeforeAnythingIsWritten) {
    pel::testing::TempDir dir;
    const std::string ref = dir.file("ref.png");
    pel::write_image(ref, pel::testing::texture({200, 200}, 32, 5));
    struct Case {
        cv::Size def;
        const char* size;
    } cases[] = {{{80, 80}, "80 x 80"}, {{200, 120}, "200 x 120"}, {{260, 200}, "260 x 200"}};
    for (const Case& c : cases) {
        const std::string def = dir.file("def.png"), maps = dir.file("maps");
        pel::write_image(def, pel::testing::texture(c.def, 32, 5));
        // The maps directory is asked for on each case so that the test can check it was never
        // created.
        const Report r = run(ref, def, std::nullopt, maps);
        EXPECT_EQ(r.code, 1) << c.size;
        // The whole output must be this single line, so no patch line or summary may be printed
        // before the size check.
        EXPECT_EQ(r.text, def + " : size " + c.size + " differs from the reference's 200 x 200\n");
        EXPECT_FALSE(std::filesystem::exists(maps)) << c.size;
    }
}

}  // namespace
