// The mosaic of partial disk scans, as the mosaic tab makes it.

#include <filesystem>

#include "cli/cli.h"
#include "core/file_names.h"
#include "mosaic/mosaic.h"
#include "stack/sharpen.h"

namespace {

int runMosaic(const pel::cli::Args& args) {
    args.expectPositional(1, -1);
    const std::string sharp = args.value("sharp", "1");
    int level = 0;
    if (sharp == "1") level = pel::kSharpLow;
    else if (sharp == "3") level = pel::kSharpHigh;
    else if (sharp != "none") throw pel::cli::UsageError("--sharp must be none, 1 or 3");

    pel::MosaicOptions options;
    const std::string reg = args.value("register", "auto");
    if (reg == "off") options.registration = false;
    else if (reg != "auto") throw pel::cli::UsageError("--register must be auto or off");

    std::vector<std::string> files;
    for (const auto& f : args.positional()) files.push_back(std::filesystem::absolute(f).lexically_normal().string());
    const std::string workDir = args.value("workdir", pel::get_dirpath(files.front()));
    if (!std::filesystem::is_directory(workDir)) throw pel::cli::UsageError("no folder " + workDir);
    const pel::MosaicResult result = pel::run_mosaic(files, workDir, level, {}, options);
    return result.status == pel::MosaicStatus::Done ? 0 : 1;
}

pel::cli::Registrar reg{
    {"mosaic", "join partial scans of the disk into one full disk", "FILE...",
     "Joins two or more of ORVA's strips of one disk (all _disk.png with their logs, or all FITS\n"
     "with CENTER_X, CENTER_Y, SOLAR_R and the ORVA_ box keywords) by multiresolution blending\n"
     "and cuts a square around the disk. With B the first strip's name before its first dot and\n"
     "E the last one's (strips ordered by decreasing disk centre row), it writes into DIR:\n"
     "  B-E.fits                 the joined samples (FITS strips only)\n"
     "  B-E.png                  the mosaic, stretched to 16 bits\n"
     "  B-E_sharp.png, .fits     the sharpened mosaic (the FITS for grey strips only)\n"
     "Exits 1 when the strips cannot be read or overlap by 40 rows or less.",
     {{"sharp", "none|1|3", "sharpening of the copy (default 1; none writes no copy)"},
      {"register", "auto|off",
       "auto (default): each strip moved by the shift measured on its overlap with the one before (its logged place kept, with a line, when the overlap has too little structure); off: placed by the logged disk centres only"},
      {"workdir", "DIR", "where the mosaic is written (default: the folder of the first file)"}},
     runMosaic}};

}  // namespace
