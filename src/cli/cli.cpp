/*
 * Turns each command's declaration into a QCommandLineParser and reads one command's arguments
 * into an Args object. It also holds the map of runners that plugins fill through Runner objects
 * at load time. CommandParser serves both help_text and the Args constructor, so the help and the
 * parse see the same options, the common ones included. Args first rewrites argv, hiding negative
 * numbers and turning each value of a many-valued option into its own --name=value. It then reads
 * flags, values, lists and positional arguments from the parser and throws UsageError for a
 * malformed line.
 */
#include "cli/cli.h"

#include <QCommandLineParser>
#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/pixel_limit.h"
#include "core/print.h"

namespace pel::cli {

namespace {

// Built on first use, so Runner objects at namespace scope in other files can register whatever
// order the statics are initialised in; a map keeps the names sorted for runner_names.
std::map<std::string, Run>& runners() {
    static std::map<std::string, Run> r;
    return r;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// Options every command takes.
std::vector<Option> commonOptions() {
    // Appended to each command's own options both when the parser is built and when Args reads the
    // values back, so the two lists stay in step.
    return {{"max-megapixels", "MP",
             "refuse images above MP million pixels before decoding them (default " + toText(kDefaultMaxMegapixels) + ")"}};
}

// A parser that knows the command's options; the command's name comes first among the
// arguments, so that the usage line reads "pelorin-cli [options] NAME ARGUMENTS".
struct CommandParser {
    // Declared before `help`, whose initialiser calls parser.addHelpOption(); members are built in
    // declaration order.
    QCommandLineParser parser;
    QCommandLineOption help = parser.addHelpOption();

    explicit CommandParser(const Command& c) {
        parser.setApplicationDescription(q(c.description));
        // Options after a positional argument still count as options, so flags and files may come
        // in any order.
        parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
        std::vector<Option> all = c.options;
        for (const auto& o : commonOptions()) all.push_back(o);
        for (const auto& o : all) {
            QCommandLineOption option(q(o.name), q(o.description));
            if (!o.value.empty()) option.setValueName(q(o.value));
            parser.addOption(option);
        }
        // The syntax shows the command's name, then its arguments: name "x" with arguments "REF
        // DEF" reads "x REF DEF". With no arguments there is no trailing space.
        parser.addPositionalArgument(q(c.name), q(c.summary), q(c.name + (c.arguments.empty() ? "" : " " + c.arguments)));
    }
};

}  // namespace

const Command* find_command(const std::string& name) {
    for (const Command& c : command_list())
        if (c.name == name) return &c;
    return nullptr;
}

// operator[] assigns, so a second registration of the same name replaces the first.
Runner::Runner(std::string name, Run run) { runners()[std::move(name)] = std::move(run); }

const Run* find_runner(const std::string& name) {
    const auto it = runners().find(name);
    // The pointer refers to the map's node, which stays valid while the map keeps that entry.
    return it == runners().end() ? nullptr : &it->second;
}

std::vector<std::string> runner_names() {
    std::vector<std::string> names;
    for (const auto& [name, run] : runners()) names.push_back(name);
    return names;
}

// Qt names the program after the application's first argument, or "<executable_name>" before
// there is an application: help is answered without one, which starts faster.
namespace {
std::string named(QString help) {
    return help.replace(QLatin1String("<executable_name>"), QLatin1String("pelorin-cli")).toStdString();
}
}  // namespace

// A parser is built only to produce the text; no application object is needed.
std::string help_text(const Command& command) { return named(CommandParser(command).parser.helpText()); }

std::string usage_text() {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs Pelorin's operations without the window; prints the lines the console shows.\n"
        "Exit status: 0 success, 1 the work failed, 2 usage error."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("one of the commands below"),
                                 QStringLiteral("<command> [options] FILE..."));
    std::string text = named(parser.helpText()) + "\nCommands:\n";
    std::vector<const Command*> sorted;
    for (const Command& c : command_list()) sorted.push_back(&c);
    // Only the printed list is sorted; command_list keeps its own order.
    std::sort(sorted.begin(), sorted.end(), [](const Command* a, const Command* b) { return a->name < b->name; });
    for (const Command* c : sorted) {
        const Command& cmd = *c;
        std::string padded = cmd.name;
        // Names are padded to 14 characters, or to their length plus 2 when longer, so the
        // summaries line up. "crop" becomes 14 wide; a 13-letter name becomes 15.
        padded.resize(std::max<std::size_t>(padded.size() + 2, 14), ' ');
        text += "  " + padded + cmd.summary + "\n";
    }
    return text + "\n'pelorin-cli <command> --help' describes a command.\n";
}

Args::Args(const Command& command, const std::vector<std::string>& argv) {
    CommandParser p(command);
    // The parser takes the first entry as the program name; the command's name follows as the
    // first positional argument.
    QStringList list{QStringLiteral("pelorin-cli"), q(command.name)};
    // A negative number ("-5") is an argument, not a short option: hidden from the parser
    // behind a mark that is taken off again below.
    static const QString kNumberMark = QStringLiteral("\x1f");
    // "-5" and "-.5" are numbers; "-" (too short), "-x" and "--5" are not.
    auto isNumber = [](const std::string& a) {
        return a.size() > 1 && a[0] == '-' && (std::isdigit(static_cast<unsigned char>(a[1])) || a[1] == '.');
    };
    // Only a leading mark is removed, so values that never got one pass through unchanged.
    auto unmark = [](QString v) { return (v.startsWith(kNumberMark) ? v.mid(1) : v).toStdString(); };
    // The arguments after an option that takes many become its values, one "--name=value" each.
    const Option* many = nullptr;
    for (const auto& a : argv) {
        // A lone "-" is an argument. Every option, many-valued or not, ends the run of values of
        // the option before it.
        if (a.starts_with("-") && a.size() > 1 && !isNumber(a)) {
            many = nullptr;
            for (const auto& o : command.options)
                if (o.many && a == "--" + o.name) many = &o;
            // The many-valued option itself is not passed on; only its values are, as
            // --name=value.
            if (many) continue;
        } else if (many) {
            // Example: with `right` taking many, "--right a b --left c" becomes "--right=a",
            // "--right=b", "--left=c". A negative number here needs no mark because it follows
            // '='.
            list << q("--" + many->name + "=" + a);
            continue;
        }
        list << (isNumber(a) ? kNumberMark + q(a) : q(a));
    }
    const bool parsed = p.parser.parse(list);
    // Help is looked at before the parse result, so a help request returns without throwing.
    help_ = p.parser.isSet(p.help) || p.parser.isSet(QStringLiteral("help-all"));
    if (help_) return;
    if (!parsed) throw UsageError(p.parser.errorText().toStdString());
    std::vector<Option> all = command.options;
    for (const auto& o : commonOptions()) all.push_back(o);
    for (const auto& o : all) {
        if (!p.parser.isSet(q(o.name))) continue;
        if (o.value.empty()) flags_.push_back(o.name);
        else values_[o.name] = unmark(p.parser.value(q(o.name)));
        if (o.many)
            for (const QString& v : p.parser.values(q(o.name))) lists_[o.name].push_back(unmark(v));
    }
    const QStringList rest = p.parser.positionalArguments();
    // Index 0 is the command's own name, put there above.
    for (qsizetype i = 1; i < rest.size(); ++i) positional_.push_back(unmark(rest[i]));
}

bool Args::flag(const std::string& name) const {
    // A linear search; a command has few flags.
    return std::find(flags_.begin(), flags_.end(), name) != flags_.end();
}

std::optional<std::string> Args::value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string Args::value(const std::string& name, const std::string& fallback) const {
    return value(name).value_or(fallback);
}

std::vector<std::string> Args::values(const std::string& name) const {
    auto it = lists_.find(name);
    // An option that was not given yields an empty list.
    return it == lists_.end() ? std::vector<std::string>() : it->second;
}

long Args::toInteger(const std::string& text, const std::string& what) {
    long v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be consumed: "12abc" and "3.5" stop early, "" is rejected, and an
    // out-of-range value sets ec. All are usage errors naming `what`.
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size())
        throw UsageError(what + " must be a whole number, not '" + text + "'");
    return v;
}

double Args::toNumber(const std::string& text, const std::string& what) {
    double v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size())
        throw UsageError(what + " must be a number, not '" + text + "'");
    return v;
}

std::optional<long> Args::integer(const std::string& name) const {
    auto v = value(name);
    if (!v) return std::nullopt;
    // The message names the option as typed on the command line, "--name".
    return toInteger(*v, "--" + name);
}

std::optional<double> Args::number(const std::string& name) const {
    auto v = value(name);
    if (!v) return std::nullopt;
    return toNumber(*v, "--" + name);
}

void Args::expectPositional(int min, int max) const {
    const int n = static_cast<int>(positional_.size());
    // A negative `max` lifts the upper bound.
    if (n < min || (max >= 0 && n > max)) throw UsageError("wrong number of arguments");
}

}  // namespace pel::cli
