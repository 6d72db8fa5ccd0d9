#pragma once
// The one way the program prints a line: parts joined by single spaces, ended by a line break.
// Lines go to standard output until the window installs its console sink.

#include <charconv>
#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace pel {

// Receives every printed text, line breaks included. An empty sink means standard output.
using PrintSink = std::function<void(std::string_view)>;

// Installs a sink and returns the previous one.
PrintSink setPrintSink(PrintSink sink);

// Writes text as it is (no separator, no line break added).
void printText(std::string_view text);

// Flushes standard output (progress lines that must show at once).
void printFlush();

// Looks a French source text up in the translation catalogue, context "main_wnd_UI".
// Returns the source text when no catalogue is installed or it has no entry.
std::string tr(const char* source);

// Text of one printed part. Floating values use the shortest form that reads back
// exactly ("0.1", "512", "1e-07"), whatever the locale.
inline std::string toText(std::string_view s) { return std::string(s); }
inline std::string toText(const std::string& s) { return s; }
inline std::string toText(const char* s) { return s ? std::string(s) : std::string(); }
inline std::string toText(char c) { return std::string(1, c); }
inline std::string toText(bool b) { return b ? "True" : "False"; }
template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
std::string toText(T v) {
    return std::to_string(v);
}
std::string toText(double v);
inline std::string toText(float v) { return toText(static_cast<double>(v)); }

// Joins the parts by single spaces.
template <class... Parts>
std::string joinParts(const Parts&... parts) {
    std::string line;
    bool first = true;
    ((line += (first ? "" : " "), line += toText(parts), first = false), ...);
    return line;
}

// Prints one line.
template <class... Parts>
void print(const Parts&... parts) {
    printText(joinParts(parts...) + "\n");
}

}  // namespace pel
