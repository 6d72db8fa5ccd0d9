#pragma once
// Reading and writing PNG, JPEG and FITS images.
//
// In memory an image is a cv::Mat indexed [row][column], row 0 at the top of the picture as a
// PNG shows it; colour images have three planes in blue, green, red order (OpenCV's).

#include <opencv2/core.hpp>
#include <functional>
#include <string>

#include "core/fits_header.h"
#include "core/png_file.h"

namespace pel {

// The shift that brings signed FITS data into the unsigned 16-bit range.
constexpr int kSignedShift = 32767;

struct FitsImage {
    cv::Mat image;
    FitsHeader header;
};

// PNG, JPEG or TIFF as stored (the file's content decides which, not its name): 8 or 16 bit, 1, 3
// or 4 planes, colour in blue, green, red (and alpha) order, or floating grey from a TIFF; see
// png_file.h, jpeg_file.h and tiff_file.h.
// Throws IoError naming the file when it is missing, a folder, empty, damaged, cut short or not a
// PNG, JPEG or TIFF, or when its header announces more pixels than the limit (pixel_limit.h).
cv::Mat read_image(const std::string& file_name);

// The part region(rows, cols) of such an image (cut at its borders). A PNG is inflated only down
// to the region's last row. Throws as read_image, and IoError when the region is empty.
cv::Mat read_image_region(const std::string& file_name, const std::function<cv::Rect(int, int)>& region);

// Reads the primary image of a FITS file with its header.
// - Values are the physical values BSCALE/BZERO define: 16-bit data with BZERO 32768 read as
//   CV_16U; 8-bit as CV_8U, 16-bit CV_16S, 32-bit CV_32S, 64-bit integers and scaled integers as
//   CV_64F (or CV_32F when the file says float), float CV_32F, double CV_64F.
// - Integer data whose smallest value is below 0 (ORVA's signed images) get 32767 added to every
//   pixel: signed 16-bit data become CV_16U modulo 65536 (-32768 -> 65535); other types keep
//   their type. Floating data keep their values.
// - Integer samples equal to the header's BLANK are undefined: such an image is read as CV_64F
//   with those samples set to 0, and their number printed.
// - NAXIS = 3 with more than 4 planes is a cube and refused as such.
// - Rows come back reversed (FITS stores the bottom row first).
// - A third axis of 2 to 4 planes gives a colour image (planes kept in stored order).
// - Floating samples that are NaN or infinite are set to 0; their number is printed
//   ("F: 12 NaN or infinite samples replaced by 0").
// Throws IoError for a missing, truncated or malformed file, one without a 2-D primary image, or
// one whose NAXIS1 x NAXIS2 exceed the pixel limit (checked before any sample is read).
FitsImage read_fits_image(const std::string& file_name);

// The primary image of a FITS file as stored: the physical values, rows in the file's order (the
// bottom row of the picture first), no signed shift. `depth` -1 gives the sample type
// read_fits_image picks; CV_32F or CV_64F converts while reading (as a float cast of the physical
// value). Fails as read_fits_image does.
// `reuse`: an array the samples are read into when it has the image's size and sample type, one
// plane, and its rows contiguous (the result then shares it: a series of images of one size is
// read into one buffer); otherwise a new array is made and `reuse` is left alone.
FitsImage read_fits_stored(const std::string& file_name, int depth = -1, const cv::Mat& reuse = cv::Mat());

// Writes `data` as the primary image of a new FITS file `name`, replacing any file there.
// nb_bytes: 16 -> unsigned 16-bit (saturating, BITPIX 16 with BZERO 32768), 32 -> float32
// (BITPIX -32), 64 -> signed 64-bit integers (BITPIX 64), 8 -> unsigned 8-bit.
// The header's non-structural records are written after the structural ones.
// Rows are written in memory order (row 0 first), without the reversal reading applies.
// Throws IoError when the file cannot be written; the old file then stays whole.
void save_fits_image(const std::string& name, const cv::Mat& data, const FitsHeader& hdr = {}, int nb_bytes = 16);

// Converts to unsigned 16-bit and writes a 16-bit PNG. Throws IoError on failure.
void save_png_image(const std::string& name, const cv::Mat& data, const PngCompression& compression = {});

// Writes the array as it is (8 or 16 bit, 1 plane grey or 3 BGR colour, 4 BGRA) as PNG, as
// JPEG (8 bit, quality 95) or as TIFF (8 or 16 bit, floating grey as 32-bit floats, Deflate); the
// extension decides, in any case: .png, .jpg, .jpeg, .jpe, or .tif, .tiff.
// 16-bit samples are scaled to 8 bit for JPEG (65535 -> 255); other sample types are converted to
// 8 bit. Written through a temporary file.
// Throws IoError on failure or for another extension.
void write_image(const std::string& name, const cv::Mat& data, const PngCompression& compression = {});

// Any image to unsigned 16-bit: floating values truncated toward zero, everything clamped to
// 0..65535 (a bright pixel never wraps to dark). Keeps the number of planes.
cv::Mat to_u16(const cv::Mat& image);

// An image read from `file_name` for a tool that works in 16 bits: 8- and 16-bit unsigned data
// as to_u16; other data kept when every sample is a whole number in 0..65535, else scaled
// linearly from their smallest and largest value to 0..65535, with a printed line
// ("F: values from -1.75 to 3012.5 scaled to 0 .. 65535"), so that floating data of any range
// (0.07 to 0.92 as well as -2e4 to 2e5) keep their contrast instead of being cut or truncated.
cv::Mat to_u16_scaled(const cv::Mat& image, const std::string& file_name);

// Any image to 32-bit float, values kept.
cv::Mat to_f32(const cv::Mat& image);

// Applies the signed shift in place of read_fits_image's step 2 (exposed for tools that
// produce signed results).
cv::Mat apply_signed_shift(const cv::Mat& image);

}  // namespace pel
