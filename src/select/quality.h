#pragma once
// The sharpness index of a solar image, used to rank a series of scans.
//
// A scan taken in steady air shows fine granulation and sharp filament edges in the centre of
// the disk; seeing and defocus smear them. The index measures how much fine structure is left:
// the centre window is cleaned of single-pixel noise by a 5 x 5 median, then the spread of its
// Laplacian (the local curvature of the intensity) is taken, relative to the window's mean
// brightness, so that a thin cloud or a shorter exposure does not pass for blur, and 8- and
// 16-bit copies of a scan score alike. Larger is sharper.

#include <opencv2/core.hpp>
#include <stop_token>
#include <string>
#include <vector>

#include "core/progress.h"

namespace pel {

// Side of the centre window, in pixels: wide enough to hold many granulation cells of a full
// disk, small enough that the limb and the dark sky around it stay out.
constexpr int kQualityWindow = 400;
// Aperture of the median that removes hot pixels and read noise before the Laplacian.
constexpr int kQualityMedian = 5;

// The centre window of an image of `rows` x `cols` pixels: rows cy - 200 up to cy + 200
// (excluded) and columns cx - 200 up to cx + 200, with cx = cols / 2 and cy = rows / 2 (integer
// division), cut at the image's borders.
cv::Rect quality_window(int rows, int cols);

// The index of an already cut window: median 5, Laplacian (3 x 3 kernel 0 1 0 / 1 -4 1 / 0 1 0,
// 64-bit float result), standard deviation of all values of all planes (divided by their
// number), in thousandths of the mean of the filtered window. A window whose mean is not above
// 0 (black) scores 0. The window's borders are its own (nothing outside is read). Takes unsigned
// 8-bit, unsigned 16-bit or 32-bit float samples with 1, 3 or 4 planes; any other sample type,
// or a window the median cannot filter, gives -1. A result that is not a finite number gives -1.
double quality_of_window(const cv::Mat& window);

// The index of a whole image in memory (its centre window).
double quality_of_image(const cv::Mat& image);

// The index as the program shows it: two decimals, "-1" for none.
std::string quality_text(double index);

// Reads the centre window of an image file the way the index sees it: "png" and "jpg" with
// their stored samples (8 or 16 bit, planes as stored), "fits" with read_fits_image (signed
// shift, rows reversed). A plain PNG (8 or 16 bit grey or colour, not interlaced) is decoded
// only down to the window's last row, which is most of the time the index takes.
// Throws IoError for an unreadable file or another extension (compared as written).
cv::Mat read_quality_window(const std::string& path);

// The quality index of an image file, or -1 when it cannot be computed: an unreadable file,
// an extension other than "png", "jpg" or "fits" (case included: "JPG" and "jpeg" give -1), a
// sample type the median refuses. Never throws. With `why`, the reason of a -1 is written there
// as a line naming the file ("cannot read F: not a png, jpg, tif or fits file").
double img_variance(const std::string& path, std::string* why = nullptr);

// The indices of the files, in their order, measured on `threads` workers at once (0: as many
// as Qt's global pool has threads; the caller's thread is one of them; the images are
// independent). `progress` gets the number of images done and the total after each image, one
// call at a time, the count going up, from any of the workers. A stop asked through `stop` lets
// the images under way finish, starts no other and throws Stopped (unless every image was done).
// With `reasons`, it receives one text per file: why its index is -1, empty for the others.
std::vector<double> compute_quality_indices(const std::vector<std::string>& paths, const Progress& progress = {},
                                            std::stop_token stop = {}, int threads = 0,
                                            std::vector<std::string>* reasons = nullptr);

}  // namespace pel
