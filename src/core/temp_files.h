#pragma once
// Temporary files of the writes that replace a file (see write_replacing): their names, the
// table of those being written, removed by a signal that ends the process, and the clearing
// of the ones an earlier run killed outright (SIGKILL, a power cut) left behind.
//
// A name reads ".pelorin-tmp-<pid>-<n><ext>" beside the target: "dir/sun.png" is written as
// "dir/.pelorin-tmp-4711-0.png" (hidden; short whatever the target's length, so that it is legal
// wherever the target's name is; the extension kept, as writers choose the format by it), so that
// a later run can tell its process and whether it still runs. Names of earlier versions,
// ".<stem>.pelorin-tmp-<pid>-<n><ext>", are recognised too.

#include <optional>
#include <string>

namespace pel {

// The next temporary path for `target` in this process.
std::string temp_path_for(const std::string& target);

// The process id in such a file name (a name without folder), nullopt when it is not one.
std::optional<long> temp_file_pid(const std::string& name);

// Keeps `path` in the table of temporary files for as long as it lives: a SIGINT, SIGTERM or
// SIGXFSZ ending the process removes it (once install_temp_file_cleanup has run). When the
// table is full the file is simply not listed.
class TempFileEntry {
public:
    explicit TempFileEntry(const std::string& path);
    ~TempFileEntry();
    TempFileEntry(const TempFileEntry&) = delete;
    TempFileEntry& operator=(const TempFileEntry&) = delete;

private:
    int slot_ = -1;
};

// Installs handlers of SIGINT, SIGTERM and SIGXFSZ that remove every listed temporary file and
// then end the process as the signal would have (default action re-raised). A signal that is
// ignored (a background job's SIGINT) stays ignored. pelorin and pelorin-cli call it at start.
void install_temp_file_cleanup();

// Removes the temporary files in `dir` whose process no longer runs; returns how many.
int clear_stale_temp_files(const std::string& dir);

// clear_stale_temp_files once per folder and process (write_replacing calls it before writing).
void clear_stale_temp_files_once(const std::string& dir);

}  // namespace pel
