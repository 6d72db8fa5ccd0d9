#pragma once
// The signed colour picture of a magnetogram: the polarity shown at a glance, blue, white, red.
//
// No field is white; positive field (V > 0) runs to pure red and negative field to pure blue at
// the clip level and beyond, linearly in between.
// The sky outside the disk is mid grey, a colour no field takes.

#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace pel::magnet {

// The colour picture's file name, written beside mag_s.png.
inline constexpr const char* kResultColour = "mag_s_color.png";
// The percentile of |field| on the disk that the clip level is by default.
inline constexpr double kDefaultClipPercentile = 99.5;

// The colour picture of `magnetogram` (CV_32F as computed: -32767 off the disk), CV_8UC3 in
// blue, green, red order, rows in the input's order. `clip`: the field (in the magnetogram's
// units) shown in full colour; at 0 or below every field of either sign is in full colour.
cv::Mat colour_magnetogram(const cv::Mat& magnetogram, double clip);

// The clip level to use: `chosen` when above 0, else the 99.5th percentile of |field| on the
// disk (field_level).
double clip_level(const cv::Mat& magnetogram, std::optional<double> chosen);

// A level as the command prints it and the tab shows it: six significant digits.
std::string clip_text(double level);

// A clip level as typed: empty text for the default (an empty optional in the result's value),
// a number above 0 (point or comma) for a level. nullopt for anything else.
std::optional<std::optional<double>> parse_clip(std::string_view text);

// Rewrites dir/mag_s_color.png from dir/mag_s.fits with another clip level (0: the default).
// Returns the level used. Throws IoError when mag_s.fits cannot be read or the picture written
// (the old picture then stays whole).
double recolour(const std::string& dir, double clip);

}  // namespace pel::magnet
