/*
 * Writes the demo data set into the folder named by its one argument, then reports where it went.
 */
#include "cli/cli.h"
#include "core/print.h"
#include "demo/demo_data.h"

namespace {

// Exactly one operand (DIR) is accepted; write_demo_data decides what happens when it is missing.
int runSamples(const pel::cli::Args& args) {
    args.expectPositional(1, 1);
    pel::demo::write_demo_data(args.positional()[0]);
    pel::print("demo data written to", args.positional()[0]);
    return 0;
}

pel::cli::Runner reg{"samples", runSamples};

}  // namespace
