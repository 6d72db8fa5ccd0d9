#pragma once
// Heap settings for a process that handles large images.
//
// A run allocates and frees tens of full-size images and maps. Left to the defaults, glibc gives
// each of them fresh pages from the system (and takes them back when freed), so every megabyte
// costs hundreds of page faults, each time; on virtual machines a fault is slow enough for this
// to weigh as much as the measuring itself. keep_heap_for_large_images(), called once at the start
// of main(), makes every block come from one heap that keeps what is freed for the next image,
// and asks the system to back that heap with large pages where it can.

#include <cstddef>

namespace pel {

// `reserve` bytes of address space are set aside for the heap at once (not memory: pages are
// given on first use). Returns false when the settings could not all be applied; the process then
// runs with whatever did apply, which is always safe.
bool keep_heap_for_large_images(std::size_t reserve = std::size_t(1) << 30);

}  // namespace pel
