#pragma once
// The readers under fuzzing take file names: each input becomes a fresh file in memory
// (/dev/shm, else /tmp), named after the process so that two fuzzers running side by side never
// share one, and removed at exit.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/print.h"

namespace pel::fuzz {

// The scratch path of this process, with the given suffix (".ser", "_log.txt", ...).
inline const std::string& scratchPath(const char* suffix) {
    static const std::string path = [suffix] {
        const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        static std::string p = std::string(dir) + "/pelorin_fuzz_" + std::to_string(::getpid()) + suffix;
        std::atexit([] { std::remove(p.c_str()); });
        return p;
    }();
    return path;
}

// Writes the bytes to the scratch file and returns its path. A new file each time: rewriting a
// file cut to nothing makes ext4 flush it on close.
inline const std::string& scratchFile(const std::uint8_t* data, std::size_t size, const char* suffix) {
    const std::string& path = scratchPath(suffix);
    std::remove(path.c_str());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

// The readers print their refusals; a fuzzer running a million inputs keeps its output for
// its own reports.
inline void silencePrinting() {
    static const bool once = [] {
        setPrintSink([](std::string_view) {});
        return true;
    }();
    (void)once;
}

}  // namespace pel::fuzz
