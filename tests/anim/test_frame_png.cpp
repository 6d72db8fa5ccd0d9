/*
 * Checks the animation's own PNG writer. frame_deflate's streams are inflated by zlib's uncompress
 * and compared byte for byte, covering runs, noise and skewed histograms, with a bound near stored
 * size. write_frame_png files are read back with read_png and must match every sample, for grey
 * and colour. They must also stay within 1% of the size write_png gives.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "anim/frame_png.h"
#include "anim_fixtures.h"
#include "core/errors.h"
#include "core/png_file.h"

namespace {

using pel::testing::TempDir;

// The bytes back from a zlib stream through zlib itself; empty when it refuses the stream.
std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& z, std::size_t size) {
    // The spare byte lets a stream that inflates to too many bytes come back longer and compare
    // unequal, or fail and come back empty.
    std::vector<std::uint8_t> out(size + 1);
    // uncompress reads the buffer capacity from length and writes the inflated size back into it.
    uLongf length = out.size();
    if (uncompress(out.data(), &length, z.data(), z.size()) != Z_OK) return {};
    out.resize(length);
    return out;
}

TEST(FramePng, ZlibReadsBackEveryKindOfStream) {
    std::mt19937 rng(7);
    auto noise = [&](std::size_t n, int levels) {
        std::vector<std::uint8_t> v(n);
        for (auto& b : v) b = static_cast<std::uint8_t>(rng() % static_cast<unsigned>(levels));
        return v;
    };
    std::vector<std::uint8_t> runs(400000, 0);
    // A 9 every 7919 bytes leaves zero runs of 7918, far longer than the 258-byte longest deflate
    // match.
    for (std::size_t i = 1000; i < runs.size(); i += 7919) runs[i] = 9;  // long runs across blocks
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"one byte", {42}},
        {"two symbols", {0, 0, 0, 0, 1}},
        {"runs of 258 and more across blocks", runs},
        {"noise of 256 levels (stored blocks)", noise(300000, 256)},
        {"noise of 5 levels (Huffman codes)", noise(300000, 5)},
        {"a skewed histogram (deep codes, limited to 15 bits)", [] {
             std::vector<std::uint8_t> v;
             // Symbol 2s + 1 appears 2^s times, doubling each time up to 2^17, so code lengths by
             // frequency alone would exceed 15 bits.
             for (int s = 0; s < 24; ++s) v.insert(v.end(), std::size_t{1} << (s < 18 ? s : 17), static_cast<std::uint8_t>(2 * s + 1));
             return v;
         }()},
    };
    for (const Case& c : cases) {
        const auto z = pel::frame_deflate(c.data.data(), c.data.size());
        EXPECT_EQ(inflated(z, c.data.size()), c.data) << c.what;
        // Stored blocks cost a few bytes per block plus header and checksum; for 300000 bytes the
        // bound is 300316.
        EXPECT_LE(z.size(), c.data.size() + c.data.size() / 1000 + 16) << c.what << ": never much more than stored";
    }
    // The 400000 bytes of runs must shrink below 4000.
    EXPECT_LT(pel::frame_deflate(runs.data(), runs.size()).size(), 4000u);
}

TEST(FramePng, ReadsBackAsWrittenGreyAndColour) {
    TempDir dir;
    std::mt19937 rng(3);
    // A disk with noise on a black sky, as frames are; odd sizes, a row longer than a block.
    auto frame = [&](int w, int h, int planes) {
        cv::Mat m(h, w, CV_MAKETYPE(CV_16U, planes));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * planes; ++x) {
                // Samples are interleaved, so x / planes is the pixel column.
                const double r = std::hypot(x / planes - w / 2.0, y - h / 2.0);
                // Inside the disk a sample is 30000 + 7x plus noise below 900; the sky is 0.
                m.ptr<std::uint16_t>(y)[x] = r < 0.4 * std::min(w, h) ? static_cast<std::uint16_t>(30000 + x * 7 + rng() % 900) : 0;
            }
        return m;
    };
    // A 70001-wide grey row is 140002 bytes, longer than one 65535-byte stored block.
    const cv::Mat images[] = {frame(1, 1, 1), frame(301, 203, 1), frame(257, 129, 3), frame(70001, 3, 1),
                              cv::Mat(40, 50, CV_16UC3, cv::Scalar(65535, 0, 1234))};
    for (const cv::Mat& img : images) {
        const std::string path = dir.file("f.png");
        pel::write_frame_png(path, img);
        const cv::Mat back = pel::read_png(path);
        ASSERT_EQ(back.type(), img.type()) << img.size;
        // A NORM_INF of 0 means no sample differs.
        EXPECT_EQ(cv::norm(back, img, cv::NORM_INF), 0) << img.size << " x" << img.channels();
    }
    // An 8-bit image is refused with IoError, and so is a path in a folder that does not exist.
    EXPECT_THROW(pel::write_frame_png(dir.file("g.png"), cv::Mat(4, 4, CV_8UC1)), pel::IoError);
    EXPECT_THROW(pel::write_frame_png(dir.file("no/such/folder/g.png"), images[1]), pel::IoError);
}

TEST(FramePng, NoLargerThanTheUsualSetting) {
    TempDir dir;
    const cv::Mat img = [] {
        cv::Mat m(400, 400, CV_16UC1, cv::Scalar(0));
        std::mt19937 rng(11);
        for (int y = 100; y < 300; ++y)
            for (int x = 100; x < 300; ++x) m.at<std::uint16_t>(y, x) = static_cast<std::uint16_t>(40000 + 20 * x + rng() % 300);
        return m;
    }();
    pel::write_frame_png(dir.file("own.png"), img);
    pel::write_png(dir.file("zlib.png"), img);
    // The own file may be at most 1% larger than the one write_png makes.
    EXPECT_LE(std::filesystem::file_size(dir.file("own.png")), std::filesystem::file_size(dir.file("zlib.png")) * 101 / 100);
}

}  // namespace
