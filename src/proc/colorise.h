#pragma once
// Colourisation by spectral line: a monochrome solar image becomes an 8-bit colour image whose
// tint recalls the line it was taken in (red H-alpha, violet calcium, blue H-beta, ...).
//
// Each tint is three tone curves applied to the 8-bit reduction v of the image; every curve is a
// function of v alone, so a line is three 256-entry tables. Calcium is then stretched by a gain
// taken from the image's 99.7th percentile.

#include <array>
#include <cstdint>
#include <opencv2/core.hpp>
#include <optional>
#include <string>

namespace pel::proc {

using LevelTable = std::array<std::uint8_t, 256>;

// Entry i = 255 * (i / 255)^(1 / g), truncated. g < 1 darkens the middle tones, g > 1 brightens.
LevelTable gamma_table(double g);

// The tone curves of a line: per plane (red, green, blue) a first gamma and a factor, and one
// final gamma for the three planes.
struct LineCurves {
    std::array<double, 3> gamma1;
    std::array<double, 3> factor;
    double gamma2;
    bool calciumGain;  // stretched afterwards by 127 / (0.5 * P99.7)
};

// The curves of a line name ("H-alpha", "Calcium", "H Beta" or "H Béta", "Pale", "Sodium",
// "Helium", "Magnesium"; exact text); nullptr for any other text.
const LineCurves* line_curves(const std::string& line);

// The red, green and blue tables of a line name (before the calcium gain), built once.
// Throws std::invalid_argument for an unknown name.
const std::array<LevelTable, 3>& line_tables(const std::string& line);

// The text that asks for the automatic choice between calcium, H-alpha and pale.
inline constexpr const char* kAutoLine = "on";

// True for every name Colorise_Image colours with (the line names and "on").
bool is_colour_choice(const std::string& line);

// Brightness peak of the disk in an 8-bit reduction: the most frequent level at or above the
// integer part of the image's Otsu threshold (lowest level on a tie).
int disk_peak(const cv::Mat& v8);

// The line the automatic choice takes for a disk peak: below 98 "Calcium", below 200 "H-alpha",
// else "Pale".
std::string auto_line(int peak);

// The 16-bit image the colours are taken from: 8-bit data spread over the 16-bit range (x 257,
// as the animation does), other depths as unsigned 16-bit.
cv::Mat colour_input(const cv::Mat& image);

// Colours a one-plane image (through colour_input: 8- and 16-bit images of the same picture give
// the same colours).
// Returns CV_8UC3 with planes in red, green, blue order, or an empty Mat when there is nothing to
// show: an empty or unknown name, or a colour image (a line is printed for a colour image).
cv::Mat Colorise_Image(const std::string& line, const cv::Mat& image);

// The colour step of the processing tab's apply: "Aucune" and "None" (the French and English
// texts of no colour) give the image back as it is; any other text goes to Colorise_Image.
// nullopt when there is nothing to show (the view stays as it was).
std::optional<cv::Mat> apply_colour(const std::string& choice, const cv::Mat& image);

}  // namespace pel::proc
