#include "core/temp_output.h"

#include <unistd.h>

#include "core/errors.h"
#include "core/temp_files.h"

namespace pel {

namespace fs = std::filesystem;

namespace {
constexpr auto kAnyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
}  // namespace

TempOutput::TempOutput(std::string target) : target_(std::move(target)) {
    const fs::path t(target_);
    const std::string dir = t.parent_path().string();
    std::error_code ec;
    const fs::file_status old = fs::status(t, ec);
    if (fs::is_directory(old)) throw IoError("cannot write " + target_ + ": a folder of that name is there");
    if (!dir.empty() && !fs::is_directory(dir, ec)) throw IoError("cannot write " + target_ + ": no folder " + dir);
    if (::access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) != 0)
        throw IoError("cannot write " + target_ + ": the folder " + (dir.empty() ? "." : dir) + " is write-protected");
    // Replacing goes through a rename, which the folder's permissions allow even for a file whose
    // own permissions forbid writing: refuse what the user could not overwrite in place, and a
    // file nobody may write (root may, but a file protected that way was protected on purpose).
    if (fs::exists(old)) {
        if (::access(target_.c_str(), W_OK) != 0 || (old.permissions() & fs::perms::all & kAnyWrite) == fs::perms::none)
            throw IoError("cannot write " + target_ + ": the file is write-protected");
        replaced_ = old.permissions() & fs::perms::mask;
    }
    clear_stale_temp_files_once(dir);
    temp_ = temp_path_for(target_);
    listed_ = std::make_unique<TempFileEntry>(temp_);
}

TempOutput::~TempOutput() { discard(); }

void TempOutput::commit() {
    if (done_) throw IoError("cannot write " + target_);
    std::error_code ec;
    if (!fs::exists(temp_, ec)) {
        discard();
        throw IoError("cannot write " + target_);
    }
    if (replaced_ != fs::perms::unknown) fs::permissions(temp_, replaced_, ec);
    fs::rename(temp_, target_, ec);
    if (ec) {
        const std::string why = ec.message();
        discard();
        throw IoError("cannot write " + target_ + ": " + why);
    }
    done_ = true;
    listed_.reset();
}

void TempOutput::discard() {
    if (done_) return;
    std::error_code ec;
    fs::remove(temp_, ec);
    done_ = true;
    listed_.reset();
}

}  // namespace pel
