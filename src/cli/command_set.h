#pragma once
// The interface of pelorin-cli's command plugins (core/plugins.h): the program loads the plugin a
// command names and asks it to run the command.

#include <QtPlugin>

#include "cli/cli.h"

namespace pel::cli {

class CommandSet {
public:
    virtual ~CommandSet() = default;
    // Runs `command` with its parsed arguments: its exit status. Throws UsageError for a malformed
    // command line, any other exception for a failed run.
    virtual int run(const Command& command, const Args& args) = 0;
};

}  // namespace pel::cli

// The IID carries the interface's version: a plugin built for another one is refused.
#define PELORIN_COMMAND_SET_IID "org.pelorin.CommandSet/1"
Q_DECLARE_INTERFACE(pel::cli::CommandSet, PELORIN_COMMAND_SET_IID)
