#pragma once
// Large arrays of the mosaic (canvases, pyramid levels, the pictures written) on huge pages where
// the system offers them: filling tens of megabytes page by page costs more than the filters that
// run over them, and a 2 MB page is faulted in once instead of 512 times. Small arrays come from
// the ordinary heap. No widgets here.

#include <cstddef>
#include <opencv2/core.hpp>

namespace pel {

// `bytes` of uninitialised memory, never null (throws std::bad_alloc); free it with big_free and
// the same size.
void* big_alloc(std::size_t bytes);
void big_free(void* p, std::size_t bytes) noexcept;

// An allocator for cv::Mat that takes its memory from big_alloc: set it on a matrix before it is
// created (m.allocator = big_mat_allocator(); m.create(...)), or make one with big_mat().
cv::MatAllocator* big_mat_allocator();
cv::Mat big_mat(int rows, int cols, int type);

}  // namespace pel
