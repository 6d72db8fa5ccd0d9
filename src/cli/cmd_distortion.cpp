/*
 * Runs the distortion report on exactly two files, passing an optional threshold, rejected below
 * 0, and the --maps value. The report's result is the exit status.
 */
#include "cli/cli.h"
#include "stack/distortion_report.h"

namespace {

int runDistortion(const pel::cli::Args& args) {
    args.expectPositional(2, 2);
    const auto threshold = args.number("threshold");
    if (threshold && *threshold < 0) throw pel::cli::UsageError("--threshold must be 0 or more");
    return pel::report_distortion(args.positional()[0], args.positional()[1], threshold, args.value("maps"));
}

pel::cli::Runner reg{"distortion", runDistortion};

}  // namespace
