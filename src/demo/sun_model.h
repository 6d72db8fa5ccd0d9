#pragma once
// A synthetic Sun for the demo data set and for tests: a limb-darkened disk with granulation-like
// texture, active regions (plages, spots, filaments) and faint prominences off the limb.
// Everything is drawn from a seed, so the same call always gives the same picture.

#include <cstdint>
#include <opencv2/core.hpp>

namespace pel::demo {

struct SunLook {
    double limbDarkening = 0.55;   // u of I(mu) = 1 - u (1 - mu)
    double granulation = 0.05;     // relative amplitude of the fine texture
    double network = 0.04;         // relative amplitude of the coarse texture
    double plage = 0.30;           // brightening of active regions
    double spot = 0.65;            // darkening at a spot's umbra
    double filament = 0.28;        // darkening along filaments
    double prominence = 0.14;      // brightness of prominences relative to disk centre
    double sky = 0.012;            // sky background
    double rotation = 0.0;         // solar rotation applied to the surface, in pixels at disk centre
};

// The Sun's surface pattern for one seed, to be drawn at several places and times.
class SunModel {
public:
    SunModel(double radius, std::uint64_t seed);

    // Renders the Sun, centre (cx, cy) in pixels, into a float image of `size`, values 0..~1.3
    // (1 = disk centre without features).
    cv::Mat render(cv::Size size, cv::Point2d centre, const SunLook& look = {}) const;

    // A longitudinal field map (-1..1), in surface coordinates of render(): bipolar active regions.
    cv::Mat field(cv::Size size, cv::Point2d centre) const;

    double radius() const { return radius_; }

private:
    struct Region {
        double u, v;        // position on the disk in units of the radius (-1..1)
        double size;        // in units of the radius
        double tilt;
        bool spot;
    };
    struct Prominence {
        double angle;       // position angle around the limb, radians
        double height;      // in pixels
        double width;       // in pixels
        double strength;
    };
    double radius_;
    std::uint64_t seed_;
    cv::Mat fine_, coarse_;  // texture tiles in surface coordinates, (2r+pad) square
    std::vector<Region> regions_;
    std::vector<Prominence> prominences_;
    std::vector<std::vector<cv::Point2d>> filaments_;
};

// A smooth random displacement field (seeing), amplitude in pixels, features of `scale` pixels.
// Returns CV_32FC2 (dx, dy).
cv::Mat seeing_field(cv::Size size, double amplitude, double scale, std::uint64_t seed);

// Resamples `image` so that the content at (x, y) moves to (x + dx, y + dy) (bilinear).
cv::Mat apply_displacement(const cv::Mat& image, const cv::Mat& field);

// Float image (1 = disk centre) to 16-bit with `full` as the value of 1.
cv::Mat to_u16_scaled(const cv::Mat& image, double full);

}  // namespace pel::demo
