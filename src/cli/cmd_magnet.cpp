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
    const pel::magnet::MagnetRun run = pel::magnet::run_magnet(droite, gauche, out_dir, {}, nullptr, clip);
    if (!run.ok) return 1;
    pel::print(pel::tr(pel::magnet::kMsgClip), pel::magnet::clip_text(run.clip));
    return 0;
}

pel::cli::Registrar reg{{"magnet", "compute a longitudinal magnetogram from circular-polarisation scans",
    "--right FILE... --left FILE... [--clip LEVEL]",
    "Reads ORVA's FITS scans of the blue (b-) and red (r-) wings of the line through the right and\n"
    "the left circular polarisation, named <root>b-<k>.fits and <root>r-<k>.fits, k = 1..n. The\n"
    "names given must form complete b- and r- series around one root per polarisation; the series\n"
    "are then read as numbered 1..n from the files' folder. Cuts the same square about the disk\n"
    "out of every scan, averages the series and writes into DIR: mag_s.fits (V / I scaled by the\n"
    "intensity at the centre, -32767 outside the disk), mag_cont.fits (continuum), the four series\n"
    "means tmp_b+45.fits (right b-), tmp_r+45.fits (left b-), tmp_b-45.fits (right r-),\n"
    "tmp_r-45.fits (left r-), the 16-bit mag_s.png (magnetogram + 32767) and mag_cont.png, and\n"
    "mag_s_color.png: the magnetogram in colour, white for no field, red for positive and blue for\n"
    "negative field, full colour at LEVEL and beyond (--clip, in the units of mag_s.fits; by\n"
    "default the 99.5th percentile of |field| on the disk), the sky mid grey.",
    {{"right", "FILE", "the files of the right polarisation", true},
     {"left", "FILE", "the files of the left polarisation", true},
     {"workdir", "DIR", "where the results are written (default: the folder of the left files)"},
     {"clip", "LEVEL", "field shown in full colour in mag_s_color.png (default: 99.5th percentile on the disk)"}},
    runMagnet}};

}  // namespace
