// Where a recorded spectrum lies in the reference atlas of the solar spectrum, as the spectral
// map tab finds it.

#include <QString>

#include "core/program_files.h"
#include "cli/cli.h"
#include "core/print.h"
#include "specmap/line_list.h"
#include "specmap/locator.h"

namespace {

int runLocate(const pel::cli::Args& args) {
    args.expectPositional(1, 1);
    const auto size = args.value("pixel-size");
    // Named as an option, yet required.
    if (!size) throw pel::cli::UsageError("--pixel-size P is needed");
    if (!pel::specmap::parse_pixel_size(*size))
        throw pel::cli::UsageError("--pixel-size must be a positive number, not '" + size->substr(0, 64) + "'");
    // The atlas is an image among the program's resources, not a file the user gives.
    const std::string atlas = pel::resource_path(QStringLiteral("sun_spectre.png")).toStdString();
    try {
        const pel::specmap::AtlasMatch m =
            pel::specmap::locate_spectrum(atlas, args.positional()[0], *size, args.flag("flip"));
        pel::print(pel::specmap::match_line(m));
        // The lines within the matched band are listed only with --lines.
        if (args.flag("lines"))
            for (const auto& line : pel::specmap::lines_in_band(m, pel::specmap::atlas_lines()))
                pel::print(pel::specmap::band_line_text(line));
        return 0;
    } catch (const pel::specmap::LocateError& e) {
        pel::print(e.what());
        return 1;
    }
}

pel::cli::Runner reg{"locate", runLocate};

}  // namespace
