#include "cli/cli.h"
#include "core/print.h"
#include "demo/demo_data.h"

namespace {

int runSamples(const pel::cli::Args& args) {
    args.expectPositional(1, 1);
    pel::demo::write_demo_data(args.positional()[0]);
    pel::print("demo data written to", args.positional()[0]);
    return 0;
}

pel::cli::Registrar reg{{"samples", "write the demo data set (ORVA-like outputs) into a folder", "DIR",
                         "Writes a deterministic demo data set of ORVA-like outputs into DIR (created when missing):\n"
                         "  stack/    a series of _disk.png scans with logs, _clahe and _protus companions\n"
                         "  mosaic/   three overlapping strips of a large disk as 16-bit PNG with logs and as FITS with keywords\n"
                         "  grid/     FITS disks with DATE-OBS and the disk keywords, on three days (B0 near 0, < 0, > 0)\n"
                         "  helium/   a helium-line disk and its _sum.fits in Complements\n"
                         "  magnet/   right and left circular-polarisation scans of the blue and red wings of a line\n"
                         "            (droite_b-1.fits ... gauche_r-3.fits, ORVA keywords): a bipolar active region\n"
                         "  anim/     a dated series for the animation\n"
                         "  specmap/  a spectrum around H-alpha as a 2.9 micron pixel camera records it, for the spectral map\n"
                         "  ser/      a scan recording (SER) with its _raw.png in Complements\n"
                         "  processing/ disks for each automatic colour choice and a drifting disk to flatten",
                         {},
                         runSamples}};

}  // namespace
