#include "magnet/large_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pel::magnet {

namespace {

// The size of a transparent huge page on x86-64 and of the usual arm64 configuration; elsewhere
// the alignment is merely generous.
constexpr std::size_t kLargePage = std::size_t(2) << 20;

std::size_t roundUp(std::size_t n) { return (n + kLargePage - 1) / kLargePage * kLargePage; }

// The one Linux-only piece of this file. The same on the other desktop systems: on Windows,
// VirtualAlloc with MEM_LARGE_PAGES (needs the "lock pages in memory" right) and VirtualFree; on
// macOS, mmap with VM_FLAGS_SUPERPAGE_SIZE_2MB as its file descriptor argument, and munmap.
#if defined(__linux__) && defined(MADV_HUGEPAGE)

// Maps `len` bytes (a multiple of kLargePage) at a kLargePage boundary; nullptr when the system
// refuses. The over-mapped head and tail are given back at once.
void* mapAligned(std::size_t len) {
    void* raw = mmap(nullptr, len + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kLargePage - 1) & ~(std::uintptr_t(kLargePage) - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + len + kLargePage;
    if (end > aligned + len) munmap(reinterpret_cast<void*>(aligned + len), end - (aligned + len));
    // Advice only: without transparent huge pages the mapping keeps ordinary pages.
    madvise(reinterpret_cast<void*>(aligned), len, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void unmapAligned(void* p, std::size_t len) { munmap(p, len); }

#else

void* mapAligned(std::size_t) { return nullptr; }
void unmapAligned(void*, std::size_t) {}

#endif

class LargePageAllocator final : public cv::MatAllocator {
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data0, size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usage) const override {
        const cv::MatAllocator* heap = cv::Mat::getStdAllocator();
        if (data0) return heap->allocate(dims, sizes, type, data0, step, flags, usage);
        std::size_t total = CV_ELEM_SIZE(type);
        for (int i = dims - 1; i >= 0; --i) {
            if (step) step[i] = total;
            total *= static_cast<std::size_t>(sizes[i]);
        }
        // Below one large page there is nothing to gain.
        void* data = total >= kLargePage ? mapAligned(roundUp(total)) : nullptr;
        if (!data) return heap->allocate(dims, sizes, type, nullptr, step, flags, usage);
        auto* u = new cv::UMatData(this);
        u->data = u->origdata = static_cast<uchar*>(data);
        u->size = total;
        return u;
    }

    bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override { return u != nullptr; }

    void deallocate(cv::UMatData* u) const override {
        if (!u) return;
        unmapAligned(u->origdata, roundUp(u->size));
        delete u;
    }
};

const LargePageAllocator* allocator() {
    // Never destroyed: an array released during the program's exit still finds it.
    static const auto* const instance = new LargePageAllocator;
    return instance;
}

}  // namespace

cv::Mat large_page_mat(cv::Size size, int type) {
    cv::Mat m;
    m.allocator = const_cast<LargePageAllocator*>(allocator());
    m.create(size, type);
    return m;
}

bool in_large_pages(const cv::Mat& m) { return m.u && m.u->currAllocator == allocator(); }

}  // namespace pel::magnet
