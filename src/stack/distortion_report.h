#pragma once
// What `pelorin-cli distortion` shows of a measured distortion field: one line per measured
// patch, a summary, and optionally the fields and the corrected image as files.

#include <optional>
#include <string>

#include "stack/dedistord.h"

namespace pel {

struct DistortionSummary {
    int measured = 0;
    int skipped = 0;
    double median = 0;   // median displacement length, pixels (mean of the two middle ones for an even count)
    double largest = 0;  // largest displacement length, pixels
};

DistortionSummary summarize_distortion(const DistortionMeasurement& m);

// "x y dx dy": the patch centre as integers, the displacement in plain decimal notation with
// every digit needed to read it back exactly.
std::string distortion_line(const DistortionSample& s);

// Measures `deformed_name` against `reference_name` as the stacking run does (32-pixel patches
// every 10 pixels; threshold `threshold`, or the run's own when not given) and prints one line
// per measured patch in grid order, then the summary line
// "patches measured M skipped S median L max L". With `maps_dir`, writes dx_map.fits and
// dy_map.fits (32-bit float, the reference's size, bottom row first as FITS keep it) and corrected.png (16-bit) there.
// Returns 0, or 1 after printing the reason when an image cannot be read, the two differ in size
// (nothing measured, nothing written) or the field cannot be interpolated (too few patches).
int report_distortion(const std::string& reference_name, const std::string& deformed_name,
                      std::optional<double> threshold, const std::optional<std::string>& maps_dir);

}  // namespace pel
