#pragma once
// Reading a band of rows of a PNG without inflating the rows below it.
//
// PNG rows are deflated one after the other, so the rows under the region need not be inflated
// at all: for the centre window of a square scan that is 40 % of the work. Only the plain layouts
// ORVA and this program write take this path (8 or 16 bit, grey or RGB, not interlaced, no
// transparency, closed by its IEND chunk); anything else is left to OpenCV.

#include <functional>
#include <opencv2/core.hpp>
#include <optional>
#include <string>

namespace pel {

// The region of a plain PNG that region(rows, cols) gives (cut at the image's borders), with
// the samples cv::imread(IMREAD_UNCHANGED) gives: CV_8U or CV_16U, 1 plane or 3 in blue, green,
// red order. Nothing when the file is not a plain PNG (the caller then reads it with OpenCV).
// Throws IoError when the file cannot be opened, is damaged above the region's last row, or
// the region is empty.
std::optional<cv::Mat> read_png_region(const std::string& path, const std::function<cv::Rect(int, int)>& region);

}  // namespace pel
