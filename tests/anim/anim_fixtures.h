#pragma once
// Small series written by the tests: 16-bit grey images and ORVA logs with observation times.

#include <cstdio>
#include <fstream>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "core/image_io.h"

namespace pel::testing {

// Image i of a series: value base + step * i + column, so every pixel differs along a row.
inline cv::Mat rampImage(int w, int h, int value) {
    cv::Mat m(h, w, CV_16UC1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m.at<std::uint16_t>(y, x) = static_cast<std::uint16_t>(value + x);
    return m;
}

// Writes n images "_s<i>_disk.png" (value 1000 + 500 i + column) and returns their paths.
inline std::vector<std::string> writeSeries(const TempDir& dir, int n, int w = 8, int h = 6) {
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "_s%02d_disk.png", i);
        files.push_back(dir.file(name));
        write_image(files.back(), rampImage(w, h, 1000 + 500 * i));
    }
    return files;
}

// The log beside an image "_<scan>_disk.png", observed `seconds` after 14:00:00 local time.
inline void writeLogFor(const std::string& image, int seconds) {
    const std::string base = image.substr(0, image.rfind('_'));
    char utc[64];
    std::snprintf(utc, sizeof utc, "2026-06-14T14:%02d:%02d.250", seconds / 60, seconds % 60);
    std::ofstream(base + "_log.txt") << "ORVA reconstruction log\nDate UTC : " << utc << "Z\n"
                                     << "xcc,ycc,radius : 4 3 2\n";
}

}  // namespace pel::testing
