#pragma once
// The texts pelorin-cli prints for help and usage, written at build time from the commands'
// own declarations (help_table_writer.cpp), so that the launcher answers them without loading
// the libraries the commands need.

#include <cstddef>

namespace pel::cli::launcher {

struct CommandHelp {
    const char* name;
    const char* help;  // the text of `pelorin-cli NAME --help`
};

extern const char* const kUsage;  // the text of `pelorin-cli --help`
extern const CommandHelp kCommands[];
extern const std::size_t kCommandCount;

}  // namespace pel::cli::launcher
