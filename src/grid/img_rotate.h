#pragma once
#include <opencv2/core.hpp>

namespace pel::grid {

// Turns an image by `angle` degrees about the point (cx, cy) (column, row from the top, in
// pixels), clockwise as the picture is seen (row 0 at the top) for a positive angle. Same size
// as the input, bilinear interpolation, pixels from outside the image set to 0.
// Takes one plane of any depth (or colour); returns unsigned 16-bit: the input is first brought to
// 16 bits as every conversion here does (floating values truncated toward zero, clamped to
// 0..65535), and interpolated values are rounded. The input is left unchanged.
// Throws std::invalid_argument for an empty image.
cv::Mat img_rotate(const cv::Mat& image, double angle, double cx, double cy);

}  // namespace pel::grid
