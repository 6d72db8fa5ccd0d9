#pragma once
// Registration of an animation series: every image brought onto the first by its solar disk
// (the limb fitted on the picture, or the centre ORVA gives), then refined to a fraction of a
// pixel by phase correlation of the disk's middle. No widgets here.

#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

namespace pel {

// A circle fitted to the limb, in picture pixels (x = column, y = row from the top, the centre of
// pixel (c, j) at (c, j)).
struct LimbFit {
    cv::Point2d centre;
    double radius = 0;
    int points = 0;  // limb points the circle rests on
};

// Fits the limb of the solar disk in `grey` (one plane, 8 or 16 bit or floating): the disk is what
// lies above the Otsu level between sky and disk; along rays from its centre the limb is where the
// level is crossed, found to a fraction of a pixel, and a circle is fitted to those points by
// least squares, points far off the circle (a prominence, a spot at the edge) left out.
// `guess` (optional) is where to cast the rays from at first, instead of the disk's centre of mass.
// nullopt when there is no disk to fit: too few limb points, or points on too short an arc (the
// picture holds little or none of the limb).
std::optional<LimbFit> fit_limb(const cv::Mat& grey, const std::optional<cv::Point2d>& guess = std::nullopt);

// What the shifts of a series rest on.
enum class RegisteredBy {
    Limb,         // every image's limb was fitted
    Logged,       // the centres ORVA gave (FITS keywords or logs) for every image
    Correlation,  // phase correlation of the pictures' middles alone
};

struct SeriesShifts {
    std::vector<cv::Point2d> shifts;  // (dx, dy) that carry each image onto the first, in series order
    RegisteredBy by = RegisteredBy::Correlation;
};

// Measures the shift of each image of `files` (one size) against the first, printing the source
// and each shift ("Recalage :" name dx dy). The disk gives each shift (limb fits when every image
// has one, else the centres ORVA logged for `centreFiles`, the file whose log or header
// describes each image, by default the image itself); phase correlation of the middle of the disk
// then refines it when it agrees with the disk within a pixel or two (an image with too little
// structure keeps the disk's shift). Without a disk, phase correlation alone, an image without
// structure left in place with a line. Reads two images at a time. Throws IoError for an image
// that cannot be read.
SeriesShifts register_series(const std::vector<std::string>& files, const std::vector<std::string>& centreFiles = {});

}  // namespace pel
