// pelorin-cli: Pelorin's operations for batch use and scripting.
//
// The program answers help, the version and usage errors from the commands' declarations
// (command_list.cpp) with Qt Core alone; for a command it loads the command plugin that does the
// work (core/plugins.h), which brings the image libraries. The plugin shares this program's
// pixel limit, print sink and temporary-file table (libpelorin_base).

#include <QCoreApplication>
#include <QTranslator>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>

#include "cli/cli.h"
#include "cli/command_set.h"
#include "core/pixel_limit.h"
#include "core/plugins.h"
#include "core/print.h"
#include "core/program_files.h"
#include "core/temp_files.h"
#include "pelorin_version.h"

namespace {

// The language of the user's messages as the C library takes it: the first of LC_ALL,
// LC_MESSAGES and LANG that is set ("fr_FR.UTF-8" -> French); English for any other language
// and when none is set.
bool frenchAsked() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return std::strncmp(v, "fr", 2) == 0;
    }
    return false;
}

// The program's own texts are French; other users get the window's English catalogue.
void installCatalogue() {
    if (frenchAsked()) return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(pel::resource_path(QStringLiteral("pelorin_EN.qm"))))
        QCoreApplication::installTranslator(translator);
}

bool isHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "help"; }

}  // namespace

int main(int argc, char** argv) {
    pel::install_temp_file_cleanup();
    // Qt names the program in usage lines after the first argument: give it its plain name.
    static char name[] = "pelorin-cli";
    std::vector<char*> qtArgv(argv, argv + argc);
    qtArgv[0] = name;
    int qtArgc = argc;
    std::optional<QCoreApplication> app;
    auto makeApp = [&] {
        if (app) return;
        app.emplace(qtArgc, qtArgv.data());
        std::setlocale(LC_NUMERIC, "C");
        installCatalogue();
    };
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || isHelp(args[0])) {
        std::cout << pel::cli::usage_text();
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--version" || args[0] == "-v") {
        std::cout << "pelorin-cli " PELORIN_VERSION "\n";
        return 0;
    }
    const pel::cli::Command* cmd = pel::cli::find_command(args[0]);
    if (!cmd) {
        std::cerr << "pelorin-cli: unknown command '" << args[0] << "'\n\n" << pel::cli::usage_text();
        return 2;
    }
    try {
        const pel::cli::Args parsed(*cmd, std::vector<std::string>(args.begin() + 1, args.end()));
        if (parsed.helpAsked()) {
            std::cout << pel::cli::help_text(*cmd);
            return 0;
        }
        // A command that makes its own application runs without this one.
        if (!cmd->ownApplication) makeApp();
        if (const auto mp = parsed.value("max-megapixels")) {
            const auto limit = pel::parse_megapixels(*mp);
            if (!limit) throw pel::cli::UsageError("--max-megapixels must be a number above 0, not '" + *mp + "'");
            pel::set_max_megapixels(*limit);
        }
        auto* commands = pel::load_plugin<pel::cli::CommandSet>(QString::fromStdString(cmd->plugin));
        const int rc = commands->run(*cmd, parsed);
        std::fflush(stdout);
        return rc;
    } catch (const pel::cli::UsageError& e) {
        std::fflush(stdout);
        std::cerr << "pelorin-cli " << cmd->name << ": " << e.what() << "\n" << pel::cli::help_text(*cmd);
        return 2;
    } catch (const std::exception& e) {
        pel::print(e.what());
        std::fflush(stdout);
        return 1;
    }
}
