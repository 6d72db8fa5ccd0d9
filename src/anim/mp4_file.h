#pragma once
// The MP4 container of an H.264 stream: one video track, every sample in one chunk of the media
// data, the index (moov) after it. Samples are H.264 access units in the length-prefixed form
// (4-byte sizes), as the encoder gives them without start codes.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pel {

class Mp4File {
public:
    // `sps` and `pps`: the stream's parameter sets, without length prefix or start code.
    // Throws IoError when the file cannot be created.
    Mp4File(const std::string& path, int width, int height, int fps, std::vector<std::uint8_t> sps,
            std::vector<std::uint8_t> pps);
    ~Mp4File();
    Mp4File(const Mp4File&) = delete;
    Mp4File& operator=(const Mp4File&) = delete;

    // One frame, in decoding order. Throws IoError on a write failure.
    void add(const std::uint8_t* data, std::size_t size, bool keyframe);
    // Writes the index and closes the file. Throws IoError on failure.
    void finish();

private:
    void put(const std::vector<std::uint8_t>& bytes);

    std::string path_;
    std::FILE* file_ = nullptr;
    int width_, height_, fps_;
    std::vector<std::uint8_t> sps_, pps_;
    std::uint64_t mdatStart_ = 0;  // offset of the media data box
    std::uint64_t written_ = 0;    // bytes of samples
    std::vector<std::uint32_t> sizes_;
    std::vector<std::uint32_t> keyframes_;  // sample numbers from 1
};

}  // namespace pel
