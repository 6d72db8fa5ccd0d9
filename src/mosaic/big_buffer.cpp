#include "mosaic/big_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace pel {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
// From this size on an array is mapped on its own, aligned to huge pages.
constexpr std::size_t kBig = std::size_t(2) << 20;

// Whole small pages; only the whole huge pages of an array are asked for as such, so that its
// tail costs no more memory than on the heap.
std::size_t mappedSize(std::size_t bytes) { return (bytes + 4095) / 4096 * 4096; }

class BigMatAllocator final : public cv::MatAllocator {
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data0, std::size_t* step,
                           cv::AccessFlag /*flags*/, cv::UMatUsageFlags /*usage*/) const override {
        std::size_t total = CV_ELEM_SIZE(type);
        for (int i = dims - 1; i >= 0; --i) {
            if (step) {
                if (data0 && step[i] != cv::Mat::AUTO_STEP) total = step[i];
                else step[i] = total;
            }
            total *= std::size_t(sizes[i]);
        }
        auto* u = new cv::UMatData(this);
        u->data = u->origdata = data0 ? static_cast<uchar*>(data0) : static_cast<uchar*>(big_alloc(total));
        u->size = total;
        if (data0) u->flags |= cv::UMatData::USER_ALLOCATED;
        return u;
    }
    bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override { return u != nullptr; }
    void deallocate(cv::UMatData* u) const override {
        if (!u) return;
        if (!(u->flags & cv::UMatData::USER_ALLOCATED)) big_free(u->origdata, u->size);
        delete u;
    }
};

}  // namespace

void* big_alloc(std::size_t bytes) {
    if (bytes < kBig) {
        void* p = std::malloc(bytes ? bytes : 1);
        if (!p) throw std::bad_alloc();
        return p;
    }
    // Mapped with a huge page of slack, then trimmed to an aligned start.
    const std::size_t size = mappedSize(bytes);
    void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(raw, aligned - start);
    if (const std::size_t tail = start + size + kHugePage - (aligned + size)) munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* p = reinterpret_cast<void*>(aligned);
    madvise(p, size / kHugePage * kHugePage, MADV_HUGEPAGE);  // a hint: without huge pages the memory is the same
    return p;
}

void big_free(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes < kBig) std::free(p);
    else munmap(p, mappedSize(bytes));
}

cv::MatAllocator* big_mat_allocator() {
    static BigMatAllocator* allocator = new BigMatAllocator;  // outlives every matrix
    return allocator;
}

cv::Mat big_mat(int rows, int cols, int type) {
    cv::Mat m;
    m.allocator = big_mat_allocator();
    m.create(rows, cols, type);
    return m;
}

}  // namespace pel
