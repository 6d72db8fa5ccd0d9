#pragma once
// Median flattening of the solar disk, line by line.
//
// The scan of a spectroheliograph leaves its brightness drifting from one line of the image to
// the next (the slit's transmission, the sky during the scan). Dividing every line of the disk by
// its own median makes the disk uniform; the ratio is scaled so that the median lands at 37267.
// The helium correction does it per row inside a disk of known radius, the flattening per column
// inside the disk found by Otsu's threshold.

#include <opencv2/core.hpp>
#include <optional>
#include <vector>

namespace pel::proc {

// The median of a line lands here: a little above mid-scale, so that bright features keep room.
// Features brighter than 65535 / 37267 (about 1.76) times their line's median saturate at 65535.
inline constexpr double kFlatScale = 37267;

enum class FlattenAxis { Rows, Columns };

// For each row (or column): the median of its values inside `mask` (CV_8U, non-zero = inside)
// that are not 0 (the mean of the two middle ones for an even count), truncated to a whole
// number, at least 1; NaN for a line without such values. One plane, any depth.
std::vector<double> line_flats(const cv::Mat& image, const cv::Mat& mask, FlattenAxis axis);

// Inside `mask` each pixel becomes value / flat of its line * 37267, saturating at 65535 (a bright
// feature never turns dark); outside it keeps its value. A NaN flat counts as 1. `image`: one
// plane, 8 or 16 bit or floating (values 0..65535). Returns CV_16U, values truncated toward zero
// and clamped to 0..65535. Uses both cores.
cv::Mat apply_flats(const cv::Mat& image, const std::vector<double>& flats, const cv::Mat& mask, FlattenAxis axis);

// apply_flats with the line_flats of the same mask: every line of the disk evened to 37267.
cv::Mat median_flatten(const cv::Mat& image, const cv::Mat& mask, FlattenAxis axis);

// The disk of radius R about the image centre (column width / 2, row height / 2, integer
// division): 255 where the distance to the centre is strictly below R, 0 elsewhere.
cv::Mat disk_mask(cv::Size size, int radius);

// Row-median correction of a helium-line image inside the disk of radius R about the image
// centre (the disk is assumed centred). One plane, any depth; returns CV_16U.
cv::Mat corrige_trans_helium(const cv::Mat& image, int radius);

// The disk as Otsu's threshold of the 8-bit reduction sees it: 255 where the reduced value is
// strictly above the threshold, 0 elsewhere. One plane; an 8-bit image reduces to 0 and gives an
// empty disk. Throws cv::Exception for a colour image.
cv::Mat pic_histo(const cv::Mat& image);

// Column-median flattening inside `mask` (see median_flatten). Returns CV_16U.
cv::Mat helium_flat(const cv::Mat& image, const cv::Mat& mask);

// The flattening action: the disk by pic_histo, then helium_flat. With `limb`, the disk is first
// divided by its own radial profile (limb_profile.h), so that a disk without features comes out
// flat in every direction, not only from one column to the next. A colour image is refused with
// a printed line (nullopt).
std::optional<cv::Mat> flatten_disk(const cv::Mat& image, bool limb = false);

}  // namespace pel::proc
