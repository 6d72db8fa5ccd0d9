// Where a recorded spectrum lies in the reference atlas of the solar spectrum, as the spectral
// map tab finds it.

#include <QString>

#include "app/paths.h"
#include "cli/cli.h"
#include "core/print.h"
#include "specmap/line_list.h"
#include "specmap/locator.h"

namespace {

int runLocate(const pel::cli::Args& args) {
    args.expectPositional(1, 1);
    const auto size = args.value("pixel-size");
    if (!size) throw pel::cli::UsageError("--pixel-size P is needed");
    if (!pel::specmap::parse_pixel_size(*size))
        throw pel::cli::UsageError("--pixel-size must be a positive number, not '" + size->substr(0, 64) + "'");
    const std::string atlas = pel::app::resource_path(QStringLiteral("sun_spectre.png")).toStdString();
    try {
        const pel::specmap::AtlasMatch m =
            pel::specmap::locate_spectrum(atlas, args.positional()[0], *size, args.flag("flip"));
        pel::print(pel::specmap::match_line(m));
        if (args.flag("lines"))
            for (const auto& line : pel::specmap::lines_in_band(m, pel::specmap::atlas_lines()))
                pel::print(pel::specmap::band_line_text(line));
        return 0;
    } catch (const pel::specmap::LocateError& e) {
        pel::print(e.what());
        return 1;
    }
}

pel::cli::Registrar reg{{"locate", "find a recorded spectrum in the solar atlas", "--pixel-size P [--flip] [--lines] SPECTRUM",
                         "Reads SPECTRUM (PNG or JPEG, wavelength along the rows), averages the 200 columns about its\n"
                         "middle into a profile brought to the atlas's scale (a 4.8 micron camera on the reference\n"
                         "instrument) and finds it in the atlas by normalised cross-correlation. Prints one line:\n"
                         "the atlas rows of the match, the rows they span, their wavelengths (nm) and the correlation.\n"
                         "With --lines, then one line for each line of the atlas in the band: its wavelength (nm),\n"
                         "species and name, and the row of SPECTRUM (from its top) where it lies.",
                         {{"pixel-size", "P", "pixel size of the camera, in microns (needed)"},
                          {"flip", "", "the spectrum runs the other way (red at the top)"},
                          {"lines", "", "list the atlas lines in the band and their rows in SPECTRUM"}},
                         runLocate}};

}  // namespace
