/*
 * Tests the SER reader and writer against files that the fixtures build byte by byte. A parameter
 * table checks how the reader weighs the header's frame count against the file size, covering
 * frames held, trailer detection and size problems. Further tests cover header text decoding,
 * cursor stepping and frames that stay readable after the reader is gone. They also cover in-place
 * header setters, frame and stack writing, trailers, PNG and FITS export, per-frame extraction and
 * the recording check. Each test works in its own TempDir, and printed output is checked through
 * PrintCapture.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/print_capture.h"
#include "common/temp_dir.h"
#include "core/image_io.h"
#include "core/print.h"
#include "ser/serfile.h"
#include "ser_fixtures.h"

namespace pel::ser {
namespace {

using pel::testing::readBytes;
using pel::testing::SerBytes;
using pel::testing::serFile;
using pel::testing::serHeader;
using pel::testing::serSample;
using pel::testing::TempDir;
using pel::testing::writeBytes;

// ---- opening: a table of headers against file sizes --------------------------------------

struct OpenCase {
    const char* name;
    // The header written byte by byte. Its width, height and sample size also give the expected
    // frame shape and the last sample's index.
    SerBytes header;
    int framesWritten;          // -1: the header's count
    int trailerValues;          // values appended after the frames
    int extraBytes;             // garbage after everything
    std::int64_t length;        // expected getLength
    std::int64_t held;          // expected framesHeld
    bool trailer;               // trailer detected
    int cvType;                 // type of frame 0 (-1: no frame 0 readable)
    bool problem;               // sizeProblem() says something
};

// Starts from the SerBytes defaults, so FileID is "LUCAM-RECORDER", the byte-order field is 0 and
// the text fields are empty.
SerBytes hdr(std::uint32_t w, std::uint32_t h, std::uint32_t depth, std::uint32_t count, std::uint32_t color = 0) {
    SerBytes b;
    b.width = w, b.height = h, b.depth = depth, b.count = count, b.colorId = color;
    return b;
}

// A trailer is expected only when the bytes after the frames are exactly eight per announced
// frame. Ten frames of 614400 bytes followed by 80 bytes qualify. One byte more, or two values for
// three frames, do not.
const OpenCase kOpenCases[] = {
    {"header only, no frame", hdr(640, 480, 16, 0), 0, 0, 0, 0, 0, false, -1, false},
    {"640x480 16-bit with trailer", hdr(640, 480, 16, 10), -1, 10, 0, 10, 10, true, CV_16UC1, false},
    {"same with one byte more: no trailer", hdr(640, 480, 16, 10), -1, 10, 1, 10, 10, false, CV_16UC1, false},
    {"trailer of the wrong size", hdr(8, 4, 16, 3), -1, 2, 0, 3, 3, false, CV_16UC1, false},
    {"depth 8: one byte", hdr(5, 3, 8, 2), -1, 0, 0, 2, 2, false, CV_8UC1, false},
    {"depth 12: two bytes", hdr(5, 3, 12, 2), -1, 0, 0, 2, 2, false, CV_16UC1, false},
    {"Bayer ColorID 8 is one plane", hdr(5, 3, 8, 2, 8), -1, 0, 0, 2, 2, false, CV_8UC1, false},
    {"ColorID 100: three planes", hdr(5, 3, 16, 2, 100), -1, 0, 0, 2, 2, false, CV_16UC3, false},
    {"more frames announced than held", hdr(6, 2, 16, 5), 3, 0, 7, 5, 3, false, CV_16UC1, true},
    {"frame larger than the file", hdr(100000, 100000, 16, 1), 0, 0, 50, 1, 0, false, -1, true},
    {"sizes that overflow", hdr(0xffffffffu, 0xffffffffu, 16, 0xffffffffu, 100), 0, 0, 64, 0xffffffffLL, 0, false, -1, true},
    {"width beyond what an image holds", hdr(0xffffffffu, 1, 8, 1), 0, 0, 0, 1, 0, false, -1, true},
};

class OpenTable : public ::testing::TestWithParam<OpenCase> {};

// A header can announce more than the file holds. At 100000x100000 and two bytes per sample, one
// frame is 2e10 bytes against a 228-byte file, so none is held and frame 0 throws. The 6x2 case
// writes 3 of 5 announced 24-byte frames plus 7 stray bytes, so 3 are held and a size problem is
// reported.
TEST_P(OpenTable, HeaderAgainstFileSize) {
    const OpenCase& c = GetParam();
    TempDir dir;
    std::string bytes = serFile(c.header, c.framesWritten);
    std::vector<std::uint64_t> stamps;
    // Trailer values are distinct and rising, so the one read for the last frame shows the whole
    // trailer was taken.
    for (int i = 0; i < c.trailerValues; ++i) stamps.push_back(630000000000000000ull + 400000ull * i);
    for (auto s : stamps) pel::testing::putLE(bytes, s, 8);
    // Filler after the trailer makes the size no longer match header, frames and trailer.
    bytes.append(static_cast<std::size_t>(c.extraBytes), '\x5a');
    Serfile ser(writeBytes(dir.file("a.ser"), bytes));

    EXPECT_EQ(ser.getLength(), c.length);
    EXPECT_EQ(ser.framesHeld(), c.held);
    EXPECT_EQ(!ser.trail().empty(), c.trailer);
    EXPECT_EQ(!ser.sizeProblem().empty(), c.problem) << ser.sizeProblem();
    if (c.trailer) {
        // The last frame's date is the last trailer value, and one position past the end has none.
        EXPECT_EQ(ser.dateFrameAtPos(c.length - 1), stamps.back());
        EXPECT_FALSE(ser.dateFrameAtPos(c.length).has_value());
    } else {
        // Without a trailer, no frame has a date.
        EXPECT_FALSE(ser.dateFrameAtPos(0).has_value());
    }
    // A count of zero gives an empty frame rather than an error. A frame that cannot be held
    // throws FrameError.
    if (c.length == 0) {
        EXPECT_TRUE(ser.readFrameAtPos(0).empty());  // no frame: the "-1" of the format
    } else if (c.cvType < 0) {
        EXPECT_THROW(ser.readFrameAtPos(0), FrameError);
    } else {
        // Every frame the file holds reads whole and holds its own samples.
        for (std::int64_t f = 0; f < c.held; ++f) {
            const cv::Mat m = ser.readFrameAtPos(f);
            ASSERT_EQ(m.type(), c.cvType);
            ASSERT_EQ(m.rows, static_cast<int>(c.header.height));
            ASSERT_EQ(m.cols, static_cast<int>(c.header.width));
            // Index of the frame's last sample. For 5x3 at depth 8 it is 15 - 1 = 14; for 5x3 with
            // three 16-bit planes it is 90 / 2 - 1 = 44.
            const std::uint64_t last = c.header.frameBytes() / c.header.sampleBytes() - 1;
            const std::uint32_t want = serSample(static_cast<int>(f), last, c.header.sampleBytes());
            const cv::Mat flat = m.reshape(1, 1);
            // Reshaping to one row with one channel puts the last plane of the last pixel in the
            // last column, whatever the channel count.
            const std::uint32_t got = flat.depth() == CV_8U ? flat.at<std::uint8_t>(0, flat.cols - 1)
                                                            : flat.at<std::uint16_t>(0, flat.cols - 1);
            EXPECT_EQ(got, want) << "frame " << f;
        }
        if (c.held < c.length) {
            // The first announced frame past those held must throw rather than read short. In the
            // 6x2 case, frames 0 to 2 read and frame 3 throws.
            EXPECT_THROW(ser.readFrameAtPos(c.held), FrameError);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ser, OpenTable, ::testing::ValuesIn(kOpenCases),
                         [](const ::testing::TestParamInfo<OpenCase>& param) {
                             // Parameter names may only hold letters, digits and underscores.
                             // "depth 8: one byte" becomes "depth_8__one_byte".
                             std::string n = param.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(Serfile, ShortFileIsNotASerFileAndMissingFileIsAnOpenError) {
    TempDir dir;
    const std::string bytes = serHeader(SerBytes{});
    try {
        // One byte short of the 178-byte header is refused as not a SER file, with this exact
        // expression and message.
        Serfile ser(writeBytes(dir.file("short.ser"), bytes.substr(0, 177)));
        FAIL() << "177 bytes opened";
    } catch (const InputError& e) {
        EXPECT_EQ(e.expression(), "SERFile Error");
        EXPECT_EQ(e.message(), "SER file doesn't look like a good SER File...");
    }
    // An empty file is refused the same way.
    EXPECT_THROW(Serfile(writeBytes(dir.file("empty.ser"), "")), InputError);
    try {
        Serfile ser(dir.file("missing.ser"));
        FAIL();
    } catch (const InputError&) {
        FAIL() << "a missing file is an open error, not an InputError";
    } catch (const IoError& e) {
        // The open error names the missing path.
        EXPECT_NE(std::string(e.what()).find("missing.ser"), std::string::npos);
    }
    EXPECT_THROW(Serfile::testFile(dir.file("missing.ser")), IoError);
}

TEST(Serfile, HeaderTextIsDecodedAndStripped) {
    TempDir dir;
    SerBytes b;
    // Leading spaces and the trailing tab are expected to be stripped from Observer.
    b.observer = "  Ann\t";
    std::string bytes = serHeader(b);
    // Bytes 82 to 121 are Instrument.
    bytes.replace(82, 40, std::string(40, '\0'));  // Instrument full of NULs
    // Telescope begins at byte 122. Its first six spaces are replaced by six UTF-8 bytes.
    bytes.replace(122, 6, "Lun\xc3\xa9t");         // Telescope in UTF-8
    Serfile ser(writeBytes(dir.file("t.ser"), bytes));
    EXPECT_EQ(header_text(ser.getHeader(), "FileID"), "LUCAM-RECORDER");
    EXPECT_EQ(header_text(ser.getHeader(), "Observer"), "Ann");
    // A field of NULs comes back as 40 NULs, not stripped to empty.
    EXPECT_EQ(header_text(ser.getHeader(), "Instrument"), std::string(40, '\0'));
    EXPECT_EQ(header_text(ser.getHeader(), "Telescope"), "Lun\xc3\xa9t");

    // Text that is not UTF-8 (an 8-bit code page) reads as Latin-1 instead of refusing the file.
    bytes.replace(42, 2, "\xff\xe9");
    bytes.replace(122, 6, "Lun\xe9t ");
    Serfile latin(writeBytes(dir.file("latin.ser"), bytes));
    // Observer's first two spaces are now the bytes 0xff and 0xe9, and Telescope's é is a single
    // byte. Each such byte reads as its two-byte UTF-8 form, and Telescope's trailing space is
    // stripped.
    EXPECT_EQ(header_text(latin.getHeader(), "Observer"), "\xc3\xbf\xc3\xa9" "Ann");
    EXPECT_EQ(header_text(latin.getHeader(), "Telescope"), "Lun\xc3\xa9t");
}

TEST(Serfile, CursorSteppingAndMissingFrames) {
    TempDir dir;
    Serfile ser(writeBytes(dir.file("c.ser"), serFile(hdr(3, 2, 16, 10), 8)));  // 2 frames missing
    // Before any read, the cursor is at 0, there is no current frame and no previous frame to step
    // back to.
    EXPECT_EQ(ser.getCurrentPosition(), 0);
    EXPECT_TRUE(ser.currentFrame().empty());
    EXPECT_EQ(ser.previousFrame(), -1);
    // read returns the frame at the cursor and the position after it.
    auto [f0, next] = ser.read();
    EXPECT_EQ(next, 1);
    EXPECT_EQ(f0.at<std::uint16_t>(0, 0), serSample(0, 0, 2));
    // setCurrentPosition returns the new position and loads that frame.
    EXPECT_EQ(ser.setCurrentPosition(7), 7);
    const std::uint16_t seven = ser.currentFrame().at<std::uint16_t>(0, 0);
    EXPECT_EQ(seven, serSample(7, 0, 2));
    // Frames 8 and 9 are not in the file: the cursor moves, the current frame stays frame 7.
    EXPECT_EQ(ser.nextFrame(), 8);
    EXPECT_EQ(ser.nextFrame(), 9);
    EXPECT_EQ(ser.currentFrame().at<std::uint16_t>(0, 0), seven);
    // Stepping to 10, the announced count, still succeeds. One more step reports -1 and leaves the
    // cursor at 10, where there is no frame.
    EXPECT_EQ(ser.nextFrame(), 10);
    EXPECT_EQ(ser.nextFrame(), -1);
    EXPECT_EQ(ser.getCurrentPosition(), 10);
    EXPECT_TRUE(ser.getCurrentFrame().empty());
    // A negative position is refused.
    EXPECT_THROW(ser.setCurrentPosition(-1), ValueError);
}

TEST(Serfile, FramesAreViewsThatOutliveTheReader) {
    TempDir dir;
    const std::string path = writeBytes(dir.file("v.ser"), serFile(hdr(64, 32, 16, 3)));
    cv::Mat view;
    {
        Serfile ser(path);
        view = ser.readFrameAtPos(2);
        // The frame is backed by a reference-counted buffer, which keeps its data alive after the
        // reader below is destroyed.
        EXPECT_FALSE(view.u->data == nullptr);
    }
    cv::Mat copy = view;  // shares the mapping
    view.release();
    // With the reader gone and the first Mat released, the copy still reads sample 64*32-1 = 2047
    // at row 31, column 63.
    EXPECT_EQ(copy.at<std::uint16_t>(31, 63), serSample(2, 64 * 32 - 1, 2));
    // A new recording written under the same name leaves the frames shown before readable.
    Serfile fresh(path, true);
    // Opening for writing leaves a 178-byte file, yet the copy keeps the old frame's samples.
    EXPECT_EQ(readBytes(path).size(), 178u);
    EXPECT_EQ(copy.at<std::uint16_t>(31, 63), serSample(2, 64 * 32 - 1, 2));
}

// ---- writing -------------------------------------------------------------------------------

TEST(Serfile, SettersWriteFieldsInPlace) {
    TempDir dir;
    const std::string path = dir.file("new.ser");
    Serfile ser(path, true);  // without a header: 178 zero bytes at once
    EXPECT_EQ(readBytes(path), std::string(178, '\0'));
    EXPECT_EQ(ser.getLength(), 0);

    ser.setObserver("Ann");
    ser.setTelescope(std::string(50, 'T'));  // cut to the field
    ser.setImageWidth(0x01020304);
    ser.setDateTimeUTC(0x1122334455667788ull);
    const std::string bytes = readBytes(path);
    // Observer starts at byte 42 and is padded with spaces to 40 bytes. Telescope starts at byte
    // 122.
    EXPECT_EQ(bytes.substr(42, 40), "Ann" + std::string(37, ' '));
    EXPECT_EQ(bytes.substr(122, 40), std::string(40, 'T'));
    // Width is the fourth 4-byte number, at 14 + 3*4 = 26, stored least significant byte first.
    // DateTimeUTC is the last 8 bytes, at 170.
    EXPECT_EQ(bytes.substr(26, 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(bytes.substr(170, 8), std::string("\x88\x77\x66\x55\x44\x33\x22\x11", 8));
    // Setters write in place, so the file stays at header size.
    EXPECT_EQ(bytes.size(), 178u);
    EXPECT_EQ(header_text(ser.getHeader(), "Observer"), "Ann");
    EXPECT_EQ(ser.getWidth(), 0x01020304);

    // The UTF-8 é is refused with EncodingError, and a LuID beyond 32 bits with ValueError.
    // Neither failure changes fields set earlier.
    EXPECT_THROW(ser.setInstrument("Lun\xc3\xa9tte"), EncodingError);
    EXPECT_THROW(ser.setLuID(1ull << 32), ValueError);
    EXPECT_EQ(header_text(ser.getHeader(), "Observer"), "Ann");  // earlier fields stay
    EXPECT_EQ(header_number(ser.getHeader(), "LuID"), 0u);
}

TEST(Serfile, CreateNewHeaderCopiesTheMapWithNoFrames) {
    TempDir dir;
    SerBytes b = hdr(50, 100, 8, 500);
    b.observer = "Ann";
    std::string src = serFile(b, 0);
    // Instrument's bytes become NULs, to show that they survive the copy.
    src.replace(82, 40, std::string(40, '\0'));
    const std::string srcPath = writeBytes(dir.file("src.ser"), src);
    SerHeader map = Serfile(srcPath).getHeader();
    ASSERT_EQ(header_number(map, "FrameCount"), 500u);

    const std::string path = dir.file("copy.ser");
    Serfile ser(path, true, map);
    EXPECT_FALSE(std::filesystem::exists(path));  // a header given: nothing written yet
    // Until a header is written the length is -1. After createNewHeader it is 0.
    EXPECT_EQ(ser.getLength(), -1);
    ser.createNewHeader(map);
    EXPECT_EQ(header_number(map, "FrameCount"), 500u);  // the caller's map is unchanged
    EXPECT_EQ(ser.getLength(), 0);
    std::string expected = src.substr(0, 178);
    // The written header equals the source except FrameCount. That is the seventh number, at 14 +
    // 6*4 = 38, and it is written as zero.
    expected.replace(38, 4, std::string(4, '\0'));
    EXPECT_EQ(readBytes(path), expected);  // NULs of Instrument written back as they were
}

TEST(Serfile, AddFrameRoundTripsLittleEndian) {
    TempDir dir;
    for (int depth : {8, 16}) {
        const std::string path = dir.file("w" + std::to_string(depth) + ".ser");
        Serfile ser(path, true, SerHeader{{"PixelDepthPerPlane", std::uint64_t(depth)}});
        ser.createNewHeader(SerHeader{{"PixelDepthPerPlane", std::uint64_t(depth)}});
        const int type = depth == 8 ? CV_8U : CV_16U;
        std::vector<cv::Mat> frames;
        for (int f = 0; f < 3; ++f) {
            cv::Mat m(5, 7, type);
            cv::randu(m, 0, depth == 8 ? 256 : 65536);
            m.at<std::uint8_t>(0, 0) = 0x34;  // first sample: bytes 0x34 (and 0x12 for 16 bits)
            if (depth == 16) m.at<std::uint16_t>(0, 0) = 0x1234;
            ser.addFrame(m);
            EXPECT_EQ(ser.getLength(), f + 1);  // complete after every frame
            frames.push_back(m);
        }
        EXPECT_EQ(ser.getCurrentPosition(), 3);
        const std::string bytes = readBytes(path);
        // The file is 178 header bytes plus three 5x7 frames of 35 samples at one or two bytes
        // each: 283 bytes at depth 8, 388 at depth 16.
        ASSERT_EQ(bytes.size(), 178u + 3u * 35u * (depth / 8));
        // The first sample's low byte is stored first.
        EXPECT_EQ(bytes[178], '\x34');
        if (depth == 16) {
            EXPECT_EQ(bytes[179], '\x12');
        }

        Serfile back(path);
        // The header gave only the depth, yet the reader finds width 7 and height 5, taken from
        // the frames written.
        EXPECT_EQ(back.getWidth(), 7);
        EXPECT_EQ(back.getHeight(), 5);
        // A NORM_INF of 0 means every sample read back equals the one written.
        for (int f = 0; f < 3; ++f) EXPECT_EQ(cv::norm(back.readFrameAtPos(f), frames[f], cv::NORM_INF), 0) << depth;

        cv::Mat wrong(5, 7, depth == 8 ? CV_16U : CV_8U, cv::Scalar(1));
        EXPECT_THROW(ser.addFrame(wrong), ShapeError);  // would corrupt the file
        EXPECT_THROW(ser.addFrame(cv::Mat(4, 7, type, cv::Scalar(1))), ShapeError);
        // Refused frames leave the file at its earlier size.
        EXPECT_EQ(readBytes(path).size(), bytes.size());
    }
}

TEST(Serfile, AddFramesWritesAStack) {
    TempDir dir;
    const SerHeader h{{"PixelDepthPerPlane", std::uint64_t{16}}, {"FileID", std::string("LUCAM-RECORDER")}};
    {
        const std::string path = dir.file("empty.ser");
        Serfile ser(path, true, h);
        ser.createNewHeader(h);
        const int sizes[] = {0, 100, 50};
        // A 3-D Mat is frames by rows by columns. With zero frames it still sets height 100 and
        // width 50, and writes only the header.
        ser.addFrames(cv::Mat(3, sizes, CV_16U));
        Serfile back(path);
        EXPECT_EQ(back.getHeight(), 100);
        EXPECT_EQ(back.getWidth(), 50);
        EXPECT_EQ(back.getLength(), 0);
        EXPECT_EQ(readBytes(path).size(), 178u);
    }
    const std::string path = dir.file("stack.ser");
    Serfile ser(path, true, h);
    ser.createNewHeader(h);
    const int sizes[] = {4, 3, 6};
    cv::Mat stack(3, sizes, CV_16U);
    cv::randu(stack, 0, 65536);
    ser.addFrames(stack);
    // After addFrames the cursor is 0, whereas addFrame moved it to the count written.
    EXPECT_EQ(ser.getCurrentPosition(), 0);
    Serfile back(path);
    ASSERT_EQ(back.getLength(), 4);
    for (int f = 0; f < 4; ++f) {
        // Plane f starts at stack.ptr(f) and is 3 rows of 6 samples.
        const cv::Mat plane(3, 6, CV_16U, stack.ptr(f));
        EXPECT_EQ(cv::norm(back.readFrameAtPos(f), plane, cv::NORM_INF), 0);
    }
    try {
        // A 2-D Mat is refused with this exact message, and an empty frame is refused too.
        ser.addFrames(cv::Mat(4, 5, CV_16U));
        FAIL();
    } catch (const ShapeError& e) {
        EXPECT_STREQ(e.what(), "tuple index out of range, may be Width and height are false. Shape :  (4, 5)");
    }
    EXPECT_THROW(ser.addFrame(cv::Mat()), ShapeError);
}

TEST(Serfile, TrailerWrittenAndReadBack) {
    TempDir dir;
    const std::string path = dir.file("t.ser");
    {
        Serfile ser(path, true, SerHeader{{"PixelDepthPerPlane", std::uint64_t{8}}});
        ser.createNewHeader(SerHeader{{"PixelDepthPerPlane", std::uint64_t{8}}});
        for (int f = 0; f < 3; ++f) ser.addFrame(cv::Mat(2, 2, CV_8U, cv::Scalar(f)));
        // The trailer needs one value per frame, so two values for three frames are refused.
        EXPECT_THROW(ser.writeTrailer({1, 2}), ValueError);
        ser.writeTrailer({11, 22, 0xfedcba9876543210ull});
    }
    Serfile back(path);
    // The trailer read on opening equals the values written, including one that uses all 64 bits.
    // readTrailFromHeader returns the same list.
    EXPECT_EQ(back.trail(), (std::vector<std::uint64_t>{11, 22, 0xfedcba9876543210ull}));
    EXPECT_EQ(back.readTrailFromHeader(), back.trail());
}

// ---- export --------------------------------------------------------------------------------

TEST(Serfile, ExportNamesAndContents) {
    TempDir dir;
    SerBytes b = hdr(3, 2, 16, 2);
    std::string bytes = serHeader(b);
    // Frame 0 has rows 0, 100, 200 and 50, 7, 199; frame 1 follows.
    for (std::uint16_t v : {0, 100, 200, 50, 7, 199}) pel::testing::putLE(bytes, v, 2);
    for (std::uint16_t v : {1, 2, 3, 4, 5, 6}) pel::testing::putLE(bytes, v, 2);
    Serfile ser(writeBytes(dir.file("e.ser"), bytes));

    struct NameCase { const char* given; bool fit; const char* written; };
    // For FITS, a name without an extension gains .fit, and x.FITS is kept. For PNG, x.tif gains
    // .png, while frame_png and y.png stay as given.
    const NameCase names[] = {{"x", true, "x.fit"}, {"x.FITS", true, "x.FITS"}, {"x.tif", false, "x.tif.png"},
                              {"frame_png", false, "frame_png"}, {"y.png", false, "y.png"}};
    for (const auto& c : names) {
        auto [ok, name] = c.fit ? ser.saveFit(dir.file(c.given)) : ser.savePng(dir.file(c.given));
        EXPECT_TRUE(ok);
        EXPECT_EQ(name, dir.file(c.written));
        EXPECT_TRUE(std::filesystem::exists(name)) << name;
    }
    EXPECT_EQ(ser.getCurrentPosition(), 0);  // export read frame 0 without moving

    // PNG: sample x 256 / largest, rounded, limited to 255.
    const cv::Mat png = pel::read_image(dir.file("y.png"));
    ASSERT_EQ(png.type(), CV_8UC1);
    // The largest sample is 200. So 100*256/200 = 128, 50 gives 64 and 7 gives 8.96, rounded to 9.
    // 199 gives 254.72, rounded to 255, and 200 gives 256, limited to 255.
    const std::uint8_t want[] = {0, 128, 255, 64, 9, 255};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(png.at<std::uint8_t>(i / 3, i % 3), want[i]) << i;

    // FITS: unsigned 16-bit, rows as in the frame (the reader turns them upside down).
    const FitsImage fits = read_fits_image(dir.file("x.fit"));
    ASSERT_EQ(fits.image.type(), CV_16UC1);
    // Frame row 0 lands in row 1 of the image read, so its column 1 holds 100. Frame row 1, column
    // 2 holds 199 in row 0.
    EXPECT_EQ(fits.image.at<std::uint16_t>(1, 1), 100);
    EXPECT_EQ(fits.image.at<std::uint16_t>(0, 2), 199);
    EXPECT_EQ(fits.header.number("BIN1"), 1.0);
    EXPECT_EQ(fits.header.number("EXPTIME"), 0.0);
    // Under the FITS convention, BZERO 32768 stores unsigned 16-bit samples as signed 16-bit
    // integers.
    EXPECT_EQ(fits.header.number("BZERO"), 32768.0);

    const FitsHeader t = ser.createFitsHeader();
    std::vector<std::string> keys;
    for (const auto& c : t.cards) keys.push_back(c.key);
    // The header holds exactly these ten cards, in this order.
    EXPECT_EQ(keys, (std::vector<std::string>{"SIMPLE", "BITPIX", "NAXIS", "NAXIS1", "NAXIS2", "BZERO", "BSCALE",
                                              "BIN1", "BIN2", "EXPTIME"}));
    EXPECT_EQ(t.number("NAXIS1"), 3.0);
}

TEST(Serfile, ElapsedTimeLine) {
    struct Case { double s; const char* text; };
    // Milliseconds are cut, not rounded: 3.14159 shows .141 and 59.9999 stays in second 59. 3723.5
    // s is 1 h, 2 min and 3.5 s.
    for (const Case& c : {Case{0, "00:00:00.000"}, Case{3.14159, "00:00:03.141"}, Case{59.9999, "00:00:59.999"},
                          Case{3723.5, "01:02:03.500"}})
        EXPECT_EQ(format_elapsed(c.s), c.text);
    pel::testing::PrintCapture cap;
    // time_it wraps the callable, passes its argument through and returns its result, printing the
    // name and the elapsed time.
    const int r = time_it("answer", [](int a) { return a * 2; })(21);
    EXPECT_EQ(r, 42);
    // rfind from position 0 checks that the capture starts with this text, and the next line
    // checks that it ends with " sec".
    EXPECT_EQ(cap.text().rfind("Function \"answer\": 00:00:00.", 0), 0u) << cap.text();
    EXPECT_EQ(cap.text().substr(cap.text().size() - 5), " sec\n");
}

TEST(Serfile, ExtractWritesOneFilePerFrame) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("run.v2"));
    const std::string path = writeBytes(dir.file("run.v2/rec.x.ser"), serFile(hdr(4, 3, 8, 3)));
    // Output names drop everything from the first dot of the file name, so rec.x.ser gives rec
    // plus the frame number. The dot in the folder run.v2 stays.
    EXPECT_EQ(extract_name(path, 2, ".png"), dir.file("run.v2/rec2.png"));
    pel::testing::PrintCapture cap;
    Serfile ser(path);
    extract_png(ser);
    Serfile again(path);
    extract_fit(again);
    for (int i = 0; i < 3; ++i) {
        const cv::Mat png = pel::read_image(dir.file("run.v2/rec" + std::to_string(i) + ".png"));
        ASSERT_FALSE(png.empty()) << i;
        const FitsImage fits = read_fits_image(dir.file("run.v2/rec" + std::to_string(i) + ".fit"));
        EXPECT_EQ(fits.image.type(), CV_8UC1);
        // Frames are 3 rows tall, so the reader puts frame row 0 in row 2, whose first sample is
        // sample 0 of frame i.
        EXPECT_EQ(fits.image.at<std::uint8_t>(2, 0), serSample(i, 0, 1)) << i;  // rows turned by the reader
    }
    // extract_png prints the frame count just before its timing line.
    EXPECT_NE(cap.text().find("extracted 3 frames\nFunction \"extract_png\": "), std::string::npos) << cap.text();
    EXPECT_NE(cap.text().find("Function \"extract_fit\": "), std::string::npos);
}

TEST(Serfile, ExtractSavesOnlyFramesHeldAndFailsOnAWriteThatFails) {
    // Announced is the header's count and held is the number of frames written. 4x3 at depth 8
    // gives the 12-byte frames named in the expected line.
    struct Case {
        const char* name;
        std::uint32_t announced;
        int held;
        const char* blocked;   // an output name taken by a folder, or nullptr
        int files;             // frames written
        const char* line;      // a line that must be printed
    } cases[] = {
        {"whole", 3, 3, nullptr, 3, "extracted 3 frames\n"},
        {"thousands announced", 5000, 2, nullptr, 2, "5000 frames of 12 bytes announced, the file holds 2 in full\n"},
        {"cut short", 5, 3, nullptr, 3, "extracted 3 frames\n"},
        {"first output blocked", 3, 3, "rec0", 0, "cannot write "},
        {"last output blocked", 3, 3, "rec2", 2, "cannot write "},
    };
    for (bool png : {true, false}) {
        for (const Case& c : cases) {
            TempDir dir;
            const std::string ext = png ? ".png" : ".fit";
            const std::string path = writeBytes(dir.file("rec.ser"), serFile(hdr(4, 3, 8, c.announced), c.held));
            // A folder under an output name makes that one write fail.
            if (c.blocked) std::filesystem::create_directories(dir.file(c.blocked + ext));
            pel::testing::PrintCapture cap;
            Serfile ser(path);
            try {
                png ? extract_png(ser) : extract_fit(ser);
                // Without a blocked name, extraction must not throw.
                EXPECT_EQ(c.blocked, nullptr) << c.name;
            } catch (const IoError& e) {
                ASSERT_NE(c.blocked, nullptr) << c.name << ": " << e.what();
                EXPECT_NE(std::string(e.what()).find(dir.file(c.blocked + ext)), std::string::npos) << e.what();
                // The error text is printed into the capture, so the expected "cannot write " line
                // can be found there.
                printText(std::string(e.what()) + "\n");
            }
            EXPECT_NE(cap.text().find(c.line), std::string::npos) << c.name << ext << ": " << cap.text();
            // The "extracted" line appears only when extraction ran to the end.
            EXPECT_EQ(cap.text().find("extracted") != std::string::npos, c.blocked == nullptr) << c.name;
            int files = 0;
            // Counting six names catches any file written beyond the frames held or after the
            // failed write.
            for (int i = 0; i < 6; ++i) files += std::filesystem::is_regular_file(dir.file("rec" + std::to_string(i) + ext));
            EXPECT_EQ(files, c.files) << c.name << ext;
        }
    }
}

TEST(Serfile, OnlyPixelDepthsOfOneToSixteenBitsAreRecordings) {
    TempDir dir;
    struct Case {
        std::string bytes;
        bool recording;
    } cases[] = {
        {serFile(hdr(4, 3, 1, 1)), true},
        {serFile(hdr(4, 3, 16, 1)), true},
        {serFile(hdr(4, 3, 0, 1)), false},
        {serFile(hdr(4, 3, 17, 1)), false},
        {serFile(hdr(4, 3, 32, 1)), false},
        // A text file renamed .ser: its letters read as absurd numbers.
        {std::string(20, '\n') + std::string(300, 'x'), false},
    };
    for (const Case& c : cases) {
        // Every case rewrites d.ser. The text file is 320 bytes, longer than a header, so it opens
        // and only check_ser_recording decides.
        Serfile ser(writeBytes(dir.file("d.ser"), c.bytes));
        if (c.recording) {
            EXPECT_NO_THROW(check_ser_recording(ser));
            continue;
        }
        try {
            check_ser_recording(ser);
            // value_or(0) prints 0 when the depth cannot be read.
            ADD_FAILURE() << "accepted depth " << header_number(ser.getHeader(), "PixelDepthPerPlane").value_or(0);
        } catch (const InputError& e) {
            // The message names the file.
            EXPECT_NE(e.message().find(dir.file("d.ser") + " is not a SER recording"), std::string::npos) << e.message();
        }
    }
}

TEST(Serfile, ColourFramesAreWholeRgbFrames) {
    TempDir dir;
    SerBytes b = hdr(4, 2, 8, 2, 100);
    Serfile ser(writeBytes(dir.file("rgb.ser"), serFile(b)));
    const cv::Mat f1 = ser.readFrameAtPos(1);
    ASSERT_EQ(f1.type(), CV_8UC3);
    const cv::Vec3b px = f1.at<cv::Vec3b>(1, 3);  // last pixel: its three planes in file order
    // A 4x2 frame with 3 planes has 24 samples, so the last pixel holds samples 21, 22 and 23 of
    // frame 1.
    for (int p = 0; p < 3; ++p) EXPECT_EQ(px[p], serSample(1, 4 * 2 * 3 - 3 + p, 1));
    auto [ok, name] = ser.savePng(dir.file("rgb.png"));
    ASSERT_TRUE(ok);
    // The PNG keeps all three channels.
    EXPECT_EQ(pel::read_image(name).type(), CV_8UC3);
}

}  // namespace
}  // namespace pel::ser
