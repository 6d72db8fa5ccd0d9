#pragma once
// The arithmetic behind the image view: fitting, zooming, display levels and the histogram.
// Free of widgets so that it can be tested and benchmarked on its own.
//
// Images here are in image orientation (row = y, column = x), as the view draws them.

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace pel::view {

// Scale that shows a content of size (cw, ch) whole in a viewport of size (vw, vh), keeping
// its aspect ratio, with `margin` (fraction of the viewport, e.g. 0.02) left free on each side.
// A degenerate content or viewport gives 1.
double fitScale(double cw, double ch, double vw, double vh, double margin = 0.0);

// Separate x and y scales for a view whose aspect ratio is not locked.
struct Scale2 {
    double sx = 1.0;
    double sy = 1.0;
};
Scale2 fitScaleFree(double cw, double ch, double vw, double vh, double margin = 0.0);

// Zoom factor of one wheel event: 120 units (one notch) zoom in by 1.2^(1/1) ... smoothly for
// touchpads, which send smaller steps. Positive delta zooms in.
double wheelZoomFactor(int angleDelta);

// Keeps a zoom scale (screen pixels per image pixel) in a range where the picture neither
// vanishes nor turns into a few giant pixels: 1e-3 .. 1e3.
double clampZoom(double scale);

// Display levels: values at or below `lo` show black, at or above `hi` white, linear between.
struct Levels {
    double lo = 0.0;
    double hi = 1.0;
    bool operator==(const Levels&) const = default;
};

// Grey value 0..255 of `v` under the levels (rounded to nearest). hi <= lo is a step at lo.
std::uint8_t levelValue(double v, Levels levels);

// Lookup table of all 65536 unsigned 16-bit values (or of the 256 8-bit values) under the levels.
std::vector<std::uint8_t> levelLut16(Levels levels);
std::array<std::uint8_t, 256> levelLut8(Levels levels);

// Maps an image to 8-bit display values under the levels.
// src: CV_8U, CV_16U, CV_16S, CV_32S, CV_32F or CV_64F with 1, 3 or 4 planes; planes beyond
// the third are ignored. dst: an 8-bit buffer of rows x cols x (1 or 3) bytes, rows `dstStride`
// bytes apart (the memory of a QImage). NaN shows black. 8- and 16-bit images go through a
// lookup table; the work is shared between the cores.
// Throws std::invalid_argument for other types.
void applyLevels(const cv::Mat& src, Levels levels, std::uint8_t* dst, std::size_t dstStride);

// Smallest and largest finite value over all planes; {0, 0} for an empty image.
Levels dataRange(const cv::Mat& image);

// How many samples (all planes) hold each stored value of an 8-bit (256 entries) or unsigned
// 16-bit (65536 entries) image; one pass, shared between the cores. Empty for other types.
std::vector<std::int64_t> valueCounts(const cv::Mat& image);
// Smallest and largest value present in such counts; {0, 0} when all are zero.
Levels rangeOfCounts(const std::vector<std::int64_t>& counts);
// The same counts gathered into `bins` equal bins over [lo, hi], as histogram() bins an image.
std::vector<double> binCounts(const std::vector<std::int64_t>& counts, int bins, double lo, double hi);

// Display levels from percentiles: black at the `tail` percentile, white at 100 - `tail`, each
// the sample value at that rank with linear interpolation between neighbouring ranks (so that
// one hot pixel among thousands does not set the white level). `tail` is clamped to [0, 50];
// 0 gives the data range. 8- and 16-bit images are ranked from their value counts (no sort);
// other types select the two ranks among their finite samples. {0, 0} for an empty image.
Levels percentileLevels(const cv::Mat& image, double tail);
Levels percentileOfCounts(const std::vector<std::int64_t>& counts, double tail);

// Histogram of all planes of an image in `bins` equal bins over [lo, hi]; values outside are
// not counted, hi itself falls in the last bin, NaN is skipped. hi <= lo puts every value equal
// to lo in bin 0.
std::vector<double> histogram(const cv::Mat& image, int bins, double lo, double hi);

// A round step (1, 2 or 5 times a power of ten) that cuts `span` into about `count` parts,
// for axis ticks. A span that is not positive gives 1.
double niceStep(double span, int count);

// Centre value of bin i of a histogram of `bins` bins over [lo, hi].
double binCentre(int i, int bins, double lo, double hi);

}  // namespace pel::view
