#pragma once
#include <string>

namespace pel::demo {

// The grid folder of the demo data set (`dir`/grid): ORVA-like FITS disks with DATE-OBS and the
// disk keywords (CENTER_X, CENTER_Y, SOLAR_R, and ORVA_XC, ORVA_YC, ORVA_R with the box), on three
// days that show the grid's cases: June (B0 near 0, P small), early March (B0 = -7.2, P = -22,
// the south pole in view) and early September (B0 = +7.2, P = +22, the north pole in view).
// Returns the folder. Throws IoError when a file cannot be written.
std::string write_grid_demo(const std::string& dir);

}  // namespace pel::demo
