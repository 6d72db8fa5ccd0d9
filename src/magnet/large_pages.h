#pragma once
// Fresh arrays of the size of a solar disk crop, backed by large pages where the system offers
// them.
//
// A 1850 x 1850 float array is 13.7 MB: 3,300 ordinary pages, each given by the system on its
// first write through a page fault. On a virtual machine a fault costs several microseconds, so
// filling the seven result arrays of a magnetogram costs more in faults than in arithmetic. Mapped
// on their own, aligned to 2 MB and marked for transparent huge pages, the same arrays take a few
// dozen faults. Where the system has no such pages (or for small arrays) the arrays come from the
// ordinary heap, as any cv::Mat's.
//
// Only the arrays made here carry this allocator; nothing else in the process changes.

#include <opencv2/core.hpp>

namespace pel::magnet {

// A new array of `size` and `type` (contents undefined). It behaves as any cv::Mat: its memory
// goes back to the system when the last Mat sharing it is released.
cv::Mat large_page_mat(cv::Size size, int type);

// Whether `m` lies in memory mapped by large_page_mat() (false for the ordinary heap).
bool in_large_pages(const cv::Mat& m);

}  // namespace pel::magnet
