#include "core/file_names.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/errors.h"
#include "core/print.h"
#include "core/temp_files.h"

namespace pel {

namespace {
constexpr auto kAnyWrite = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                          std::filesystem::perms::others_write;
}  // namespace

std::string short_name(const std::string& file_name) {
    auto pos = file_name.rfind('/');
    return pos == std::string::npos ? file_name : file_name.substr(pos + 1);
}

std::string get_dirpath(const std::string& file_name) {
    auto pos = file_name.rfind('/');
    if (pos == std::string::npos) return "";
    if (pos == 0) return "/";
    return file_name.substr(0, pos);
}

std::string get_extension(const std::string& file_name) {
    auto pos = file_name.rfind('.');
    return pos == std::string::npos ? file_name : file_name.substr(pos + 1);
}

std::string check_extension(const std::vector<std::string>& file_list) {
    if (file_list.empty()) return "";
    const std::string ext = get_extension(file_list.front());
    for (const auto& f : file_list) {
        if (get_extension(f) != ext) {
            print(tr("fichier :"), f, tr("extension inconsistent"));
            return "";
        }
    }
    return ext;
}

bool file_exist(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::exists(name, ec);
}

void check_input_file(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(name, ec);
    if (fs::is_directory(st)) throw IoError("cannot open " + name + ": it is a folder, not a file");
    if (!fs::exists(st)) throw IoError("cannot open " + name + ": no such file");
    if (!fs::is_regular_file(st)) throw IoError("cannot open " + name + ": not a regular file");
    if (::access(name.c_str(), R_OK) != 0) throw IoError("cannot open " + name + ": " + std::strerror(errno));
}

std::string join_path(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
    return text;
}

void write_replacing(const std::string& target, const std::function<bool(const std::string&)>& writer) {
    namespace fs = std::filesystem;
    const fs::path t(target);
    const std::string dir = t.parent_path().string();
    std::error_code ec;
    const fs::file_status old = fs::status(t, ec);
    if (fs::is_directory(old)) throw IoError("cannot write " + target + ": a folder of that name is there");
    if (!dir.empty() && !fs::is_directory(dir, ec)) throw IoError("cannot write " + target + ": no folder " + dir);
    if (::access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) != 0)
        throw IoError("cannot write " + target + ": the folder " + (dir.empty() ? "." : dir) + " is write-protected");
    const bool replacing = fs::exists(old);
    // Replacing goes through a rename, which the folder's permissions allow even for a file whose
    // own permissions forbid writing: refuse what the user could not overwrite in place, and a
    // file nobody may write (root may, but a file protected that way was protected on purpose).
    if (replacing && (::access(target.c_str(), W_OK) != 0 || (old.permissions() & fs::perms::all & kAnyWrite) == fs::perms::none))
        throw IoError("cannot write " + target + ": the file is write-protected");
    clear_stale_temp_files_once(dir);

    const std::string tmp = temp_path_for(target);
    const TempFileEntry listed(tmp);
    bool ok = false;
    try {
        ok = writer(tmp);
    } catch (...) {
        fs::remove(tmp, ec);
        throw;
    }
    if (!ok || !fs::exists(tmp, ec)) {
        fs::remove(tmp, ec);
        throw IoError("cannot write " + target);
    }
    // The new file keeps the permissions of the one it replaces.
    if (replacing) fs::permissions(tmp, old.permissions() & fs::perms::mask, ec);
    fs::rename(tmp, t, ec);
    if (ec) {
        const std::string why = ec.message();
        fs::remove(tmp, ec);
        throw IoError("cannot write " + target + ": " + why);
    }
}

}  // namespace pel
