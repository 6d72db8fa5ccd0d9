/*
 * Tests how SER recordings are read, viewed and trimmed. Covered are the frame-number fields and
 * trim range clamping, and trims that copy the source header with a new frame count plus the
 * matching trailer timestamps. Further cases check refusals that leave the output untouched, files
 * cut short before or after opening, display conversions and column profiles, raw-image lookup,
 * the demo scan, tick conversion and stopping a trim. SerBytes and serFile build the files: a
 * 178-byte header whose frame count sits at byte 38.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/print_capture.h"
#include "common/temp_dir.h"
#include "core/print.h"
#include "core/stop.h"
#include "demo/demo_ser.h"
#include "ser/ser_recording.h"
#include "ser_fixtures.h"
#include "core/image_io.h"

namespace pel::ser {
namespace {

using pel::testing::readBytes;
using pel::testing::SerBytes;
using pel::testing::serFile;
using pel::testing::serSample;
using pel::testing::TempDir;
using pel::testing::writeBytes;

// Fixed observer and timestamps, so copied headers are compared byte for byte with non-empty text
// and dates.
SerBytes hdr(std::uint32_t w, std::uint32_t h, std::uint32_t depth, std::uint32_t count, std::uint32_t color = 0) {
    SerBytes b;
    b.width = w, b.height = h, b.depth = depth, b.count = count, b.colorId = color;
    b.observer = "Ann";
    b.dateTime = 638000000000000000ull;
    b.dateTimeUtc = 637999990000000000ull;
    return b;
}

// ---- the range fields --------------------------------------------------------------------

TEST(Trim, RangeFieldsAndClamping) {
    struct P { const char* text; std::optional<std::uint64_t> value; };
    // The range fields take digits only, with no sign, space or decimal point. Leading zeros are
    // accepted, and a number too large for 64 bits saturates to UINT64_MAX.
    for (const P& p : {P{"1", 1}, P{"0", 0}, P{"0042", 42}, P{"", std::nullopt}, P{"2.5", std::nullopt},
                       P{"-1", std::nullopt}, P{" 3", std::nullopt}, P{"+3", std::nullopt},
                       P{"99999999999999999999999", UINT64_MAX}})
        EXPECT_EQ(parse_frame_number(p.text), p.value) << p.text;

    struct C { TrimRange in; std::uint64_t count; TrimRange out; };
    // Clamping raises a first of 0 to 1 and lowers last to the count, but leaves a first beyond
    // the count as it is. {150, 500} over 100 frames thus becomes {150, 100}, a range with no
    // frame.
    for (const C& c : {C{{0, 500}, 100, {1, 100}}, C{{2, 5}, 100, {2, 5}}, C{{1, 100}, 100, {1, 100}},
                       C{{150, 500}, 100, {150, 100}}, C{{UINT64_MAX, UINT64_MAX}, 100, {UINT64_MAX, 100}}}) {
        const TrimRange r = clamp_trim_range(c.in, c.count);
        EXPECT_EQ(r.first, c.out.first);
        EXPECT_EQ(r.last, c.out.last);
    }
    // count() is 0 for {150, 100}, where first exceeds last, and 100 for {1, 100}.
    EXPECT_EQ((TrimRange{150, 100}.count()), 0u);
    EXPECT_EQ((TrimRange{1, 100}.count()), 100u);

    pel::testing::PrintCapture cap;
    // Both fields are checked even after the first fails, and each bad one prints its own line.
    EXPECT_FALSE(check_trim_fields("2.5", "").has_value());
    EXPECT_EQ(cap.text(), "Valeur trame début doit etre entière et numérique\n"
                        "Valeur trame fin doit etre entière et numérique\n");
    EXPECT_TRUE(check_trim_fields("1", "9").has_value());
}

TEST(Recording, GoToFrameText) {
    struct P { const char* text; std::optional<std::int64_t> value; };
    // Unlike the range fields, the go-to field accepts surrounding whitespace and a single sign,
    // and saturates to INT64_MAX or INT64_MIN. Hexadecimal, inner spaces and doubled signs are
    // refused.
    for (const P& p : {P{"250", 250}, P{"-5", -5}, P{"  7 ", 7}, P{"+12", 12}, P{"0", 0}, P{"\t-0\n", 0},
                       P{"abc", std::nullopt}, P{"", std::nullopt}, P{"  ", std::nullopt}, P{"2.5", std::nullopt},
                       P{"1 2", std::nullopt}, P{"--1", std::nullopt}, P{"-", std::nullopt}, P{"0x10", std::nullopt},
                       P{"99999999999999999999999", INT64_MAX}, P{"-99999999999999999999999", INT64_MIN}})
        EXPECT_EQ(parse_goto_frame(p.text), p.value) << p.text;
}

// ---- trimming ----------------------------------------------------------------------------

TEST(Trim, CopiesTheRangeWithTheSourceHeader) {
    TempDir dir;
    for (std::uint32_t depth : {8u, 12u}) {
        const SerBytes b = hdr(6, 4, depth, 10);
        std::vector<std::uint64_t> stamps;
        // Successive stamps differ by 333333 ticks and carry i in the top byte, so stamps taken
        // from the wrong frames, or with their bytes out of order, would not match.
        for (std::uint64_t i = 0; i < 10; ++i) stamps.push_back(638000000000000000ull + i * 333333 + (i << 56));
        const std::string src = writeBytes(dir.file("src.ser"), serFile(b, -1, stamps));
        const std::string out = dir.file("out.ser");
        auto rec = std::make_unique<SerRecording>(src);
        ASSERT_TRUE(rec->hasTrailer());
        pel::testing::PrintCapture cap;
        // Frames 3 to 5 of 10 are kept, so the copy starts two frames into the source data.
        EXPECT_EQ(ser_trim_save(*rec, out, {3, 5}), 3);
        EXPECT_EQ(cap.text(), "write ser trim :  3\n" + out + "\n");

        // Header: the source's, with the new count; samples byte for byte; the timestamps of
        // the frames kept in the trailer.
        const std::string s = readBytes(src), o = readBytes(out);
        // 178 header bytes, then 3 frames, then 3 trailer stamps of 8 bytes each.
        ASSERT_EQ(o.size(), 178 + 3 * b.frameBytes() + 3 * 8);
        std::string expectedHeader = s.substr(0, 178);
        // Only the low byte of the frame count changes, from 10 to 3; every other header byte is
        // the source's.
        expectedHeader[38] = 3;
        EXPECT_EQ(o.substr(0, 178), expectedHeader) << depth;
        // Frame 3 starts after two frames of source data, at 178 + 2 * frameBytes.
        EXPECT_EQ(o.substr(178, 3 * b.frameBytes()), s.substr(178 + 2 * b.frameBytes(), 3 * b.frameBytes()));
        Serfile back(out);
        EXPECT_EQ(back.getLength(), 3);
        EXPECT_EQ(header_number(back.getHeader(), "PixelDepthPerPlane"), depth);
        // The trailer holds the source stamps with indices 2 to 4, those of frames 3 to 5.
        EXPECT_EQ(back.trail(), std::vector<std::uint64_t>(stamps.begin() + 2, stamps.begin() + 5));

        // A recording without a trailer gives a trim without one.
        const std::string bare = writeBytes(dir.file("bare.ser"), serFile(b));
        auto plain = std::make_unique<SerRecording>(bare);
        EXPECT_EQ(trim_ser(*plain, out, {3, 5}), 3);
        // Without a trailer the output is only the header and the kept frames.
        EXPECT_EQ(readBytes(out).size(), 178 + 3 * b.frameBytes());
    }
}

TEST(Trim, RangesWithoutAFrameAreRefusedBeforeAnythingIsWritten) {
    // 6 frames announced, 4 held in full (a capture cut short).
    TempDir dir;
    // hdr(5, 3, 16, 6) gives 30-byte frames (5 * 3 * 2); the 4 writes only 4 of the 6 frames
    // announced.
    const std::string src = writeBytes(dir.file("cut.ser"), serFile(hdr(5, 3, 16, 6), 4));
    pel::testing::PrintCapture cap;
    SerRecording rec(src);
    // Printed whenever a range reaches past the frames held.
    const std::string announced = "SER header of " + src + ": 6 frames of 30 bytes announced, the file holds 4 in full\n";
    struct Case {
        TrimRange range;  // as the fields give it, clamped
        std::optional<TrimRange> frames;
        std::string said;
    } cases[] = {
        {{3, 1}, std::nullopt, "Trame début après trame fin, aucun fichier écrit : 3 > 1\n"},
        {{6, 5}, std::nullopt, "Trame début après trame fin, aucun fichier écrit : 6 > 5\n"},
        {{5, 6}, std::nullopt, "Aucune trame de cette plage dans le fichier, aucun fichier écrit : 5 .. 6\n" + announced},
        {{3, 6}, TrimRange{3, 4}, announced},
        {{2, 4}, TrimRange{2, 4}, ""},
        {{1, 1}, TrimRange{1, 1}, ""},
    };
    for (const Case& c : cases) {
        cap.clear();
        // check_trim_range refuses a first after last, and a range with no frame held. Otherwise
        // it lowers last to the frames held, so 3 to 6 becomes 3 to 4.
        const auto got = check_trim_range(rec, c.range);
        EXPECT_EQ(got.has_value(), c.frames.has_value()) << c.range.first << " " << c.range.last;
        if (got && c.frames) {
            EXPECT_EQ(got->first, c.frames->first);
            EXPECT_EQ(got->last, c.frames->last);
        }
        EXPECT_EQ(cap.text(), c.said);
        // trim_ser itself never writes a recording without a frame, and leaves OUT as it was.
        const std::string out = writeBytes(dir.file("out.ser"), "old");
        if (c.frames) {
            // Frame f of the copy must equal frame first - 1 + f of the source, pixel for pixel.
            EXPECT_EQ(trim_ser(rec, out, c.range), static_cast<std::int64_t>(c.frames->count()));
            SerRecording t(out);
            for (std::int64_t f = 0; f < t.frameCount(); ++f)
                EXPECT_EQ(cv::norm(t.frame(f), rec.frame(static_cast<std::int64_t>(c.frames->first) - 1 + f), cv::NORM_INF), 0);
        } else {
            // trim_ser throws FrameError for the same ranges, and out.ser keeps its old bytes.
            EXPECT_THROW(trim_ser(rec, out, c.range), FrameError);
            EXPECT_EQ(readBytes(out), "old");
        }
    }
}

TEST(Recording, OpeningSaysWhichFramesAreMissing) {
    TempDir dir;
    pel::testing::PrintCapture cap;
    auto rec = SerRecording::open(writeBytes(dir.file("cut.ser"), serFile(hdr(5, 3, 16, 6), 4)));
    // Missing frames are counted from 0: with 4 held, frames 4 and 5 are listed.
    EXPECT_NE(cap.text().find("holds 4 in full\n4\n5\n"), std::string::npos) << cap.text();
    EXPECT_EQ(rec->frameCount(), 6);
    EXPECT_EQ(rec->framesHeld(), 4);
    // Frame 5 is missing, so it shows frame 3, the last one held.
    EXPECT_EQ(rec->frame(5).at<std::uint16_t>(0, 0), serSample(3, 0, 2));  // shows the last frame held
    // Millions of frames announced, two held: one line for the run, and a trim takes the two.
    cap.clear();
    auto big = SerRecording::open(writeBytes(dir.file("broken.ser"), serFile(hdr(5, 3, 16, 3000000), 2)));
    // A long run of missing frames is reported on one line, naming frame 1, the last held, as what
    // they show.
    EXPECT_NE(cap.text().find("\nframes 2 to 2999999 are not in the file: they show frame 1\n"), std::string::npos)
        << cap.text();
    // A trim across all 3000000 announced frames copies only the 2 held.
    EXPECT_EQ(trim_ser(*big, dir.file("b.ser"), {1, 3000000}), 2);
}

TEST(Trim, CopiesFromTheRecordingOpenNotFromWhatThePathNamesNow) {
    // Trimmed over itself, the recording still shows its own frames; a second trim from it must
    // copy those, not the frames of the new file at its path.
    TempDir dir;
    const std::string src = writeBytes(dir.file("a.ser"), serFile(hdr(5, 3, 16, 20)));
    SerRecording rec(src);
    // Frames 11 to 20 replace a.ser on disk, so a new open sees 10 frames while rec still has 20.
    EXPECT_EQ(trim_ser(rec, src, {11, 20}), 10);
    EXPECT_EQ(SerRecording(src).frameCount(), 10);
    EXPECT_EQ(trim_ser(rec, dir.file("b.ser"), {1, 5}), 5);
    SerRecording b(dir.file("b.ser"));
    ASSERT_EQ(b.frameCount(), 5);
    for (int f = 0; f < 5; ++f) {
        EXPECT_EQ(cv::norm(b.frame(f), rec.frame(f), cv::NORM_INF), 0) << f;
        // serSample(f, 0, 2) is the first sample of frame f in the first file. b.ser therefore
        // starts with the original frame 0, not frame 10 of the rewritten file.
        EXPECT_EQ(b.frame(f).at<std::uint16_t>(0, 0), serSample(f, 0, 2)) << f;
    }
    // Bytes 42 to 177, past the frame count, must also come from the header rec opened.
    EXPECT_EQ(readBytes(dir.file("b.ser")).substr(42, 136), serFile(hdr(5, 3, 16, 20)).substr(42, 136));
}

TEST(Trim, HeaderTextIsCopiedAsRead) {
    // Observers and instruments with accented names: in UTF-8, in an 8-bit code page, or NULs.
    struct Case {
        std::string observer, telescope;
        std::string observerRead;  // as the recording shows it
    } cases[] = {
        {"Ann", "Lunette", "Ann"},
        {"Jos\xc3\xa9", "Lun\xc3\xa9tte", "Jos\xc3\xa9"},
        {"Jos\xe9", "Lun\xe9tte \xb5", "Jos\xc3\xa9"},
        {std::string(40, '\0'), "  x  ", std::string(40, '\0')},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SerBytes b = hdr(2, 2, 8, 3);
        b.observer = c.observer;
        b.telescope = c.telescope;
        const std::string bytes = serFile(b);
        SerRecording rec(writeBytes(dir.file("u.ser"), bytes));
        // A byte that is not UTF-8 is shown in UTF-8 form, while the trim below still copies the
        // bytes as they are in the file.
        EXPECT_EQ(header_text(rec.header(), "Observer"), c.observerRead);
        ASSERT_EQ(trim_ser(rec, dir.file("o.ser"), {2, 3}), 2);
        std::string header = bytes.substr(0, 178);
        // The only header change expected is the frame count, now 2.
        header[38] = 2;
        EXPECT_EQ(readBytes(dir.file("o.ser")).substr(0, 178), header) << c.observer;
    }
}

// ---- viewing -----------------------------------------------------------------------------

TEST(Recording, DisplayFramesAndProfiles) {
    TempDir dir;
    // 8-bit mono: widened with values unchanged.
    SerRecording mono(writeBytes(dir.file("m.ser"), serFile(hdr(5, 4, 8, 2))));
    const cv::Mat g = mono.grey16(1);
    ASSERT_EQ(g.type(), CV_16UC1);
    // Row 3, column 2 of a 5-wide frame is sample 17, so grey16 keeps the file's sample order and
    // the 8-bit values.
    EXPECT_EQ(g.at<std::uint16_t>(3, 2), serSample(1, 3 * 5 + 2, 1));
    // columnProfile(frame, x) runs down column x, one value per row.
    const std::vector<double> p = mono.columnProfile(1, 2);
    ASSERT_EQ(p.size(), 4u);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(p[y], serSample(1, y * 5 + 2, 1));
    // Column 5 is past a width of 5, and frame 2 is past a count of 2.
    EXPECT_THROW(mono.columnProfile(1, 5), std::out_of_range);
    EXPECT_THROW(mono.frame(2), std::out_of_range);

    // 16-bit mono: the view itself, no copy.
    SerRecording wide(writeBytes(dir.file("w.ser"), serFile(hdr(5, 4, 16, 2))));
    // The same data pointer shows that a 16-bit mono frame is handed out without conversion.
    EXPECT_EQ(wide.grey16(0).data, wide.frame(0).data);

    // Colour: luma of the planes in the file's order (RGB for 100, BGR for 101).
    for (std::uint32_t id : {100u, 101u}) {
        SerRecording rgb(writeBytes(dir.file("c.ser"), serFile(hdr(3, 2, 16, 1, id))));
        const cv::Vec<std::uint16_t, 3> px = rgb.frame(0).at<cv::Vec<std::uint16_t, 3>>(1, 2);
        const double r = id == 100 ? px[0] : px[2], b = id == 100 ? px[2] : px[0];
        // Within one level of 0.299 R + 0.587 G + 0.114 B, which leaves room for rounding to 16
        // bits.
        EXPECT_NEAR(rgb.grey16(0).at<std::uint16_t>(1, 2), 0.299 * r + 0.587 * px[1] + 0.114 * b, 1.0) << id;
    }

    // Nothing to show: no frame, or frame 0 cut.
    EXPECT_THROW(SerRecording(writeBytes(dir.file("z.ser"), serFile(hdr(5, 4, 16, 0)))), FrameError);
    EXPECT_THROW(SerRecording(writeBytes(dir.file("y.ser"), serFile(hdr(5, 4, 16, 3), 0))), FrameError);
}

TEST(Recording, FileCutShortWhileOpen) {
    TempDir dir;
    const std::string path = writeBytes(dir.file("r.ser"), serFile(hdr(64, 64, 16, 4)));
    SerRecording rec(path);
    EXPECT_EQ(rec.frame(3).at<std::uint16_t>(0, 0), serSample(3, 0, 2));
    // The file now holds frames 0 and 1 only. Frame 1 still reads, while frame 3 and a trim across
    // it both throw FrameError.
    std::filesystem::resize_file(path, 178 + 2 * 64 * 64 * 2);  // another program rewrites it
    EXPECT_EQ(rec.frame(1).at<std::uint16_t>(0, 0), serSample(1, 0, 2));
    EXPECT_THROW(rec.frame(3), FrameError);  // an error, not a fault on the vanished page
    EXPECT_THROW(trim_ser(rec, dir.file("t.ser"), {1, 4}), FrameError);
}

TEST(Recording, RawImageLookup) {
    TempDir dir;
    struct N { const char* ser; const char* raw; };
    // Expected raw-image names for two SER paths; the directory of the first is dropped.
    for (const N& n : {N{"/d/sun_1015.ser", "_sun_1015_raw.png"}, N{"sun_scan_1015.ser", "sunhalvik_1015_raw.png"}})
        EXPECT_EQ(raw_image_name(n.ser), n.raw);
    const std::string ser = dir.file("a.ser");
    EXPECT_FALSE(find_raw_image(ser, dir.path().string()).has_value());
    dir.write("_a_raw.png", "x");
    EXPECT_EQ(find_raw_image(ser, dir.path().string()), dir.file("_a_raw.png"));
    dir.write("Complements/_a_raw.png", "x");
    // Once a copy under Complements exists, it is found rather than the one at the top of the
    // folder.
    EXPECT_EQ(find_raw_image(ser, dir.path().string()), dir.file("Complements/_a_raw.png"));
}

TEST(Recording, DemoScanShowsTheLineCoreInItsRawImage) {
    TempDir dir;
    pel::testing::PrintCapture cap;
    const std::string path = demo::write_demo_ser(dir.path().string());
    SerRecording rec(path);
    // The demo writes 400 frames of 1000 x 200 16-bit samples, with a trailer of rising timestamps
    // and a raw image under Complements.
    EXPECT_EQ(rec.frameCount(), 400);
    EXPECT_EQ(rec.width(), 1000);
    EXPECT_EQ(rec.height(), 200);
    EXPECT_EQ(rec.bitsPerSample(), 16);
    ASSERT_TRUE(rec.hasTrailer());
    EXPECT_LT(rec.file().trail().front(), rec.file().trail().back());
    const auto raw = find_raw_image(path, dir.file("ser"));
    ASSERT_TRUE(raw.has_value());
    EXPECT_NE(raw->find("/Complements/_sun_101500_raw.png"), std::string::npos);
    const cv::Mat img = pel::read_image(*raw);
    ASSERT_EQ(img.type(), CV_16UC1);
    ASSERT_EQ(img.size(), cv::Size(400, 1000));  // a column per frame, a row per slit pixel
    // On the disk the line is the darkest part of each profile, and the raw image holds its core.
    for (const cv::Point fx : {cv::Point(200, 500), cv::Point(120, 300), cv::Point(300, 700)}) {
        const std::vector<double> p = rec.columnProfile(fx.x, fx.y);
        const auto lowest = std::min_element(p.begin(), p.end());
        // Each profile runs along the 200 rows, and its darkest sample should lie at row 104, give
        // or take 16.
        EXPECT_NEAR(lowest - p.begin(), 104, 16);
        // The raw image at row y, column x matches the minimum of the profile of frame x at slit
        // pixel y, within 10 percent.
        EXPECT_NEAR(img.at<std::uint16_t>(fx.y, fx.x), *lowest, 0.1 * *lowest);
        EXPECT_GT(p[20], 3 * *lowest);  // continuum well above the line core
    }
    // The line curves along the slit.
    auto centre = [&](int x) {
        const auto p = rec.columnProfile(200, x);
        // Only rows 80 to 139 are searched, keeping the minimum on the line rather than elsewhere
        // in the profile.
        return std::min_element(p.begin() + 80, p.begin() + 140) - p.begin();
    };
    // At slit pixel 80 the line centre lies more than 5 rows further along the profile than at
    // pixel 500.
    EXPECT_GT(centre(80), centre(500) + 5);
}

}  // namespace
}  // namespace pel::ser

namespace pel::ser {
namespace {

TEST(Recording, TimestampTicks) {
    struct C { std::uint64_t ticks; const char* text; };
    // Ticks are 100 ns steps from 0001-01-01: 621355968000000000 is the Unix epoch, and the last
    // case checks a leap day.
    for (const C& c : {C{0, "0001-01-01T00:00:00.0000000"}, C{621355968000000000ull, "1970-01-01T00:00:00.0000000"},
                       C{639170289001234567ull, "2026-06-14T10:15:00.1234567"},
                       C{630873792000000000ull, "2000-02-29T00:00:00.0000000"}})
        EXPECT_EQ(ser_time_text(c.ticks), c.text) << c.ticks;
    // Unix seconds times 10^7 plus the epoch's 621355968000000000 ticks: 1781432100.5 s gives
    // 639170289005000000.
    EXPECT_EQ(ser_ticks_from_unix(1781432100.5), 639170289005000000ull);
}

TEST(Trim, AStopLeavesNoFile) {
    TempDir dir;
    const std::string src = writeBytes(dir.file("a.ser"), serFile(hdr(5, 3, 16, 6)));
    SerRecording rec(src);
    std::stop_source stop;
    stop.request_stop();
    // With the stop already requested, the trim throws Stopped.
    EXPECT_THROW(trim_ser(rec, dir.file("cut.ser"), {1, 6}, stop.get_token()), pel::Stopped);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u);  // the source alone: neither the copy nor its temporary file
}

}  // namespace
}  // namespace pel::ser
