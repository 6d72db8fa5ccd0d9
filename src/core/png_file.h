#pragma once
// PNG files through libpng, with the samples laid out as the rest of the program expects them.
//
// Reading keeps what is stored: 8 or 16 bit (1, 2 and 4-bit grey widen to 8 bit, palettes become
// colour), grey as one plane, colour as three planes in blue, green, red order; a file with an
// alpha channel or a transparency chunk gives four planes (blue, green, red, alpha) unless it is
// plain grey, whose transparency is dropped. 16-bit samples come back in the host's byte order.

#include <functional>
#include <opencv2/core.hpp>
#include <string>

namespace pel {

// Compression of a written file. The defaults are the fast setting every result has been written
// with so far: zlib level 1, run-length strategy, the "sub" row filter. Files written with them
// are byte for byte those of earlier versions. bench/bench_png.cpp compares other settings on the
// stacking run's results: none of them is faster without giving larger files.
struct PngCompression {
    int level = 1;      // zlib level 0..9
    int strategy = 3;   // zlib strategy: 0 default, 1 filtered, 2 Huffman only, 3 RLE, 4 fixed
    int filters = 0x10; // PNG_FILTER_* mask (0x08 none, 0x10 sub, 0x20 up, 0x40 avg, 0x80 Paeth)
};

// The whole image. Throws IoError naming the file when it cannot be opened, is not a PNG, is cut
// short or damaged (a bad CRC in a critical chunk, bad compressed data), or when its header
// announces more pixels than the file could hold (nothing is allocated from such a header).
cv::Mat read_png(const std::string& path);

// The part region(rows, cols) of the image (cut at its borders), samples as read_png gives them.
// Rows are inflated only down to the region's last row, so the rows under it cost nothing; a file
// that does not end with its closing chunk (an interrupted copy) is read whole, and so refused.
// Throws as read_png, and IoError when the region is empty.
cv::Mat read_png_region(const std::string& path, const std::function<cv::Rect(int, int)>& region);

// Writes an image of 1, 3 (blue, green, red) or 4 (blue, green, red, alpha) planes; unsigned
// 16-bit samples give a 16-bit PNG, every other type is converted to 8 bit (rounded, saturated).
// Writes `path` directly (callers wanting a safe replacement go through write_replacing).
// Throws IoError when the file cannot be written or the image has another number of planes.
void write_png(const std::string& path, const cv::Mat& image, const PngCompression& compression = {});

}  // namespace pel
