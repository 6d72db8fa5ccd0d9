#include <filesystem>

#include "cli/cli.h"
#include "core/file_names.h"
#include "stack/stack_run.h"

namespace {

int runStack(const pel::cli::Args& args) {
    args.expectPositional(1, -1);
    pel::StackOptions opt;
    opt.plain = args.flag("plain");
    opt.second = args.value("second", "None");
    const long sharp = args.integer("sharp").value_or(pel::kSharpHigh);
    if (sharp != pel::kSharpLow && sharp != pel::kSharpHigh) throw pel::cli::UsageError("--sharp must be 1 or 3");
    opt.sharpLevel = static_cast<int>(sharp);
    std::vector<std::string> files;
    for (const auto& f : args.positional()) files.push_back(std::filesystem::absolute(f).lexically_normal().string());
    opt.workingDir = args.value("workdir", pel::get_dirpath(files.front()));
    if (!std::filesystem::is_directory(opt.workingDir)) throw pel::cli::UsageError("no folder " + opt.workingDir);
    const pel::StackResult result = pel::run_stack(files, opt);
    return result.ok ? 0 : 1;
}

pel::cli::Registrar reg{
    {"stack", "align a series of disk images on the first and average them", "FILE...",
     "Measures the distortion of every image against the first (32-pixel patches every 10 pixels),\n"
     "corrects it and averages the series. Writes into the working folder (default: the first\n"
     "file's folder), with R the root name (first name's root \"-\" last name's root):\n"
     "  st<name>                        every corrected input (and companion)\n"
     "  R_stack.fits/.png               the mean\n"
     "  R_stack_protus.fits/.png        the mean with the disk blacked out (needs ORVA's log)\n"
     "  R_stack_sharp.fits/.png         the sharpened mean\n"
     "  R_stack_second[_sharp].fits/.png  the companion series' mean and its sharpened version\n"
     "Exits 1 when the run stops (unreadable input, another size, too few bright patches...).",
     {{"plain", "", "add the images without aligning them"},
      {"second", "NAME",
       "also stack the companion series NAME (e.g. clahe, protus): for _x_disk.png the file _x*_NAME.png "
       "of the working folder, corrected with the same fields"},
      {"sharp", "1|3", "sharpening level of the sharpened results (default 3)"},
      {"workdir", "DIR", "the working folder"}},
     runStack}};

}  // namespace
