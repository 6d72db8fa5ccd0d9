// pelorin-cli: Pelorin's operations for batch use and scripting.

#include <QCoreApplication>
#include <QTranslator>
#include <clocale>
#include <cstdio>
#include <exception>
#include <iostream>

#include "cli/cli.h"
#include "core/print.h"

namespace {

void printUsage() {
    std::cout << "usage: pelorin-cli <command> [options] FILE...\n\n"
                 "Runs Pelorin's operations without the window; prints the lines the console shows.\n"
                 "Exit status: 0 success, 1 the work failed, 2 usage error.\n\n"
                 "Commands:\n";
    for (const auto& [name, cmd] : pel::cli::commands()) {
        std::string padded = name;
        padded.resize(std::max<std::size_t>(padded.size() + 2, 14), ' ');
        std::cout << "  " << padded << cmd.summary << "\n";
    }
    std::cout << "\n'pelorin-cli <command> --help' describes a command.\n";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        printUsage();
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage();
        return 0;
    }
    const auto& cmds = pel::cli::commands();
    auto it = cmds.find(args[0]);
    if (it == cmds.end()) {
        std::cerr << "pelorin-cli: unknown command '" << args[0] << "'\n\n";
        printUsage();
        return 2;
    }
    const pel::cli::Command& cmd = it->second;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const auto& a : rest) {
        if (a == "--") break;
        if (a == "--help" || a == "-h") {
            std::cout << cmd.help;
            if (cmd.help.empty() || cmd.help.back() != '\n') std::cout << "\n";
            return 0;
        }
    }
    try {
        int rc = cmd.run(rest);
        std::fflush(stdout);
        return rc;
    } catch (const pel::cli::UsageError& e) {
        std::fflush(stdout);
        std::cerr << "pelorin-cli " << cmd.name << ": " << e.what() << "\n" << cmd.help;
        if (cmd.help.empty() || cmd.help.back() != '\n') std::cerr << "\n";
        return 2;
    } catch (const std::exception& e) {
        pel::print(e.what());
        std::fflush(stdout);
        return 1;
    }
}
