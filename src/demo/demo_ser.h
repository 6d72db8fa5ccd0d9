#pragma once
#include <string>

namespace pel::demo {

// Writes the demo scan into `dir`/ser: sun_101500.ser (400 frames of 1000 x 200, 16-bit mono,
// with a trailer of timestamps) and ORVA's raw image Complements/_sun_101500_raw.png.
// Returns the path of the recording. Throws IoError when a file cannot be written.
std::string write_demo_ser(const std::string& dir);

}  // namespace pel::demo
