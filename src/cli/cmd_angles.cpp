// The orientation angles of the Sun at observation dates.

#include "cli/cli.h"
#include "core/print.h"
#include "grid/solar_angles.h"

namespace {

using pel::cli::Args;

int runAngles(const Args& args) {
    args.expectPositional(1, -1);
    // Each date is tried on its own: a bad date prints its reason and sets the exit status to 1,
    // but the remaining dates are still computed.
    int rc = 0;
    for (const std::string& date : args.positional()) {
        try {
            const auto a = pel::grid::angle_P_B0(date);
            pel::print(date, a.P, a.B0, a.L0, a.rotation);
        } catch (const pel::grid::DateError& e) {
            pel::print(e.what());
            rc = 1;
        }
    }
    return rc;
}

pel::cli::Runner angles{"angles", runAngles};

}  // namespace
