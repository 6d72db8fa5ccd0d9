#pragma once
// The mosaic part of the demo data set.

#include <string>

namespace pel::demo {

// Writes `dir`/mosaic: three scans of a disk too tall for one pass, as ORVA leaves them. Each
// strip holds the whole width of the disk with a margin and a third of its height; neighbouring
// strips share about a quarter of their rows, and their exposures differ slightly. Each comes as
// a 16-bit _disk.png with its log and as a _recon.fits with the disk and box keywords. Returns
// the folder. Throws IoError when a file cannot be written.
std::string write_mosaic_demo(const std::string& dir);

}  // namespace pel::demo
