#pragma once
// Small helpers on file names and paths (the platform separator is '/').

#include <functional>
#include <string>
#include <vector>

namespace pel {

// Last component of the path: the file name with its extension ("" for a path ending in '/').
std::string short_name(const std::string& file_name);

// Directory part of the path without a trailing separator; "" for a bare file name.
std::string get_dirpath(const std::string& file_name);

// Text after the last '.' of the whole path; the whole path when it holds no '.'.
std::string get_extension(const std::string& file_name);

// The common extension of all paths, or "" (with a printed line naming the first path
// whose extension differs). An empty list gives "".
std::string check_extension(const std::vector<std::string>& file_list);

// True when a file or directory exists at the path.
bool file_exist(const std::string& name);

// Joins a directory and a name with one separator ("" directory gives the name).
std::string join_path(const std::string& dir, const std::string& name);

// Replaces every occurrence of `from` by `to`.
std::string replace_all(std::string text, const std::string& from, const std::string& to);

// Writes a file through a temporary file in the same folder, renamed into place once the
// writer returned true: a failed write leaves the old file whole. `writer` gets the temporary
// path, which keeps the target's extension. Throws IoError when writing or renaming fails.
void write_replacing(const std::string& target, const std::function<bool(const std::string&)>& writer);

}  // namespace pel
