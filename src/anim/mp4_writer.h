#pragma once
// H.264 video in an MP4 container, encoded by an `ffmpeg` process started only when a video is
// written: the programs stay free of the video libraries at start-up.
//
// The frames go to the encoder's standard input as raw grey pictures; the encoder writes into a
// temporary folder of its own, so no name a user typed ever reaches its command line. The video
// is copied into place once complete.

#include <memory>
#include <opencv2/core.hpp>
#include <string>

namespace pel {

class Mp4Writer {
public:
    // Starts the encoder for frames of `frame_size`, `fps` frames per second. An odd width or
    // height is made even by repeating the last column or row (H.264 in 4:2:0 needs even sides).
    // Throws IoError when no encoder can be started.
    Mp4Writer(const std::string& path, cv::Size frame_size, int fps);
    ~Mp4Writer();
    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;

    // One CV_8UC1 frame of the size given. Throws IoError when the encoder went away.
    void add(const cv::Mat& grey8);
    // Ends the stream, waits for the encoder and puts the video in place, replacing a file of
    // that name. Throws IoError with the encoder's message on failure.
    void finish();
    // Stops the encoder and drops what it wrote.
    void abort();

    // The encoder program: `ffmpeg` on the search path. Empty when there is none.
    static std::string encoderProgram();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pel
