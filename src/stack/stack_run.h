#pragma once
// The stacking run: a series of disk images aligned on the first by their measured distortion
// fields (or simply added) and averaged, with eclipse and sharpened versions, and optionally a
// companion series (another ORVA output of the same scans) corrected by the same fields.
// No widgets here: the stacking tab and `pelorin-cli stack` both call run_stack().

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/progress.h"
#include "stack/sharpen.h"

namespace pel {

struct StackOptions {
    std::string workingDir;        // outputs are written here; companions and logs are looked up here
    bool plain = false;            // add the images without aligning them
    std::string second = "None";   // companion series: "None", or an ORVA suffix without its "_" ("clahe", "Protus"...)
    int sharpLevel = kSharpHigh;   // level of the sharpened results
};

struct StackResult {
    bool ok = true;                  // false when the run stopped on an error (its line was printed)
    std::vector<std::string> files;  // results, full paths, in the order the list shows them
    std::vector<std::string> names;  // the same, short names
    std::string display;             // the last FITS file written, to show after the run ("" if none)
};

// Runs the stack of `file_list` (full paths, the first is the reference). Prints the run's lines
// ("start dedistord...", "<name> deformed", companion and log messages). An input that cannot be
// read, is not one plane or differs in size from the first, a pair whose distortion cannot be
// measured, or a disk too large for the eclipse image stop the run with one line naming the file
// and the reason; files written so far stay and the result has ok == false. An empty list does
// nothing. `progress` counts the images of the series done (their number in all as the total).
// A stop asked through `stop` ends the run before its next image (or before the results) by
// throwing Stopped: nothing of the run is left (its files are put in place together at its end).
StackResult run_stack(const std::vector<std::string>& file_list, const StackOptions& options,
                      const Progress& progress = {}, std::stop_token stop = {});

// Root name of the outputs: the first input's short name up to its first ".", "-", then the
// last input's short name up to its first "." without its first character
// (_a_disk.png ... _b_disk.png -> "_a_disk-b_disk").
std::string stack_root_name(const std::vector<std::string>& file_list);

// Companion file-name pattern of an input for the companion name `second`: the input's short
// name up to "_disk." (or "_clahe." when the path holds no "_disk."), "*_", `second` in lower
// case, ".png". (_a_disk.png, "Protus" -> "_a*_protus.png")
std::string companion_pattern(const std::string& input, const std::string& second);

// The companion of `dir` for `pattern` ('*' is the only wildcard): the file named like the
// pattern without its '*' (ORVA's <root>_<companion>.png) when it is there, else the first match
// in name order. Files the stacking run writes (written_by_stacking) are never taken.
std::optional<std::string> find_companion(const std::string& dir, const std::string& pattern);

// A name the stacking run writes: its results hold "_stack", its corrected images start with "st".
bool written_by_stacking(const std::string& name);

// Smallest reference value of a measured patch: 0 for images of the scanning instrument (the path
// holds "halvik"), else 1000 on the 16-bit scale, 1000 / 256 (= 3) for 8-bit images.
int stack_threshold(const std::string& first_input, int depth);

}  // namespace pel
