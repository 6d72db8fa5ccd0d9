#pragma once
// The part of pelorin-cli's grid and gong commands that draws (Qt Gui) or fetches (Qt Network).
// It lives in a module beside the program, loaded only when one of these commands runs, so that
// every other command starts without those libraries.

#include <optional>
#include <string>

namespace pel::cli {

// File name of the module, beside the command program (libexec/pelorin-cli-run).
inline constexpr const char* kGridModuleFile = "pelorin-cli-grid.so";

struct GridRequest {
    std::string in;                   // the FITS disk
    std::string out;                  // the picture to write (png or jpg)
    std::optional<std::string> date;  // replaces DATE-OBS
    std::optional<std::string> p;     // the P to draw and turn by, instead of the date's
    bool labels = false;              // latitude graduations
    bool pDone = false;               // draw with P = 0
    bool rotate = false;              // turn the image by P about the disk centre first
    int colour = 0;                   // 0 yellow, 1 black lines with white texts, 2 white
    double maxMegapixels = 0;         // the command's pixel limit (the module holds its own copy)
};

// Entry points of the module (looked up by these names).
using GridEntry = int (*)(const GridRequest* request);
// `out`: where to write the image found (a JPEG file), or null to print its address only;
// `maxMegapixels`: the command's pixel limit, which the image must keep to.
using GongEntry = int (*)(const char* listingUrl, const char* date, int timeoutMs, const char* out,
                          double maxMegapixels);
inline constexpr const char* kGridEntryName = "pelorin_cli_grid";
inline constexpr const char* kGongEntryName = "pelorin_cli_gong";

}  // namespace pel::cli
