// The longitudinal magnetogram from the right and left circular-polarisation scans, as the Magnet
// tab computes and writes it.

#include "cli/cli.h"
#include "core/file_list.h"
#include "core/print.h"
#include "magnet/magnet_colour.h"
#include "magnet/magnet_messages.h"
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
    std::optional<double> clip;
    if (const auto text = args.value("clip")) {
        const auto level = pel::magnet::parse_clip(*text);
        if (!level || !*level) throw UsageError("--clip must be a number above 0, not '" + text->substr(0, 64) + "'");
        clip = *level;
    }
    const pel::magnet::MagnetRun run = pel::magnet::run_magnet(droite, gauche, out_dir, {}, {}, nullptr, clip);
    if (!run.ok) return 1;
    pel::print(pel::tr(pel::magnet::kMsgClip), pel::magnet::clip_text(run.clip));
    return 0;
}

pel::cli::Runner reg{"magnet", runMagnet};

}  // namespace
