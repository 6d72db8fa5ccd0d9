#pragma once
// An output file made under a temporary name in its own folder and renamed into place when
// complete, so that a stopped or failed creation leaves no partial file under the real name and
// the old file, if any, stays whole. The temporary name is the one of temp_files.h: it is listed
// for removal by a signal while the output lives, and stale ones of dead processes in the folder
// are cleared first.

#include <filesystem>
#include <memory>
#include <string>

namespace pel {

class TempFileEntry;

class TempOutput {
public:
    // Throws IoError, before anything is written, when the target is a folder, its folder is
    // missing or write-protected, or it exists write-protected.
    explicit TempOutput(std::string target);
    ~TempOutput();  // removes the temporary file unless committed
    TempOutput(const TempOutput&) = delete;
    TempOutput& operator=(const TempOutput&) = delete;

    const std::string& temp() const { return temp_; }
    const std::string& target() const { return target_; }
    // Renames the temporary file to the target, replacing it; a replaced file's permissions are
    // kept. Throws IoError when the temporary file is missing or the rename fails.
    void commit();
    // Removes the temporary file.
    void discard();

private:
    std::string target_, temp_;
    std::filesystem::perms replaced_ = std::filesystem::perms::unknown;
    std::unique_ptr<TempFileEntry> listed_;
    bool done_ = false;
};

}  // namespace pel
