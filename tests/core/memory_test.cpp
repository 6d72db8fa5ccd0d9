// The heap kept for large images: a block freed and asked for again is served from memory the
// process already has, without a page fault per page.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

#include "core/memory.h"

namespace {

long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

TEST(Memory, FreedLargeBlocksAreReusedWithoutNewFaults) {
    ASSERT_TRUE(pel::keep_heap_for_large_images());
    constexpr std::size_t kSize = 64 << 20;  // eight full-size 16-bit images of 2000 x 2000
    char* first = static_cast<char*>(std::malloc(kSize));
    ASSERT_NE(first, nullptr);
    std::memset(first, 1, kSize);
    std::free(first);

    const long before = minorFaults();
    char* again = static_cast<char*>(std::malloc(kSize));
    ASSERT_NE(again, nullptr);
    std::memset(again, 2, kSize);
    const long faults = minorFaults() - before;
    EXPECT_EQ(again[kSize - 1], 2);
    std::free(again);
    // Given back to the system and asked for anew, the block would fault once per 4 KiB page.
    EXPECT_LT(faults, static_cast<long>(kSize / 4096 / 16));
}

}  // namespace
