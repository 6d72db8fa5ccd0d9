// The solar grid: the orientation angles of dates, the grid drawn over an ORVA FITS disk as the
// grid tab saves it, and the address of the GONG H-alpha image of a day.

#include <QString>

#include <filesystem>
#include <stdexcept>

#include "cli/cli.h"
#include "cli/grid_module.h"
#include "core/file_names.h"
#include "core/module.h"
#include "core/pixel_limit.h"
#include "core/print.h"
#include "grid/gong.h"
#include "grid/solar_angles.h"

namespace {

using pel::cli::Args;
using pel::cli::UsageError;

// The module beside the program, its full path.
QString modulePath() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto path =
        ec ? std::filesystem::path(pel::cli::kGridModuleFile) : exe.parent_path() / pel::cli::kGridModuleFile;
    return QString::fromStdString(path.string());
}

int runAngles(const Args& args) {
    args.expectPositional(1, -1);
    int rc = 0;
    for (const std::string& date : args.positional()) {
        try {
            const auto a = pel::grid::angle_P_B0(date);
            pel::print(date, a.P, a.B0, a.L0, a.rotation);
        } catch (const pel::grid::DateError& e) {
            pel::print(e.what());
            rc = 1;
        }
    }
    return rc;
}

int runGrid(const Args& args) {
    args.expectPositional(2, 2);
    pel::cli::GridRequest r;
    r.in = args.positional()[0];
    r.out = args.positional()[1];
    pel::check_output_not_input(r.out, {r.in});
    r.date = args.value("date");
    r.p = args.value("p");
    r.maxMegapixels = pel::max_megapixels();
    r.labels = args.flag("labels");
    r.pDone = args.flag("p-done");
    r.rotate = args.flag("rotate");
    if (const auto c = args.integer("colour")) {
        if (*c < 0 || *c > 2) throw UsageError("--colour must be 0, 1 or 2");
        r.colour = static_cast<int>(*c);
    }
    return pel::module_entry_at<pel::cli::GridEntry>(modulePath(), pel::cli::kGridEntryName)(&r);
}

int runGong(const Args& args) {
    const bool fetch = args.flag("fetch");
    if (fetch == args.flag("print-url"))
        throw UsageError("give --print-url DATE or --fetch DATE OUT.jpg: pelorin-cli never opens a browser");
    args.expectPositional(fetch ? 2 : 1, fetch ? 2 : 1);
    std::string out;
    if (fetch) {
        out = args.positional()[1];
        const QString ext = QString::fromStdString(pel::get_extension(pel::short_name(out))).toLower();
        if (ext != QLatin1String("jpg") && ext != QLatin1String("jpeg"))
            throw UsageError("the GONG image is a JPEG: OUT must end in .jpg or .jpeg");
    }
    std::string listing;
    try {
        listing = pel::grid::gong_listing_url(args.positional()[0], args.value("host", pel::grid::kGongDefaultHost));
    } catch (const pel::grid::GongError& e) {
        pel::print(e.what());
        return 1;
    }
    pel::print(listing);
    pel::printFlush();
    return pel::module_entry_at<pel::cli::GongEntry>(modulePath(), pel::cli::kGongEntryName)(
        listing.c_str(), args.positional()[0].c_str(), pel::grid::kGongTimeoutMs, fetch ? out.c_str() : nullptr, pel::max_megapixels());
}

pel::cli::Registrar angles{{"angles", "P, B0, L0 and Carrington rotation of observation dates", "DATE...",
    "Prints one line per date: the date, P (position angle of the solar axis), B0 (heliographic\n"
    "latitude of the disk centre) and L0 (Carrington longitude of the disk centre), in degrees with\n"
    "two decimals, and the number of the Carrington rotation under way. DATE is UTC:\n"
    "YYYY-MM-DDThh:mm:ss (a blank may replace the T, seconds may have a fraction, the time may be\n"
    "hh:mm or left out for midnight). A date that cannot be read prints\n"
    "why and the exit status is 1.",
    {},
    runAngles}};

pel::cli::Registrar grid{{"grid", "draw the heliographic grid over an ORVA FITS disk", "IN.fits OUT.png",
    "Draws the limb and the heliographic grid of the observation date over IN (a FITS disk with ORVA's\n"
    "CENTER_X, CENTER_Y and SOLAR_R) with the date, P, B0 and L0 in the corner, and writes it as a\n"
    "colour picture 800 pixels high to OUT (png or jpg), as the grid tab saves it. The date is\n"
    "DATE-OBS unless --date gives one, P that of the date unless --p gives one. The grid is drawn\n"
    "on the picture shown north up, east left (P counted eastward). --rotate turns the image by P\n"
    "about the disk centre first (clockwise for a positive P, as the tab's button: the north pole\n"
    "comes to the top); add --p-done to draw the upright grid (P = 0) on it.",
    {{"date", "D", "observation date (UTC), instead of DATE-OBS"},
     {"p", "DEG", "the position angle P to draw and turn by, instead of the date's"},
     {"labels", "", "latitude graduations at both ends of every parallel"},
     {"colour", "N", "0 yellow (default), 1 black lines with white texts, 2 white"},
     {"p-done", "", "the image is already turned by P: draw the grid with P = 0"},
     {"rotate", "", "turn the image by P about the disk centre before drawing"}},
    runGrid, true}};

pel::cli::Registrar gong{{"gong", "the GONG H-alpha image of a day: its address, or the image", "DATE [OUT.jpg]",
    "Prints the address of the GONG H-alpha archive's listing of the day of DATE, then fetches the\n"
    "listing (HTTPS, the whole request within 10 s) and prints the address of the image taken\n"
    "nearest DATE (UTC) and how many minutes from it, or why it cannot (exit status 1). With\n"
    "--fetch, then fetches that image (at most 10 MB, within 10 s) and writes it to OUT.jpg once it\n"
    "reads as a JPEG within the pixel limit, and prints OUT and its size. Never opens a browser.",
    {{"print-url", "", "print the addresses (DATE)"},
     {"fetch", "", "also fetch the image into OUT.jpg (DATE OUT.jpg)"},
     {"host", "H", "archive host, name[:port] (default gong2.nso.edu)"}},
    runGong}};

}  // namespace
