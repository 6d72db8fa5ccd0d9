#include "core/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace pel {

bool keep_heap_for_large_images(std::size_t reserve) {
#if defined(__GLIBC__)
    bool ok = mallopt(M_ARENA_MAX, 1) == 1;                      // one heap for every thread
    ok = mallopt(M_MMAP_MAX, 0) == 1 && ok;                      // large blocks from it too
    ok = mallopt(M_TRIM_THRESHOLD, INT32_MAX) == 1 && ok;         // freed memory kept for reuse
    // Grow the heap once by the whole reserve: the pages are not touched, so this costs address
    // space only; freed, the block becomes the heap's free top, from which later blocks are cut.
    void* block = std::malloc(reserve);
    if (!block) return false;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    std::free(block);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    constexpr std::uintptr_t kLarge = std::uintptr_t(2) << 20;  // a large page
    const std::uintptr_t from = (start + kLarge - 1) & ~(kLarge - 1);
    if (end > from) ok = madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE) == 0 && ok;
    return ok;
#else
    (void)reserve;
    return false;
#endif
}

}  // namespace pel
