#pragma once
// Starting pelorin-cli's command program in place of the launcher (the one platform call of the
// launcher).

namespace pel::cli::launcher {

// The full path of the program that runs the commands: "libexec/pelorin-cli-run" beside the
// running launcher (the build tree), else "../libexec/pelorin/pelorin-cli-run" from the
// launcher's folder (an installed copy). Empty when the launcher's own path cannot be found.
const char* command_program();

// Replaces this process by `program` with the arguments `argv` (argv[0] included); returns only
// on failure, with errno set.
void replace_process(const char* program, char** argv);

}  // namespace pel::cli::launcher
