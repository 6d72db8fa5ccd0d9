// libFuzzer harness of selection list files: any file is read as names or refused with IoError.
#include <cstdlib>

#include "common/scratch_file.h"
#include "core/errors.h"
#include "core/selection_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto& list = pel::fuzz::scratchFile(data, size, "_sel.txt");
        const auto names = pel::read_selection_list(list);
        // Every name read is one whole line of the file.
        for (const auto& n : names)
            if (n.empty() || n.find('\n') != std::string::npos || n.size() > pel::kMaxSelectionNameBytes) std::abort();
        if (pel::selection_list_paths(list).size() != names.size()) std::abort();
    } catch (const pel::IoError&) {
    }
    return 0;
}
