#pragma once
// The saved picture of the grid tab: the image as displayed, with the grid overlay drawn on it, as
// a colour raster of a given height (800 pixels when saved). Drawn with QPainter on a QImage, so
// it needs a QGuiApplication (the offscreen platform will do) but no widget.

#include <opencv2/core.hpp>
#include <string>

#include "grid/grid_geometry.h"

namespace pel::grid {

// The height of saved grid pictures, in pixels.
inline constexpr int kGridRasterHeight = 800;

// Font of the overlay's texts: "Arial" at 6 points.
inline constexpr const char* kGridFontFamily = "Arial";
inline constexpr int kGridFontPoints = 6;

// The image as displayed under levels lo..hi: values at or below lo black, at or above hi
// white, linear between, rounded. One plane of any depth, or BGR colour; returns CV_8U or
// CV_8UC3. hi <= lo gives a step at lo.
cv::Mat display_8bit(const cv::Mat& image, double lo, double hi);

// The same with the image's own smallest and largest values (levels fitted at opening).
cv::Mat display_8bit(const cv::Mat& image);

// Height in pixels of `text` laid out in the application's default font (the labels' spacing
// uses it). Needs a QGuiApplication.
double default_text_height(const std::string& text);

// Draws `display` (CV_8U grey or CV_8UC3 BGR, picture orientation) scaled to `height` rows and
// the width its aspect ratio gives, then the overlay: limb, meridians, parallels and ticks as
// 1-pixel antialiased lines in the line colour, texts in the text colour and the overlay's font,
// positions scaled with the picture, text sizes not. Returns CV_8UC3 BGR.
// Throws std::invalid_argument for an empty or unsupported image or height < 1.
cv::Mat render_grid_raster(const cv::Mat& display, const GridOverlay& overlay, const GridColours& colours,
                           int height = kGridRasterHeight);

}  // namespace pel::grid
