// The demo spectrum, located in the atlas, is found at H-alpha.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "core/errors.h"
#include "core/file_names.h"
#include "demo/demo_specmap.h"
#include "specmap/atlas.h"
#include "specmap/locator.h"
#include "common/temp_dir.h"

namespace pel::specmap {
namespace {

// The demo is written into a fresh temporary directory, and its picture is read back from the
// "specmap" subfolder.
TEST(DemoSpectrum, IsFoundAtHAlpha) {
    testing::TempDir dir;
    demo::write_specmap_demo(dir.path().string());
    const cv::Mat pic = read_spectrum_picture(join_path(join_path(dir.path().string(), "specmap"), demo::kSpecmapDemoFile));
    ASSERT_FALSE(pic.empty());
    EXPECT_GT(pic.rows, pic.cols);  // wavelength down the rows
    const cv::Mat atlas = read_atlas(PELORIN_RESOURCES "/sun_spectre.png");
    // Passing false means the picture is not flipped. Its start must land within 2 rows of the row
    // of the demo's first wavelength, and H-alpha must lie inside the matched band.
    const AtlasMatch m = locate_in_atlas(atlas, pic, demo::kSpecmapDemoPixelSize, false);
    EXPECT_NEAR(m.startY, row_of_wavelength(demo::kSpecmapDemoFirstNm), 2);
    const double halpha = row_of_wavelength(656.281);
    EXPECT_GT(halpha, m.startY);
    EXPECT_LT(halpha, m.startY + m.height);
    // The same picture read the wrong way up and flipped back is found at the same place.
    cv::Mat upside;
    cv::flip(pic, upside, 0);
    // When the picture is turned upside down and the flip flag is set, it must be found at exactly
    // the same start row.
    EXPECT_EQ(locate_in_atlas(atlas, upside, demo::kSpecmapDemoPixelSize, true).startY, m.startY);
}

TEST(LocateFile, FromWhatTheUserGave) {
    testing::TempDir dir;
    demo::write_specmap_demo(dir.path().string());
    const std::string pic = join_path(join_path(dir.path().string(), "specmap"), demo::kSpecmapDemoFile);
    const std::string atlas = PELORIN_RESOURCES "/sun_spectre.png";
    // The pixel size is given as text: spaces are trimmed and the decimal comma is read, so " 2,9
    // " means 2.9.
    const AtlasMatch m = locate_spectrum(atlas, pic, " 2,9 ", false);
    EXPECT_NEAR(m.startY, row_of_wavelength(demo::kSpecmapDemoFirstNm), 2);
    // The report starts with the start row, which is in the 17500s for this band.
    EXPECT_EQ(match_line(m).rfind("Lignes 175", 0), 0u) << match_line(m);
    EXPECT_GT(m.score, 0.95);

    struct Case { const char* size; std::string picture, atlas, message; bool io; };
    // Missing files must raise IoError with the file's name in the message. Bad sizes, an empty
    // picture path, and a pixel size so large that the profile is taller than the atlas must raise
    // LocateError.
    const Case cases[] = {{"abc", pic, atlas, "Taille pixel", false},
                          {"", pic, atlas, "Taille pixel", false},
                          {"-2.9", pic, atlas, "Taille pixel", false},
                          {"2.9", "", atlas, "Aucune image", false},
                          {"1000", pic, atlas, "Profil plus haut", false},
                          {"2.9", dir.file("none.png"), atlas, "none.png", true},
                          {"2.9", pic, dir.file("sun_spectre.png"), "sun_spectre.png", true}};
    for (const Case& c : cases) {
        try {
            locate_spectrum(c.atlas, c.picture, c.size, false);
            // Reached only if no exception was thrown, which counts as a failure.
            ADD_FAILURE() << "no error for " << c.size << " " << c.picture;
        } catch (const LocateError& e) {
            EXPECT_FALSE(c.io) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        } catch (const IoError& e) {
            EXPECT_TRUE(c.io) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace pel::specmap
