#pragma once
// Animated GIF files of grey frames, through giflib.

#include <memory>
#include <opencv2/core.hpp>
#include <string>

namespace pel {

// Writes an animated GIF frame by frame: a 256-level grey palette, each frame shown for
// `delay_ms` (stored in hundredths of a second, truncated), looping forever. The file appears
// under its name only when finish() succeeds: until then it is a temporary file in the same
// folder, removed by abort() or the destructor.
class GifWriter {
public:
    // Throws IoError when the file cannot be created. `width` x `height` is the size of every frame.
    GifWriter(const std::string& path, int width, int height, int delay_ms);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // One CV_8UC1 frame of the writer's size. Throws IoError on a write failure.
    void add(const cv::Mat& grey8);
    // Closes the file and renames it into place. Throws IoError on failure.
    void finish();
    // Drops the file.
    void abort();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pel
