#pragma once
// The part of pelorin-cli's grid and gong commands that draws (Qt Gui) or fetches (Qt Network);
// with cmd_grid.cpp it makes the grid command plugin, so that every other command starts
// without those libraries.

#include <optional>
#include <string>

namespace pel::cli {

struct GridRequest {
    std::string in;                   // the FITS disk
    std::string out;                  // the picture to write (png or jpg)
    std::optional<std::string> date;  // replaces DATE-OBS
    std::optional<std::string> p;     // the P to draw and turn by, instead of the date's
    bool labels = false;              // latitude graduations
    bool pDone = false;               // draw with P = 0
    bool rotate = false;              // turn the image by P about the disk centre first
    int colour = 0;                   // 0 yellow, 1 black lines with white texts, 2 white
};

// Draws the grid picture under its own QGuiApplication; 0 when written, 1 when refused.
int draw_grid(const GridRequest& request);

// Looks the day's listing up and prints the image nearest `date`; with `out`, then fetches that
// image and writes it there once it reads as a JPEG within the pixel limit. 0 when done.
int print_gong_image(const std::string& listingUrl, const std::string& date, int timeoutMs,
                     const std::string& out = {});

}  // namespace pel::cli
