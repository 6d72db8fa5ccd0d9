#pragma once
// TIFF files through libtiff, the format the stacking and sharpening programs of the field
// exchange: samples laid out as the rest of the program expects them, grey as one plane, colour
// as three planes in blue, green, red order.

#include <opencv2/core.hpp>
#include <string>

namespace pel {

// The whole image of a one-page TIFF: 8- or 16-bit unsigned grey or RGB (an alpha or other extra
// sample is dropped; "min-is-white" grey is turned to min-is-black), or 32-bit floating grey
// (CV_32F, as a floating FITS image is read); strips or tiles, planes interleaved or separate,
// any compression libtiff decodes (none, LZW, Deflate, PackBits...), either byte order.
// Throws IoError naming the file and saying why when it cannot be opened, is not a TIFF, is cut
// short or damaged, holds several pages, is a palette, CMYK or other image these tools cannot use,
// or announces more pixels than the limit (pixel_limit.h) or than its data could hold; all of
// these are checked before the image is allocated.
cv::Mat read_tiff(const std::string& path);

// Writes one plane as grey or three (blue, green, red) or four (alpha dropped) as RGB, Deflate
// compressed with the horizontal predictor. Unsigned 8- and 16-bit samples are written as they
// are, floating grey as 32-bit floats; any other type as unsigned 16-bit (floating colour
// truncated and clamped, as to_u16 does). Writes `path` directly (callers wanting a safe
// replacement go through write_replacing).
// Throws IoError when the file cannot be written or the image has another number of planes.
void write_tiff(const std::string& path, const cv::Mat& image);

}  // namespace pel
