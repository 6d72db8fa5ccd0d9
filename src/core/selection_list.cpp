/*
 * Names, writes and reads selection list files. Reading rejects anything too large, binary or with
 * overlong lines before splitting the text into names, and selection_list_paths turns those names
 * into paths beside the list.
 */
#include "core/selection_list.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/errors.h"
#include "core/file_names.h"

namespace pel {

std::string selection_list_name(std::int64_t seconds) {
    return "t" + std::to_string(seconds) + "_sel.txt";
}

std::string save_selection_list(const std::string& dir, const std::vector<std::string>& names) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return save_selection_list(dir, names, std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

std::string save_selection_list(const std::string& dir, const std::vector<std::string>& names,
                                std::int64_t seconds) {
    const std::string target = join_path(dir, selection_list_name(seconds));
    write_replacing(target, [&](const std::string& tmp) {
        std::ofstream out(tmp, std::ios::binary);
        for (const auto& n : names) out << n << '\n';
        out.close();
        // Closing first flushes the buffer, so a write that fails only then still reports failure
        // to write_replacing.
        return !out.fail();
    });
    return target;
}

std::vector<std::string> read_selection_list(const std::string& list_file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A directory or a missing path fails here, before its size is asked.
    if (!fs::is_regular_file(list_file, ec)) throw IoError("cannot open " + list_file + ": no such file");
    const auto size = fs::file_size(list_file, ec);
    if (ec) throw IoError("cannot read " + list_file + ": " + ec.message());
    // The size is checked before the whole file is read into memory.
    if (size > kMaxSelectionListBytes)
        throw IoError("cannot read " + list_file + ": not a selection list (" + std::to_string(size) + " bytes)");
    std::ifstream in(list_file, std::ios::binary);
    if (!in) throw IoError("cannot open " + list_file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw IoError("cannot read " + list_file);
    if (text.find('\0') != std::string::npos)
        throw IoError("cannot read " + list_file + ": not a selection list (binary data)");

    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::size_t stop = end;
        // A CR just before the LF belongs to the line break: the text a, CR, LF, LF, b gives the
        // names a and b, the empty middle line skipped.
        if (stop > start && text[stop - 1] == '\r') --stop;
        if (stop - start > kMaxSelectionNameBytes)
            throw IoError("cannot read " + list_file + ": not a selection list (a line of " +
                          std::to_string(stop - start) + " bytes)");
        if (stop > start) names.emplace_back(text, start, stop - start);
        // On a last line without LF, end is the text's size, so start passes it and the loop ends.
        start = end + 1;
    }
    return names;
}

std::vector<std::string> selection_list_paths(const std::string& list_file) {
    const std::string dir = get_dirpath(list_file);
    std::vector<std::string> paths;
    for (const auto& n : read_selection_list(list_file)) paths.push_back(join_path(dir, n));
    return paths;
}

}  // namespace pel
