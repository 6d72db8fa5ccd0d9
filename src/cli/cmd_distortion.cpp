#include "cli/cli.h"
#include "stack/distortion_report.h"

namespace {

int runDistortion(const pel::cli::Args& args) {
    args.expectPositional(2, 2);
    const auto threshold = args.number("threshold");
    if (threshold && *threshold < 0) throw pel::cli::UsageError("--threshold must be 0 or more");
    return pel::report_distortion(args.positional()[0], args.positional()[1], threshold, args.value("maps"));
}

pel::cli::Registrar reg{
    {"distortion", "measure the distortion of an image against a reference, patch by patch", "REF DEF",
     "Measures DEF against REF as the stacking run does: 32-pixel patches every 10 pixels, measured\n"
     "where the smallest reference value in the patch is at least T (default 1000 on the 16-bit\n"
     "scale, 3 for 8-bit images, 0 for scanning-instrument images named with \"halvik\").\n"
     "Prints one line per measured patch in grid order: centre x and y, dx and dy in pixels (the\n"
     "content at (x, y) of REF lies at (x - dx, y - dy) in DEF), then a summary line:\n"
     "  patches measured M skipped S median L max L   (L: displacement lengths in pixels)\n"
     "Exits 1 when an image cannot be read or too few patches were measured to interpolate a field.",
     {{"threshold", "T", "smallest reference value of a measured patch"},
      {"maps", "DIR",
       "also write DIR/dx_map.fits and DIR/dy_map.fits (32-bit float, REF's size, 0 outside the measured "
       "region) and DIR/corrected.png (DEF corrected, 16-bit)"}},
     runDistortion}};

}  // namespace
