// The longitudinal magnetogram from the right and left circular-polarisation scans, as the Magnet
// tab computes and writes it.

#include "cli/cli.h"
#include "core/file_list.h"
#include "magnet/magnet_run.h"

namespace {

using pel::cli::Args;
using pel::cli::UsageError;

int runMagnet(const Args& args) {
    args.expectPositional(0, 0);
    const pel::FileList droite = pel::FileList::of_paths(args.values("right"));
    const pel::FileList gauche = pel::FileList::of_paths(args.values("left"));
    if (droite.empty()) throw UsageError("no file of the right polarisation (--right FILE...)");
    if (gauche.empty()) throw UsageError("no file of the left polarisation (--left FILE...)");
    // Each series is read from its own files' folder; the results go beside the left scans, the
    // folder the tab writes to when the right list is opened first.
    const std::string out_dir = args.value("workdir", gauche.folder);
    return pel::magnet::run_magnet(droite, gauche, out_dir).ok ? 0 : 1;
}

pel::cli::Runner reg{"magnet", runMagnet};

}  // namespace
