#pragma once
#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "core/fits_header.h"
#include "grid/grid_geometry.h"

namespace pel::grid {

// Turns an image by `angle` degrees about the point (cx, cy) (column, row from the top, in
// pixels), clockwise as the picture is seen (row 0 at the top) for a positive angle. Same size
// as the input, bilinear interpolation, pixels from outside the image set to 0.
// Takes one plane of any depth (or colour); returns unsigned 16-bit: the input is first brought to
// 16 bits as every conversion here does (floating values truncated toward zero, clamped to
// 0..65535), and interpolated values are rounded. The input is left unchanged.
// Throws std::invalid_argument for an empty image.
cv::Mat img_rotate(const cv::Mat& image, double angle, double cx, double cy);

// The turn button: `image` (picture orientation) turned by the angle written in `angleText`
// (parse_angle: degrees, a point or a comma) about the disk centre of ORVA's keywords
// (centre_from_header), for a picture flipped by `mirror` since it was opened: the centre is
// mirrored with the picture and the turn goes the other way once per mirror, so that turning by
// P brings the north pole of a mirrored picture onto the vertical too. Throws GridError (the line
// to print) when the text is not a number or CENTER_X or CENTER_Y is missing: nothing turns.
cv::Mat turn_by_p(const cv::Mat& image, const FitsHeader& hdr, const std::string& angleText, const Mirror& mirror = {});

}  // namespace pel::grid
