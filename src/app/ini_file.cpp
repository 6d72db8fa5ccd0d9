#include "app/ini_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QString>

#include "core/errors.h"
#include "core/file_names.h"

namespace pel::app {

namespace {
// The ini file holds a few short values; anything this large is not one of ours.
constexpr std::uintmax_t kMaxIniBytes = 1 << 20;
// A key written as "key: value" may take up to 1024 characters as written (escapes included):
// longer ones are written as "? key" then ": value".
constexpr std::size_t kMaxPlainKeyChars = 1000;

void writeNode(YAML::Emitter& out, const YAML::Node& node);

bool longKey(const YAML::Node& key) {
    if (!key.IsScalar()) return false;
    YAML::Emitter alone;
    alone.SetOutputCharset(YAML::EscapeNonAscii);
    writeNode(alone, key);
    return alone.size() > kMaxPlainKeyChars;
}

// Writes a node as yaml-cpp would, with three exceptions that keep the text readable back as
// the same mapping: lists and mappings are written in block style (yaml-cpp writes a long key in
// a flow mapping as "?key", which it cannot read), a long key is written as an explicit one, and
// a text holding a control character is always double-quoted (yaml-cpp writes "x\r" bare, and
// the carriage return then reads back as the end of the line).
void writeNode(YAML::Emitter& out, const YAML::Node& node) {
    switch (node.Type()) {
        case YAML::NodeType::Map:
            out << YAML::BeginMap;
            for (const auto& entry : node) {
                out << YAML::Key;
                if (longKey(entry.first)) out << YAML::LongKey;
                writeNode(out, entry.first);
                out << YAML::Value;
                writeNode(out, entry.second);
            }
            out << YAML::EndMap;
            break;
        case YAML::NodeType::Sequence:
            out << YAML::BeginSeq;
            for (const auto& item : node) writeNode(out, item);
            out << YAML::EndSeq;
            break;
        case YAML::NodeType::Scalar: {
            const std::string& text = node.Scalar();
            if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
                out << YAML::DoubleQuoted;
            out << text;
            break;
        }
        default:
            out << node;  // null
    }
}

// A text as valid UTF-8: bytes that are not (a file edited in another encoding) become U+FFFD.
// The writer escapes such bytes as it decodes them, so without this the first text written and
// the one written after reading it back could differ.
std::string validUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

YAML::Node withValidTexts(const YAML::Node& node) {
    switch (node.Type()) {
        case YAML::NodeType::Scalar:
            return YAML::Node(validUtf8(node.Scalar()));
        case YAML::NodeType::Sequence: {
            YAML::Node list(YAML::NodeType::Sequence);
            for (const auto& item : node) list.push_back(withValidTexts(item));
            return list;
        }
        case YAML::NodeType::Map: {
            YAML::Node map(YAML::NodeType::Map);
            for (const auto& entry : node) map[withValidTexts(entry.first)] = withValidTexts(entry.second);
            return map;
        }
        default:
            return node;
    }
}

}  // namespace

IniFile::IniFile() : map_(YAML::NodeType::Map) {
    map_["working_dir"] = "";
    map_["lang"] = "Fr";
}

bool IniFile::load(const std::string& path) {
    YAML::Node node;
    try {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return false;
        const auto size = std::filesystem::file_size(path, ec);
        if (ec || size > kMaxIniBytes) return false;
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        node = YAML::Load(in);
    } catch (const std::exception&) {
        return false;
    }
    // A setting is named by a text. An entry keyed by a list, a mapping or nothing is no setting
    // of any version (and the YAML writer puts an empty list or mapping key, "{}: x", on an
    // indented line that makes the keys after it unreadable): such entries are dropped. Entries
    // are keyed by their text, so that a key given twice is one setting, the last one read, as it
    // is when the file is read again.
    map_ = YAML::Node(YAML::NodeType::Map);
    if (node.IsMap())
        for (const auto& entry : node)
            if (entry.first.IsScalar()) map_[validUtf8(entry.first.Scalar())] = withValidTexts(entry.second);
    return true;
}

bool IniFile::has(const std::string& key) const { return static_cast<bool>(map_[key]); }

std::string IniFile::value(const std::string& key, const std::string& fallback) const {
    const YAML::Node v = map_[key];
    if (!v || !v.IsScalar()) return fallback;
    return v.Scalar();
}

void IniFile::set(const std::string& key, const std::string& value) { map_[key] = value; }

std::string IniFile::text() const {
    YAML::Emitter out;
    out.SetOutputCharset(YAML::EscapeNonAscii);
    writeNode(out, map_);
    std::string s = out.c_str();
    if (s == "{}") s.clear();
    if (!s.empty() && s.back() != '\n') s += '\n';
    return s;
}

void IniFile::save(const std::string& path) const {
    const std::string content = text();
    write_replacing(path, [&](const std::string& tmp) {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << content;
        out.close();
        return static_cast<bool>(out);
    });
}

}  // namespace pel::app
