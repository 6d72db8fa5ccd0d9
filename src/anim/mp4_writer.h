#pragma once
// H.264 video in an MP4 container: libx264, loaded the first time a video is written (the
// programs stay free of it at start-up), and the container of mp4_file.h. The video appears under
// its name only when complete.

#include <memory>
#include <opencv2/core.hpp>
#include <string>

namespace pel {

class Mp4Writer {
public:
    // Starts an encoder for frames of `frame_size`, `fps` frames per second, at constant quality
    // `crf` (0 lossless .. 51; 18 looks the same as its source). An odd width or
    // height is made even by repeating the last column or row (H.264 in 4:2:0 needs even sides).
    // Throws IoError when the encoder cannot be loaded or started, or the file created.
    Mp4Writer(const std::string& path, cv::Size frame_size, int fps, double crf = kDefaultCrf);
    static constexpr double kDefaultCrf = 18;
    ~Mp4Writer();
    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;

    // One frame of the size given: CV_8UC1 grey, or CV_8UC3 blue-green-red (4:2:0, BT.601 on the
    // video scale). Throws IoError when the encoder fails.
    void add(const cv::Mat& frame8);
    // Ends the stream and puts the video in place, replacing a file of that name. Throws IoError
    // on failure.
    void finish();
    // Stops the encoder and drops what it wrote.
    void abort();

    // Why no video can be written here (the encoder library is missing), or "" when it can.
    static std::string unavailable();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pel
