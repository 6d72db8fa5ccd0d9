#pragma once
// The heliographic grid drawn over a disk image: the limb, the meridians and parallels of the
// visible hemisphere oriented by P and B0, the latitude graduations and the texts of the date and
// angles. Pure geometry in image pixels (x to the right, y downward from the top row, as the
// picture shows); nothing here draws.

#include <array>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/fits_header.h"
#include "grid/solar_angles.h"

namespace pel::grid {

// Disk centre and radius in picture pixels (y from the top row).
struct DiskGeometry {
    double xc = 0, yc = 0, r = 0;
};

// The disk of an ORVA FITS image of `rows` rows: xc = CENTER_X, yc = rows - CENTER_Y (ORVA counts
// CENTER_Y from the bottom of the picture), r = SOLAR_R. nullopt when a keyword is missing or not
// a number.
std::optional<DiskGeometry> disk_from_header(const FitsHeader& hdr, int rows);

// The centre alone (what turning the image needs): nullopt without CENTER_X or CENTER_Y.
std::optional<cv::Point2d> centre_from_header(const FitsHeader& hdr, int rows);

// Colour as red, green, blue, alpha (0..255).
using Rgba = std::array<int, 4>;

struct GridColours {
    Rgba line;  // lines and ticks, 1 pixel wide
    Rgba text;
};

// The three colour choices, by index: 0 yellow, 1 black lines with white texts, 2 white.
// An index outside 0..2 is taken as 0.
GridColours grid_colours(int index);

// A text of the overlay: `anchor` is the point of its box placed at `pos` ((0, 0) top-left,
// (0.5, 0.5) the centre). Texts keep their size on screen; only their position is in pixels.
struct GridText {
    std::string text;
    cv::Point2d pos;
    cv::Point2d anchor;
};

using Polyline = std::vector<cv::Point2d>;

struct GridOverlay {
    Polyline limb;                                   // 150 points, first and last equal
    std::vector<Polyline> meridians;                 // 37 lines, -180 to 180 degrees; may hold one point
    std::vector<Polyline> parallels;                 // 19 lines, -90 to 90 degrees
    std::vector<std::array<cv::Point2d, 2>> ticks;   // graduation ticks (line colour)
    std::vector<GridText> graduations;               // latitude texts, centred
    std::vector<GridText> labels;                    // date, P, B0, L0, top-left anchored
};

// Projection of heliographic latitude b and longitude l (from the central meridian), radians,
// onto the picture for the disk `disk` and angles p, b0 (radians).
cv::Point2d project(const DiskGeometry& disk, double b, double l, double p, double b0);

// Index of the point nearest the limb, by |(x - xc)^2 + (y - yc)^2 - r^2| (the first on a tie).
std::size_t nearest_to_limb(const DiskGeometry& disk, const Polyline& points);

struct GridOptions {
    bool graduations = false;  // latitude ticks and texts at both ends of every parallel
    bool pDone = false;        // the image is already turned by P: draw with P = 0 (labels keep P)
    double textHeight = 0;     // height of the date text on screen, in pixels, as laid out
};

// The overlay for a disk, the date text and its angles. The drawing uses the values of the
// angle texts (0.01 degree). Labels: the date at (50, 10), "P = <P> °" at (50, 20 + h),
// "B0 = <B0> °" at (50, 30 + 2h), "L0 = <L0> °" at (50, 40 + 3h), h = textHeight + 10.
GridOverlay grid_overlay(const DiskGeometry& disk, const std::string& date, const AngleTexts& angles,
                         const GridOptions& options);

// Everything the draw button needs, from the open file's header (`rows` rows) and the date field:
// the disk from ORVA's keywords, the angles of the date, the overlay. nullopt when CENTER_X,
// CENTER_Y or SOLAR_R is missing or the date is not valid (the tab then prints "Mots clefs
// manquants dans entête fits").
// The line printed when the overlay cannot be made (translated with the console's catalogue).
inline constexpr const char* kMissingKeywords = "Mots clefs manquants dans entête fits";

std::optional<GridOverlay> grid_for_header(const FitsHeader& hdr, int rows, const std::string& date,
                                           const GridOptions& options);

}  // namespace pel::grid
