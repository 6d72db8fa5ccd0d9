#pragma once
// Level statistics shared by the processing operations: the 8-bit reduction of a 16-bit image,
// histograms of integer images, and percentiles read from a histogram.

#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

namespace pel::proc {

// The 8-bit reduction: each value divided by 256 and truncated toward zero.
// One plane of any depth (16-bit values give 0..255, 8-bit values give 0, floating values are
// truncated to 16 bits first). Returns CV_8U of the same size.
cv::Mat reduce_to_8bit(const cv::Mat& image);

// Histogram of a one-plane CV_8U (256 bins) or CV_16U (65536 bins) image, counted on both cores.
// Throws std::invalid_argument for any other type.
std::vector<std::uint64_t> histogram(const cv::Mat& image);

// Histogram (256 bins) of the 8-bit reduction of a one-plane image, counted without making the
// reduced image.
std::vector<std::uint64_t> reduced_histogram(const cv::Mat& image);

// The q-th percentile (0..100) of the values a histogram counts, by linear interpolation between
// the two nearest ranks at position q / 100 * (n - 1) (ranks from 0), as numpy's default does.
// Bin i stands for the value i. An empty histogram gives 0.
double percentile(const std::vector<std::uint64_t>& hist, double q);

// The value of rank k (from 0) of the values a histogram counts. k must be below the count.
int value_at_rank(const std::vector<std::uint64_t>& hist, std::uint64_t k);

}  // namespace pel::proc
