#include <algorithm>

#include "cli/cli.h"
#include "core/print.h"
#include "select/quality.h"
#include "select/select_list.h"

namespace {

int runQuality(const pel::cli::Args& args) {
    args.expectPositional(1, -1);
    const auto& files = args.positional();
    std::vector<std::string> reasons;
    const std::vector<double> indices = pel::compute_quality_indices(files, {}, {}, 0, &reasons);
    for (const auto& why : reasons)
        if (!why.empty()) pel::print(why);
    auto entries = pel::make_quality_entries(files, indices);
    if (args.flag("sort")) pel::rank_by_quality(entries);
    for (const auto& e : entries) pel::print(pel::quality_text(e.index), e.name);
    // Nothing measured is a failed run; some files measured is a result (the others said why).
    return std::any_of(indices.begin(), indices.end(), [](double q) { return q >= 0; }) ? 0 : 1;
}

pel::cli::Runner reg{"quality", runQuality};

}  // namespace
