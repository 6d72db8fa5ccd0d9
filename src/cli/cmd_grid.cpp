// The grid drawn over an ORVA FITS disk as the grid tab saves it, and the address of the GONG
// H-alpha image of a day (the grid command plugin).

#include <QString>

#include "cli/cli.h"
#include "cli/grid_work.h"
#include "core/file_names.h"
#include "core/print.h"
#include "grid/gong.h"

namespace {

using pel::cli::Args;
using pel::cli::UsageError;

int runGrid(const Args& args) {
    args.expectPositional(2, 2);
    pel::cli::GridRequest r;
    r.in = args.positional()[0];
    r.out = args.positional()[1];
    // Checked before anything is read, so the input cannot be overwritten.
    pel::check_output_not_input(r.out, {r.in});
    r.date = args.value("date");
    r.p = args.value("p");
    r.labels = args.flag("labels");
    r.pDone = args.flag("p-done");
    r.rotate = args.flag("rotate");
    // Without --colour the request keeps its default; given, it must be 0, 1 or 2.
    if (const auto c = args.integer("colour")) {
        if (*c < 0 || *c > 2) throw UsageError("--colour must be 0, 1 or 2");
        r.colour = static_cast<int>(*c);
    }
    return pel::cli::draw_grid(r);
}

int runGong(const Args& args) {
    const bool fetch = args.flag("fetch");
    // Exactly one of the two flags must be set: both or neither is refused.
    if (fetch == args.flag("print-url"))
        throw UsageError("give --print-url DATE or --fetch DATE OUT.jpg: pelorin-cli never opens a browser");
    // --fetch needs DATE and OUT; --print-url needs DATE alone.
    args.expectPositional(fetch ? 2 : 1, fetch ? 2 : 1);
    std::string out;
    if (fetch) {
        out = args.positional()[1];
        // Compared in lower case, so "sun.JPG" and "sun.jpeg" both pass.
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
    // Flushed so the address is out before the fetch, which may wait up to the timeout.
    pel::printFlush();
    // `out` stays empty when only the address is printed.
    return pel::cli::print_gong_image(listing, args.positional()[0], pel::grid::kGongTimeoutMs, out);
}

pel::cli::Runner grid{"grid", runGrid};

pel::cli::Runner gong{"gong", runGong};

}  // namespace
