// The mosaic of partial disk scans, as the mosaic tab makes it.

#include <filesystem>

#include "cli/cli.h"
#include "core/file_names.h"
#include "mosaic/mosaic.h"
#include "stack/sharpen.h"

namespace {

int runMosaic(const pel::cli::Args& args) {
    args.expectPositional(1, -1);
    // Default "1" gives the low level, "3" the high one, and "none" leaves level 0. Any other
    // word, "2" included, is a usage error.
    const std::string sharp = args.value("sharp", "1");
    int level = 0;
    if (sharp == "1") level = pel::kSharpLow;
    else if (sharp == "3") level = pel::kSharpHigh;
    else if (sharp != "none") throw pel::cli::UsageError("--sharp must be none, 1 or 3");

    pel::MosaicOptions options;
    const std::string reg = args.value("register", "auto");
    // "auto" keeps the default in MosaicOptions; only "off" changes it.
    if (reg == "off") options.registration = false;
    else if (reg != "auto") throw pel::cli::UsageError("--register must be auto or off");

    std::vector<std::string> files;
    for (const auto& f : args.positional()) files.push_back(std::filesystem::absolute(f).lexically_normal().string());
    // Without --workdir the results go to the folder of the first file, which must exist.
    const std::string workDir = args.value("workdir", pel::get_dirpath(files.front()));
    if (!std::filesystem::is_directory(workDir)) throw pel::cli::UsageError("no folder " + workDir);
    const pel::MosaicResult result = pel::run_mosaic(files, workDir, level, options);
    // Any status but Done gives exit status 1.
    return result.status == pel::MosaicStatus::Done ? 0 : 1;
}

pel::cli::Runner reg{"mosaic", runMosaic};

}  // namespace
