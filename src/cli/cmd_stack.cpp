/*
 * Checks the stack command's options, makes every input an absolute normalised path, and passes
 * them to run_stack; the exit status is 0 when the result reports ok and 1 otherwise.
 */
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
    // With no --sharp, the level is kSharpHigh. Only kSharpLow and kSharpHigh are accepted.
    const long sharp = args.integer("sharp").value_or(pel::kSharpHigh);
    if (sharp != pel::kSharpLow && sharp != pel::kSharpHigh) throw pel::cli::UsageError("--sharp must be 1 or 3");
    opt.sharpLevel = static_cast<int>(sharp);
    std::vector<std::string> files;
    for (const auto& f : args.positional()) files.push_back(std::filesystem::absolute(f).lexically_normal().string());
    // expectPositional(1, -1) ensures there is a first file, so front() is valid. The default
    // folder comes from that file's absolute path, so a bare file name still yields a folder.
    opt.workingDir = args.value("workdir", pel::get_dirpath(files.front()));
    if (!std::filesystem::is_directory(opt.workingDir)) throw pel::cli::UsageError("no folder " + opt.workingDir);
    const pel::StackResult result = pel::run_stack(files, opt);
    return result.ok ? 0 : 1;
}

pel::cli::Runner reg{"stack", runStack};

}  // namespace
