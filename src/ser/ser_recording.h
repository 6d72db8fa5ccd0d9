#pragma once
// What the SER tab and `pelorin-cli ser` need of a recording: open it once, hand out frames as
// views on the file's mapping (nothing is copied, nothing read before it is shown), the column
// profile of a frame, ORVA's raw image of the same scan, and the trimming of a range of frames
// into a new recording.
//
// The SER tab, in short:
//   auto rec = pel::ser::SerRecording::open(path);      // prints frames missing from the file
//   rec->frameCount();                                  // range fields: "1" .. frameCount
//   rec->grey16(f);                                     // a view on the file, no copy (16-bit mono),
//                                                       // transposed for the view when shown
//   plot(rec->columnProfile(f, x));                     // H samples of column x
//   pel::ser::find_raw_image(path, working_dir);        // ORVA's _raw.png, Complements first
//   if (auto r = pel::ser::check_trim_fields(start, end)) {
//       const auto range = pel::ser::clamp_trim_range(*r, rec->frameCount());  // write back to the fields
//       if (auto frames = pel::ser::check_trim_range(*rec, range))           // refused with a line
//           pel::ser::ser_trim_save(*rec, chosenPath, *frames);               // prints "write ser trim : ..."
//   }

#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "ser/serfile.h"

namespace pel::ser {

// A recording opened for viewing. Frames the header announces but the file does not hold in
// full (a capture cut short) show the last frame the file holds, as a player would.
class SerRecording {
public:
    // Opens the recording and checks that frame 0 is there. Throws what Serfile throws,
    // InputError when the header cannot be a recording's (check_ser_recording), and FrameError
    // when the file holds no whole frame.
    explicit SerRecording(const std::string& path);

    // Opens like the constructor, then prints, as the SER tab does, each frame index the file
    // does not hold in full on a line of its own (or one line for a long run of them), after
    // the line that says how the header disagrees with the file.
    static std::unique_ptr<SerRecording> open(const std::string& path);

    const std::string& path() const { return file_->getName(); }
    const SerHeader& header() const { return file_->getHeader(); }
    const Serfile& file() const { return *file_; }
    std::int64_t frameCount() const { return count_; }    // the header's FrameCount
    std::int64_t framesHeld() const { return held_; }     // whole frames in the file
    int width() const { return width_; }
    int height() const { return height_; }
    int planes() const { return geometry_.planes; }
    int bitsPerSample() const;                           // PixelDepthPerPlane as stored
    bool hasTrailer() const { return !file_->trail().empty(); }
    std::string sizeProblem() const { return file_->sizeProblem(); }

    // Frame f (0 .. frameCount-1) as stored: CV_8U/CV_16U, or three planes for colour. A view on
    // the mapping; read-only. A frame the file does not hold gives the last one it holds.
    // Throws std::out_of_range outside 0 .. frameCount-1.
    cv::Mat frame(std::int64_t f) const;
    // Frame f for display: CV_16U grey, 8-bit samples widened with their values unchanged, colour
    // as luma. A view (no copy) for 16-bit mono recordings.
    cv::Mat grey16(std::int64_t f) const;
    // The spectral profile at column x of frame f: the `height` grey samples of rows 0 .. H-1.
    // Throws std::out_of_range for x outside 0 .. width-1.
    std::vector<double> columnProfile(std::int64_t f, int x) const;

private:
    std::unique_ptr<Serfile> file_;
    SerGeometry geometry_;
    std::int64_t count_ = 0, held_ = 0;
    int width_ = 0, height_ = 0;
};

// A frame index typed in the go-to field (frames counted from 0): a decimal integer, optionally
// signed, spaces around it allowed ("  -5 ", "+12"); values beyond 64 bits saturate. nullopt for
// any other text ("abc", "2.5", "", "1 2"). The caller brings it into 0 .. frameCount-1.
std::optional<std::int64_t> parse_goto_frame(const std::string& text);

// Name of ORVA's raw image of a recording: the image base of the SER file name + "_raw.png".
std::string raw_image_name(const std::string& serPath);
// ORVA's raw image of the recording, looked for in `dir`/Complements, then in `dir`.
std::optional<std::string> find_raw_image(const std::string& serPath, const std::string& dir);

// ---- trimming ------------------------------------------------------------------------------

inline constexpr const char* kTrimStartInvalid =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Valeur trame début doit etre entière et numérique");
inline constexpr const char* kTrimEndInvalid =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Valeur trame fin doit etre entière et numérique");
inline constexpr const char* kTrimStartAfterEnd =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Trame début après trame fin, aucun fichier écrit :");
inline constexpr const char* kTrimRangeCut =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Plage ramenée aux trames de l'enregistrement :");
inline constexpr const char* kTrimNoFrameHeld =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Aucune trame de cette plage dans le fichier, aucun fichier écrit :");

// A frame number typed in a range field: a non-empty run of decimal digits ("2.5", "-1", " 3"
// and "" are refused). Values beyond 64 bits saturate.
std::optional<std::uint64_t> parse_frame_number(const std::string& text);

// The range to write, frames counted from 1, both ends included.
struct TrimRange {
    std::uint64_t first = 1, last = 0;
    std::uint64_t count() const { return last >= first ? last - first + 1 : 0; }
};

// Checks the two fields, start first, printing (through the catalogue) the message of each
// invalid one; nullopt when either is invalid.
std::optional<TrimRange> check_trim_fields(const std::string& startText, const std::string& endText);

// Brings a range into the recording: an end beyond the frame count becomes the frame count, a
// start of 0 becomes 1. A start beyond the end is kept (check_trim_range refuses it).
TrimRange clamp_trim_range(TrimRange r, std::uint64_t frameCount);

// The frames of a clamped range that a trim writes: only frames the file holds in full, as for
// the extraction. Before anything is written, the tab and `pelorin-cli ser trim` ask here:
// - a start after the end prints kTrimStartAfterEnd with "FIRST > LAST" and gives nullopt;
// - a range of which the file holds no frame prints kTrimNoFrameHeld with "FIRST .. LAST", then
//   the line that says how many frames the header announced, and gives nullopt;
// - a range that reaches beyond the frames held is cut to them, after that same line.
std::optional<TrimRange> check_trim_range(const SerRecording& src, TrimRange range);

// Writes frames first .. last (from 1; a range check_trim_range gave) of `src` to `out`: the
// source's 178 header bytes as they stand (text fields copied as read, whatever their encoding;
// sizes, depth, colour, dates) with FrameCount the number of frames written, then the frames,
// then, when the source has a trailer, the timestamps of the frames kept. Everything is copied
// byte for byte from the file the recording holds open, never from whatever the path names now,
// so 8-bit recordings stay 8-bit. `out` is written through a temporary file; callers refuse an
// `out` that is the recording itself (check_output_not_input). Returns the frame count of the new file. Throws FrameError,
// nothing written, for a range the file holds no frame of; IoError when writing fails. A stop
// asked through `stop` ends the copy within 64 MiB by throwing Stopped; the temporary file goes
// and `out` is left as it was.
std::int64_t trim_ser(const SerRecording& src, const std::string& out, TrimRange range, std::stop_token stop = {});

// The whole trim of the tab and of `pelorin-cli ser trim` once the range is valid and clamped:
// trim_ser, then prints "write ser trim :  N" and the path on a line of its own.
std::int64_t ser_trim_save(const SerRecording& src, const std::string& out, TrimRange range,
                           std::stop_token stop = {});

// Timestamps (100 ns ticks from 1 January of year 1, UTC) as "YYYY-MM-DDTHH:MM:SS.fffffff".
std::string ser_time_text(std::uint64_t ticks);
// Seconds since 1970 (UTC) to ticks.
std::uint64_t ser_ticks_from_unix(double seconds);

}  // namespace pel::ser
