#pragma once
// Listing the scans of a directory and ranking them by their quality index.

#include <string>
#include <vector>

namespace pel {

// The names (no directory) of the files of `dir` that match `pattern` (shell wildcards * ? [...],
// case-sensitive, e.g. "*_disk.png"), sorted by name (byte order), so that the list never
// depends on the order in which the file system returns entries. Sub-directories are left out.
// Throws IoError when the directory cannot be listed.
std::vector<std::string> list_images(const std::string& dir, const std::string& pattern);

// True when the name matches the shell wildcard pattern (case-sensitive; '*' also matches a
// leading dot).
bool matches_pattern(const std::string& name, const std::string& pattern);

struct QualityEntry {
    double index = -1;  // img_variance of the file, -1 when it could not be computed
    std::string name;  // as listed
};

// Orders best first: by the numeric index, largest first (so -1, no index, comes last); equal
// indices by name, descending. The order is total, hence the same on every run.
void rank_by_quality(std::vector<QualityEntry>& entries);

// The entries of parallel lists of names and indices, in their order.
std::vector<QualityEntry> make_quality_entries(const std::vector<std::string>& names,
                                               const std::vector<double>& indices);

}  // namespace pel
