#pragma once
// The spectral line locator: a picture of a spectrum (wavelength along the rows) is reduced to a
// one-dimensional profile at the atlas's pixel scale and found in the atlas by normalised
// cross-correlation.

#include <opencv2/core.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pel::specmap {

// The locator cannot run: the message says why (printed as it stands).
class LocateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Width of the profile picture and of the band of columns averaged about the picture's middle.
constexpr int kProfileCols = 400;
constexpr int kProfileBand = 200;

// The camera's pixel size as typed: a decimal number with a point or a comma, surrounding spaces
// allowed. Returns nothing for text that is not one, or for a size that is not above zero.
std::optional<double> parse_pixel_size(std::string_view text);

// Any picture read from a file to 8-bit grey, as a grey read of the file gives it: 16-bit values
// keep their high byte, colour (blue, green, red, with or without alpha) is weighted to luma.
cv::Mat to_grey8(const cv::Mat& picture);

// The profile picture of a spectrum (`template`: CV_8U, one plane, rows along the wavelength).
// If ratio_pix is not 1 the picture is first resized to trunc(rows * ratio_pix) rows (Lanczos,
// 8 x 8 neighbours) and blurred along its rows (Gaussian 5 wide, sigma 4, mirrored border).
// Each row is then averaged over the 200 columns about the middle (all the columns of a picture
// narrower than that) and truncated to 8 bits; the column is repeated 400 times.
// Returns CV_8U, rows x 400. Throws LocateError for an empty picture, a ratio that is not a
// positive number, or one that leaves no row.
cv::Mat synth_spectrum(const cv::Mat& template_, double ratio_pix);

// The (column, row) of the best match of temp_r in img_r: normalised correlation with the means
// removed, the first largest value in row order. Both CV_8U, one plane; temp_r no larger than
// img_r (else LocateError).
cv::Point template_locate(const cv::Mat& img_r, const cv::Mat& temp_r);

// The same match with its normalised correlation (-1..1).
struct MatchPeak {
    cv::Point at;
    double score = 0;
};
MatchPeak best_match(const cv::Mat& img_r, const cv::Mat& temp_r);

// Where a spectrum lies in the atlas.
struct AtlasMatch {
    int startY = 0;       // first atlas row of the matched band
    int height = 0;       // its rows (the profile's rows)
    double startNm = 0;   // wavelength of startY
    double score = 0;     // the normalised correlation at the match, -1..1
    int pictureRows = 0;  // rows of the picture located
    bool flipped = false; // its rows were reversed before the match
};

// The smallest normalised correlation taken for a match. The demo's H-alpha spectrum correlates
// at 0.99 at its place (0.98 with strong noise added, 0.86 to 0.94 with the pixel size off by a
// factor of 1.7 or 2), while pictures without a spectrum find at most: uniform or Gaussian noise
// 0.18, a disk image 0.65, a smooth gradient 0.69, and a band of the spectrum too short to be
// told apart (72 atlas rows) 0.58, at a false place.
constexpr double kMinScore = 0.8;
// The fewest atlas rows a profile must span: a few rows correlate well with many places of the
// atlas (a 7-row picture reaches 0.98 somewhere), so no correlation tells where they lie.
constexpr int kMinProfileRows = 50;

// Locates a grey picture (CV_8U) in the grey atlas (CV_8U, at least 400 columns) for a camera
// of pixelSize microns; `flip` reverses the picture's rows first (a spectrum running the other
// way). Throws LocateError when the pixel size is not above zero, the picture is empty, its
// profile is taller than the atlas, shorter than kMinProfileRows or flat (one value: no
// spectrum), or the best match
// correlates below kMinScore (no reliable match: the line gives the score).
AtlasMatch locate_in_atlas(const cv::Mat& atlasGrey, const cv::Mat& pictureGrey, double pixelSize, bool flip);

// Reads the grey atlas (sun_spectre.png) with the project's image reader. Throws IoError for a
// missing or unreadable file, LocateError for one narrower than 400 columns.
cv::Mat read_atlas(const std::string& path);

// Reads a spectrum picture as 8-bit grey. Throws IoError (missing or unreadable file).
cv::Mat read_spectrum_picture(const std::string& path);

// Everything a location needs, from what the user gave: the pixel size as typed, the picture's
// path (empty: none opened), the flip box; the atlas read from atlasPath. Throws LocateError (a
// pixel size that is not a positive number, no picture, a profile taller than the atlas) or
// IoError (a file missing or unreadable), each with a message to print as it stands.
AtlasMatch locate_spectrum(const std::string& atlasPath, const std::string& picturePath, std::string_view pixelSizeText,
                           bool flip);

// The line the locate command and the tab print: the atlas rows of the band, its number of rows,
// the wavelengths of its first and last rows (nm, two decimals) and the correlation (three
// decimals), in the console's language.
std::string match_line(const AtlasMatch& m);

}  // namespace pel::specmap
