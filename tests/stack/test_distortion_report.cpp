// pelorin-cli distortion: the per-patch lines, the summary and the map files.
#include <gtest/gtest.h>

#include <sstream>

#include "common/temp_dir.h"
#include "core/image_io.h"
#include "core/print.h"
#include "stack/distortion_report.h"
#include "textures.h"

namespace {

struct Report {
    int code = 0;
    std::vector<std::array<double, 4>> patches;  // x y dx dy
    std::string summary, text;
};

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
    const Report r = run(ref, def, std::nullopt);
    EXPECT_EQ(r.code, 0) << r.text;
    ASSERT_EQ(r.patches.size(), 120u);
    EXPECT_EQ(r.patches.front()[0], 16);
    EXPECT_EQ(r.patches.front()[1], 16);
    EXPECT_EQ(r.patches[1][0], 26);  // grid order: along the row first
    EXPECT_EQ(r.patches.back()[0], 126);
    EXPECT_EQ(r.patches.back()[1], 106);
    for (const auto& p : r.patches) {
        EXPECT_NEAR(p[2], -4, 1e-9);
        EXPECT_NEAR(p[3], 3, 1e-9);
    }
    // 15 x 13 corners, 120 measured; every length is 5.
    ASSERT_EQ(r.summary.rfind("patches measured 120 skipped 75 median 5", 0), 0u) << r.summary;
    EXPECT_NE(r.summary.find(" max 5"), std::string::npos) << r.summary;
}

TEST(DistortionReport, FlatPairGivesTheFirstLagOnEveryPatch) {
    pel::testing::TempDir dir;
    const std::string ref = dir.file("a.png");
    pel::write_image(ref, cv::Mat(62, 82, CV_16U, cv::Scalar(0)));
    const Report r = run(ref, ref, 0.0);
    EXPECT_EQ(r.code, 0) << r.text;
    ASSERT_EQ(r.patches.size(), 4u * 6u);
    for (const auto& p : r.patches) {
        EXPECT_EQ(p[2], -16);
        EXPECT_EQ(p[3], -16);
    }
    EXPECT_NE(r.text.find("16 16 -16 -16\n"), std::string::npos);
    EXPECT_EQ(r.summary, "patches measured 24 skipped " + std::to_string(7 * 9 - 24) +
                             " median 22.627416997969522 max 22.627416997969522");
}

TEST(DistortionReport, MapsHaveTheReferenceSizeAndAreZeroOutsideTheHull) {
    pel::testing::TempDir dir;
    const cv::Size size(142, 122);
    const std::string ref = dir.file("ref.png"), def = dir.file("def.png"), maps = dir.file("maps");
    pel::write_image(ref, pel::testing::texture(size, 32, 5));
    pel::write_image(def, pel::testing::texture(size, 32, 5, 2, 1));
    ASSERT_EQ(run(ref, def, std::nullopt, maps).code, 0);
    for (const char* name : {"dx_map.fits", "dy_map.fits"}) {
        cv::Mat m = pel::read_fits_image(maps + "/" + name).image;
        cv::flip(m, m, 0);  // stored with row 0 first
        m -= pel::kSignedShift;  // the reader shifts data holding negative values
        ASSERT_EQ(m.type(), CV_32F) << name;
        ASSERT_EQ(m.size(), size) << name;
        const float inside = name[1] == 'x' ? -2.0f : -1.0f;
        for (int y = 0; y < m.rows; ++y)
            for (int x = 0; x < m.cols; ++x) {
                const bool in = x >= 16 && x <= 126 && y >= 16 && y <= 106;
                ASSERT_NEAR(m.at<float>(y, x), in ? inside : 0.0f, 1e-5) << name << " " << x << " " << y;
            }
    }
    const cv::Mat corrected = pel::read_image(maps + "/corrected.png");
    EXPECT_EQ(corrected.type(), CV_16U);
    EXPECT_EQ(corrected.size(), size);
}

TEST(DistortionReport, FailsWhenTooFewPatchesQualify) {
    pel::testing::TempDir dir;
    const std::string ref = dir.file("ref.png");
    pel::write_image(ref, pel::testing::texture({80, 80}, 32, 5));
    const Report r = run(ref, ref, 65535.0);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.summary, "patches measured 0 skipped 64 median 0 max 0");
    EXPECT_NE(r.text.find("too few measured patches"), std::string::npos) << r.text;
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
        const Report r = run(ref, def, std::nullopt, maps);
        EXPECT_EQ(r.code, 1) << c.size;
        EXPECT_EQ(r.text, def + " : size " + c.size + " differs from the reference's 200 x 200\n");
        EXPECT_FALSE(std::filesystem::exists(maps)) << c.size;
    }
}

}  // namespace
