// The one Linux-only call of the SER code.
//   Linux:   copy_file_range (below).
//   macOS:   no ranged equivalent (fcopyfile and clonefile copy whole files): return 0.
//   Windows: FSCTL_DUPLICATE_EXTENTS_TO_FILE through DeviceIoControl on ReFS volumes only; else
//            return 0.
// With 0 the caller copies the bytes itself from its mapping of the source.
#include "ser/kernel_copy.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace pel::ser {

std::uint64_t kernel_copy(int source, std::uint64_t from, QFile& target, std::uint64_t to, std::uint64_t bytes) {
    const int in = source;
    const int out = target.handle();
    if (in < 0 || out < 0) return 0;
    loff_t inOff = static_cast<loff_t>(from), outOff = static_cast<loff_t>(to);
    std::uint64_t left = bytes;
    while (left > 0) {
        const ssize_t n = ::copy_file_range(in, &inOff, out, &outOff, std::min<std::uint64_t>(left, 1u << 30), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        left -= static_cast<std::uint64_t>(n);
    }
    return bytes - left;
}

}  // namespace pel::ser
