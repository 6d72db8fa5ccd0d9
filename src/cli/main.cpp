// The program that runs pelorin-cli's commands. Users call the launcher `pelorin-cli`, which
// answers help by itself and starts this program for a command (see launcher/).

#include <QCoreApplication>
#include <QTranslator>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>

#include "app/paths.h"
#include "cli/cli.h"
#include "core/pixel_limit.h"
#include "core/print.h"
#include "core/temp_files.h"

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
    if (translator->load(pel::app::resource_path(QStringLiteral("pelorin_EN.qm"))))
        QCoreApplication::installTranslator(translator);
}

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
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto& cmds = pel::cli::commands();
    auto it = args.empty() ? cmds.end() : cmds.find(args[0]);
    // A command that makes its own application runs without this one.
    if (it == cmds.end() || !it->second.ownApplication) makeApp();
    if (args.empty()) {
        std::cout << pel::cli::usage_text();
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::cout << pel::cli::usage_text();
        return 0;
    }
    if (it == cmds.end()) {
        std::cerr << "pelorin-cli: unknown command '" << args[0] << "'\n\n" << pel::cli::usage_text();
        return 2;
    }
    const pel::cli::Command& cmd = it->second;
    try {
        const pel::cli::Args parsed(cmd, std::vector<std::string>(args.begin() + 1, args.end()));
        if (parsed.helpAsked()) {
            makeApp();
            std::cout << pel::cli::help_text(cmd);
            return 0;
        }
        if (const auto mp = parsed.value("max-megapixels")) {
            const auto limit = pel::parse_megapixels(*mp);
            if (!limit) throw pel::cli::UsageError("--max-megapixels must be a number above 0, not '" + *mp + "'");
            pel::set_max_megapixels(*limit);
        }
        int rc = cmd.run(parsed);
        std::fflush(stdout);
        return rc;
    } catch (const pel::cli::UsageError& e) {
        makeApp();
        std::fflush(stdout);
        std::cerr << "pelorin-cli " << cmd.name << ": " << e.what() << "\n" << pel::cli::help_text(cmd);
        return 2;
    } catch (const std::exception& e) {
        pel::print(e.what());
        std::fflush(stdout);
        return 1;
    }
}
