// The atlas lines of a located band and their rows in the picture; the places a user can type.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/temp_dir.h"
#include "core/file_names.h"
#include "demo/demo_specmap.h"
#include "specmap/atlas.h"
#include "specmap/line_list.h"
#include "specmap/locator.h"

namespace pel::specmap {
namespace {

// The demo spectrum runs from 651 nm down its rows at the sampling of its 2.9 micron camera:
// every line of the atlas in the band must be listed at the row the demo drew it on.
TEST(BandLines, DemoHAlphaBandListsItsLinesAtTheirRows) {
    testing::TempDir dir;
    demo::write_specmap_demo(dir.path().string());
    cv::Mat pic = read_spectrum_picture(join_path(join_path(dir.path().string(), "specmap"), demo::kSpecmapDemoFile));
    const cv::Mat atlas = read_atlas(PELORIN_RESOURCES "/sun_spectre.png");
    const double nmPerRow = kAtlasNmPerRow * demo::kSpecmapDemoPixelSize / kAtlasPixelSize;
    const auto rowOf = [&](double nm) { return (nm - demo::kSpecmapDemoFirstNm) / nmPerRow; };

    for (const bool flip : {false, true}) {
        SCOPED_TRACE(flip);
        if (flip) cv::flip(pic.clone(), pic, 0);  // the picture turned over, the box ticked
        const AtlasMatch m = locate_in_atlas(atlas, pic, demo::kSpecmapDemoPixelSize, flip);
        const std::vector<BandLine> lines = lines_in_band(m, atlas_lines());
        ASSERT_GE(lines.size(), 5u);
        EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(), [](auto& a, auto& b) { return a.nm < b.nm; }));
        for (const BandLine& l : lines) {
            EXPECT_GE(l.nm, m.startNm);
            EXPECT_LE(l.nm, wavelength_of_row(m.startY + m.height));
            const double want = flip ? pic.rows - 1 - rowOf(l.nm) : rowOf(l.nm);
            EXPECT_NEAR(l.pictureRow, want, 2.0) << l.nm;
        }
        const auto h = std::find_if(lines.begin(), lines.end(), [](const BandLine& l) { return l.name == "C H alpha"; });
        ASSERT_NE(h, lines.end());
        EXPECT_EQ(h->species, "H I");
        EXPECT_NEAR(h->nm, 656.281, 1e-6);
        EXPECT_NEAR(h->pictureRow, flip ? pic.rows - 1 - rowOf(656.281) : rowOf(656.281), 2.0);
        if (!flip) {
            const std::string text = band_line_text(*h);
            EXPECT_EQ(text.rfind("656.281 nm H I (C H alpha) : ligne 56", 0), 0u) << text;
        }
    }
}

TEST(AtlasPlace, LinesAndWavelengthsAsTyped) {
    const std::vector<SolarLine> lines = atlas_lines();
    struct Case {
        const char* text;
        double nm;  // 0: refused
    };
    const Case cases[] = {
        {"C H alpha", 656.281}, {"h-alpha", 656.281}, {" H  alpha ", 656.281}, {"D2 Na I", 588.995},
        {"Na I", 588.995},      // the stronger of the D lines
        {"Mg I", 383.829},      // several lines bear that name: the strongest
        {"b1 mg i", 518.360},   {"Ca II", 393.366},  // a species: its strongest line, K
        {"656.28", 656.28},     {"656,28 nm", 656.28}, {"6562.8", 656.28}, {"6562,8 A", 656.28},
        {"6562.8 \xc3\x85", 656.28}, {"5000", 500.0}, {"378", 378.0},
        {"700 nm", 0},  {"377.9", 0}, {"12", 0}, {"abc", 0}, {"", 0}, {"nm", 0}, {"H omega", 0},
        {"-656", 0}};
    for (const Case& c : cases) {
        const auto place = find_atlas_place(c.text, lines);
        if (c.nm == 0) {
            EXPECT_FALSE(place) << c.text << " -> " << (place ? place->label : "");
        } else {
            ASSERT_TRUE(place) << c.text;
            EXPECT_NEAR(place->nm, c.nm, 1e-3) << c.text;
        }
    }
    EXPECT_EQ(find_atlas_place("H alpha", lines)->label, "C H alpha 656.281 nm");
}

}  // namespace
}  // namespace pel::specmap
