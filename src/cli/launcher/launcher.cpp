// pelorin-cli: Pelorin's operations for batch use and scripting.
//
// This launcher answers help and usage from texts written at build time and hands every command
// to the command program (libexec/pelorin-cli-run), which loads Qt, OpenCV and the rest. A
// question about the commands costs no library loading; a command costs one more exec.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cli/launcher/help_table.h"
#include "cli/launcher/start_program.h"
#include "pelorin_version.h"

namespace {

using namespace pel::cli::launcher;

const CommandHelp* find_command(std::string_view name) {
    for (std::size_t i = 0; i < kCommandCount; ++i)
        if (name == kCommands[i].name) return &kCommands[i];
    return nullptr;
}

bool is_help(std::string_view arg) { return arg == "--help" || arg == "-h" || arg == "--help-all"; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stdout);
        return 2;
    }
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (first == "--version" || first == "-v") {
        std::fputs("pelorin-cli " PELORIN_VERSION "\n", stdout);
        return 0;
    }
    const CommandHelp* command = find_command(first);
    if (command == nullptr) {
        std::fprintf(stderr, "pelorin-cli: unknown command '%s'\n\n", argv[1]);
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (argc == 3 && is_help(argv[2])) {
        std::fputs(command->help, stdout);
        return 0;
    }
    const char* program = command_program();
    replace_process(program, argv);
    std::fprintf(stderr, "pelorin-cli: cannot start %s: %s\n", program, std::strerror(errno));
    return 1;
}
