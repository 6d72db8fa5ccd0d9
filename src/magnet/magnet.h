#pragma once
// The longitudinal magnetogram from circular-polarisation scans of the two wings of a line.
//
// Each polarisation (right, "droite", and left, "gauche") gives a series of blue-wing images
// (root + "b-" + k + ".fits") and a series of red-wing images (root + "r-" + k + ".fits"), k = 1..n.
// The same square about the solar disk is cut out of every image (each file centred on its own
// ORVA_XC, ORVA_YC), the four series are averaged, and
//   V = (b1 - r1) - (b2 - r2),  I = b1 + r1 + b2 + r2,  continuum = I / 4,
//   magnetogram = V / I * I[yc, xc] inside the disk, -32767 outside,
// where (xc, yc) is the disk centre of the last file read, in the crop: the signal is scaled by the
// intensity at the disk centre, and the disk is the circle of its radius about that centre. All in
// 32-bit floating point, the arrays in the files' own row order (bottom row of the picture first,
// as FITS stores it).

#include <functional>
#include <opencv2/core.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/image_io.h"
#include "core/progress.h"

namespace pel::magnet {

// The crop's half-size is the disk radius of the first file plus this margin (pixels), so that
// the limb and a little sky are kept whatever the small drift of the disk between scans.
inline constexpr int kMargin = 25;
// Magnetogram value outside the disk: once the signed shift (+32767) is applied for a PNG it
// becomes 0, black, while "no field" becomes 32767, mid grey.
inline constexpr float kOutside = -32767.0f;

// Reads image_name + fits_ext: the primary image as CV_32F, NAXIS2 rows by NAXIS1 columns, the
// physical values (BSCALE/BZERO applied) in the file's own row order, without the row reversal
// and the signed shift of read_fits_image. Throws IoError for a missing or unreadable file and for
// one whose primary image is not a single 2-D plane. `reuse`: a CV_32F array of the image's size
// to read into (the scans of a series all have one size), see read_fits_stored.
FitsImage load_fits_image(const std::string& image_name, const std::string& fits_ext, const cv::Mat& reuse = cv::Mat());

// Disk centre (column, row, counted from 0 in the file's row order) and radius, in whole pixels,
// from ORVA's keywords ORVA_XC, ORVA_YC and ORVA_R.
struct DiskKeys {
    int xc = 0, yc = 0, r = 0;
};

// Reads the three keywords; nullopt names the first one missing or not a whole number (`missing`).
std::optional<DiskKeys> disk_keys(const FitsHeader& hdr, std::string* missing = nullptr);

// The crop of one image: columns x1 up to (not including) x2, rows y1 up to (not including) y2.
struct CropBox {
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    int width() const { return x2 - x1; }
    int height() const { return y2 - y1; }
    bool empty() const { return width() <= 0 || height() <= 0; }
    cv::Rect rect() const { return {x1, y1, width(), height()}; }
};

// The square of half-size `delta` about (xc, yc) in an image of `cols` x `rows`: x1 and y1 raised to
// 0 when negative, x2 lowered to cols - 1 and y2 to rows - 1 when larger (so a clamped crop stops
// one column or row short of the image's last one). Empty when the disk lies outside the image.
CropBox crop_box(int xc, int yc, int delta, int cols, int rows);

// The disk centre (column, row) in the crop's coordinates: (xc - x1, yc - y1). The magnetogram is
// normalised there and masked to the disk about it.
cv::Point disk_in_crop(const DiskKeys& keys, const CropBox& crop);

// Sums of the four series (CV_32F, one size) and the number of images added into each sum of a
// polarisation: b1, r1 hold n1 images each (first polarisation), b2, r2 hold n2.
struct SeriesSums {
    cv::Mat b1, r1, b2, r2;
    int n1 = 0, n2 = 0;
};

// Everything the computation returns; all arrays CV_32F of the crop size.
struct Magnetogram {
    cv::Mat magnetogram;  // V / I * I[r0, c0] in the disk (0 where I is 0), -32767 outside
    cv::Mat signal;       // V
    cv::Mat continuum;    // I / 4
    cv::Mat b1, b2;       // means of the b- series, first and second polarisation
    cv::Mat r1, r2;       // means of the r- series, first and second polarisation
    FitsHeader header;    // header of the last file read, its disk and box moved into the crop
    float normIntensity = 0;  // I at the disk centre, the normalisation
    double skyIntensity = 0;  // mean I outside the disk (0 when the crop holds no sky)
};

// Arrays a caller keeps from one magnetogram to the next (the tab for its runs), so that a run of
// the same size finds its memory ready instead of asking the system again for some hundred
// megabytes of fresh pages, each of which costs a fault on first use (slow on virtual machines).
// A finished result is handed back with recycle(); a run takes the arrays that fit and that
// nothing else holds, and makes the others anew. Nothing is kept unless a caller keeps it.
struct MagnetBuffers {
    cv::Mat read;                 // the array the scans are read into
    std::vector<cv::Mat> arrays;  // the float arrays of earlier results

    // Keeps the arrays of a result the caller is done with.
    void recycle(Magnetogram&& m);
    // A CV_32F array of `size` (contents undefined): a kept one that fits and is held by nothing
    // else, or a new one.
    cv::Mat take(cv::Size size);
};

// Adds one crop to the sum of its series; the first crop of a series (an empty `sum`) starts it,
// in an array from `spare` when given.
// Each pixel's sum is formed in the order the crops come, ((c1 + c2) + c3) ..., in float32.
// Row by row on both cores. Throws std::invalid_argument when `crop` is not CV_32FC1 or differs in
// size from the sum.
void add_crop(cv::Mat& sum, const cv::Mat& crop, MagnetBuffers* spare = nullptr);

// Means, V, continuum and magnetogram from the series sums, in one pass over the crop (both
// cores); the means are made in place of the sums, which are taken over. `centre` is the disk
// centre (column, row) inside the crop: the normalisation point, and the centre of the disk of
// `radius` outside which the magnetogram reads -32767. Also gives the intensity at the centre and
// the mean intensity of the sky. Throws std::invalid_argument when the sums differ in size or
// type, a count is below 1 or `centre` lies outside the crop.
// The three new arrays come from `spare` when given.
Magnetogram combine(SeriesSums sums, cv::Point centre, int radius, MagnetBuffers* spare = nullptr);

// The header of the last scan made to describe a crop starting at column x1, stored row y1 of the
// scan: the disk centre (CENTER_X, CENTER_Y, ORVA_XC, ORVA_YC) and the box (ORVA_X1, ORVA_X2,
// ORVA_Y1, ORVA_Y2), where present, moved by the crop's origin, so that the tools that read them
// find the disk in the results.
void move_into_crop(FitsHeader& hdr, const CropBox& crop);

// The level of the field that 99.5 % of the disk's pixels stay within: the percentile of |value|
// over the disk of a magnetogram as written, CV_32F (pixels at -32767 are off the disk) or the
// 16-bit PNG (0 off the disk, 32767 for no field, the level then counted from 32767). 0 when no
// pixel is on the disk. Views and the colour picture are scaled by it, symmetric about no field.
double field_level(const cv::Mat& magnetogram, double percentile = 99.5);

// Reads one input file as load_fits_image() does (name without ".fits", then ".fits").
using FitsReader = std::function<FitsImage(const std::string& image_name, const std::string& fits_ext)>;

// The whole computation on the files WorkDir + root + "b-"/"r-" + k + ".fits" (WorkDir ends with the
// separator), read b-k then r-k for k = 1..nb_filtre1 of the first root, then likewise for the
// second root. The crop's half-size is ORVA_R of the very first file + 25; the disk centre (the
// normalisation point) and radius come from the last file. Each scan is read into one buffer
// that the next scan of the same size reuses; `spare` (optional) lends the arrays of an earlier
// run and keeps the read buffer for the next.
// `progress` is told each file read (files read, files to read); a stop asked through `stop` ends
// the computation after the file being read by throwing Stopped (nothing printed).
// Failures print their lines and return nullopt; the program always goes on:
// - a missing file: "ERROR: Image <path> not found." then "End.";
// - a file that is not a readable 2-D FITS image, a missing or non-integer ORVA_* keyword, a disk
//   outside the image, a crop whose size differs from the first one's, a disk centre outside the
//   crop, an intensity at the disk centre that is not above the sky's, a count below 1: one line
//   saying what and where.
std::optional<Magnetogram> magnetogramme(const std::string& WorkDir, const std::string& racine_filtre1,
                                         const std::string& racine_filtre2, int nb_filtre1, int nb_filtre2,
                                         const Progress& progress = {}, std::stop_token stop = {},
                                         const FitsReader& read = {}, MagnetBuffers* spare = nullptr);

}  // namespace pel::magnet
