#pragma once
// Polarisation files written by the tests: float or 16-bit FITS with ORVA's disk keywords.

#include <opencv2/core.hpp>
#include <string>

#include "core/file_names.h"
#include "core/image_io.h"

namespace pel::magnet::testing {

// Writes `stored` (rows in file order) as dir/name with ORVA_XC, ORVA_YC and ORVA_R; a negative
// value leaves that keyword out.
inline void writePolar(const std::string& dir, const std::string& name, const cv::Mat& stored, int xc, int yc, int r,
                       int nb_bytes = 32) {
    FitsHeader hdr;
    if (xc >= 0) hdr.setInteger("ORVA_XC", xc);
    if (yc >= 0) hdr.setInteger("ORVA_YC", yc);
    if (r >= 0) hdr.setInteger("ORVA_R", r);
    hdr.setText("FILENAME", name);
    save_fits_image(join_path(dir, name), stored, hdr, nb_bytes);
}

// An image whose value tells where it was taken from: base + 1000 * row + column (exact in
// float32 up to 16 million).
inline cv::Mat positional(int cols, int rows, float base) {
    cv::Mat m(rows, cols, CV_32F);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) m.at<float>(y, x) = base + 1000.0f * y + x;
    return m;
}

}  // namespace pel::magnet::testing
