/*
 * Lists the file names of a directory that match a wildcard, in byte order, and pairs names with
 * quality indices into QualityEntry records that rank_by_quality sorts best first.
 */
#include "select/select_list.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "core/errors.h"
#include "core/wildcard.h"

namespace pel {

bool matches_pattern(const std::string& name, const std::string& pattern) { return Wildcard(pattern).matches(name); }

std::vector<std::string> list_images(const std::string& dir, const std::string& pattern) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    const Wildcard wanted(pattern);
    std::error_code ec;
    // An empty dir lists the current directory; the error message still names dir as given.
    fs::directory_iterator it(dir.empty() ? "." : dir, ec), end;
    if (ec) throw IoError("cannot list " + dir + ": " + ec.message());
    for (; it != end; it.increment(ec)) {
        // An error while advancing ends the loop and is thrown after it, so a partly read listing
        // is never returned.
        if (ec) break;
        std::error_code typeError;
        // An entry whose type cannot be read counts as not a directory and is matched like a file.
        if (it->is_directory(typeError)) continue;
        const std::string name = it->path().filename().string();
        if (wanted.matches(name)) names.push_back(name);
    }
    if (ec) throw IoError("cannot list " + dir + ": " + ec.message());
    std::sort(names.begin(), names.end());
    return names;
}

void rank_by_quality(std::vector<QualityEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const QualityEntry& a, const QualityEntry& b) {
        if (a.index != b.index) return a.index > b.index;
        // Equal indices go by name descending, e.g. b.png before a.png, so two distinct names
        // never tie.
        return a.name > b.name;
    });
}

std::vector<QualityEntry> make_quality_entries(const std::vector<std::string>& names,
                                               const std::vector<double>& indices) {
    if (names.size() != indices.size()) throw std::invalid_argument("names and indices differ in number");
    std::vector<QualityEntry> entries;
    entries.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) entries.push_back({indices[i], names[i]});
    return entries;
}

}  // namespace pel
