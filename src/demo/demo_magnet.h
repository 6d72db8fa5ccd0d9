#pragma once
// The magnetogram folder of the demo data set: scans of the blue and red wings of a line through a
// right and a left circular-polarisation analyser, as ORVA writes them (16-bit FITS, bottom row
// first, ORVA_XC/ORVA_YC/ORVA_R and the usual keywords), named as the Magnet tab wants them:
// droite_b-1.fits ... droite_r-3.fits, gauche_b-1.fits ... gauche_r-3.fits.

#include <opencv2/core.hpp>
#include <string>

namespace pel::demo {

// What the demo Sun holds, for those who check the magnetogram made from it.
struct MagnetDemoLayout {
    int size = 900;      // square images
    int radius = 380;    // disk radius, pixels
    int count = 3;       // images per series and polarisation
    // The main bipolar active region: its two poles, offsets from the disk centre in pixels as the
    // picture shows them (x to the right, y downward), and the radius of each pole's core.
    cv::Point2d positive{114, -95};
    cv::Point2d negative{30, -70};
    double poleRadius = 18;
    double poleFraction = 0.10;  // V / I at the core of a pole
};

MagnetDemoLayout magnet_demo_layout();

// Writes `dir`/magnet (created when missing) and returns its path. Deterministic. Throws IoError
// when a file cannot be written.
std::string write_magnet_demo(const std::string& dir);

}  // namespace pel::demo
