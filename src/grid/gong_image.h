#pragma once
// The GONG H-alpha image fetched for comparison: written where it belongs (the cache or the
// user's file) only once it has proved to be a JPEG the program reads within its pixel limit,
// its disk found, and placed over the open picture as the grid is drawn.

#include <opencv2/core.hpp>
#include <string>

#include "grid/grid_geometry.h"

namespace pel::grid {

// The largest image taken from the archive: its full-disk JPEGs are well under a megabyte.
inline constexpr long long kGongMaxImageBytes = 10LL * 1024 * 1024;

// The folder of fetched images, under the user's cache folder ("gong"); created when missing.
// Throws GongError when there is no cache folder or it cannot be made.
std::string gong_cache_dir();

// Writes `bytes` to `target` under a temporary name, reads it back with the program's JPEG
// reader (which holds the pixel limit) and renames it into place; returns the picture (8 bit, 1
// or 3 planes). Anything else than a JPEG it reads leaves nothing behind and throws GongError
// naming what went wrong.
cv::Mat gong_store(const std::string& bytes, const std::string& target);

// Reads an image of the cache (written by gong_store); empty when it is missing or not readable.
cv::Mat gong_cached(const std::string& path);

// The disk of a full-disk picture: the largest bright region (above the threshold that best
// splits disk and sky, Otsu's) taken as a disk of the same area, centred at its centre of mass.
// Coordinates as the grid's (pixel centres at +0.5). Throws GongError when no region of a
// plausible size (a radius of 16 pixels at least, not touching all four sides) is found.
DiskGeometry gong_disk(const cv::Mat& picture);

// The GONG picture (solar north up, east left) over the open picture as the grid `frame` is
// drawn: scaled to the open disk's radius, its centre on the open disk's centre, turned by the
// frame's P (counter-clockwise for a positive P, as the pole is drawn) and flipped as the
// picture was. A 16-bit picture of frame.imageSize, grey, 0 outside the GONG picture.
cv::Mat gong_aligned(const cv::Mat& picture, const DiskGeometry& gongDisk, const GridFrame& frame);

}  // namespace pel::grid
