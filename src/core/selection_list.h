#pragma once
// Selection list files: "t<seconds>_sel.txt", one short file name per line, in list order.
// The stacking, selection and animation tools save and open them; the names refer to files in
// the list file's own directory.

#include <cstdint>
#include <string>
#include <vector>

namespace pel {

// "t" + seconds since 1970-01-01 00:00 UTC in decimal + "_sel.txt".
std::string selection_list_name(std::int64_t seconds);

// Writes the names, each followed by a line feed, to dir/t<seconds>_sel.txt (seconds: now when
// not given), replacing a file of that name through a temporary file. An empty list writes an
// empty file. Returns the path written. Throws IoError when the file cannot be written.
std::string save_selection_list(const std::string& dir, const std::vector<std::string>& names);
std::string save_selection_list(const std::string& dir, const std::vector<std::string>& names,
                                std::int64_t seconds);

// Reads the names of a list file: each line up to its line break (LF or CR LF; the last line
// may lack one) is a name; empty lines name no file and are skipped.
// Throws IoError naming the file when it cannot be read or is not a list of file names (larger
// than kMaxSelectionListBytes, a NUL byte, a line longer than kMaxSelectionNameBytes).
std::vector<std::string> read_selection_list(const std::string& list_file);

// The names of read_selection_list joined to the list file's directory.
std::vector<std::string> selection_list_paths(const std::string& list_file);

// A million names of 60 characters fit; anything larger is not a list written by these tools.
constexpr std::uintmax_t kMaxSelectionListBytes = 64u << 20;
// The longest path the platform accepts (PATH_MAX); a longer line is not a file name.
constexpr std::size_t kMaxSelectionNameBytes = 4096;

}  // namespace pel
