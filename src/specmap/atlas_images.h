#pragma once
// The three pictures of the reference atlas, drawn from the synthetic spectrum.

#include <opencv2/core.hpp>
#include <vector>

#include "specmap/solar_lines.h"

namespace pel::specmap {

// Residual intensity (0..1) of every atlas row: the atlas lines at the atlas's dispersion and
// the reference instrument's resolution.
std::vector<float> atlas_residual(const std::vector<SolarLine>& lines);

// The matching atlas: CV_8U, kAtlasRows x kAtlasCols, each row the row's residual intensity
// times 240 (continuum 240, darkest cores near 10), the same along the row.
cv::Mat make_atlas_grey(const std::vector<float>& residual);

// The annotated atlas: CV_8UC3 (blue, green, red), kAtlasRows x kAnnotCols. The spectrum in the
// colour the eye gives each wavelength, dimmed by the lines, in the first kAnnotSpectrumCols
// columns; to its right, on a dark ground, the names and wavelengths of the strong and the named
// lines beside ticks at their rows, and a wavelength scale every nanometre.
cv::Mat make_atlas_annotated(const std::vector<float>& residual, const std::vector<SolarLine>& lines);

// The colour strip: CV_8UC3, kStripRows x kStripCols, the visible range from violet (left) to red
// (right); column x is the mean colour of the annotated atlas's rows x * H / W up to the next.
cv::Mat make_colour_strip(const cv::Mat& annotated);

// Display colour of a wavelength (nm) in sRGB, 0..1 (red, green, blue): the CIE 1931 colour
// matching functions (multi-lobe fit of Wyman, Sloan and Shirley 2013) brought into the sRGB
// gamut by clipping negative components, brightest component 1, then scaled by the eye's sensitivity to the
// solar continuum so that the ends of the range fade.
cv::Vec3d wavelength_colour(double nm);

}  // namespace pel::specmap
