#pragma once
// Heap settings for pelorin-cli, whose every command is one batch run on large images (the
// window keeps the C library's defaults).
//
// glibc only (mallopt, malloc_trim, madvise): a macOS or Windows build would make both calls do
// nothing.
//
// A stacking run allocates and frees tens of full-size images and maps. Left to the defaults,
// glibc gives each of them fresh pages from the system and takes them back when they are freed,
// so every megabyte costs hundreds of page faults, each time; on virtual machines a fault is slow
// enough for this to weigh as much as the measuring itself.

#include <cstddef>

namespace pel {

// Every thread allocates from the one main heap, so that what one thread frees another reuses.
// Call at the start of main(), before any thread is started.
void share_one_heap();

// For its lifetime, every block comes from the main heap, which keeps what is freed for the next
// image and is backed by large pages where the system offers them; `reserve` bytes of address
// space are set aside for it at once (address space only: pages are given on first use). On
// destruction the usual settings come back and the memory kept is returned to the system.
// Scopes may nest; the outermost one counts.
class LargeImageHeap {
public:
    explicit LargeImageHeap(std::size_t reserve = std::size_t(1) << 30);
    ~LargeImageHeap();
    LargeImageHeap(const LargeImageHeap&) = delete;
    LargeImageHeap& operator=(const LargeImageHeap&) = delete;
};

}  // namespace pel
