/*
 * Splits paths on their last '/', checks files before they are read or written, and writes outputs
 * through a TempOutput. The checks name the file in an IoError. write_replacing hands the writer a
 * temporary path and commits it only after the writer succeeds.
 */
#include "core/file_names.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/errors.h"
#include "core/print.h"
#include "core/temp_output.h"

namespace pel {

std::string short_name(const std::string& file_name) {
    auto pos = file_name.rfind('/');
    return pos == std::string::npos ? file_name : file_name.substr(pos + 1);
}

std::string get_dirpath(const std::string& file_name) {
    auto pos = file_name.rfind('/');
    if (pos == std::string::npos) return "";
    // A file at the root keeps "/" as its folder, so join_path gives "/name" back rather than
    // "name".
    if (pos == 0) return "/";
    return file_name.substr(0, pos);
}

std::string get_extension(const std::string& file_name) {
    auto pos = file_name.rfind('.');
    // The search covers the whole path, so a dot in a folder name counts: "dir.d/file" gives
    // "d/file".
    return pos == std::string::npos ? file_name : file_name.substr(pos + 1);
}

std::string check_extension(const std::vector<std::string>& file_list) {
    if (file_list.empty()) return "";
    const std::string ext = get_extension(file_list.front());
    for (const auto& f : file_list) {
        // The comparison is exact and case-sensitive: "a.FITS" and "b.fits" differ.
        if (get_extension(f) != ext) {
            print(tr("fichier :"), f, tr("extension inconsistent"));
            return "";
        }
    }
    return ext;
}

bool file_exist(const std::string& name) {
    std::error_code ec;
    // The error_code overload keeps an unreadable path from throwing; it then reads as not
    // existing.
    return !name.empty() && std::filesystem::exists(name, ec);
}

void check_input_file(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // status follows links, so a link to a regular file passes; the folder test comes first so a
    // folder gets its own message.
    const fs::file_status st = fs::status(name, ec);
    if (fs::is_directory(st)) throw IoError("cannot open " + name + ": it is a folder, not a file");
    if (!fs::exists(st)) throw IoError("cannot open " + name + ": no such file");
    if (!fs::is_regular_file(st)) throw IoError("cannot open " + name + ": not a regular file");
    // access adds the permission test that the status cannot give, and errno supplies the system's
    // reason text.
    if (::access(name.c_str(), R_OK) != 0) throw IoError("cannot open " + name + ": " + std::strerror(errno));
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(a, b, ec);
    // A missing path sets ec, so the answer is false instead of an exception.
    return !ec && same;
}

void check_output_not_input(const std::string& output, const std::vector<std::string>& inputs) {
    for (const auto& in : inputs)
        if (same_file(output, in)) throw IoError("cannot write " + output + ": it is the input " + in);
}

std::string join_path(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    // A trailing separator is not doubled: "/data/" and "a.fits" give "/data/a.fits".
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // The search resumes after the inserted text, so a replacement that contains `from` is not
        // replaced again: "a" to "aa" in "aa" gives "aaaa".
        pos += to.size();
    }
    return text;
}

void write_replacing(const std::string& target, const std::function<bool(const std::string&)>& writer) {
    TempOutput out(target);
    // A writer that returns false throws before commit, so the target is never replaced by a
    // failed write.
    if (!writer(out.temp())) throw IoError("cannot write " + target);
    out.commit();
}

}  // namespace pel
