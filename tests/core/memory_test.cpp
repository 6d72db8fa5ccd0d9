// The heap kept for large images: a block freed and asked for again is served from memory the
// process already has, without a page fault per page; after the run the memory goes back.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/memory.h"

namespace {

long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

constexpr std::size_t kSize = 64 << 20;  // eight full-size 16-bit images of 2000 x 2000

// Touches a fresh block of kSize and returns the page faults that took.
long faultsOfABlock() {
    const long before = minorFaults();
    char* p = static_cast<char*>(std::malloc(kSize));
    EXPECT_NE(p, nullptr);
    if (!p) return 0;
    std::memset(p, 1, kSize);
    asm volatile("" : : "r"(p) : "memory");  // the block counts as used: the compiler keeps it
    const long faults = minorFaults() - before;
    std::free(p);
    return faults;
}

TEST(Memory, FreedLargeBlocksAreReusedDuringARunAndGivenBackAfter) {
    pel::share_one_heap();
    const long residentBefore = residentBytes();
    {
        const pel::LargeImageHeap heap;
        faultsOfABlock();
        // Given back to the system and asked for anew, the block would fault once per 4 KiB page.
        EXPECT_LT(faultsOfABlock(), static_cast<long>(kSize / 4096 / 16));
        EXPECT_GE(residentBytes(), residentBefore + static_cast<long>(kSize / 2));  // kept while the run lasts
    }
    EXPECT_LT(residentBytes(), residentBefore + static_cast<long>(kSize / 4));
}

}  // namespace
