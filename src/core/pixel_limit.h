#pragma once
// The largest image the program decodes. A PNG of 30000 x 30000 zero pixels compresses to under
// a megabyte but takes gigabytes and half a minute to decode and process: every reader asks
// check_pixel_limit with the size its header announces, before it allocates anything.

#include <optional>
#include <string>

namespace pel {

// Default limit in millions of pixels: 300 MP is a 17000 x 17000 disk image, far above what a
// spectroheliograph scan or a mosaic of them gives (a few thousand pixels a side), and small
// enough that its 16-bit copy (600 MB) and float copy (1.2 GB) fit a desktop's memory.
constexpr double kDefaultMaxMegapixels = 300;

// The limit of this process, in millions of pixels (set at start from the window's ini file
// or pelorin-cli's --max-megapixels). Values not above 0 or not finite are refused (false).
bool set_max_megapixels(double megapixels);
double max_megapixels();

// A limit typed by the user ("300", "12.5"): nullopt unless it is a number above 0.
std::optional<double> parse_megapixels(const std::string& text);

// True when an image of width x height pixels exceeds the limit.
bool exceeds_pixel_limit(unsigned long long width, unsigned long long height);

// A reader asks this once the header has shown the file whole (a header announcing more than
// its file can hold is reported as damaged first).
// Throws IoError naming the file when an image of width x height pixels exceeds the limit:
// "cannot read F: 30000 x 30000 pixels (900 megapixels) exceed the limit of 300 megapixels
// (max_megapixels)". Nothing is thrown for sizes within it.
void check_pixel_limit(const std::string& file_name, unsigned long long width, unsigned long long height);

// A writer asks this with the size of the image it is about to make (a grid drawn at a fixed
// width over a very tall image, a video scaled up), before it allocates anything: throws IoError
// "cannot write F: 800 x 320000 pixels (256 megapixels) exceed the limit of ..." over the limit,
// and for a size that is not finite or beyond any memory.
void check_output_pixel_limit(const std::string& file_name, double width, double height);

}  // namespace pel
