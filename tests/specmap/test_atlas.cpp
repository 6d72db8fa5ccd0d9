// The atlas: the committed pictures are what the generator draws, the lines have their widths,
// and the jump places show the lines they are named after.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/image_io.h"
#include "specmap/atlas.h"
#include "specmap/atlas_images.h"
#include "specmap/solar_lines.h"
#include "specmap/solar_spectrum.h"

namespace pel::specmap {
namespace {

// The grey atlas is rebuilt from the line list and compared with the committed PNG, so a change to
// the line table or the drawing code fails here until the resources are regenerated.
TEST(Atlas, CommittedPicturesAreTheGeneratorsOutput) {
    const auto lines = atlas_lines();
    const auto residual = atlas_residual(lines);
    const cv::Mat grey = make_atlas_grey(residual);
    const cv::Mat stored = read_image(PELORIN_RESOURCES "/sun_spectre.png");
    ASSERT_EQ(stored.size(), grey.size());
    ASSERT_EQ(stored.type(), CV_8UC1);
    double worst = 0;
    // On 8-bit matrices each subtraction saturates at zero, so adding the two gives the absolute
    // difference per pixel; a worst difference of one grey level is allowed for rounding.
    cv::minMaxLoc(cv::abs(stored - grey) + cv::abs(grey - stored), nullptr, &worst);
    EXPECT_LE(worst, 1) << "regenerate resources/ with build/src/specmap/specmap_atlas resources";

    const cv::Mat annotated = read_image(PELORIN_RESOURCES "/sun_spectre_annot_V2.png");
    EXPECT_EQ(annotated.rows, kAtlasRows);  // row for row the grey atlas
    EXPECT_EQ(annotated.cols, kAnnotCols);
    EXPECT_EQ(annotated.type(), CV_8UC3);
    const cv::Mat strip = read_image(PELORIN_RESOURCES "/sun_spectre_color.png");
    EXPECT_EQ(strip.cols, kStripCols);
    EXPECT_EQ(strip.rows, kStripRows);
    EXPECT_EQ(strip.type(), CV_8UC3);
    // These lower bounds catch an atlas that was regenerated too short or too narrow.
    EXPECT_GE(kAtlasRows, 20000);
    EXPECT_GE(stored.cols, 400);
}

TEST(Atlas, StripRunsFromVioletToRed) {
    // Channels are read as red at index 0, green at 1 and blue at 2, as the checks below use them.
    const cv::Vec3d violet = wavelength_colour(400), green = wavelength_colour(530), red = wavelength_colour(656.3);
    EXPECT_GT(violet[2], violet[1]);  // blue above green
    EXPECT_GT(violet[0], violet[1]);  // and some red: violet
    EXPECT_GT(green[1], green[0]);
    EXPECT_GT(green[1], green[2]);
    // At H-alpha the red channel must be more than five times each of the other two.
    EXPECT_GT(red[0], 5 * red[1]);
    EXPECT_GT(red[0], 5 * red[2]);
}

TEST(Lines, TableReadsWithItsSource) {
    const std::string_view csv = solar_lines_csv();
    EXPECT_NE(csv.find("Monograph 61"), std::string_view::npos);
    const auto lines = parse_solar_lines(csv);
    EXPECT_GE(lines.size(), 400u);
    std::set<std::string> species;
    for (const auto& l : lines) {
        species.insert(l.species);
        // Every parsed line must lie between 377 and 699 nm, the range the atlas covers.
        EXPECT_GT(l.nm, 377);
        EXPECT_LT(l.nm, 699);
    }
    for (const char* s : {"Ca II", "H I", "Mg I", "Na I", "He I", "Fe I", "Ti I", "Ni I", "Ca I"})
        EXPECT_TRUE(species.count(s)) << s;
    EXPECT_GT(telluric_o2_lines().size(), 20u);
}

TEST(Lines, MalformedRecordsAreRefused) {
    // Each record follows a header line "h"; a valid record has five comma-separated fields, and
    // each case breaks exactly one rule, which the parser must reject by throwing
    // std::runtime_error.
    const char* bad[] = {"h\n6562.8,H I,4020\n",           // missing fields
                         "h\n6562.8x,H I,4020,,\n",        // not a number
                         "h\n1200.0,H I,4020,,\n",         // outside the table's range
                         "h\n6562.8,H I,0,,\n",            // no width
                         "h\n6562.8,,40,,\n",              // no species
                         "h\n6562.8,H I,4020,1.5,\n"};     // core brighter than the continuum
    for (const char* csv : bad) EXPECT_THROW(parse_solar_lines(csv), std::runtime_error) << csv;
    // A '#' comment, one header line and a blank line are all skipped, which leaves only the Na D2
    // record; its wavelength in ångström, 5889.95, is the 588.995 nm used elsewhere.
    EXPECT_EQ(parse_solar_lines("# note\nheader\n\n5889.95,Na I,752,0.04,D2\n").size(), 1u);
}

TEST(Lines, OxygenBandHeadsWhereTheyAreObserved) {
    const auto o2 = telluric_o2_lines();
    double bHead = 1e9, gammaHead = 1e9;
    // The lines are split at 660 nm and the shortest wavelength of each group is kept: the B band
    // head above the split and the gamma band head below it.
    for (const auto& l : o2) (l.nm > 660 ? bHead : gammaHead) = std::min(l.nm > 660 ? bHead : gammaHead, l.nm);
    EXPECT_NEAR(bHead, 686.7, 0.2);
    EXPECT_NEAR(gammaHead, 627.7, 0.3);
}

// Equivalent width (nm) of the drawn line, measured on a fine grid without the instrument.
double measuredEw(const SolarLine& l, double halfNm) {
    // The profile is sampled every 0.5 pm across ±halfNm; halfNm 2 gives n = 8000 samples.
    const double step = 0.0005;
    const int n = static_cast<int>(2 * halfNm / step);
    const auto r = residual_intensity({l}, l.nm - halfNm, step, n, 0.001);
    double ew = 0;
    // Each sample's depth below the continuum, times the step, adds up to the line's area in nm.
    for (float v : r) ew += (1 - v) * step;
    return ew;
}

TEST(Lines, DrawnWithTheirEquivalentWidthsAndCores) {
    struct Case { double nm; const char* species; double ewPm, core, halfNm; };
    // ewPm is in picometres, so the measured nm are multiplied by 1000; a core of -1 skips the
    // centre check. With a 5 % tolerance, H-alpha's 402 pm may be off by 20.1 pm.
    const Case cases[] = {{525.021, "Fe I", 6.2, -1, 0.2},      // weak: Doppler core only
                          {527.0, "Fe I", 30, -1, 0.5},          // saturated
                          {588.995, "Na I", 75.2, 0.04, 2},      // damping wings
                          {656.281, "H I", 402, 0.16, 6},
                          {393.366, "Ca II", 2025, 0.06, 12}};
    for (const Case& c : cases) {
        SolarLine l;
        l.nm = c.nm;
        l.species = c.species;
        l.ewPm = c.ewPm;
        l.core = c.core;
        EXPECT_NEAR(measuredEw(l, c.halfNm) * 1000, c.ewPm, 0.05 * c.ewPm) << c.species << " " << c.nm;
        if (c.core > 0) {
            // A single sample taken at the line centre must match the tabulated core within 0.01.
            const auto centre = residual_intensity({l}, c.nm, 0.001, 1, 0.0001);
            EXPECT_NEAR(centre[0], c.core, 0.01) << c.species << " " << c.nm;
        }
    }
}

TEST(Atlas, EachJumpPlaceShowsItsLine) {
    const auto places = jump_places();
    // These are the expected starting rows of the jump places, listed in the order the places are
    // returned.
    const int rows[] = {0, 200, 6500, 8500, 9300, 13300, 16000, 17000, 18500};
    const auto lines = atlas_lines();
    std::set<std::string> labels;
    for (size_t i = 0; i < places.size(); ++i) {
        const JumpPlace& p = places[i];
        EXPECT_EQ(p.row, rows[i]);
        labels.insert(p.label);
        const double row = row_of_wavelength(p.lineNm);
        // The named line must fall inside the view that opens at the place's row and is kViewRows
        // tall.
        EXPECT_GE(row, p.row) << p.label;
        EXPECT_LT(row, p.row + kViewRows) << p.label;
        bool listed = false;
        // The line must also be in the atlas list, within 0.01 nm.
        for (const auto& l : lines) listed = listed || std::abs(l.nm - p.lineNm) < 0.01;
        EXPECT_TRUE(listed) << p.label;
    }
    // Every label must be distinct.
    EXPECT_EQ(labels.size(), places.size());
    EXPECT_DOUBLE_EQ(wavelength_of_row(row_of_wavelength(656.281)), 656.281);
    // The last atlas row sits near 697.8 nm, inside the line table's upper bound.
    EXPECT_NEAR(wavelength_of_row(kAtlasRows - 1), 697.8, 0.05);
}

}  // namespace
}  // namespace pel::specmap
