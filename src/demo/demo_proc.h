#pragma once
#include <string>

namespace pel::demo {

// The processing folder of the demo data set (`dir`/processing): three disks whose brightness
// makes the automatic colour choice take calcium, H-alpha and pale in turn (PNG with ORVA logs),
// and a non-square FITS disk whose brightness drifts from column to column, for the flattening.
void write_processing_demo(const std::string& dir);

}  // namespace pel::demo
