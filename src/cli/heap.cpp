#include "cli/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace pel {

namespace {

std::mutex scopeMutex;
int scopes = 0;

// glibc's own values (malloc(3)): blocks of 128 KiB and more are mapped on their own.
constexpr int kDefaultMmapMax = 65536;
constexpr int kDefaultTrimThreshold = 128 * 1024;

void keepBlocks(std::size_t reserve) {
#if defined(__GLIBC__)
    mallopt(M_MMAP_MAX, 0);                // large blocks from the heap too
    mallopt(M_TRIM_THRESHOLD, INT32_MAX);  // and freed memory kept for reuse
    // Grow the heap once by the whole reserve: freed at once, the untouched block becomes the
    // heap's free top, from which the later blocks are cut.
    void* block = std::malloc(reserve);
    if (!block) return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    std::free(block);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    const std::uintptr_t from = (start + kLargePage - 1) & ~(kLargePage - 1);
    if (end > from && end - from < (std::uintptr_t(1) << 40))  // the block really came from the heap
        madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
#else
    (void)reserve;
#endif
}

void giveBack() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_MAX, kDefaultMmapMax);
    mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
    malloc_trim(0);
#endif
}

}  // namespace

void share_one_heap() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

LargeImageHeap::LargeImageHeap(std::size_t reserve) {
    std::lock_guard lock(scopeMutex);
    if (scopes++ == 0) keepBlocks(reserve);
}

LargeImageHeap::~LargeImageHeap() {
    std::lock_guard lock(scopeMutex);
    if (--scopes == 0) giveBack();
}

}  // namespace pel
