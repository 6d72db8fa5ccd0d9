#pragma once
// pelorin-cli: the commands as declared in command_list.cpp (name, arguments, options, help),
// and the runners that do their work, registered by the cmd_<name>.cpp files of the command
// plugins. Options are parsed, and usage and --help written, by Qt's QCommandLineParser from
// what each command declares.
//
// Exit codes: 0 success, 1 the work failed (the reason printed), 2 usage error.

#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pel::cli {

// Thrown for a malformed command line; the command's usage is printed and the exit code is 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --name (a flag) or --name VALUE / --name=VALUE when `value` names the value.
struct Option {
    std::string name;
    std::string value;  // empty: a flag
    std::string description;
    // --name V1 V2 ...: the option takes every following argument up to the next option (the
    // values of a repeated option add up).
    bool many = false;
};

class Args;

// The command plugins (core/plugins.h): the grid and gong commands draw and fetch (Qt Gui and
// Qt Network) in a plugin of their own, so that every other command starts without those.
inline constexpr const char* kCommandsPlugin = "pelorin-commands";
inline constexpr const char* kGridPlugin = "pelorin-grid-commands";
// `angles` is arithmetic only: its plugin brings none of the image libraries.
inline constexpr const char* kSolarPlugin = "pelorin-solar-commands";

struct Command {
    std::string name;
    std::string summary;      // one line for the command list
    std::string arguments;    // the arguments after the options, for the usage line: "REF DEF"
    std::string description;  // what the command does, shown by `pelorin-cli NAME --help`
    std::vector<Option> options;
    // The command makes its own Qt application (one that draws needs a QGuiApplication); the
    // others run under a plain QCoreApplication that starts fast.
    bool ownApplication = false;
    // The plugin whose runner does the work.
    std::string plugin = kCommandsPlugin;
};

// Every command, in the order of command_list.cpp.
const std::vector<Command>& command_list();

// The command named `name`, null when there is none.
const Command* find_command(const std::string& name);

using Run = std::function<int(const Args&)>;

// Registers the work of command `name` when its plugin is loaded: `Runner r{"crop", runCrop};`.
struct Runner {
    Runner(std::string name, Run run);
};

// The registered work of `name`, null when no loaded plugin registered it.
const Run* find_runner(const std::string& name);

// The names of every registered runner, sorted.
std::vector<std::string> runner_names();

// The text of `pelorin-cli NAME --help`.
std::string help_text(const Command& command);

// The text of `pelorin-cli --help`: the program's usage and the list of commands.
std::string usage_text();

// The parsed command line of one command: its flags, option values and the other arguments, in
// any order ("--" ends the options). Unknown options and missing values are usage errors.
class Args {
public:
    // `argv` holds the arguments after the command name. Throws UsageError.
    Args(const Command& command, const std::vector<std::string>& argv);

    bool helpAsked() const { return help_; }
    bool flag(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const;
    std::string value(const std::string& name, const std::string& fallback) const;
    // Every value of an option that takes many, in command-line order.
    std::vector<std::string> values(const std::string& name) const;
    // Integer / number value of an option; UsageError when it does not parse.
    std::optional<long> integer(const std::string& name) const;
    std::optional<double> number(const std::string& name) const;
    const std::vector<std::string>& positional() const { return positional_; }
    // UsageError unless the number of positional arguments lies in [min, max] (max -1: any).
    void expectPositional(int min, int max) const;

    static long toInteger(const std::string& text, const std::string& what);
    static double toNumber(const std::string& text, const std::string& what);

private:
    bool help_ = false;
    std::map<std::string, std::string> values_;
    std::map<std::string, std::vector<std::string>> lists_;
    std::vector<std::string> flags_;
    std::vector<std::string> positional_;
};

}  // namespace pel::cli
