#pragma once
// pelorin-cli: commands register themselves here; each file cmd_<name>.cpp adds one or more.
//
// Exit codes: 0 success, 1 the work failed (the reason printed), 2 usage error.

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

struct Command {
    std::string name;
    std::string summary;  // one line for the command list
    std::string help;     // full text for `pelorin-cli NAME --help`, starting with the usage line
    std::function<int(const std::vector<std::string>&)> run;  // arguments after the command name
};

// Registers a command at static initialisation: `static Registrar r{{...}};`.
struct Registrar {
    explicit Registrar(Command c);
};

const std::map<std::string, Command>& commands();

// A small option parser: flags (--plain), options with a value (--sharp 3 or --sharp=3) and
// positional arguments, in any order. Unknown options are usage errors.
class Args {
public:
    Args(const std::vector<std::string>& argv, const std::vector<std::string>& flags,
         const std::vector<std::string>& valued);

    bool flag(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const;
    std::string value(const std::string& name, const std::string& fallback) const;
    // Integer / number value of an option; UsageError when it does not parse.
    std::optional<long> integer(const std::string& name) const;
    std::optional<double> number(const std::string& name) const;
    const std::vector<std::string>& positional() const { return positional_; }
    // UsageError unless the number of positional arguments lies in [min, max] (max -1: any).
    void expectPositional(int min, int max) const;

    static long toInteger(const std::string& text, const std::string& what);
    static double toNumber(const std::string& text, const std::string& what);

private:
    std::map<std::string, std::string> values_;
    std::vector<std::string> flags_;
    std::vector<std::string> positional_;
};

}  // namespace pel::cli
