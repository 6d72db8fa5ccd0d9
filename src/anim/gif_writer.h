#pragma once
// Animated GIF files of grey or colour frames, through giflib.

#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace pel {

// Writes an animated GIF frame by frame: a 256-level grey palette for grey frames, a palette of
// its own (the 256 most frequent colours, no dithering) for each colour frame; each frame shown for
// `delay_ms` (stored in hundredths of a second, truncated), looping forever. The file appears
// under its name only when finish() succeeds: until then it is a temporary file in the same
// folder, removed by abort() or the destructor.
//
// The LZW compression of a frame, most of the cost, needs nothing of the file: encode() does it
// on any thread, so that the frames of a film are compressed side by side and add() only appends
// them in order.
class GifWriter {
public:
    // One frame compressed, ready for add(): its delay block, image descriptor and image data.
    using Encoded = std::vector<std::uint8_t>;

    // Throws IoError when the file cannot be created. `width` x `height` is the size of every frame.
    GifWriter(const std::string& path, int width, int height, int delay_ms);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Compresses one frame (CV_8UC1 grey, or CV_8UC3 blue-green-red) shown for `delay_ms`.
    // Thread-safe. Throws IoError when giflib fails.
    static Encoded encode(const cv::Mat& frame8, int delay_ms);
    // The same into `out` (its memory reused).
    static void encode(const cv::Mat& frame8, int delay_ms, Encoded& out);

    // One frame of the writer's size, as encode() takes it. Throws IoError on a write failure.
    void add(const cv::Mat& frame8);
    // A frame from encode() of the writer's size and delay. Throws IoError on a write failure.
    void add(const Encoded& frame);
    // Closes the file and renames it into place. Throws IoError on failure.
    void finish();
    // Drops the file.
    void abort();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pel
