/*
 * Builds SER recordings as raw byte strings, so the reader's tests do not depend on the writer
 * being tested. SerBytes holds the header fields, and serHeader packs them into the fixed header.
 * serFile appends frames of the serSample pattern and optional 8-byte trailer values. writeBytes
 * and readBytes move these strings to and from disk.
 */
#pragma once
// SER files written byte by byte, independently of the writer under test.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace pel::testing {

struct SerBytes {
    std::string fileId = "LUCAM-RECORDER";
    std::uint32_t luId = 0, colorId = 0, littleEndian = 0;
    std::uint32_t width = 4, height = 3, depth = 16, count = 2;
    std::string observer, instrument, telescope;
    std::uint64_t dateTime = 0, dateTimeUtc = 0;

    // ColorID up to 19 gives one plane per pixel and anything above gives three. Depths up to 8
    // bits take one byte per sample and larger depths take two.
    int planes() const { return colorId <= 19 ? 1 : 3; }
    int sampleBytes() const { return depth <= 8 ? 1 : 2; }
    std::uint64_t frameBytes() const {
        // The first factor is widened to 64 bits, so huge widths and heights multiply without
        // wrapping. For example, 640x480 at depth 16 gives 614400 bytes.
        return std::uint64_t{width} * height * static_cast<std::uint64_t>(planes() * sampleBytes());
    }
};

inline void putLE(std::string& out, std::uint64_t v, int n) {
    // Writes the low n bytes of v, least significant first.
    for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

inline void putText(std::string& out, const std::string& text, std::size_t width) {
    // Cuts longer text and pads shorter text with spaces, so each field is exactly width bytes.
    std::string t = text.substr(0, width);
    t.resize(width, ' ');
    out += t;
}

inline std::string serHeader(const SerBytes& h) {
    // The header is 14 bytes of FileID, seven 4-byte numbers, three 40-byte text fields and two
    // 8-byte dates: 14 + 28 + 120 + 16 = 178 bytes.
    std::string out;
    putText(out, h.fileId, 14);
    for (std::uint32_t v : {h.luId, h.colorId, h.littleEndian, h.width, h.height, h.depth, h.count}) putLE(out, v, 4);
    putText(out, h.observer, 40);
    putText(out, h.instrument, 40);
    putText(out, h.telescope, 40);
    putLE(out, h.dateTime, 8);
    putLE(out, h.dateTimeUtc, 8);
    return out;
}

// Sample s of frame f: a pattern that differs between frames, rows and planes.
inline std::uint32_t serSample(int f, std::uint64_t s, int sampleBytes) {
    // Only the low one or two bytes survive. Frame 0, sample 0 is 5, and neighbouring samples
    // differ by 31.
    const std::uint32_t v = static_cast<std::uint32_t>(f * 7919 + s * 31 + 5);
    return sampleBytes == 1 ? v & 0xff : v & 0xffff;
}

// Header, `frames` frames of the pattern (default: the header's count), optional trailer values.
inline std::string serFile(const SerBytes& h, int frames = -1, const std::vector<std::uint64_t>& trailer = {}) {
    std::string out = serHeader(h);
    if (frames < 0) frames = static_cast<int>(h.count);
    // Counts samples, not bytes: a 5x3 three-plane 16-bit frame is 90 bytes and 45 samples.
    const std::uint64_t samples = h.frameBytes() / static_cast<std::uint64_t>(h.sampleBytes());
    for (int f = 0; f < frames; ++f)
        for (std::uint64_t s = 0; s < samples; ++s) putLE(out, serSample(f, s, h.sampleBytes()), h.sampleBytes());
    for (std::uint64_t t : trailer) putLE(out, t, 8);
    return out;
}

inline std::string writeBytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so the file is closed and flushed before the path is returned.
    // The result can then go straight to a reader's constructor.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace pel::testing
