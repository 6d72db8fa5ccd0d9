#pragma once
// The heliographic grid drawn over a disk image: the limb, the meridians and parallels of the
// visible hemisphere oriented by P and B0, the latitude graduations and the texts of the date and
// angles. Pure geometry in image pixels (x to the right, y downward from the top row, as the
// picture shows); nothing here draws.

#include <array>
#include <opencv2/core.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fits_header.h"
#include "grid/solar_angles.h"

namespace pel::grid {

// A line the grid cannot be drawn without (missing keywords, no disk, a date or P that does not
// read): the message is printed as it stands, in the console's language.
class GridError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Disk centre and radius in picture coordinates: x to the right, y downwards, pixel (column c,
// row j from the top) covering [c, c + 1) x [j, j + 1), so that the centre of a pixel lies at
// c + 0.5, j + 0.5 (the view's and the saved picture's coordinates).
struct DiskGeometry {
    double xc = 0, yc = 0, r = 0;
};

// The disk of an ORVA FITS image of `rows` rows. ORVA counts CENTER_X and CENTER_Y from 0 in the
// stored rows, the first of which is the bottom of the picture: the centre pixel is column
// CENTER_X and picture row rows - 1 - CENTER_Y, so xc = CENTER_X + 0.5 and
// yc = rows - CENTER_Y - 0.5. r = SOLAR_R. nullopt when a keyword is missing or not a number.
std::optional<DiskGeometry> disk_from_header(const FitsHeader& hdr, int rows);

// The centre alone (what turning the image needs), in the same coordinates: nullopt without
// CENTER_X or CENTER_Y.
std::optional<cv::Point2d> centre_from_header(const FitsHeader& hdr, int rows);

// Whether a grid can be drawn for `disk` on a picture of `size`: a finite radius above 0 and a
// limb that crosses the picture (a disk entirely off the picture, or a picture entirely inside a
// disk, shows no limb to draw the grid against).
bool disk_meets_image(const DiskGeometry& disk, cv::Size size);

// The flips the user made of the picture as opened, kept with it: the grid follows them as it
// follows the disk, and turning the picture upright turns it the other way once per mirror.
struct Mirror {
    bool leftRight = false;
    bool topBottom = false;
    // +1 when the picture is not mirrored (or mirrored both ways: a half turn), -1 otherwise.
    int sense() const { return leftRight != topBottom ? -1 : 1; }
    // A point of the picture as opened, where the flips of a picture of `size` put it.
    cv::Point2d apply(const cv::Point2d& p, cv::Size size) const {
        return {leftRight ? size.width - p.x : p.x, topBottom ? size.height - p.y : p.y};
    }
};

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

// What a drawn grid stands on, to read positions back from it: the disk of the picture as
// opened, the angles drawn (radians; p = 0 for a picture already turned), L0 in degrees, and the
// flips of the picture of `imageSize` the grid was mirrored by.
struct GridFrame {
    DiskGeometry disk;
    double p = 0, b0 = 0;
    double l0 = 0;
    Mirror mirror;
    cv::Size imageSize;
};

struct GridOverlay {
    GridFrame frame;
    Polyline limb;                                   // 150 points, first and last equal
    std::vector<Polyline> meridians;                 // 37 lines, -180 to 180 degrees; may hold one point
    std::vector<Polyline> parallels;                 // 19 lines, -90 to 90 degrees
    std::vector<std::array<cv::Point2d, 2>> ticks;   // graduation ticks (line colour)
    std::vector<GridText> graduations;               // latitude texts, centred
    std::vector<GridText> labels;                    // date, P, B0, L0, top-left anchored
};

// Projection of heliographic latitude b and longitude l (from the central meridian, positive
// towards the west limb), radians, onto a picture shown north up and east left, for the disk
// `disk` and angles p, b0 (radians). P is counted eastward from celestial north, so a positive P
// puts the north pole counter-clockwise from the top of the disk:
//   X = r cos b sin l, Y = r cos b cos l, Z = r sin b, N = Z cos B0 - Y sin B0 (towards north),
//   x = xc + X cos P - N sin P, y = yc - N cos P - X sin P.
cv::Point2d project(const DiskGeometry& disk, double b, double l, double p, double b0);

// Heliographic coordinates of a point of the disk, degrees: latitude, longitude from the central
// meridian (Stonyhurst, positive towards the west limb) and Carrington longitude (L0 + the
// longitude, in [0, 360)).
struct Heliographic {
    double lat = 0, lon = 0, carrington = 0;
};

// The point of the visible hemisphere under `pt` (picture coordinates as the grid is drawn,
// flips included): the inverse of project(). nullopt off the disk.
std::optional<Heliographic> heliographic_at(const GridFrame& frame, const cv::Point2d& pt);

// The status bar's text for it: "lat : 20.0° , lon : -30.0° , Carrington : 200.1°" (one decimal).
std::string heliographic_text(const Heliographic& h);

// Index of the point nearest the limb, by |(x - xc)^2 + (y - yc)^2 - r^2| (the first on a tie).
std::size_t nearest_to_limb(const DiskGeometry& disk, const Polyline& points);

struct GridOptions {
    bool graduations = false;  // latitude ticks and texts at both ends of every parallel
    bool pDone = false;        // the image is already turned by P: draw with P = 0 (labels keep P)
    double textHeight = 0;     // height of the date text on screen, in pixels, as laid out
    Mirror mirror;             // flips of the picture since it was opened
    cv::Size imageSize;        // the picture's size (what the flips mirror about)
};

// The overlay for a disk, the date text and its angles. The drawing uses the values of the
// angle texts (0.01 degree). Labels: the date at (50, 10), "P = <P> °" at (50, 20 + h),
// "B0 = <B0> °" at (50, 30 + 2h), "L0 = <L0> ° (CR <rotation>)" at (50, 40 + 3h),
// h = textHeight + 10.
// The graduation ticks point straight out from the disk centre through each end of a parallel,
// 20 pixels long, their texts 50 pixels out. `disk` is the disk of the picture as opened; every
// point drawn is then mirrored by options.mirror (the labels stay in the corner).
GridOverlay grid_overlay(const DiskGeometry& disk, const std::string& date, const AngleTexts& angles,
                         const GridOptions& options);

// The line printed when the overlay cannot be made for lack of ORVA's keywords (translated with
// the console's catalogue).
inline constexpr const char* kMissingKeywords = "Mots clefs manquants dans entête fits";

// The value of the P field (parse_angle); throws GridError naming the text when it is not a
// number.
double p_from_field(const std::string& pText);

// Everything the draw button needs: the disk from the open file's header (a picture of `size`
// as opened), the angles of the date in the date field, and the P the user sees in the P field
// (pText: what the drawing turns by and what the label shows). Throws GridError with the line
// to print: CENTER_X, CENTER_Y or SOLAR_R missing; a radius of 0 or less or a disk that does
// not meet the picture; a date that does not read ("date not understood: ..."); a P that is not
// a number.
GridOverlay grid_for_header(const FitsHeader& hdr, cv::Size size, const std::string& date, const std::string& pText,
                            const GridOptions& options);

}  // namespace pel::grid
