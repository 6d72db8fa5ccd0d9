/*
 * Reads and writes SER recordings. A recording is a fixed header of little-endian numbers and text
 * fields, then frames stored back to back, then an optional trailer of one 8-byte timestamp per
 * frame. Serfile parses the header through kSerFields and derives frame sizes with ser_geometry.
 * It serves frames as views on a memory mapping that it creates on first use and drops before
 * every write made through OpenFile. Writing starts with createNewHeader, goes on with addFrame or
 * addFrames, and can end with writeTrailer; each header change is written to disk and the header
 * read back, so the cached sizes follow the file. The export functions save the current frame as
 * FITS or PNG, or extract every frame the file holds in full.
 */
#include "ser/serfile.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "core/file_names.h"
#include "core/image_io.h"
#include "core/pixel_limit.h"
#include "ser/mapped_file.h"

namespace pel::ser {

// Each entry gives the field name, its byte offset, its width in bytes, and whether it holds text.
// Each field starts where the one before it ends, so the last field ends at byte 178. Reading and
// writing both walk this table in this order.
const SerField kSerFields[13] = {
    {"FileID", 0, 14, true},
    {"LuID", 14, 4, false},
    {"ColorID", 18, 4, false},
    {"LittleEndian", 22, 4, false},
    {"ImageWidth", 26, 4, false},
    {"ImageHeight", 30, 4, false},
    {"PixelDepthPerPlane", 34, 4, false},
    {"FrameCount", 38, 4, false},
    {"Observer", 42, 40, true},
    {"Instrument", 82, 40, true},
    {"Telescope", 122, 40, true},
    {"DateTime", 162, 8, false},
    {"DateTimeUTC", 170, 8, false},
};

// Linear search by exact name; an unknown name gives nullptr, which _updateHeader turns into a
// ValueError.
const SerField* find_ser_field(const std::string& name) {
    for (const auto& f : kSerFields)
        if (name == f.name) return &f;
    return nullptr;
}

// A number comes back only when the key is present and holds a number; an absent key and a text
// field both give nullopt.
std::optional<std::uint64_t> header_number(const SerHeader& h, const std::string& key) {
    auto it = h.find(key);
    if (it == h.end()) return std::nullopt;
    if (const auto* v = std::get_if<std::uint64_t>(&it->second)) return *v;
    return std::nullopt;
}

// An absent key and a numeric field both come back the same as blank text, so callers cannot tell
// these cases apart.
std::string header_text(const SerHeader& h, const std::string& key) {
    auto it = h.find(key);
    if (it == h.end()) return {};
    if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
    return {};
}

// Unsigned 8-bit or 16-bit samples, with one OpenCV channel per plane.
int SerGeometry::cvType() const { return CV_MAKETYPE(bytesPerSample == 1 ? CV_8U : CV_16U, planes); }

// Missing fields count as 0, which gives width 0, height 0, one plane and one byte per sample.
// frameBytes is width × height × planes × bytes; for example, 4096 × 2048 with 3 planes of 2 bytes
// gives 50,331,648.
SerGeometry ser_geometry(const SerHeader& h) {
    SerGeometry g;
    g.width = header_number(h, "ImageWidth").value_or(0);
    g.height = header_number(h, "ImageHeight").value_or(0);
    // ColorID up to 19 covers mono and the Bayer mosaics (one plane); 100 and 101 are RGB and BGR.
    g.planes = header_number(h, "ColorID").value_or(0) <= 19 ? 1 : 3;
    // Depths up to 8 bits take one byte and all others take two; check_ser_recording rejects
    // depths outside 1..16 separately.
    g.bytesPerSample = header_number(h, "PixelDepthPerPlane").value_or(0) <= 8 ? 1 : 2;
    std::uint64_t px = 0;
    g.overflow = __builtin_mul_overflow(g.width, g.height, &px) ||
                 __builtin_mul_overflow(px, static_cast<std::uint64_t>(g.planes * g.bytesPerSample), &g.frameBytes);
    // After an overflow, frameBytes is 0, so callers must test overflow before they use it.
    if (g.overflow) g.frameBytes = 0;
    return g;
}

namespace {

// Decided at compile time; only 16-bit samples need their bytes swapped, and only on a big-endian
// host.
constexpr bool kLittleHost = std::endian::native == std::endian::little;

// Byte offset of frame n, nullopt on overflow.
std::optional<std::uint64_t> frameOffset(std::uint64_t n, std::uint64_t frameBytes) {
    // The offset is n × frameBytes + kSerHeaderSize, so frame 0 starts right after the header.
    // Both steps are overflow-checked, so a huge frame number or frame size gives nullopt instead
    // of wrapping.
    std::uint64_t span = 0, off = 0;
    if (__builtin_mul_overflow(n, frameBytes, &span) || __builtin_add_overflow(span, kSerHeaderSize, &off))
        return std::nullopt;
    return off;
}

// Byte i fills bits 8i to 8i+7; for example, the bytes 0x34 0x12 with n = 2 give 0x1234.
std::uint64_t loadLE(const std::uint8_t* p, std::uint64_t n) {
    std::uint64_t v = 0;
    for (std::uint64_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

// Bits above the n low bytes are dropped; _updateHeader checks beforehand that a number fits its
// field.
void storeLE(std::uint8_t* p, std::uint64_t v, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A file opened for one read or write, closed on scope exit. QFile speaks each desktop system's
// own file calls; unbuffered, so that every write goes to the system at once.
class OpenFile {
public:
    enum Mode { Read, Write, Create };
    // Read first passes the path through check_input_file. Write opens only an existing file, and
    // Create truncates or creates one. Any open failure throws IoError with Qt's error text.
    OpenFile(const std::string& path, Mode mode) : file_(QString::fromStdString(path)), path_(path) {
        QIODevice::OpenMode m = QIODevice::Unbuffered;
        if (mode == Read) check_input_file(path);
        if (mode == Read) m |= QIODevice::ReadOnly;
        else if (mode == Write) m |= QIODevice::ReadWrite | QIODevice::ExistingOnly;
        else m |= QIODevice::ReadWrite | QIODevice::Truncate;
        if (!file_.open(m)) throw IoError("cannot open " + path + ": " + file_.errorString().toStdString());
    }
    std::uint64_t size() const { return static_cast<std::uint64_t>(file_.size()); }

    // Reads in calls of at most 1 GiB until the buffer is full. A failed seek or a read that
    // returns nothing throws FrameError rather than IoError, so a file that ends early is reported
    // as a frame problem.
    void readAt(std::uint8_t* buf, std::uint64_t bytes, std::uint64_t offset) {
        if (!file_.seek(static_cast<qint64>(offset))) throw FrameError("cannot read " + path_ + ": the file ends early");
        while (bytes > 0) {
            const qint64 got = file_.read(reinterpret_cast<char*>(buf), static_cast<qint64>(std::min<std::uint64_t>(bytes, 1u << 30)));
            if (got <= 0) throw FrameError("cannot read " + path_ + ": the file ends early");
            buf += got;
            bytes -= static_cast<std::uint64_t>(got);
        }
    }

    // Same chunked loop as readAt, but every failure, including a zero-byte write, throws IoError.
    void writeAt(const std::uint8_t* buf, std::uint64_t bytes, std::uint64_t offset) {
        if (!file_.seek(static_cast<qint64>(offset))) throw IoError("cannot write " + path_ + ": " + file_.errorString().toStdString());
        while (bytes > 0) {
            const qint64 put = file_.write(reinterpret_cast<const char*>(buf), static_cast<qint64>(std::min<std::uint64_t>(bytes, 1u << 30)));
            if (put <= 0) throw IoError("cannot write " + path_ + ": " + file_.errorString().toStdString());
            buf += put;
            bytes -= static_cast<std::uint64_t>(put);
        }
    }

    // writeTrailer uses this to cut off anything that lies past the trailer it writes.
    void resize(std::uint64_t bytes) {
        if (!file_.resize(static_cast<qint64>(bytes))) throw IoError("cannot write " + path_ + ": " + file_.errorString().toStdString());
    }

private:
    QFile file_;
    std::string path_;
};

// Writes samples of `sampleBytes` bytes little-endian, swapping on a big-endian host.
void writeSamples(OpenFile& file, const std::uint8_t* data, std::uint64_t bytes, int sampleBytes, std::uint64_t offset) {
    // Single-byte samples and little-endian hosts need no swap, so the data goes to the file as it
    // is.
    if (kLittleHost || sampleBytes == 1) {
        file.writeAt(data, bytes, offset);
        return;
    }
    std::vector<std::uint8_t> chunk;
    // The chunk size is even, so a 2-byte sample never straddles two chunks. Swapping works on a
    // copy, and the caller's buffer is left untouched.
    const std::uint64_t step = 1 << 20;
    for (std::uint64_t done = 0; done < bytes; done += step) {
        const std::uint64_t n = std::min(step, bytes - done);
        chunk.assign(data + done, data + done + n);
        for (std::uint64_t i = 0; i + 1 < n; i += 2) std::swap(chunk[i], chunk[i + 1]);
        file.writeAt(chunk.data(), n, offset + done);
    }
}

// Counts as white space: the space, tab to carriage return, and the 0x1c–0x1f separators; NUL
// padding is left in the text.
bool isSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0d) || (c >= 0x1c && c <= 0x1f); }

bool isUtf8(const std::uint8_t* p, std::size_t n) {
    // The decoder is stateless and the decoded text is thrown away; only its error flag decides
    // the result.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = utf8.decode(QByteArrayView(p, static_cast<qsizetype>(n)));
    return !utf8.hasError();
}

// Header text: UTF-8, white space stripped at both ends (NUL is not white space). Capture
// programs of some systems write observers and instruments in their own 8-bit code page: text
// that is not UTF-8 is read as Latin-1, so that such a file opens with its names legible.
std::string decodeText(const std::uint8_t* p, std::size_t n) {
    // Latin-1 maps every byte to a character, so the converted text is valid UTF-8 and the
    // recursion goes only one level deep.
    if (!isUtf8(p, n)) {
        const std::string utf8 =
            QString::fromLatin1(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n)).toStdString();
        return decodeText(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size());
    }
    std::size_t b = 0, e = n;
    // A two-byte sequence that starts with 0xc2 and is accepted here is stripped as a unit, so a
    // character is never cut in half.
    auto nbsp = [&](std::size_t i) { return i + 1 < n && p[i] == 0xc2 && (p[i + 1] == 0xa0 || p[i + 1] == 0x85); };
    for (;;) {
        // Strips from the front until neither a white-space byte nor an accepted two-byte sequence
        // is left.
        if (b < e && isSpace(p[b])) ++b;
        else if (b + 1 < e && nbsp(b)) b += 2;
        else break;
    }
    for (;;) {
        if (e > b && isSpace(p[e - 1])) --e;
        else if (e >= b + 2 && nbsp(e - 2)) e -= 2;
        else break;
    }
    return std::string(reinterpret_cast<const char*>(p + b), e - b);
}

// Gives each dimension and, for more than one channel, the channel count; for example, "(480, 640,
// 3)" for a 3-plane frame.
std::string shapeText(const cv::Mat& m) {
    if (m.dims == 0) return "()";
    std::string s = "(";
    for (int i = 0; i < m.dims; ++i) s += (i ? ", " : "") + std::to_string(m.size[i]);
    if (m.channels() > 1) s += ", " + std::to_string(m.channels());
    return s + ")";
}

std::string lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7f.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The export name: the text after the last dot (the whole name without one), in lower case,
// must contain `key`; otherwise `ext` is appended.
std::string exportName(const std::string& filename, const char* key, const char* ext) {
    // For example, "frame.FIT" stays as it is, "frame.jpg" becomes "frame.jpg.fit", and
    // "frame_png", which has no dot, is kept because the whole name contains "png".
    const auto dot = filename.rfind('.');
    const std::string part = lower(dot == std::string::npos ? filename : filename.substr(dot + 1));
    return part.find(key) == std::string::npos ? filename + ext : filename;
}

}  // namespace

// ------------------------------------------------------------------------------------------

Serfile::Serfile(std::string name, bool NEW, std::optional<SerHeader> header) : _nameOfSerfile(std::move(name)) {
    // A new file's header is not read from disk; with no header given, an empty one is written at
    // once.
    if (NEW) {
        if (!header) createNewHeader();
        return;
    }
    const HeaderRead r = _readExistingHeader();
    // Only a file shorter than the header fails to read; its contents are not checked here.
    if (!r.ok) throw InputError("SERFile Error", "SER file doesn't look like a good SER File...");
    // Frames larger than the pixel limit are refused from the header, before any is mapped. A
    // header announcing frames the file cannot hold is damaged, and reported as such when a frame
    // is asked for.
    const std::uint64_t width = header_number(r.header, "ImageWidth").value_or(0);
    const std::uint64_t height = header_number(r.header, "ImageHeight").value_or(0);
    const SerGeometry g = ser_geometry(r.header);
    // The pixel limit is applied only when the file really holds a frame of that size; otherwise
    // the damage is reported later, on the first frame read. The limit's IoError is rethrown as a
    // FrameError.
    if (exceeds_pixel_limit(width, height) && !g.overflow && _fileSize - kSerHeaderSize >= g.frameBytes) {
        try {
            check_pixel_limit(_nameOfSerfile, width, height);
        } catch (const IoError& e) {
            throw FrameError(e.what());
        }
    }
    adoptHeader(r);
    // The timestamps are loaded only when the file size matches frames plus trailer exactly.
    if (r.trail) _trail = readTrailFromHeader();
}

Serfile::~Serfile() = default;

std::int64_t Serfile::getLength() const {
    // -1 only when the field is missing; a header read from disk always has every field.
    auto v = header_number(_header, "FrameCount");
    return v ? static_cast<std::int64_t>(*v) : -1;
}
std::int64_t Serfile::getWidth() const {
    auto v = header_number(_header, "ImageWidth");
    return v ? static_cast<std::int64_t>(*v) : -1;
}
std::int64_t Serfile::getHeight() const {
    auto v = header_number(_header, "ImageHeight");
    return v ? static_cast<std::int64_t>(*v) : -1;
}

// Opens the file for reading and closes it at once, so any open or input-check error propagates as
// OpenFile throws it.
void Serfile::testFile(const std::string& path) { OpenFile file(path, OpenFile::Read); }

Serfile::HeaderRead Serfile::_readExistingHeader() {
    HeaderRead r;
    OpenFile file(_nameOfSerfile, OpenFile::Read);
    _fileSize = file.size();
    // The header ends with a number: a file that stops anywhere inside it is not a SER file.
    if (_fileSize < kSerHeaderSize) return r;
    std::uint8_t raw[kSerHeaderSize];
    file.readAt(raw, kSerHeaderSize, 0);
    // Every field is filled in, text or number, so every later lookup of a numeric field on this
    // header finds it.
    for (const auto& f : kSerFields) {
        if (f.text)
            r.header[f.name] = decodeText(raw + f.offset, f.width);
        else
            r.header[f.name] = loadLE(raw + f.offset, f.width);
    }
    r.ok = true;
    const SerGeometry g = ser_geometry(r.header);
    // Safe to dereference, because the loop above always stores FrameCount as a number.
    const std::uint64_t count = *header_number(r.header, "FrameCount");
    if (!g.overflow) {
        // For example, 100 frames of 1000 bytes end at header + 100000; the trailer counts as
        // present only if the file is exactly 800 bytes longer than that.
        if (auto frames = frameOffset(count, g.frameBytes)) {
            // The trailer is there exactly when the size is the frames plus 8 bytes per frame.
            r.trail = count > 0 && _fileSize > *frames && _fileSize - *frames == 8 * count;
        }
    }
    return r;
}

void Serfile::adoptHeader(const HeaderRead& r) {
    _header = r.header;
    const SerGeometry g = ser_geometry(_header);
    // _bytesPerPixels is set even from a failed read; the cached sizes below are set only from a
    // good one.
    _bytesPerPixels = g.planes * g.bytesPerSample;
    if (!r.ok) return;
    _length = getLength();
    _width = getWidth();
    _height = getHeight();
    // Pixels per frame, not bytes.
    _frameDimension = static_cast<std::uint64_t>(_width) * static_cast<std::uint64_t>(_height);
}

// The trailer starts right after the last announced frame. The file must hold 8 bytes per frame
// there, or FrameError is thrown before anything is read.
std::vector<std::uint64_t> Serfile::readTrailFromHeader() {
    const SerGeometry g = geometry();
    const std::uint64_t count = _length > 0 ? static_cast<std::uint64_t>(_length) : 0;
    auto start = g.overflow ? std::nullopt : frameOffset(count, g.frameBytes);
    if (!start || *start > _fileSize || (_fileSize - *start) / 8 < count)
        throw FrameError("cannot read the timestamps of " + _nameOfSerfile + ": the file ends before them");
    std::vector<std::uint8_t> raw(count * 8);
    OpenFile file(_nameOfSerfile, OpenFile::Read);
    file.readAt(raw.data(), raw.size(), *start);
    std::vector<std::uint64_t> values(count);
    for (std::uint64_t i = 0; i < count; ++i) values[i] = loadLE(raw.data() + 8 * i, 8);
    return values;
}

std::optional<std::uint64_t> Serfile::dateFrameAtPos(std::int64_t n) const {
    // nullopt without a trailer, or for a position outside both the frame count and the trailer.
    if (_trail.empty() || n < 0 || n >= _length || static_cast<std::uint64_t>(n) >= _trail.size()) return std::nullopt;
    return _trail[static_cast<std::size_t>(n)];
}

std::shared_ptr<const MappedFile> Serfile::mapping() const {
    // Created once under the mutex and shared. A caller still holding the returned pointer keeps
    // that mapping alive after dropMapping resets the member.
    std::lock_guard lock(mapMutex_);
    if (!mapping_) mapping_ = std::make_shared<const MappedFile>(_nameOfSerfile);
    return mapping_;
}

std::vector<std::uint8_t> Serfile::headerBytes() const {
    const auto map = mapping();
    // The mapping's own size and holds must both cover the header; a file cut short after mapping
    // fails here.
    if (map->size() < kSerHeaderSize || !map->holds(kSerHeaderSize))
        throw FrameError("the header of " + _nameOfSerfile + " is gone: the file was cut short since it was opened");
    return std::vector<std::uint8_t>(map->data(), map->data() + kSerHeaderSize);
}

void Serfile::dropMapping() {
    // The next call to mapping() maps the file afresh, with whatever has been written since.
    std::lock_guard lock(mapMutex_);
    mapping_.reset();
}

// Counts whole frames that fit after the header, capped at the announced count. For example,
// header + 2500 bytes with 1000-byte frames holds 2. Zero-byte frames count as all held.
std::int64_t Serfile::framesHeld() const {
    if (_length <= 0) return 0;
    const SerGeometry g = geometry();
    if (g.overflow) return 0;
    if (g.frameBytes == 0) return _length;
    const std::uint64_t held = _fileSize > kSerHeaderSize ? (_fileSize - kSerHeaderSize) / g.frameBytes : 0;
    return static_cast<std::int64_t>(std::min<std::uint64_t>(held, static_cast<std::uint64_t>(_length)));
}

// Checks run in order: size overflow, dimensions too large for OpenCV, frame-offset overflow, then
// frames missing. The first problem found is described, and an empty string means none was found.
std::string Serfile::sizeProblem() const {
    const SerGeometry g = geometry();
    const std::string what = "SER header of " + _nameOfSerfile + ": ";
    if (g.overflow)
        return what + "frames of " + std::to_string(g.width) + " x " + std::to_string(g.height) +
               " pixels cannot be those of a file (their size overflows)";
    if (g.width > INT_MAX || g.height > INT_MAX)
        return what + "frames of " + std::to_string(g.width) + " x " + std::to_string(g.height) + " pixels are too large";
    if (_length > 0 && !frameOffset(static_cast<std::uint64_t>(_length), g.frameBytes))
        return what + std::to_string(_length) + " frames of " + std::to_string(g.frameBytes) + " bytes overflow";
    const std::int64_t held = framesHeld();
    if (held < _length)
        return what + std::to_string(_length) + " frames of " + std::to_string(g.frameBytes) +
               " bytes announced, the file holds " + std::to_string(held) + " in full";
    return {};
}

cv::Mat Serfile::frameView(std::int64_t n) const {
    if (n < 0) throw ValueError("negative frame position " + std::to_string(n) + " in " + _nameOfSerfile);
    const SerGeometry g = geometry();
    // cv::Mat takes int dimensions, so a width or height above INT_MAX cannot be viewed.
    if (g.overflow || g.width > INT_MAX || g.height > INT_MAX)
        throw FrameError("cannot read frame " + std::to_string(n) + ": " + sizeProblem());
    auto offset = frameOffset(static_cast<std::uint64_t>(n), g.frameBytes);
    auto map = mapping();
    // First the frame is checked against the mapping's size, then holds confirms the file still
    // covers it after any truncation since mapping.
    if (!offset || *offset > map->size() || map->size() - *offset < g.frameBytes)
        throw FrameError("frame " + std::to_string(n) + " of " + _nameOfSerfile + " lies beyond the end of the file");
    if (!map->holds(*offset + g.frameBytes))
        throw FrameError("frame " + std::to_string(n) + " of " + _nameOfSerfile +
                         " is gone: the file was cut short since it was opened");
    // On a little-endian host the frame is a view on the mapping with no copy. A big-endian host
    // returns a swapped clone instead.
    cv::Mat view = mapped_view(map, *offset, static_cast<int>(g.height), static_cast<int>(g.width), g.cvType());
    if constexpr (!kLittleHost) {
        if (g.bytesPerSample == 2) {
            cv::Mat swapped = view.clone();
            auto* p = swapped.ptr<std::uint8_t>();
            for (std::size_t i = 0; i + 1 < swapped.total() * swapped.elemSize(); i += 2) std::swap(p[i], p[i + 1]);
            return swapped;
        }
    }
    return view;
}

cv::Mat Serfile::readFrameAtPos(std::int64_t n) {
    // Past the end this returns an empty Mat without touching _currentFrame; a negative n reaches
    // frameView, which throws ValueError.
    if (n >= _length) return {};
    cv::Mat f = frameView(n);
    _currentFrame = f;
    return f;
}

std::int64_t Serfile::setCurrentPosition(std::int64_t n) {
    if (n < 0) throw ValueError("negative frame position " + std::to_string(n) + " in " + _nameOfSerfile);
    // The cursor moves even when the read fails, and it may rest at _length, one past the last
    // frame, without any read.
    _cursor = n;
    if (n < _length) {
        try {
            readFrameAtPos(n);
        } catch (const FrameError&) {
            // The file ends before this frame: the previous frame stays current.
        }
    }
    return _cursor;
}

std::int64_t Serfile::nextFrame() {
    // The cursor can step up to _length; -1 comes back only when it is already there.
    if (_cursor < _length) return setCurrentPosition(_cursor + 1);
    return -1;
}

std::int64_t Serfile::previousFrame() {
    if (_cursor > 0) return setCurrentPosition(_cursor - 1);
    return -1;
}

// At the end of the file the frame is empty and the position is -1.
std::pair<cv::Mat, std::int64_t> Serfile::read() {
    cv::Mat f = readFrameAtPos(_cursor);
    const std::int64_t next = nextFrame();
    return {f, next};
}

// ---- writing ----------------------------------------------------------------------------

void Serfile::writeAt(std::uint64_t offset, const void* data, std::uint64_t bytes) {
    // The mapping is dropped first, so the next frame read sees what was written.
    dropMapping();
    OpenFile file(_nameOfSerfile, OpenFile::Write);
    file.writeAt(static_cast<const std::uint8_t*>(data), bytes, offset);
}

void Serfile::_updateHeader(const std::string& key, const SerValue& value) {
    const SerField* f = find_ser_field(key);
    if (!f) throw ValueError("unknown SER header field " + key);
    // The field is rebuilt in full and only its own bytes are written; the header is then read
    // back so the cached values match the disk.
    std::vector<std::uint8_t> bytes(f->width, 0);
    if (f->text) {
        const auto* text = std::get_if<std::string>(&value);
        if (!text) throw ValueError("SER header field " + key + " holds text, not a number");
        // Text with any byte of 0x80 or above is refused with EncodingError.
        for (unsigned char c : *text)
            if (c >= 0x80) throw EncodingError("SER header field " + key + " takes ASCII text only: '" + *text + "'");
        // Longer text is cut to the field, shorter text filled with spaces.
        std::fill(bytes.begin(), bytes.end(), ' ');
        std::copy_n(text->begin(), std::min<std::size_t>(text->size(), f->width), bytes.begin());
    } else {
        const auto* number = std::get_if<std::uint64_t>(&value);
        if (!number) throw ValueError("SER header field " + key + " holds a number, not text");
        // For example, a 4-byte field takes up to 4294967295. 8-byte fields skip this test, since
        // shifting by 64 bits would be undefined.
        if (f->width < 8 && *number >> (8 * f->width))
            throw ValueError("value " + std::to_string(*number) + " does not fit the " + std::to_string(f->width) +
                             "-byte SER header field " + key);
        storeLE(bytes.data(), *number, f->width);
    }
    writeAt(f->offset, bytes.data(), bytes.size());
    const HeaderRead r = _readExistingHeader();
    _header = r.header;
    const SerGeometry g = ser_geometry(_header);
    _bytesPerPixels = g.planes * g.bytesPerSample;
    if (r.ok) {
        _height = getHeight();
        _width = getWidth();
        _length = getLength();
        // The pixel count is recomputed only when both dimensions are nonzero.
        if (_height && _width) _frameDimension = static_cast<std::uint64_t>(_height) * static_cast<std::uint64_t>(_width);
    }
}

void Serfile::createNewHeader(const std::optional<SerHeader>& header) {
    // Fields left out of the header given stay as zero bytes, and FrameCount is always set to 0.
    SerHeader copy = header ? *header : SerHeader{};
    {
        dropMapping();
        // A file already there is replaced by a new one rather than cut in place: frames of it
        // still shown elsewhere (views on its mapping) stay readable instead of faulting.
        std::error_code ec;
        // remove returns false with no error code when there is nothing to remove; only a real
        // failure throws.
        if (!std::filesystem::remove(_nameOfSerfile, ec) && ec)
            throw IoError("cannot replace " + _nameOfSerfile + ": " + ec.message());
        OpenFile file(_nameOfSerfile, OpenFile::Create);
        const std::uint8_t zeros[kSerHeaderSize] = {};
        file.writeAt(zeros, kSerHeaderSize, 0);
    }
    _trail.clear();
    copy["FrameCount"] = std::uint64_t{0};
    // Fields are written one by one in table order, and each write re-reads the header;
    // adoptHeader then takes the final state.
    for (const auto& f : kSerFields) {
        auto it = copy.find(f.name);
        if (it != copy.end()) _updateHeader(f.name, it->second);
    }
    adoptHeader(_readExistingHeader());
}

void Serfile::checkFrameType(const cv::Mat& frame, int rows, int cols, const std::string& shape) const {
    const SerGeometry g = geometry();
    // Planes and sample width are checked before the frame size, so a wrong-type frame is reported
    // as such even when its size also differs.
    if (frame.channels() != g.planes || static_cast<int>(frame.elemSize1()) != g.bytesPerSample)
        throw ShapeError("frame " + shape + " of " + std::to_string(frame.channels()) + " plane(s) and " +
                         std::to_string(frame.elemSize1()) + "-byte samples does not match the SER header of " +
                         _nameOfSerfile + " (" + std::to_string(g.planes) + " plane(s), " +
                         std::to_string(g.bytesPerSample) + "-byte samples)");
    if (static_cast<std::uint64_t>(rows) != g.height || static_cast<std::uint64_t>(cols) != g.width)
        throw ShapeError("frame " + shape + " does not match the " + std::to_string(g.width) + " x " +
                         std::to_string(g.height) + " frames of " + _nameOfSerfile);
}

void Serfile::addFrame(const cv::Mat& frame) {
    if (frame.dims < 2)
        throw ShapeError("tuple index out of range, may be Width and height are false. Shape :  " + shapeText(frame));
    auto count = header_number(_header, "FrameCount");
    if (!count) throw Error("SER file " + _nameOfSerfile + " has no header yet: createNewHeader comes first");
    // Only the first frame of an empty recording sets the width and height; later frames must
    // match them.
    if (*count == 0) {
        setImageHeight(static_cast<std::uint64_t>(frame.rows));
        setImageWidth(static_cast<std::uint64_t>(frame.cols));
        _frameDimension = static_cast<std::uint64_t>(_height) * static_cast<std::uint64_t>(_width);
    }
    checkFrameType(frame, frame.rows, frame.cols, shapeText(frame));
    const SerGeometry g = geometry();
    // The frame goes to the cursor's slot, not necessarily to the end of the file.
    auto offset = frameOffset(static_cast<std::uint64_t>(_cursor), g.frameBytes);
    if (!offset) throw FrameError("frame position " + std::to_string(_cursor) + " overflows");
    {
        dropMapping();
        OpenFile file(_nameOfSerfile, OpenFile::Write);
        // For example, 640 columns of a 3-plane 16-bit frame give 3840 bytes per row. A
        // non-continuous Mat is written row by row at its offsets.
        const std::uint64_t rowBytes = static_cast<std::uint64_t>(frame.cols) * frame.elemSize();
        if (frame.isContinuous())
            writeSamples(file, frame.ptr<std::uint8_t>(), rowBytes * frame.rows, g.bytesPerSample, *offset);
        else
            for (int y = 0; y < frame.rows; ++y)
                writeSamples(file, frame.ptr<std::uint8_t>(y), rowBytes, g.bytesPerSample, *offset + y * rowBytes);
    }
    // The frame count grows by one and is written to the header after the pixels are on disk.
    setCurrentPosition(_cursor + 1);
    _length += 1;
    setFrameCount(static_cast<std::uint64_t>(_length));
}

void Serfile::addFrames(const cv::Mat& frames) {
    if (frames.dims != 3)
        throw ShapeError("tuple index out of range, may be Width and height are false. Shape :  " + shapeText(frames));
    // A 3-D Mat laid out as frames × rows × cols.
    const int count = frames.size[0], rows = frames.size[1], cols = frames.size[2];
    auto headerCount = header_number(_header, "FrameCount");
    if (!headerCount) throw Error("SER file " + _nameOfSerfile + " has no header yet: createNewHeader comes first");
    if (*headerCount == 0) {
        setImageHeight(static_cast<std::uint64_t>(rows));
        setImageWidth(static_cast<std::uint64_t>(cols));
        _frameDimension = static_cast<std::uint64_t>(_height) * static_cast<std::uint64_t>(_width);
    }
    checkFrameType(frames, rows, cols, shapeText(frames));
    if (count > 0) {
        const SerGeometry g = geometry();
        auto offset = frameOffset(static_cast<std::uint64_t>(_cursor), g.frameBytes);
        if (!offset) throw FrameError("frame position " + std::to_string(_cursor) + " overflows");
        // A non-continuous block is cloned, so the frames can be written in one piece from the
        // cursor's slot.
        const cv::Mat data = frames.isContinuous() ? frames : frames.clone();
        dropMapping();
        OpenFile file(_nameOfSerfile, OpenFile::Write);
        writeSamples(file, data.ptr<std::uint8_t>(), g.frameBytes * static_cast<std::uint64_t>(count), g.bytesPerSample,
                     *offset);
    }
    // The frame count becomes the count of this block, not the old count plus it, and the cursor
    // does not move.
    _length = count;
    setFrameCount(static_cast<std::uint64_t>(count));
}

void Serfile::writeTrailer(const std::vector<std::uint64_t>& stamps) {
    // A trailer needs exactly one stamp per announced frame, or nothing is written.
    if (_length < 0 || stamps.size() != static_cast<std::uint64_t>(_length))
        throw ValueError("a trailer needs one timestamp per frame: " + std::to_string(stamps.size()) + " for " +
                         std::to_string(_length) + " frames");
    const SerGeometry g = geometry();
    auto offset = g.overflow ? std::nullopt : frameOffset(stamps.size(), g.frameBytes);
    if (!offset) throw FrameError("trailer position overflows in " + _nameOfSerfile);
    std::vector<std::uint8_t> raw(stamps.size() * 8);
    for (std::size_t i = 0; i < stamps.size(); ++i) storeLE(raw.data() + 8 * i, stamps[i], 8);
    {
        dropMapping();
        OpenFile file(_nameOfSerfile, OpenFile::Write);
        file.writeAt(raw.data(), raw.size(), *offset);
        // The file ends right after the trailer; anything that lay beyond it is cut off.
        file.resize(*offset + raw.size());
    }
    _fileSize = *offset + raw.size();
    _trail = stamps;
}

// ---- export -------------------------------------------------------------------------------

FitsHeader Serfile::createFitsHeader() const {
    // The same fixed keys for every frame, with only the width and height taken from the
    // recording.
    FitsHeader h;
    h.setText("SIMPLE", "T");
    h.setInteger("BITPIX", 32);
    h.setInteger("NAXIS", 2);
    h.setInteger("NAXIS1", getWidth());
    h.setInteger("NAXIS2", getHeight());
    h.setInteger("BZERO", 0);
    h.setInteger("BSCALE", 1);
    h.setInteger("BIN1", 1);
    h.setInteger("BIN2", 1);
    h.setInteger("EXPTIME", 0);
    return h;
}

void Serfile::ensureCurrentFrame() {
    // With no cached frame, the one at the cursor is read. A cursor at or past the end leaves it
    // empty, which then throws.
    if (_currentFrame.empty()) readFrameAtPos(_cursor);
    if (_currentFrame.empty())
        throw FrameError("no frame at position " + std::to_string(_cursor) + " of " + _nameOfSerfile);
}

std::pair<bool, std::string> Serfile::saveFit(const std::string& filename) {
    const std::string name = exportName(filename, "fit", ".fit");
    ensureCurrentFrame();
    // The FITS header is built once and reused for every later frame saved.
    if (!_hdr_fits) _hdr_fits = createFitsHeader();
    cv::Mat frame = _currentFrame;
    // FITS colour planes go red, green, blue.
    if (frame.channels() == 3 && header_number(_header, "ColorID").value_or(0) == 101)
        cv::cvtColor(frame, frame, cv::COLOR_BGR2RGB);
    save_fits_image(name, frame, *_hdr_fits, frame.depth() == CV_8U ? 8 : 16);
    return {true, name};
}

std::pair<bool, std::string> Serfile::savePng(const std::string& filename) {
    const std::string name = exportName(filename, "png", ".png");
    ensureCurrentFrame();
    double maxValue = 0;
    // The maximum is taken over all channels together, so colour keeps its balance.
    cv::minMaxLoc(_currentFrame.reshape(1), nullptr, &maxValue);
    cv::Mat scaled;
    // The brightest sample becomes 255 (a frame of zeros stays black).
    _currentFrame.convertTo(scaled, CV_MAKETYPE(CV_32F, _currentFrame.channels()), maxValue > 0 ? 256.0 / maxValue : 0.0);
    cv::Mat out;
    scaled.convertTo(out, CV_MAKETYPE(CV_8U, scaled.channels()));
    // Frames marked 101 are already in OpenCV's order; other 3-plane frames are swapped.
    if (out.channels() == 3 && header_number(_header, "ColorID").value_or(0) != 101)
        cv::cvtColor(out, out, cv::COLOR_RGB2BGR);  // OpenCV writes blue, green, red
    // Write failures come back as false with the name, not as an exception.
    try {
        if (lower(get_extension(name)) == "png") {
            write_image(name, out);
            return {true, name};
        }
        // A name such as "frame_png" has no extension to choose the format by: PNG all the same.
        write_replacing(name, [&](const std::string& tmp) {
            write_png(tmp, out);
            return true;
        });
    } catch (const IoError&) {
        return {false, name};
    }
    return {true, name};
}

// ---- timing and extraction ------------------------------------------------------------------

std::string format_elapsed(double seconds) {
    // Negative values and NaN both become 0. For example, 3723.4567 s gives 3723456 ms, shown as
    // "01:02:03.456".
    if (!(seconds > 0)) seconds = 0;
    const auto ms = static_cast<unsigned long long>(std::floor(seconds * 1000.0));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02llu:%02llu:%02llu.%03llu", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return buf;
}

std::string extract_name(const std::string& serPath, std::int64_t i, const std::string& ext) {
    // The name is cut at its first dot. For example, "sun.scan.ser" with i = 7 and ".png" gives
    // join_path(dir, "sun") + "7.png".
    std::string file = short_name(serPath);
    const auto dot = file.find('.');
    if (dot != std::string::npos) file.erase(dot);
    return join_path(get_dirpath(serPath), file) + std::to_string(i) + ext;
}

void check_ser_recording(const Serfile& ser) {
    // A missing depth reads as 0 and is refused like any value outside 1..16.
    const std::uint64_t depth = header_number(ser.getHeader(), "PixelDepthPerPlane").value_or(0);
    if (depth < 1 || depth > 16)
        throw InputError("SERFile Error", ser.getName() + " is not a SER recording: pixel depth " +
                                              std::to_string(depth) + " outside 1 .. 16 bits");
}

namespace {

void extractFrames(Serfile& serfile, bool png) {
    // A header may announce far more frames than the file holds (four billion of a few bytes
    // each would fill the disk): the frames held in full are extracted, the rest is said once.
    const std::int64_t n = serfile.framesHeld();
    if (n < serfile.getLength()) print(serfile.sizeProblem());
    for (std::int64_t i = 0; i < n; ++i) {
        const auto [ok, name] = png ? serfile.savePng(extract_name(serfile.getName(), i, ".png"))
                                    : serfile.saveFit(extract_name(serfile.getName(), i, ".fit"));
        // The first failed write stops the extraction with an IoError.
        if (!ok) throw IoError("cannot write " + name);
        serfile.nextFrame();
    }
    print("extracted " + std::to_string(n) + " frames");
}

}  // namespace

void extract_png(Serfile& serfile) {
    // The extraction runs through time_it under the name "extract_png".
    time_it("extract_png", [](Serfile& s) { extractFrames(s, true); })(serfile);
}

void extract_fit(Serfile& serfile) {
    // Same as extract_png, with FITS files and the name "extract_fit".
    time_it("extract_fit", [](Serfile& s) { extractFrames(s, false); })(serfile);
}

}  // namespace pel::ser
