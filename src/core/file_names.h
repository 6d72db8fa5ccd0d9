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

// Throws IoError unless `name` is a regular file (or a link to one) that can be opened for
// reading: "cannot open F: no such file", "...: it is a folder, not a file", "...: not a regular
// file", or the system's reason ("Permission denied").
void check_input_file(const std::string& name);

// True when both paths name the same existing file (same device and inode: through links, "./",
// "..", or a second hard link too). False when either does not exist.
bool same_file(const std::string& a, const std::string& b);

// Throws IoError "cannot write OUT: it is the input IN" when `output` is the same file as one of
// `inputs`: an output is written over before its input is read to the end (a trim would replace a
// recording with two of its frames), so no command or dialog may name its input as its output.
void check_output_not_input(const std::string& output, const std::vector<std::string>& inputs);

// Joins a directory and a name with one separator ("" directory gives the name).
std::string join_path(const std::string& dir, const std::string& name);

// Replaces every occurrence of `from` by `to`.
std::string replace_all(std::string text, const std::string& from, const std::string& to);

// Writes a file through a temporary file in the same folder, renamed into place once the
// writer returned true: a failed write leaves the old file whole. `writer` gets the temporary
// path (see temp_files.h), which keeps the target's extension; it is listed for removal by a
// signal while it is written, and stale ones of dead processes in the folder are cleared first.
// A replaced file keeps its permissions. Throws IoError when the target is a folder, its folder
// is missing or write-protected, it exists write-protected (nothing is written then), or writing or renaming fails.
void write_replacing(const std::string& target, const std::function<bool(const std::string&)>& writer);

}  // namespace pel
