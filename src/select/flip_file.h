#pragma once
// Turning a scan file over in place, for scans recorded with the slit or the drift reversed.

#include <opencv2/core.hpp>
#include <string>

namespace pel {

enum class FlipAxis {
    TopBottom,  // the rows reversed: top and bottom exchanged
    LeftRight,  // the columns reversed
};

// Reads a PNG or JPEG file as stored (depth and planes kept), reverses it and writes it back over
// the file in the format its extension gives, through a temporary file (a failed write leaves
// the old file whole). Returns the flipped image. Throws IoError when the file cannot be read
// or written.
cv::Mat flip_image_file(const std::string& path, FlipAxis axis);

}  // namespace pel
