#pragma once
// The reference atlas of the solar spectrum: its wavelength scale and the places the spectral
// map can jump to.
//
// The atlas (`sun_spectre.png`, and row for row `sun_spectre_annot_V2.png`) runs down the rows
// from the violet to the deep red with a constant dispersion: the sampling of a 4.8 micron pixel
// camera on the reference spectroheliograph, 0.0156 nm per pixel. Row 0 is 378.0 nm; the
// 20,500 rows reach 697.8 nm. A camera with pixels of P microns on the same instrument records
// 0.0156 * P / 4.8 nm per row.

#include <array>
#include <string>

namespace pel::specmap {

// Pixel size (microns) of the camera the atlas is sampled for.
constexpr double kAtlasPixelSize = 4.8;
// Air wavelength of atlas row 0, in nm.
constexpr double kAtlasFirstNm = 378.0;
// Dispersion of the atlas, nm per row. Chosen so that each of the nine jump rows below opens a
// view of 1500 rows that holds the line it is named after (see jump_places()).
constexpr double kAtlasNmPerRow = 0.0156;
constexpr int kAtlasRows = 20500;
// Width of the grey atlas: the matched profile is 400 columns wide.
constexpr int kAtlasCols = 400;
// The annotated atlas: spectrum in colour in the first kAnnotSpectrumCols columns, names and the
// wavelength scale to the right of it. The view shows columns 200 and up.
constexpr int kAnnotCols = 900;
constexpr int kAnnotSpectrumCols = 540;
// The colour strip: the annotated atlas's height folded onto its width, ten rows a column.
constexpr int kStripCols = kAtlasRows / 10;
constexpr int kStripRows = 80;
// Rows one view of the annotated atlas shows.
constexpr int kViewRows = 1500;

// Air wavelength (nm) at a (fractional) atlas row, and the row of a wavelength.
constexpr double wavelength_of_row(double row) { return kAtlasFirstNm + kAtlasNmPerRow * row; }
constexpr double row_of_wavelength(double nm) { return (nm - kAtlasFirstNm) / kAtlasNmPerRow; }

// A place of the jump list: the first row of the view and the name shown in the list.
struct JumpPlace {
    int row;
    const char* label;
    double lineNm;  // the line the place is named after (it lies within the view's 1500 rows)
};

// The nine places, in the order of the list.
constexpr std::array<JumpPlace, 9> jump_places() {
    return {{{0, "Mg I 383.8 nm", 383.829},
             {200, "Ca II K 393.4 nm, H 396.8 nm", 393.366},
             {6500, "H-beta 486.1 nm", 486.134},
             {8500, "Mg b 516.7 - 518.4 nm", 517.268},
             {9300, "Fe I E 527.0 nm", 526.954},
             {13300, "He D3 587.6 nm, Na D 589 nm", 587.562},
             {16000, "Fe I 630.2 nm, O2 627.7 nm", 630.150},
             {17000, "H-alpha 656.3 nm", 656.281},
             {18500, "Fe I 667.8 nm, O2 B 686.7 nm", 667.799}}};
}

}  // namespace pel::specmap
