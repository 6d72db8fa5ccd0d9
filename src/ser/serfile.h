#pragma once
// Reader and writer of SER recordings (the capture format of the spectroheliograph cameras,
// version 3): a 178-byte header, the frames one after another, and an optional trailer of
// per-frame timestamps. Everything on disk is little-endian whatever the host; every offset and
// size is computed in 64-bit arithmetic with overflow checks.
//
// Frames are read from a read-only memory mapping of the file and handed out as cv::Mat views on
// it (no copy): 8-bit samples as CV_8U, wider samples as CV_16U, and recordings of three planes
// (ColorID above 19: RGB or BGR) as whole CV_8UC3/CV_16UC3 frames in the file's plane order.
// A view stays valid however long it lives, but it is read-only: clone() before changing it.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <opencv2/core.hpp>

#include "core/errors.h"
#include "core/fits_header.h"
#include "core/print.h"

namespace pel::ser {

class MappedFile;

// Errors of the SER reader and writer. Error is an IoError, so that every guard of the program
// reports it like any other unreadable file.
class Error : public IoError {
public:
    using IoError::IoError;
};

// A file that is not a SER recording at all (shorter than its header).
class InputError : public Error {
public:
    InputError(std::string expression, std::string message)
        : Error(message), expression_(std::move(expression)), message_(std::move(message)) {}
    const std::string& expression() const { return expression_; }
    const std::string& message() const { return message_; }

private:
    std::string expression_, message_;
};

// A frame the file does not hold in full, or a header whose sizes cannot be those of a file.
class FrameError : public Error {
public:
    using Error::Error;
};

// Header text that is not ASCII (writing).
class EncodingError : public Error {
public:
    using Error::Error;
};

// A number that does not fit its header field, or an unknown field name.
class ValueError : public Error {
public:
    using Error::Error;
};

// An array of the wrong shape or sample size given to addFrame / addFrames.
class ShapeError : public Error {
public:
    using Error::Error;
};

// The fixed header: 178 bytes.
constexpr std::uint64_t kSerHeaderSize = 178;

// One value of the header map: text for FileID, Observer, Instrument and Telescope, an unsigned
// number for the nine others.
using SerValue = std::variant<std::uint64_t, std::string>;
using SerHeader = std::map<std::string, SerValue>;

struct SerField {
    const char* name;
    std::uint64_t offset;
    std::uint64_t width;  // bytes
    bool text;
};

// The thirteen header fields in file order.
extern const SerField kSerFields[13];
const SerField* find_ser_field(const std::string& name);

// Number of a header map entry; nullopt when absent or text.
std::optional<std::uint64_t> header_number(const SerHeader& h, const std::string& key);
// Text of a header map entry; "" when absent or a number.
std::string header_text(const SerHeader& h, const std::string& key);

// Geometry a header describes: planes, bytes per pixel and frame size, with checked arithmetic.
struct SerGeometry {
    std::uint64_t width = 0, height = 0;
    int planes = 1;               // 1 if ColorID <= 19, else 3
    int bytesPerSample = 1;       // 1 if PixelDepthPerPlane <= 8, else 2
    std::uint64_t frameBytes = 0; // width x height x planes x bytesPerSample
    bool overflow = false;        // the frame size does not fit 64 bits
    int cvType() const;
};
SerGeometry ser_geometry(const SerHeader& h);

class Serfile {
public:
    // Existing file (NEW false): reads the header, then the trailer when the file's size says it
    // is there. Throws IoError when the file cannot be opened, InputError("SERFile Error",
    // "SER file doesn't look like a good SER File...") when it is shorter than the header.
    // Header text that is not UTF-8 is read as Latin-1.
    // New file (NEW true): without a header the file is created at once as 178 zero bytes; with
    // a header nothing is written and the caller calls createNewHeader(header) first.
    explicit Serfile(std::string name, bool NEW = false, std::optional<SerHeader> header = std::nullopt);
    ~Serfile();
    Serfile(const Serfile&) = delete;
    Serfile& operator=(const Serfile&) = delete;

    // ---- reading
    const SerHeader& getHeader() const { return _header; }
    std::int64_t getLength() const;  // FrameCount, -1 when the map lacks it
    std::int64_t getWidth() const;   // ImageWidth, -1 when absent
    std::int64_t getHeight() const;  // ImageHeight, -1 when absent
    const std::string& getName() const { return _nameOfSerfile; }

    // Frame n (from 0) as a view on the mapping, which also becomes the current frame. An empty
    // Mat (the "-1" of the format: no frame) when n >= the frame count. Throws FrameError when
    // the file does not hold frame n in full, or n is negative.
    cv::Mat readFrameAtPos(std::int64_t n);
    cv::Mat getCurrentFrame() { return readFrameAtPos(_cursor); }
    // The trailer's value for frame n; nullopt without trailer or outside 0 .. length-1.
    std::optional<std::uint64_t> dateFrameAtPos(std::int64_t n) const;
    // Reads the trailer (FrameCount values after the last frame). Throws FrameError when the
    // file does not hold it.
    std::vector<std::uint64_t> readTrailFromHeader();
    const std::vector<std::uint64_t>& trail() const { return _trail; }

    std::int64_t getCurrentPosition() const { return _cursor; }
    // Moves the cursor without checking it and reads frame n as the current frame (nothing read
    // when n >= length; a frame the file does not hold in full keeps the previous current frame).
    // Throws ValueError for a negative position.
    std::int64_t setCurrentPosition(std::int64_t n);
    std::int64_t nextFrame();      // new position, or -1 at the end
    std::int64_t previousFrame();  // new position, or -1 at 0
    std::pair<cv::Mat, std::int64_t> read();
    const cv::Mat& currentFrame() const { return _currentFrame; }

    // Opens the path for reading and closes it again; throws IoError when it cannot.
    static void testFile(const std::string& path);

    // ---- geometry (for readers that step through the mapping themselves)
    SerGeometry geometry() const { return ser_geometry(_header); }
    int bytesPerPixels() const { return _bytesPerPixels; }
    std::uint64_t fileSize() const { return _fileSize; }
    // Frames the file holds in full (at most the frame count).
    std::int64_t framesHeld() const;
    // One line telling how the header disagrees with the file ("" when they agree).
    std::string sizeProblem() const;
    // Frame n as a view, without touching the cursor or the current frame. Throws FrameError.
    cv::Mat frameView(std::int64_t n) const;
    // The mapping of the file (made on first use). Throws IoError.
    std::shared_ptr<const MappedFile> mapping() const;
    // The 178 header bytes as they stand in the mapped file (text fields exactly as written,
    // whatever their encoding). Throws FrameError when the file no longer holds them.
    std::vector<std::uint8_t> headerBytes() const;

    // ---- writing: each setter writes one field and reads the header again.
    // Text is cut to the field's width; non-ASCII text throws EncodingError; a number too large
    // for its field throws ValueError.
    void setFileID(const std::string& v) { _updateHeader("FileID", v); }
    void setLuID(std::uint64_t v) { _updateHeader("LuID", v); }
    void setColorID(std::uint64_t v) { _updateHeader("ColorID", v); }
    void setLittleEndian(std::uint64_t v) { _updateHeader("LittleEndian", v); }
    void setImageWidth(std::uint64_t v) { _updateHeader("ImageWidth", v); }
    void setImageHeight(std::uint64_t v) { _updateHeader("ImageHeight", v); }
    void setPixelDepthPerPlane(std::uint64_t v) { _updateHeader("PixelDepthPerPlane", v); }
    void setFrameCount(std::uint64_t v) { _updateHeader("FrameCount", v); }
    void setObserver(const std::string& v) { _updateHeader("Observer", v); }
    void setInstrument(const std::string& v) { _updateHeader("Instrument", v); }
    void setTelescope(const std::string& v) { _updateHeader("Telescope", v); }
    void setDateTime(std::uint64_t v) { _updateHeader("DateTime", v); }
    void setDateTimeUTC(std::uint64_t v) { _updateHeader("DateTimeUTC", v); }

    // Creates (or empties) the file as 178 zero bytes, then writes every field the map holds, in
    // file order, with FrameCount 0. The caller's map is not changed.
    // An existing file is replaced by a new one (views on the old one stay valid).
    void createNewHeader(const std::optional<SerHeader>& header = std::nullopt);
    // Writes one frame (rows x columns, 1 or 3 planes, samples of the header's width) at the
    // current position, moves on by one and writes the new FrameCount. The first frame of an
    // empty file sets ImageHeight and ImageWidth. Throws ShapeError for a frame whose sample size
    // or shape disagrees with the header (it would corrupt the file).
    void addFrame(const cv::Mat& frame);
    // Writes a stack (a 3-D Mat: count x rows x columns) at the current position and sets
    // FrameCount to its count; the position does not move.
    void addFrames(const cv::Mat& frames);
    // Appends the trailer of timestamps after the last frame (one per frame).
    void writeTrailer(const std::vector<std::uint64_t>& stamps);

    // ---- export of the current frame
    FitsHeader createFitsHeader() const;
    std::pair<bool, std::string> saveFit(const std::string& filename);
    std::pair<bool, std::string> savePng(const std::string& filename);

private:
    struct HeaderRead {
        SerHeader header;
        bool ok = false;
        bool trail = false;
    };
    HeaderRead _readExistingHeader();
    void _updateHeader(const std::string& key, const SerValue& value);
    void adoptHeader(const HeaderRead& r);
    void dropMapping();
    void writeAt(std::uint64_t offset, const void* data, std::uint64_t bytes);
    void checkFrameType(const cv::Mat& frame, int rows, int cols, const std::string& shape) const;
    void ensureCurrentFrame();

    std::string _nameOfSerfile;
    SerHeader _header;
    std::int64_t _length = -1;
    std::int64_t _width = 0, _height = 0;
    std::uint64_t _frameDimension = 0;
    int _bytesPerPixels = 1;
    std::vector<std::uint64_t> _trail;
    std::int64_t _cursor = 0;
    cv::Mat _currentFrame;
    std::optional<FitsHeader> _hdr_fits;
    std::uint64_t _fileSize = 0;

    mutable std::mutex mapMutex_;
    mutable std::shared_ptr<const MappedFile> mapping_;
};

// "HH:MM:SS.mmm" of an elapsed time: two digits each, then the first three decimals of the
// seconds, cut (not rounded).
std::string format_elapsed(double seconds);

// Wraps a function so that each call prints, once it returned,
// Function "name": HH:MM:SS.mmm sec
template <class F>
auto time_it(std::string name, F fn) {
    return [name = std::move(name), fn = std::move(fn)](auto&&... args) -> decltype(auto) {
        const auto start = std::chrono::steady_clock::now();
        auto report = [&] {
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            printText("Function \"" + name + "\": " + format_elapsed(s) + " sec\n");
        };
        using R = decltype(fn(std::forward<decltype(args)>(args)...));
        if constexpr (std::is_void_v<R>) {
            fn(std::forward<decltype(args)>(args)...);
            report();
        } else {
            R result = fn(std::forward<decltype(args)>(args)...);
            report();
            return result;
        }
    };
}

// Checks that an opened file can be a recording, for the readers that show or copy its frames:
// a pixel depth of 1 to 16 bits (a text file renamed .ser reads as absurd numbers). Throws
// InputError("SERFile Error", "<path> is not a SER recording: ...") otherwise.
void check_ser_recording(const Serfile& ser);

// Name under which frame i is extracted: the path up to the first dot of its file name, i, ext.
std::string extract_name(const std::string& serPath, std::int64_t i, const std::string& ext);

// Saves every frame from the current position on as PNG (savePng) or FITS (saveFit), frame i
// under extract_name(path, i), then prints "extracted N frames"; timed by time_it. Only the
// frames the file holds in full are saved: a header that announces more is said in one line
// first (sizeProblem). A frame that cannot be written throws IoError naming the file, and
// "extracted" is not printed.
void extract_png(Serfile& serfile);
void extract_fit(Serfile& serfile);

}  // namespace pel::ser
