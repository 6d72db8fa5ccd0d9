#pragma once
// Copying a range of one file into another inside the operating system, without passing the
// bytes through this process: trimming a recording of several gigabytes then costs little more
// than the disk's own work.

#include <QFile>
#include <cstdint>
#include <string>

namespace pel::ser {

// Copies up to `bytes` from the open file `source` (a descriptor, QFile::handle()) at `from` into
// the open file `target` at `to`. Returns how many bytes were copied, from 0 up to `bytes`: the
// caller writes the rest itself. Never throws.
std::uint64_t kernel_copy(int source, std::uint64_t from, QFile& target, std::uint64_t to, std::uint64_t bytes);

}  // namespace pel::ser
