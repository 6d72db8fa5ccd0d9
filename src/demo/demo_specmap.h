#pragma once
#include <string>

namespace pel::demo {

// Pixel size (microns) of the camera the demo spectrum is recorded with.
constexpr double kSpecmapDemoPixelSize = 2.9;
// The demo spectrum's file inside dir/specmap.
constexpr const char* kSpecmapDemoFile = "halpha_pixel_2.9um.png";
// Air wavelength (nm) of the demo picture's first row.
constexpr double kSpecmapDemoFirstNm = 651.0;

// The spectral map folder of the demo data set (`dir`/specmap): a 16-bit picture of the solar
// spectrum around H-alpha as the spectroheliograph's camera records it, with 2.9 micron pixels:
// wavelength down the rows (651 to 661 nm, 0.0156 * 2.9 / 4.8 nm a row), the slit across the
// columns (the disk's limb darkening along it, sky beyond the limbs, two dust streaks), a slight
// slope of the instrument's response and the camera's noise.
void write_specmap_demo(const std::string& dir);

}  // namespace pel::demo
