#include "cli/launcher/start_program.h"

#include <unistd.h>

#include <climits>
#include <cstring>

namespace pel::cli::launcher {

// Linux: the launcher's own path from /proc/self/exe, then execv. A Windows build would take
// GetModuleFileNameW and start the program with CreateProcessW, wait for it and return its exit
// code; macOS has _NSGetExecutablePath and the same execv.
// The launcher uses the C library only, so that it loads nothing else.
const char* command_program() {
    static const char kProgram[] = "libexec/pelorin-cli-run";
    static char path[PATH_MAX + sizeof kProgram];
    const ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) return "";
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    std::strcpy(slash != nullptr ? slash + 1 : path, kProgram);
    return path;
}

void replace_process(const char* program, char** argv) { execv(program, argv); }

}  // namespace pel::cli::launcher
