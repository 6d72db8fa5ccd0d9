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
    const std::vector<double> indices = *pel::compute_quality_indices(files, {}, 0, &reasons);
    for (const auto& why : reasons)
        if (!why.empty()) pel::print(why);
    auto entries = pel::make_quality_entries(files, indices);
    if (args.flag("sort")) pel::rank_by_quality(entries);
    for (const auto& e : entries) pel::print(pel::quality_text(e.index), e.name);
    // Nothing measured is a failed run; some files measured is a result (the others said why).
    return std::any_of(indices.begin(), indices.end(), [](double q) { return q >= 0; }) ? 0 : 1;
}

pel::cli::Registrar reg{{"quality", "print the sharpness index of images, optionally ranked best first", "FILE...",
                         "Prints one line per file: its quality index (the spread of the Laplacian of the\n"
                         "median-filtered 400 x 400 centre window, in thousandths of the window's mean\n"
                         "brightness, two decimals; larger is sharper) and its name.\n"
                         "Files that cannot be measured (unreadable, or not png, jpg or fits) get -1, after a line\n"
                         "saying why. Exits 1 when no file could be measured.\n"
                         "The images are measured on all cores.",
                         {{"sort", "", "rank the lines best first (-1 last; equal indices by name, descending)"}},
                         runQuality}};

}  // namespace
