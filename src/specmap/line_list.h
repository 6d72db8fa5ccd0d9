#pragma once
// The atlas's lines in a located band, with their rows in the user's picture, and the places of
// the atlas a user can name: a line or a wavelength.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "specmap/locator.h"
#include "specmap/solar_lines.h"

namespace pel::specmap {

// A line of the atlas inside a located band.
struct BandLine {
    double nm = 0;           // air wavelength
    std::string species;     // element and ionisation, "Fe I", "H I", "O2"
    std::string name;        // its name on the annotated atlas, may be empty
    double atlasRow = 0;     // (fractional) row of the atlas
    double pictureRow = 0;   // (fractional) row of the picture located, counted from its top
};

// The row of the located picture that a (fractional) atlas row of the band shows: the inverse of
// the resizing of the picture to the atlas's scale (pixel centres kept), and of the flip.
double picture_row(const AtlasMatch& m, double atlasRow);

// The lines of `lines` inside the band of `m`, in wavelength order.
std::vector<BandLine> lines_in_band(const AtlasMatch& m, const std::vector<SolarLine>& lines);

// How a line is named in the lists: its species, then its name in brackets when it has one
// ("H I (C H alpha)", "Fe I").
std::string line_label(const BandLine& line);

// One line of the list as the locate command prints it: wavelength (nm, three decimals), species,
// name when it has one, and the picture's row (whole), in the console's language.
std::string band_line_text(const BandLine& line);

// A place of the atlas a user typed.
struct AtlasPlace {
    double nm = 0;      // the wavelength to show
    std::string label;  // what was found: the line's name and wavelength, or the wavelength
};

// Reads a place of the atlas:
// - a wavelength, in nm or in angstroms, a point or a comma for the decimals, the unit written
//   after it ("656.28 nm", "6562,8 A", "6562.8 Å") or left out (values of 1000 and more are
//   angstroms); it must lie within the atlas (378.0 to 697.8 nm);
// - a line's name or its species as the line table writes them, case and hyphens aside
//   ("C H alpha", "H-alpha", "D2 Na I", "Na I", "Mg I"): an exact name first, then names that
//   hold the words typed in a row, then the species; of several lines, the strongest.
// nullopt for anything else.
std::optional<AtlasPlace> find_atlas_place(std::string_view text, const std::vector<SolarLine>& lines);

}  // namespace pel::specmap
