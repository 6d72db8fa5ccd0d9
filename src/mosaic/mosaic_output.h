#pragma once
// The mosaic's files: the FITS of the joined samples and the PNG stretched for viewing.

#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "core/fits_header.h"
#include "mosaic/blend_functions.h"

namespace pel {

class OutputBatch;

// Percentile of `count` samples with linear interpolation between the two nearest ranks, at
// position (count - 1) p / 100 of the sorted samples. `kth(i)` gives the i-th smallest sample.
double percentile_linear(std::size_t count, double p, const std::function<double(std::size_t)>& kth);

// Display range of a mosaic's samples (all >= 0): s2 the 25th percentile, s1 1.05 times the
// 99.9999th, so that the darkest quarter (the sky) is black and only the very brightest pixels clip.
struct Stretch {
    double s1 = 0, s2 = 0;
    bool flat() const { return !(s1 > s2); }
    // value (clipped at s1 truncated) - s2, times 65535 / (s1 - s2), negative to 0, truncated to
    // 16 bits. A flat mosaic gives 0 everywhere.
    std::uint16_t apply(double v) const;
};
template <class T>  // std::int32_t, std::int64_t
Stretch mosaic_stretch(const Image<T>& samples);
Stretch mosaic_stretch(const cv::Mat& bgr8);

struct MosaicOutput {
    cv::Mat display;                     // CV_16U, row 0 at the top; grey, or red-green-blue
    std::vector<std::string> written;
};

// Writes nom_base.fits (ext ".fits": `planes` as signed 64-bit samples, rows as on the canvas,
// with `firstHeader` made to describe the mosaic: its disk centre (centreCol, centreRow, rows from
// the bottom) and radius, its box the whole picture, no keywords of the strip's storage or
// checksums) and nom_base.png into `dir`.
// One plane: a 16-bit grey PNG. Three planes (red, green, blue): each saturated to 8 bits, then
// stretched together and written as a 16-bit colour PNG. The grey samples are turned into floating
// point for the FITS writer, in place when their array has room (`planes` is spent). Throws IoError when a file cannot be
// written. With `batch`, the files are written under names staged there (`written` still names
// the targets).
template <class T>  // std::int32_t, std::int64_t
MosaicOutput write_mosaic(const std::string& dir, const std::string& nom_base, const std::string& ext,
                          std::vector<Image<T>>& planes, const FitsHeader* firstHeader, int centreCol,
                          int centreRow, int radius, OutputBatch* batch = nullptr);

}  // namespace pel
