#pragma once
// Modules beside the program: parts of the window that need large libraries (video playback,
// the network, the plot) are built as modules and loaded the first time they are used, so that
// the window starts without those libraries.
//
// A module is searched in this order:
//   1. <executable dir>/../libexec/pelorin   (an installed program: libexec/pelorin of its prefix)
//   2. <executable dir>/libexec              (the build tree: build/pelorin, build/libexec/)
//   3. the build tree's libexec/ (compiled in, so that tests and benchmarks find it)

#include <QString>

namespace pel {

// Absolute path of module `name`: the first candidate holding it, else its place in the last.
QString module_path(const QString& name);

// The entry point `symbol` of module `name`, loaded at the first call and kept for the process.
// Throws std::runtime_error naming the module when it cannot be found or loaded or lacks the entry.
void* module_entry(const QString& name, const char* symbol);

template <class Entry>
Entry module_entry(const QString& name, const char* symbol) {
    return reinterpret_cast<Entry>(module_entry(name, symbol));
}

// The same for the module file at `path` (a program that finds its modules by other means).
void* module_entry_at(const QString& path, const char* symbol);

template <class Entry>
Entry module_entry_at(const QString& path, const char* symbol) {
    return reinterpret_cast<Entry>(module_entry_at(path, symbol));
}

}  // namespace pel
