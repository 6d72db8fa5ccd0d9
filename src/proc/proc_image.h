#pragma once
// The processing tab's image rules: reading the one image it works on, the centred crop and
// saving what is shown.

#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "core/fits_header.h"

namespace pel::proc {

// True for a name ending in .tif or .tiff, in any case.
bool is_tiff_name(const std::string& path);

// Reads an image for processing. Extension "png" (exact text): as stored (8 or 16 bit), a colour
// image with its planes in red, green, blue order. Extension "fits": the FITS reader's image,
// 8-bit data as they are, any other data as unsigned 16-bit. Extension "tif" or "tiff" (in any
// case): as stored, 8 or 16 bit, colour in red, green, blue order, floating grey as unsigned
// 16-bit. Any other extension: nullopt (the file is not read). Throws IoError for a file
// that cannot be read.
// With `header`, a FITS file's header is put there (an empty one for other files), so that what
// is saved from the image keeps it.
std::optional<cv::Mat> read_proc_image(const std::string& path, FitsHeader* header = nullptr);

// A centred crop of exactly w x h pixels: the image's centre pixel (column cx, row cy) lands on
// the crop's centre pixel (column w / 2, row h / 2), for odd and even sizes alike.
struct CropBox {
    int cx = 0, cy = 0;  // centre column and row: width / 2 and height / 2
    int w = 0, h = 0;    // width and height of the crop
    cv::Rect rect() const { return {cx - w / 2, cy - h / 2, w, h}; }
};

// The crop box for the typed width (x) and height (y) fields and the size of the shown image.
// Fields that are not decimal integers, sizes larger than the image or not above 0 print
// "Erreur valeurs x ou y" and give nullopt.
std::optional<CropBox> crop_box(const std::string& x_text, const std::string& y_text, int width, int height);

// The crop of an image (any type, any planes), copied. Throws std::out_of_range when the box
// does not lie inside the image.
cv::Mat crop_image(const cv::Mat& image, const CropBox& box);

// Writes the shown image (image orientation; colour planes in red, green, blue order) to exactly
// `path`, printing the path first. The extension typed decides the format: "fits" writes a FITS
// file (16-bit, rows stored bottom first, as the FITS reader expects), anything else goes to
// OpenCV's writer with the image's own sample type. Written through a temporary file. Throws
// IoError when it cannot be written.
// A FITS file gets the keywords of `header` (those that describe the data are rewritten from
// it), so that a processed ORVA image keeps its date and disk.
void save_proc_image(const std::string& path, const cv::Mat& image, const FitsHeader& header = {});

// Moves the disk keywords of `header` into the crop `box` of an image of `rows` rows (what a
// crop of the picture does to the FITS file's stored rows, the bottom one first).
void crop_header(FitsHeader& header, const CropBox& box, int rows);

}  // namespace pel::proc
