#pragma once
// A system library loaded when it is first needed rather than at start (cfitsio drags libcurl in,
// libx264 is wanted only to write a video), with its entry points resolved by name into a table
// of function pointers that carry the library's own signatures.

#include <QLibrary>

#include <string>

namespace pel {

class LazyLibrary {
public:
    // Loads `file` (a file name, or a name with `version`, e.g. "x264" and "164"); when that
    // fails and `fallback` is given, that name. `what` names the library in messages.
    LazyLibrary(const std::string& what, const QString& file, const QString& version = {},
                const QString& fallback = {});

    // Sets `entry` to the library's `symbol`; the first missing one is kept as the error.
    template <class F>
    void resolve(F& entry, const char* symbol) {
        entry = reinterpret_cast<F>(resolveSymbol(symbol));
    }

    // Empty when the library loaded and every entry resolved.
    const std::string& error() const { return error_; }

private:
    QFunctionPointer resolveSymbol(const char* symbol);

    std::string what_;
    QLibrary library_;
    std::string error_;
};

}  // namespace pel
