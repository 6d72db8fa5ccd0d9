#pragma once
// The disk's own radial profile: the limb darkening of the Sun (and of the line the image was
// taken in), measured on the image and divided out so that a disk without features comes out flat
// from the centre to the limb.
//
// The profile is the median of each one-pixel ring about the centre (features that cover part of
// a ring do not move it), fitted by a cubic in mu = cos(heliocentric angle) = sqrt(1 - (d / R)^2),
// the variable in which limb darkening laws are simple; the fit also carries the profile over the
// centre, where the rings hold too few pixels for a median of their own.

#include <array>
#include <opencv2/core.hpp>

namespace pel::proc {

struct DiskGeometry {
    cv::Point2d centre;  // column, row
    double radius = 0;
};

// The centre of mass of a disk mask (CV_8U, non-zero = disk) and the radius of a disk of the
// same area. A radius of 0 for an empty mask.
DiskGeometry disk_geometry(const cv::Mat& mask);

class LimbProfile {
public:
    // Fits the profile of `image` (one plane) from its pixels inside `mask` that are not 0, within
    // R - 2 of the centre (the outermost rings mix disk and sky). With fewer than 8 rings to fit,
    // the profile is flat (1 everywhere).
    static LimbProfile fit(const cv::Mat& image, const cv::Mat& mask, const DiskGeometry& disk);

    // The profile at distance d from the centre, relative to the centre: about 1 there, falling
    // toward the limb; held at its limb value beyond R, and never below 5 % of the centre (a fit
    // that dives at the very limb would otherwise blow the edge up).
    double at(double d) const;

private:
    DiskGeometry disk_;
    std::array<double, 4> coef_{1, 0, 0, 0};  // cubic in mu, scaled to 1 at mu = 1
};

// A CV_32F copy of `image` (one plane) whose pixels inside `apply` (CV_8U, non-zero = divided)
// are divided by the profile fitted inside `fit`; every other pixel keeps its value.
cv::Mat even_limb(const cv::Mat& image, const cv::Mat& fit, const cv::Mat& apply, const DiskGeometry& disk);

}  // namespace pel::proc
