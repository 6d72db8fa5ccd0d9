#include "cli/cli.h"

#include <algorithm>
#include <charconv>

namespace pel::cli {

namespace {
std::map<std::string, Command>& registry() {
    static std::map<std::string, Command> r;
    return r;
}
}  // namespace

Registrar::Registrar(Command c) { registry()[c.name] = std::move(c); }

const std::map<std::string, Command>& commands() { return registry(); }

Args::Args(const std::vector<std::string>& argv, const std::vector<std::string>& flags,
           const std::vector<std::string>& valued) {
    auto isIn = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    bool onlyPositional = false;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (onlyPositional || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            positional_.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = a.substr(2), val;
        bool hasValue = false;
        if (auto eq = name.find('='); eq != std::string::npos) {
            val = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        if (isIn(flags, name)) {
            if (hasValue) throw UsageError("option --" + name + " takes no value");
            flags_.push_back(name);
        } else if (isIn(valued, name)) {
            if (!hasValue) {
                if (i + 1 >= argv.size()) throw UsageError("option --" + name + " needs a value");
                val = argv[++i];
            }
            values_[name] = val;
        } else {
            throw UsageError("unknown option --" + name);
        }
    }
}

bool Args::flag(const std::string& name) const {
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

long Args::toInteger(const std::string& text, const std::string& what) {
    long v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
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
    return toInteger(*v, "--" + name);
}

std::optional<double> Args::number(const std::string& name) const {
    auto v = value(name);
    if (!v) return std::nullopt;
    return toNumber(*v, "--" + name);
}

void Args::expectPositional(int min, int max) const {
    const int n = static_cast<int>(positional_.size());
    if (n < min || (max >= 0 && n > max)) throw UsageError("wrong number of arguments");
}

}  // namespace pel::cli
