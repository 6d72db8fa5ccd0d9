// Writes help_table.cpp for the launcher: the usage text and every command's help, as Qt's
// command-line parser words them for the registered commands.
//   help_table_writer OUT.cpp

#include <QCoreApplication>
#include <cstdio>
#include <fstream>
#include <string>

#include "cli/cli.h"

namespace {

// A C++ string literal of `text`; bytes outside printable ASCII are written as octal escapes.
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n\"\n    \"";
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: help_table_writer OUT.cpp\n");
        return 2;
    }
    // The help texts name the program after the first argument, as pelorin-cli's own do.
    static char name[] = "pelorin-cli";
    int qtArgc = 1;
    char* qtArgv[] = {name, nullptr};
    QCoreApplication app(qtArgc, qtArgv);
    std::string text =
        "// Written by help_table_writer from the commands' declarations; not edited by hand.\n"
        "#include \"cli/launcher/help_table.h\"\n\n"
        "namespace pel::cli::launcher {\n\n"
        "const char* const kUsage =\n    " + literal(pel::cli::usage_text()) + ";\n\n"
        "const CommandHelp kCommands[] = {\n";
    for (const auto& [cmdName, cmd] : pel::cli::commands())
        text += "    {" + literal(cmdName) + ",\n    " + literal(pel::cli::help_text(cmd)) + "},\n";
    text += "};\n\nconst std::size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];\n\n"
            "}  // namespace pel::cli::launcher\n";
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << text;
    return out.good() ? 0 : 1;
}
