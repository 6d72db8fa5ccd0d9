#pragma once
// JPEG files through libjpeg(-turbo), with the samples laid out as the rest of the program
// expects them: grey files as one 8-bit plane, colour files as three in blue, green, red order
// (CMYK files are converted to blue, green, red).

#include <opencv2/core.hpp>
#include <string>

namespace pel {

// The quality every JPEG has been written with so far.
constexpr int kJpegQuality = 95;

// The whole image, 8 bit, 1 or 3 planes. Throws IoError naming the file when it cannot be opened,
// is not a JPEG, is cut short or damaged, or when its header announces more pixels than the file
// could hold (nothing is allocated from such a header).
cv::Mat read_jpeg(const std::string& path);

// Writes a baseline JPEG of quality kJpegQuality with the usual chroma subsampling: one plane as
// grey, three (blue, green, red) or four (alpha dropped) as colour; samples of other types are
// converted to 8 bit (rounded, saturated). Writes `path` directly.
// Throws IoError when the file cannot be written or the image has another number of planes.
void write_jpeg(const std::string& path, const cv::Mat& image);

}  // namespace pel
