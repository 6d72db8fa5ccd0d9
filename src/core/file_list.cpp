/*
 * Builds FileList values either from full paths or from a folder and its names, and maps between
 * names and paths with the join and short-name helpers, so path_of and names invert each other for
 * one folder.
 */
#include "core/file_list.h"

#include "core/file_names.h"

namespace pel {

FileList FileList::of_paths(std::vector<std::string> paths) {
    FileList list;
    // An empty list keeps the folder "", and so does a bare first name like "a.fits"; path_of then
    // returns names unchanged.
    if (!paths.empty()) list.folder = get_dirpath(paths.front());
    list.paths = std::move(paths);
    return list;
}

FileList FileList::in_folder(std::string folder, const std::vector<std::string>& names) {
    FileList list;
    list.folder = std::move(folder);
    list.paths.reserve(names.size());
    for (const std::string& n : names) list.paths.push_back(join_path(list.folder, n));
    return list;
}

std::string FileList::path_of(const std::string& name) const { return join_path(folder, name); }

std::vector<std::string> FileList::names() const {
    std::vector<std::string> out;
    out.reserve(paths.size());
    for (const std::string& p : paths) out.push_back(short_name(p));
    return out;
}

}  // namespace pel
