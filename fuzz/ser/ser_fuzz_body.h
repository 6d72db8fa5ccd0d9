#pragma once
// One fuzzing step over the SER reader: the bytes become a file, which is opened and read the
// way the viewer and pelorin-cli read recordings. Any input must end in a clean exception or a
// result; a crash, a read past the end of the file or a huge allocation is a fault.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "ser/ser_recording.h"
#include "ser/serfile.h"

namespace pel::ser::fuzz {

// Returns true when the bytes opened as a recording with at least one frame.
inline bool exercise(const std::uint8_t* data, std::size_t size, const std::string& scratch) {
    {
        // A new file each time: rewriting a file cut to nothing makes ext4 flush it on close.
        std::remove(scratch.c_str());
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        Serfile ser(scratch);
        const std::int64_t length = ser.getLength();
        (void)ser.sizeProblem();
        (void)ser.dateFrameAtPos(0);
        (void)ser.dateFrameAtPos(length - 1);
        // Step through the first frames and jump to the last ones, as a player would.
        for (int i = 0; i < 4 && ser.nextFrame() >= 0; ++i) {
        }
        for (std::int64_t f : {length - 1, length, ser.framesHeld(), ser.framesHeld() - 1}) {
            if (f < 0) continue;
            try {
                const cv::Mat m = ser.readFrameAtPos(f);
                if (!m.empty() && m.total() * m.elemSize() > ser.fileSize())
                    throw std::logic_error("frame larger than the file");
            } catch (const FrameError&) {
            }
        }
    } catch (const Error&) {
    } catch (const IoError&) {
    }
    try {
        SerRecording rec(scratch);
        const cv::Mat last = rec.grey16(rec.frameCount() - 1);
        (void)rec.columnProfile(0, rec.width() - 1);
        return !last.empty();
    } catch (const Error&) {
    } catch (const IoError&) {
    } catch (const std::out_of_range&) {
    }
    return false;
}

}  // namespace pel::ser::fuzz
