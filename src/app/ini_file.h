#pragma once
// The ini file pelorin_ini.yaml: one YAML mapping kept whole in memory, so that keys this
// version does not know survive a run, written back in the mapping's own order, ASCII only.

#include <yaml-cpp/yaml.h>

#include <string>

namespace pel::app {

class IniFile {
public:
    // The default mapping: working_dir "" then lang "Fr".
    IniFile();

    // Reads a file. A missing, unreadable, oversized (over 1 MiB) or invalid file returns false
    // and leaves the default mapping; valid YAML that is not a mapping gives an empty mapping.
    // Entries keyed by a list or a mapping are dropped (no setting is named so).
    bool load(const std::string& path);

    // Text value of a key, or `fallback` when missing or not a plain value.
    std::string value(const std::string& key, const std::string& fallback = std::string()) const;
    bool has(const std::string& key) const;
    // Sets a key in place, or adds it last.
    void set(const std::string& key, const std::string& value);

    // The file's text: a block mapping, non-ASCII escaped, ended by a line break.
    std::string text() const;
    // Writes through a temporary file; throws pel::IoError when it cannot be written.
    void save(const std::string& path) const;

private:
    YAML::Node map_;
};

}  // namespace pel::app
