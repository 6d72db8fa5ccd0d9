#include "cli/launcher/start_program.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#ifndef PELORIN_CLI_RUN_INSTALLED
#define PELORIN_CLI_RUN_INSTALLED "../libexec/pelorin/pelorin-cli-run"
#endif

namespace pel::cli::launcher {

namespace {

// The places of the command program, relative to the launcher's folder: the build tree keeps it
// in libexec/ beside the launcher; an installed copy in the prefix's libexec folder (bin/ and
// libexec/pelorin/ under one prefix).
constexpr const char* kPlaces[] = {"libexec/pelorin-cli-run", PELORIN_CLI_RUN_INSTALLED};
constexpr std::size_t kLongestPlace = sizeof "libexec/pelorin-cli-run" > sizeof PELORIN_CLI_RUN_INSTALLED
                                          ? sizeof "libexec/pelorin-cli-run"
                                          : sizeof PELORIN_CLI_RUN_INSTALLED;

}  // namespace

// Linux: the launcher's own path from /proc/self/exe, then execv. A Windows build would take
// GetModuleFileNameW and start the program with CreateProcessW, wait for it and return its exit
// code; macOS has _NSGetExecutablePath and the same execv.
// The launcher uses the C library only, so that it loads nothing else.
const char* command_program() {
    static char path[PATH_MAX + kLongestPlace];
    const ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) return "";
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    char* folderEnd = slash != nullptr ? slash + 1 : path;
    for (const char* place : kPlaces) {
        std::strcpy(folderEnd, place);
        if (access(path, X_OK) == 0) return path;
    }
    // Neither exists: the build tree's place, so that the error names a path.
    std::strcpy(folderEnd, kPlaces[0]);
    return path;
}

void replace_process(const char* program, char** argv) { execv(program, argv); }

}  // namespace pel::cli::launcher
