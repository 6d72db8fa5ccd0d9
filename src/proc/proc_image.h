#pragma once
// The processing tab's image rules: reading the one image it works on, the centred crop and
// saving what is shown.

#include <opencv2/core.hpp>
#include <optional>
#include <string>

namespace pel::proc {

// Reads an image for processing. Extension "png" (exact text): as stored (8 or 16 bit), a colour
// image with its planes in red, green, blue order. Extension "fits": the FITS reader's image as
// unsigned 16-bit. Any other extension: nullopt (the file is not read). Throws IoError for a file
// that cannot be read.
std::optional<cv::Mat> read_proc_image(const std::string& path);

// A centred crop: rows cy - h .. cy + h and columns cx - w .. cx + w (ends excluded).
struct CropBox {
    int cx = 0, cy = 0;  // centre column and row: width / 2 and height / 2
    int w = 0, h = 0;    // half width and half height
    cv::Rect rect() const { return {cx - w, cy - h, 2 * w, 2 * h}; }
};

// The crop box for the typed width (x) and height (y) fields and the size of the shown image.
// Half sizes are the typed sizes halved and rounded down (an odd size loses one pixel). Fields
// that are not decimal integers, halves above half the image or not above 0 print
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
void save_proc_image(const std::string& path, const cv::Mat& image);

}  // namespace pel::proc
