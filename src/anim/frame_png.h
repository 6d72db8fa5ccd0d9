#pragma once
// The frame files of an animation: 16-bit PNG images written by a deflate coder of our own.
// It does what zlib's fast run-length setting (level 1, RLE, "sub" rows: the program's usual PNG
// setting) does: runs of a repeated byte become matches at distance 1, everything else literals,
// under Huffman codes fitted to each block of rows. Frames are most of an animation's time, and
// this coder writes them at a few times zlib's speed, in files no larger. Readers see an ordinary
// PNG: the pixels read back are the pixels written.

#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace pel {

// The zlib stream (RFC 1950) of `size` bytes at `data`, by the coder above.
std::vector<std::uint8_t> frame_deflate(const std::uint8_t* data, std::size_t size);

// Writes a CV_16UC1 (grey) or CV_16UC3 (blue-green-red) image as a 16-bit PNG at `path` directly
// (callers wanting a safe replacement go through write_replacing). Throws IoError when the file
// cannot be written or the image is of another type.
void write_frame_png(const std::string& path, const cv::Mat& frame);

// The same for frame after frame: the writer keeps its buffers (a frame's file is made in memory)
// from one to the next, so that no fresh memory is touched for each. One writer a thread.
class FramePngWriter {
public:
    FramePngWriter();
    ~FramePngWriter();
    FramePngWriter(const FramePngWriter&) = delete;
    FramePngWriter& operator=(const FramePngWriter&) = delete;
    void write(const std::string& path, const cv::Mat& frame);

private:
    struct Buffers;
    std::unique_ptr<Buffers> buffers_;
};

}  // namespace pel
