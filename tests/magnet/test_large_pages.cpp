#include <gtest/gtest.h>

#include <cstdint>

#include "magnet/large_pages.h"

namespace pel::magnet {
namespace {

// Fills every byte with a pattern of its position, so that a mapping too short or shared with
// another array shows.
void fill(cv::Mat& m, std::uint8_t seed) {
    for (int y = 0; y < m.rows; ++y) {
        std::uint8_t* p = m.ptr<std::uint8_t>(y);
        for (std::size_t i = 0; i < m.cols * m.elemSize(); ++i) p[i] = static_cast<std::uint8_t>(seed + y * 7 + i);
    }
}

TEST(LargePages, ArraysOfEverySizeHoldTheirWholeExtent) {
    struct Case {
        cv::Size size;
        int type;
        bool mapped;  // 2 MB and more are mapped on their own
    };
    const Case cases[] = {{{10, 10}, CV_32F, false},
                          {{1001, 701}, CV_32F, true},   // 2.8 MB: neither pages nor large pages whole
                          {{1024, 512}, CV_32F, true},   // exactly 2 MB
                          {{999, 1003}, CV_8UC3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        cv::Mat a = large_page_mat(c.size, c.type), b = large_page_mat(c.size, c.type);
        ASSERT_EQ(a.size(), c.size);
        ASSERT_EQ(a.type(), c.type);
        ASSERT_TRUE(a.isContinuous());
        EXPECT_EQ(in_large_pages(a), c.mapped);
        fill(a, 1);
        fill(b, 2);
        cv::Mat expect(c.size, c.type);
        fill(expect, 1);
        const cv::Mat shared = a;  // outlives `a`: the memory must stay until the last one goes
        a.release();
        b.release();
        EXPECT_EQ(cv::norm(shared, expect, cv::NORM_INF), 0.0);
    }
}

}  // namespace
}  // namespace pel::magnet
