/*
 * Opens a SER recording through Serfile and serves frames, grey images and column profiles from
 * its mapping, and trims a range of frames into a new recording. The constructor reads the
 * header's frame count and the whole frames the file holds, then probes frame 0 for the frame
 * size. frame() answers any index up to the header's count by falling back to the last frame held;
 * grey16 and columnProfile are built on it. A trim runs in order: check_trim_fields,
 * clamp_trim_range, check_trim_range, then trim_ser, which writes the header with a new
 * FrameCount, the frame bytes and the trailer's timestamps into a temporary file. The last
 * functions convert between 100 ns SER ticks, ISO text and Unix seconds.
 */
#include "ser/ser_recording.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "core/file_names.h"
#include "core/orva.h"
#include "core/print.h"
#include "core/stop.h"
#include "ser/kernel_copy.h"
#include "ser/mapped_file.h"

namespace pel::ser {

namespace {

// A capture cut short misses a few frames at the end; a header that announces many more frames
// than the file holds is broken. Beyond this many missing frames, one line tells the run instead
// of one line per frame (millions of lines would flood the console).
constexpr std::int64_t kMissingFramesMax = 1000;

}  // namespace

SerRecording::SerRecording(const std::string& path) : file_(std::make_unique<Serfile>(path)) {
    check_ser_recording(*file_);
    geometry_ = file_->geometry();
    // A negative length counts as no frame, so the check below throws instead of keeping a
    // negative count.
    count_ = std::max<std::int64_t>(file_->getLength(), 0);
    // framesHeld can be below count_ for a capture cut short; frame() relies on this value to
    // redirect missing indices.
    held_ = file_->framesHeld();
    if (count_ == 0) throw FrameError("SER file " + path + " holds no frame");
    // Throws FrameError with the reason when the header's sizes cannot be read or frame 0 is cut.
    const cv::Mat first = file_->frameView(0);
    // Width and height come from the decoded view of frame 0, not from the header geometry, so
    // they match what every later view holds.
    width_ = first.cols;
    height_ = first.rows;
    if (first.empty()) throw FrameError("SER file " + path + ": frames of " + std::to_string(geometry_.width) + " x " +
                                        std::to_string(geometry_.height) + " pixels hold nothing to show");
}

std::unique_ptr<SerRecording> SerRecording::open(const std::string& path) {
    auto rec = std::make_unique<SerRecording>(path);
    const std::string problem = rec->sizeProblem();
    if (!problem.empty()) print(problem);
    const std::int64_t held = rec->framesHeld(), count = rec->frameCount();
    // For example, count 5000 and held 2000 leaves 3000 missing, above 1000, so one summary line
    // is printed; with 10 missing, each index gets its own line.
    if (count - held > kMissingFramesMax)
        print("frames", held, "to", count - 1, "are not in the file: they show frame", held - 1);
    else
        for (std::int64_t f = held; f < count; ++f) print(f);
    return rec;
}

int SerRecording::bitsPerSample() const {
    return static_cast<int>(header_number(header(), "PixelDepthPerPlane").value_or(0));
}

cv::Mat SerRecording::frame(std::int64_t f) const {
    if (f < 0 || f >= count_)
        throw std::out_of_range("frame " + std::to_string(f) + " outside 0 .. " + std::to_string(count_ - 1));
    // An index the file does not hold shows the last whole frame: with count 10 and held 7, frame
    // 9 gives frame 6.
    return file_->frameView(std::min(f, held_ - 1));
}

cv::Mat SerRecording::grey16(std::int64_t f) const {
    cv::Mat m = frame(f);
    if (m.channels() == 3) {
        cv::Mat g;
        // A ColorID of 101 selects BGR channel order for the luma conversion; any other value, or
        // none, is treated as RGB.
        const bool bgr = header_number(header(), "ColorID").value_or(0) == 101;
        cv::cvtColor(m, g, bgr ? cv::COLOR_BGR2GRAY : cv::COLOR_RGB2GRAY);
        m = g;
    }
    if (m.depth() == CV_16U) return m;
    cv::Mat wide;
    // convertTo without a scale keeps sample values, so an 8-bit 200 stays 200 in the 16-bit
    // result.
    m.convertTo(wide, CV_16U);
    return wide;
}

std::vector<double> SerRecording::columnProfile(std::int64_t f, int x) const {
    if (x < 0 || x >= width_)
        throw std::out_of_range("column " + std::to_string(x) + " outside 0 .. " + std::to_string(width_ - 1));
    std::vector<double> profile(static_cast<std::size_t>(height_));
    // Mono frames are read at their stored depth without conversion; colour goes through grey16,
    // which is why the sample read below branches on depth.
    const cv::Mat m = planes() == 1 ? frame(f) : grey16(f);
    for (int y = 0; y < height_; ++y)
        profile[static_cast<std::size_t>(y)] = m.depth() == CV_8U ? m.at<std::uint8_t>(y, x) : m.at<std::uint16_t>(y, x);
    return profile;
}

std::optional<std::int64_t> parse_goto_frame(const std::string& text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t b = 0, e = text.size();
    while (b < e && isSpace(text[b])) ++b;
    while (e > b && isSpace(text[e - 1])) --e;
    bool negative = false;
    // The sign is consumed before the digits: "  -5 " trims to "-5", sets negative, and parses
    // "5".
    if (b < e && (text[b] == '+' || text[b] == '-')) negative = text[b++] == '-';
    const auto magnitude = parse_frame_number(text.substr(b, e - b));
    if (!magnitude) return std::nullopt;
    constexpr auto kMax = static_cast<std::uint64_t>(INT64_MAX);
    // Magnitudes past INT64_MAX saturate to the signed limit; "-9223372036854775808" has magnitude
    // INT64_MAX + 1 and yields INT64_MIN.
    if (*magnitude > kMax) return negative ? INT64_MIN : INT64_MAX;
    return negative ? -static_cast<std::int64_t>(*magnitude) : static_cast<std::int64_t>(*magnitude);
}

std::string raw_image_name(const std::string& serPath) { return ser_to_image_base(short_name(serPath)) + "_raw.png"; }

std::optional<std::string> find_raw_image(const std::string& serPath, const std::string& dir) {
    return find_complement(dir, raw_image_name(serPath));
}

// ---- trimming ------------------------------------------------------------------------------

std::optional<std::uint64_t> parse_frame_number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (unsigned char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = c - '0';
        // v * 10 + digit fits exactly when v <= (UINT64_MAX - digit) / 10; once saturated, v stays
        // at UINT64_MAX, but each remaining character is still checked so a later non-digit gives
        // nullopt.
        if (v > (UINT64_MAX - digit) / 10)
            v = UINT64_MAX;
        else
            v = v * 10 + digit;
    }
    return v;
}

std::optional<TrimRange> check_trim_fields(const std::string& startText, const std::string& endText) {
    const auto first = parse_frame_number(startText);
    const auto last = parse_frame_number(endText);
    // Both messages print, start first, before either failure is returned, so the user sees every
    // invalid field at once.
    if (!first) print(tr(kTrimStartInvalid));
    if (!last) print(tr(kTrimEndInvalid));
    if (!first || !last) return std::nullopt;
    return TrimRange{*first, *last};
}

TrimRange clamp_trim_range(TrimRange r, std::uint64_t frameCount) {
    // With frameCount 100, the range 0 .. 500 becomes 1 .. 100; a start beyond the end is left for
    // check_trim_range.
    if (r.last > frameCount) r.last = frameCount;
    if (r.first == 0) r.first = 1;
    return r;
}

std::optional<TrimRange> check_trim_range(const SerRecording& src, TrimRange range) {
    if (range.first > range.last) {
        print(tr(kTrimStartAfterEnd), std::to_string(range.first) + " > " + std::to_string(range.last));
        return std::nullopt;
    }
    const auto held = static_cast<std::uint64_t>(src.framesHeld());
    // With 50 frames held, 60 .. 80 is refused, while 40 .. 80 is cut below to 40 .. 50 after the
    // size line.
    if (range.first > held) {
        print(tr(kTrimNoFrameHeld), std::to_string(range.first) + " .. " + std::to_string(range.last));
        print(src.sizeProblem());
        return std::nullopt;
    }
    if (range.last > held) {
        print(src.sizeProblem());
        range.last = held;
    }
    return range;
}

namespace {

// Bytes copied between two looks at a stop request: a fraction of a second of disk time.
constexpr std::uint64_t kCopyChunk = std::uint64_t(1) << 26;

void writeAll(QFile& dst, const std::uint8_t* p, std::uint64_t bytes, std::uint64_t to, const std::string& outName,
              const std::stop_token& stop) {
    // The seek is skipped for zero bytes, so an empty trailer writes nothing and cannot fail on
    // seeking.
    if (bytes > 0 && !dst.seek(static_cast<qint64>(to)))
        throw IoError("cannot write " + outName + ": " + dst.errorString().toStdString());
    while (bytes > 0) {
        // The stop request is checked before each chunk of at most 64 MiB, which bounds how much
        // is written after a stop.
        stop_point(stop);
        const qint64 n =
            dst.write(reinterpret_cast<const char*>(p), static_cast<qint64>(std::min<std::uint64_t>(bytes, kCopyChunk)));
        // Short writes advance the pointer and loop; only a write of nothing or an error throws.
        if (n <= 0) throw IoError("cannot write " + outName + ": " + dst.errorString().toStdString());
        p += n;
        bytes -= static_cast<std::uint64_t>(n);
    }
}

// The trailer of a trim: the timestamps of frames first .. last, little-endian as SER stores
// them; none when the source has no trailer (or one too short to cover the range).
std::vector<std::uint8_t> trailerBytes(const std::vector<std::uint64_t>& trail, TrimRange range) {
    std::vector<std::uint8_t> bytes;
    // Frames are counted from 1, so frame f's stamp is trail[f - 1]; a trail shorter than
    // range.last gives no trailer rather than a partial one. Each stamp is stored low byte first.
    if (trail.size() < range.last) return bytes;
    bytes.reserve(range.count() * 8);
    for (std::uint64_t f = range.first; f <= range.last; ++f)
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(trail[f - 1] >> (8 * i)));
    return bytes;
}

// Copies `bytes` at `from` in the recording's open file to the open file `dst` at `to`: in the
// kernel when it can (no pass through user memory), else from the mapping.
void copyRange(const MappedFile& map, std::uint64_t from, QFile& dst, std::uint64_t to, std::uint64_t bytes,
               const std::string& srcName, const std::string& outName, const std::stop_token& stop) {
    // The checks are ordered so that from + bytes is only formed after from <= size and size -
    // from >= bytes, which keeps the sum from overflowing; holds() then checks the file on disk,
    // not the size at opening.
    if (from > map.size() || map.size() - from < bytes || !map.holds(from + bytes))
        throw FrameError("cannot copy frames of " + srcName + ": the file was cut short since it was opened");
    while (bytes > 0) {
        stop_point(stop);
        const std::uint64_t chunk = std::min(bytes, kCopyChunk);
        const std::uint64_t copied = kernel_copy(map.descriptor(), from, dst, to, chunk);
        from += copied;
        to += copied;
        bytes -= copied;
        // A kernel copy that falls short stops the loop; the rest is written from the mapping at
        // the advanced offsets, and a kernel_copy returning 0 leaves the whole range to writeAll.
        if (copied < chunk) break;
    }
    writeAll(dst, map.data() + from, bytes, to, outName, stop);
}

}  // namespace

std::int64_t trim_ser(const SerRecording& src, const std::string& out, TrimRange range, std::stop_token stop) {
    // The range is clamped and checked here again, so trim_ser refuses a bad range even when a
    // caller skipped check_trim_range.
    range = clamp_trim_range(range, static_cast<std::uint64_t>(src.frameCount()));
    const auto held = static_cast<std::uint64_t>(src.framesHeld());
    if (range.first > range.last || range.first > held)
        throw FrameError("cannot trim " + src.path() + ": the file holds no frame from " + std::to_string(range.first) +
                         " to " + std::to_string(range.last) + " (from 1); nothing written");
    range.last = std::min(range.last, held);
    const std::uint64_t n = range.count();
    const std::uint64_t frameBytes = src.file().geometry().frameBytes;
    // The source's own header bytes, with the count of the frames written.
    std::vector<std::uint8_t> header = src.file().headerBytes();
    const SerField* count = find_ser_field("FrameCount");
    // FrameCount is rewritten little-endian over the field's width with the number of frames
    // actually written, not the source's count.
    for (std::uint64_t i = 0; i < count->width; ++i) header[count->offset + i] = static_cast<std::uint8_t>(n >> (8 * i));
    const auto map = src.file().mapping();
    write_replacing(out, [&](const std::string& tmp) {
        QFile target(QString::fromStdString(tmp));
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw IoError("cannot write " + out + ": " + target.errorString().toStdString());
        writeAll(target, header.data(), header.size(), 0, out, stop);
        // Frame first starts (first - 1) frames after the header: first = 3 skips two frames; the
        // copy lands right after the output header.
        copyRange(*map, kSerHeaderSize + (range.first - 1) * frameBytes, target, kSerHeaderSize, n * frameBytes,
                  src.path(), out, stop);
        // The capture times of the frames kept follow them, as in the source.
        const std::vector<std::uint8_t> stamps = trailerBytes(src.file().trail(), range);
        // The timestamps follow the last frame copied, n * frameBytes after the header, as in the
        // source layout.
        writeAll(target, stamps.data(), stamps.size(), kSerHeaderSize + n * frameBytes, out, stop);
        target.close();
        // Closing flushes the unbuffered file; an error reported only at close still throws before
        // the temporary file replaces out.
        if (target.error() != QFileDevice::NoError)
            throw IoError("cannot write " + out + ": " + target.errorString().toStdString());
        return true;
    });
    return static_cast<std::int64_t>(n);
}

std::int64_t ser_trim_save(const SerRecording& src, const std::string& out, TrimRange range, std::stop_token stop) {
    const std::int64_t n = trim_ser(src, out, range, std::move(stop));
    // The frame count and the path are printed only after trim_ser returns, so a failed or stopped
    // trim prints neither.
    print("write ser trim : ", n);
    print(out);
    return n;
}

// ---- timestamps ------------------------------------------------------------------------------

namespace {

// Seconds from 1 January of year 1 to 1 January 1970 (proleptic Gregorian calendar).
constexpr std::int64_t kEpochOffset = 62135596800;

// Civil date of a day counted from 1970-01-01 (H. Hinnant's algorithm).
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    // Days are shifted so day 0 is 1 March of year 0, which puts the leap day at the end of each
    // shifted year; with z = 0 the steps below give 1970-01-01.
    z += 719468;
    // Eras are 400-year cycles of 146097 days; the subtraction makes the division floor for days
    // before that origin.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Shifted months 0 .. 9 are March to December and 10 .. 11 are January and February, which
    // belong to the next civil year, hence the increment below.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

}  // namespace

std::string ser_time_text(std::uint64_t ticks) {
    // A tick is 100 ns, so 10^7 ticks make a second and frac holds the seven fractional digits
    // printed.
    const std::uint64_t secs = ticks / 10000000, frac = ticks % 10000000;
    const std::int64_t sinceEpoch = static_cast<std::int64_t>(secs) - kEpochOffset;
    std::int64_t days = sinceEpoch / 86400, rem = sinceEpoch % 86400;
    // C++ division truncates toward zero, so a time before 1970 borrows a day to keep the time of
    // day in 0 .. 86399.
    if (rem < 0) rem += 86400, --days;
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(days, y, m, d);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%07llu", static_cast<long long>(y), m, d,
                  static_cast<long long>(rem / 3600), static_cast<long long>(rem / 60 % 60),
                  static_cast<long long>(rem % 60), static_cast<unsigned long long>(frac));
    return buf;
}

std::uint64_t ser_ticks_from_unix(double seconds) {
    const double whole = std::floor(seconds);
    // Whole seconds move to the year-1 origin before scaling; the fraction is rounded to ticks, so
    // 1.5 s gives (1 + 62135596800) * 10^7 + 5000000.
    const auto wholeTicks = static_cast<std::uint64_t>(static_cast<std::int64_t>(whole) + kEpochOffset) * 10000000u;
    return wholeTicks + static_cast<std::uint64_t>(std::llround((seconds - whole) * 1e7));
}

}  // namespace pel::ser
