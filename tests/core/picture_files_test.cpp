// PNG and JPEG files: what other programs wrote reads as they meant it, what we write reads back
// unchanged, and damaged files are refused with a clear message.

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <opencv2/imgproc.hpp>

#include "common/temp_dir.h"
#include "core/errors.h"
#include "core/image_io.h"
#include "core/jpeg_file.h"
#include "core/png_file.h"

using namespace pel;
using pel::testing::TempDir;

namespace {

// Folder of the PNG and JPEG fixtures. The trailing slash lets a file name be appended directly,
// as in kPictures + tc.file.
const std::string kPictures = std::string(PELORIN_TEST_DATA) + "/core/pictures/";

// The fixtures' formulas (make_picture_fixtures.py), plane k in red, green, blue, alpha order.
int v8(int r, int c, int k) { return (r * 37 + c * 11 + k * 71) % 256; }
// Taken modulo 65536, so every result fits a 16-bit sample. For example, v16(1, 0, 0) is 4099 and
// v16(0, 0, 1) is 10007.
int v16(int r, int c, int k) { return (r * 4099 + c * 257 + k * 10007) % 65536; }
// Entry i of the fixtures' palette, plane k in red, green, blue order. For i from 0 to 15 every
// value stays within a byte; i = 3 gives red 48, green 207, blue 21.
int paletteEntry(int i, int k) { return k == 0 ? 16 * i : k == 1 ? 255 - 16 * i : 7 * i; }

// Sample (r, c, plane) as the reader should give it: planes in blue, green, red (alpha) order.
using Expected = std::function<int(int r, int c, int plane)>;

// Maps a plane of the reader's blue, green, red (alpha) order to the formula's plane k. With three
// or more planes, planes 0 to 2 are reversed, so plane 0 (blue) uses k = 2 and plane 2 (red) uses
// k = 0. Alpha (plane 3) and single- or two-plane images keep their index.
int rgbOrder(int plane, int planes) { return planes >= 3 && plane < 3 ? 2 - plane : plane; }

// One fixture, the cv::Mat type the reader must return for it, and the sample every pixel must
// have.
struct PngCase {
    const char* file;
    // Checked with ASSERT before the size and samples, because samples compared against the wrong
    // layout would only add noise.
    int type;
    Expected value;
};

// Each entry becomes one instantiated test. In the palette cases the index (r + c) % 16 picks the
// entry, so pixel (2, 1) shows entry 3, and palette_trns gives alpha 0 exactly where the index is
// 3. bits1 expects a checkerboard of 1-bit samples widened to 0 and 255.
const PngCase kPngCases[] = {
    {"grey8.png", CV_8UC1, [](int r, int c, int) { return v8(r, c, 0); }},
    {"grey16.png", CV_16UC1, [](int r, int c, int) { return v16(r, c, 0); }},
    {"rgb8.png", CV_8UC3, [](int r, int c, int p) { return v8(r, c, rgbOrder(p, 3)); }},
    {"rgb16.png", CV_16UC3, [](int r, int c, int p) { return v16(r, c, rgbOrder(p, 3)); }},
    {"rgb16_interlaced.png", CV_16UC3, [](int r, int c, int p) { return v16(r, c, rgbOrder(p, 3)); }},
    {"rgba8.png", CV_8UC4, [](int r, int c, int p) { return v8(r, c, rgbOrder(p, 4)); }},
    // Grey with alpha: the grey value in each colour plane, then the alpha.
    {"grey_alpha8.png", CV_8UC4, [](int r, int c, int p) { return v8(r, c, p == 3 ? 1 : 0); }},
    // A transparency chunk: dropped from grey, an alpha plane for colour (0 where the colour is
    // the transparent one, which only pixel (0, 0) has).
    {"grey8_trns.png", CV_8UC1, [](int r, int c, int) { return v8(r, c, 0); }},
    {"rgb8_trns.png", CV_8UC4,
     [](int r, int c, int p) { return p == 3 ? (r == 0 && c == 0 ? 0 : 255) : v8(r, c, rgbOrder(p, 4)); }},
    {"palette.png", CV_8UC3, [](int r, int c, int p) { return paletteEntry((r + c) % 16, rgbOrder(p, 3)); }},
    {"palette_trns.png", CV_8UC4,
     [](int r, int c, int p) { return p == 3 ? ((r + c) % 16 == 3 ? 0 : 255) : paletteEntry((r + c) % 16, rgbOrder(p, 4)); }},
    {"bits1.png", CV_8UC1, [](int r, int c, int) { return (r + c) % 2 ? 255 : 0; }},
};

// Compares every sample of m with value and reports at most the first three mismatches. The
// counter is only incremented when a sample differs, so a bad file still fails without flooding
// the output.
void expectSamples(const cv::Mat& m, const Expected& value) {
    cv::Mat wide;
    // 32-bit signed samples hold every 8- and 16-bit value exactly and keep the plane count. One
    // int pointer then serves both depths.
    m.convertTo(wide, CV_32SC(m.channels()));
    int wrong = 0;
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.cols; ++c)
            for (int p = 0; p < m.channels(); ++p)
                if (wide.ptr<int>(r)[c * m.channels() + p] != value(r, c, p) && wrong++ < 3)
                    ADD_FAILURE() << "row " << r << " col " << c << " plane " << p << ": "
                                  << wide.ptr<int>(r)[c * m.channels() + p] << " instead of " << value(r, c, p);
}

// Parameterised on PngCase with no setup of its own; GetParam() hands each test its fixture.
class PngFromOtherPrograms : public ::testing::TestWithParam<PngCase> {};

// Reads the whole fixture, then a band of it. cv::Size(13, 7) is width then height: 13 columns and
// 7 rows.
TEST_P(PngFromOtherPrograms, ReadsDepthPlanesAndSamplesAsStored) {
    const PngCase& tc = GetParam();
    const cv::Mat m = read_image(kPictures + tc.file);
    ASSERT_EQ(m.type(), tc.type) << cv::typeToString(m.type());
    ASSERT_EQ(m.size(), cv::Size(13, 7));
    expectSamples(m, tc.value);
    // A band of rows reads as the same part of the whole.
    const cv::Mat band = read_image_region(kPictures + tc.file, [](int, int) { return cv::Rect(2, 3, 5, 2); });
    // NORM_INF is the largest absolute difference, so 0 means every sample of the band equals the
    // same sample of the whole read.
    EXPECT_EQ(cv::norm(band, m(cv::Rect(2, 3, 5, 2)), cv::NORM_INF), 0);
}

// Names each instance after its file without the extension, such as rgb16_interlaced. GoogleTest
// accepts only letters, digits and underscores in names, so the dot must go.
INSTANTIATE_TEST_SUITE_P(Fixtures, PngFromOtherPrograms, ::testing::ValuesIn(kPngCases),
                         [](const ::testing::TestParamInfo<PngCase>& p) {
                             std::string n = p.param.file;
                             return n.substr(0, n.find('.'));
                         });

// Each JPEG has beside it a PNG of the pixels it should decode to. The two reads must agree
// exactly, not just closely.
TEST(JpegFromOtherPrograms, DecodesAsPillowDoes) {
    for (const char* name : {"grey", "rgb"}) {
        const cv::Mat jpeg = read_image(kPictures + name + ".jpg");
        const cv::Mat decoded = read_image(kPictures + name + "_jpg_pixels.png");  // blue, green, red too
        // Grey must read as one plane and rgb as three; ASSERT keeps the norm from comparing
        // mismatched layouts.
        ASSERT_EQ(jpeg.type(), std::string(name) == "grey" ? CV_8UC1 : CV_8UC3) << name;
        EXPECT_EQ(cv::norm(jpeg, decoded, cv::NORM_INF), 0) << name;
    }
}

// An image of the fixtures' formulas, planes in blue, green, red (alpha) order.
cv::Mat formulaImage(int type, cv::Size size) {
    // Any depth but 16U is filled through a uint8_t pointer. The callers here pass only 8- and
    // 16-bit types.
    cv::Mat m(size, type);
    const int planes = m.channels();
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.cols; ++c)
            for (int p = 0; p < planes; ++p) {
                // For CV_8UC4, plane 0 takes the blue formula (k = 2), plane 2 the red one (k = 0)
                // and plane 3 alpha (k = 3).
                const int k = rgbOrder(p, planes);
                if (m.depth() == CV_16U) m.ptr<uint16_t>(r)[c * planes + p] = static_cast<uint16_t>(v16(r, c, k));
                else m.ptr<uint8_t>(r)[c * planes + p] = static_cast<uint8_t>(v8(r, c, k));
            }
    return m;
}

// Compares decoded samples, not file bytes, so the compressed streams of the fixtures and of our
// files may differ. The size {13, 7} matches the fixtures.
TEST(PngWrite, WhatOtherProgramsWroteIsWhatWeWrite) {
    TempDir dir;
    // The five fixtures whose samples are exactly the formulas. The transparency, palette,
    // interlaced and 1-bit ones are not written from an image alone.
    const std::pair<int, const char*> same[] = {
        {CV_8UC1, "grey8.png"}, {CV_16UC1, "grey16.png"}, {CV_8UC3, "rgb8.png"}, {CV_16UC3, "rgb16.png"}, {CV_8UC4, "rgba8.png"}};
    for (const auto& [type, fixture] : same) {
        // The file keeps the fixture's name but is written in the temporary folder, away from the
        // fixtures.
        write_image(dir.file(fixture), formulaImage(type, {13, 7}));
        EXPECT_EQ(cv::norm(read_image(dir.file(fixture)), read_image(kPictures + fixture), cv::NORM_INF), 0) << fixture;
    }
}

// Random samples over each type's full range, at one pixel and at odd widths and heights.
TEST(PngWrite, RoundTripsEveryLayoutAtOddSizes) {
    TempDir dir;
    // A fixed seed makes any failing sample repeatable from one run to the next.
    cv::RNG rng(3);
    for (int type : {CV_8UC1, CV_8UC3, CV_8UC4, CV_16UC1, CV_16UC3, CV_16UC4})
        for (cv::Size size : {cv::Size(1, 1), cv::Size(13, 7), cv::Size(301, 17)}) {
            cv::Mat m(size, type);
            // The upper bound of RNG::UNIFORM is excluded, so samples span 0 to 255, or 0 to 65535
            // for 16 bits.
            rng.fill(m, cv::RNG::UNIFORM, 0, CV_MAT_DEPTH(type) == CV_8U ? 256 : 65536);
            // The same path serves every round, so each write replaces the file of the round
            // before.
            const std::string path = dir.file("round.png");
            write_image(path, m);
            const cv::Mat back = read_image(path);
            ASSERT_EQ(back.type(), type) << cv::typeToString(type);
            EXPECT_EQ(cv::norm(back, m, cv::NORM_INF), 0) << cv::typeToString(type) << " " << size;
        }
    // Other sample types are written as 8 bit, rounded and saturated; two planes are refused.
    cv::Mat f(1, 3, CV_32F);
    // One value below the 8-bit range, one with a fraction and one above the range.
    f.at<float>(0, 0) = -4.f, f.at<float>(0, 1) = 99.6f, f.at<float>(0, 2) = 300.f;
    write_image(dir.file("f.png"), f);
    const cv::Mat back = read_image(dir.file("f.png"));
    ASSERT_EQ(back.type(), CV_8UC1);
    // -4 saturates to 0, 99.6 rounds to 100 and 300 saturates to 255.
    EXPECT_EQ(back.at<uint8_t>(0, 0), 0);
    EXPECT_EQ(back.at<uint8_t>(0, 1), 100);
    EXPECT_EQ(back.at<uint8_t>(0, 2), 255);
    // A two-plane image has no grey-alpha meaning here, so write_image throws IoError instead of
    // writing.
    EXPECT_THROW(write_image(dir.file("two.png"), cv::Mat(3, 3, CV_8UC2, cv::Scalar(1, 2))), IoError);
}

// Runs the default PngCompression and three explicit settings, printing level and strategy on
// failure. PNG compression is lossless, so every setting must give back the exact samples of the
// 301 by 97 image.
TEST(PngWrite, EveryCompressionGivesTheSameSamples) {
    TempDir dir;
    const cv::Mat m = formulaImage(CV_16UC1, {301, 97});
    // The same file name is rewritten for each setting and read back before the next one.
    for (PngCompression c : {PngCompression{}, PngCompression{0, 0, 0x08}, PngCompression{6, 1, 0xf8}, PngCompression{9, 2, 0x20}}) {
        write_image(dir.file("c.png"), m, c);
        EXPECT_EQ(cv::norm(read_image(dir.file("c.png")), m, cv::NORM_INF), 0) << c.level << " " << c.strategy;
    }
}

// JPEG is lossy, so samples are checked within a tolerance. A 16-bit input must come back as 8-bit
// with the same number of planes.
TEST(JpegWrite, RoundTripsCloseToTheSamplesAndKeepsGreyAndColour) {
    TempDir dir;
    for (int type : {CV_8UC1, CV_8UC3, CV_16UC1}) {
        // A smooth picture (JPEG's case): a slanted ramp, odd size.
        cv::Mat m(37, 53, CV_MAKETYPE(CV_8U, CV_MAT_CN(type)));
        // The ramp 2r + c + 30p peaks at 72 + 52 + 60 = 184 (row 36, column 52, plane 2), so it
        // never wraps at 256.
        for (int r = 0; r < m.rows; ++r)
            for (int c = 0; c < m.cols; ++c)
                for (int p = 0; p < m.channels(); ++p) m.ptr<uint8_t>(r)[c * m.channels() + p] = static_cast<uint8_t>(2 * r + c + 30 * p);
        // 16-bit samples are scaled into the 8 bits of JPEG (65535 -> 255).
        cv::Mat written;
        // A scale of 257 maps byte 100 to 25700 and 255 to 65535, so reducing to 8 bits by 257
        // recovers the byte the comparison expects.
        m.convertTo(written, type, CV_MAT_DEPTH(type) == CV_16U ? 257 : 1);
        write_image(dir.file("round.jpg"), written);
        const cv::Mat back = read_image(dir.file("round.jpg"));
        ASSERT_EQ(back.type(), CV_MAKETYPE(CV_8U, CV_MAT_CN(type))) << cv::typeToString(type);
        // At most 6 levels away for any sample of any plane.
        EXPECT_LE(cv::norm(back, m, cv::NORM_INF), 6) << cv::typeToString(type);
    }
    // An extension write_image does not write is refused with IoError.
    EXPECT_THROW(write_image(dir.file("picture.bmp"), cv::Mat(3, 3, CV_8U)), IoError);
}

// ---- damaged files -----------------------------------------------------------------------

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator keeps every byte, whitespace included, unlike the >> operator. An
    // unreadable file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes v most significant byte first, so 0x01020304 becomes bytes 01 02 03 04 from at onwards.
// It expects at + 4 not to exceed s.size().
void putBig32(std::string& s, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// A PNG whose header announces `width` x `height`, its checksum made right again.
std::string withPngSize(std::string png, uint32_t width, uint32_t height) {
    // A PNG begins with an 8-byte signature, then the IHDR chunk: its length at 8, type at 12,
    // width at 16, height at 20, 13 data bytes up to 29, and its CRC at 29.
    putBig32(png, 16, width);
    putBig32(png, 20, height);
    // The CRC covers the chunk type and data: 4 + 13 = 17 bytes from offset 12.
    const auto* chunk = reinterpret_cast<const Bytef*>(png.data() + 12);
    // Without this new CRC the reader would refuse the file as corrupt before it judged the
    // announced size.
    putBig32(png, 29, static_cast<uint32_t>(crc32(0, chunk, 17)));
    return png;
}

// A JPEG whose frame header announces `width` x `height`.
std::string withJpegSize(std::string jpeg, int width, int height) {
    // Only the baseline frame marker FF C0 is searched. It is followed by a 2-byte length, 1 byte
    // of precision, then height and width of 2 bytes each.
    const std::size_t sof = jpeg.find("\xff\xc0");
    if (sof == std::string::npos) return {};
    // The sizes are big-endian 16-bit values: 60000 is 0xEA60, so it becomes 0xEA then 0x60.
    jpeg[sof + 5] = static_cast<char>(height >> 8), jpeg[sof + 6] = static_cast<char>(height & 0xff);
    jpeg[sof + 7] = static_cast<char>(width >> 8), jpeg[sof + 8] = static_cast<char>(width & 0xff);
    return jpeg;
}

TEST(DamagedPictures, RefusedWithAClearMessage) {
    TempDir dir;
    // Random 16-bit samples compress poorly, so the PNG stays large. Both the IDAT offset + 100
    // and a cut at half fall inside its compressed data.
    cv::Mat noise(200, 300, CV_16UC3);
    cv::randu(noise, 0, 65536);
    write_image(dir.file("noise.png"), noise);
    const std::string png = bytesOf(dir.file("noise.png"));
    std::string badCrc = png;
    // XOR with 0x55 flips four bits of that byte.
    badCrc[png.find("IDAT") + 100] ^= 0x55;  // inside the compressed data: its checksum no longer holds
    // A flat colour yields a small, valid JPEG whose frame header the cases then alter.
    cv::Mat smooth(120, 160, CV_8UC3, cv::Scalar(40, 90, 200));
    write_image(dir.file("smooth.jpg"), smooth);
    const std::string jpeg = bytesOf(dir.file("smooth.jpg"));
    // Confirms the frame marker was found. Otherwise huge.jpg would test an empty file instead of
    // a size the data cannot fill.
    ASSERT_FALSE(withJpegSize(jpeg, 1, 1).empty());

    // Each case gives a file name, its damaged bytes, and a phrase the IoError message must
    // contain.
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"cut.png", png.substr(0, png.size() / 2), "ends early"},
        {"crc.png", badCrc, "CRC"},
        {"huge.png", withPngSize(png, 30000, 30000), "more than the file can hold"},
        {"enormous.png", withPngSize(png, 0x7fffffff, 0x7fffffff), "cannot read"},
        {"cut.jpg", jpeg.substr(0, jpeg.size() / 2), "Premature end"},
        {"huge.jpg", withJpegSize(jpeg, 60000, 60000), "more than the file can hold"},
        {"text.jpg", "\xff\xd8\xff not really", "cannot read"},
    };
    for (const auto& c : cases) {
        // dir.write returns the full path of the file it wrote, which the message must name.
        const std::string path = dir.write(c.name, c.bytes);
        try {
            read_image(path);
            ADD_FAILURE() << c.name << " was read";
        } catch (const IoError& e) {
            const std::string what = e.what();
            // Every message must name the file as well as say why it was refused.
            EXPECT_NE(what.find(path), std::string::npos) << what;
            EXPECT_NE(what.find(c.why), std::string::npos) << c.name << ": " << what;
        }
    }
    // A file cut short is refused even when the band asked for lies above the cut.
    const std::string cut = dir.write("cut_below.png", png.substr(0, png.size() - png.size() / 8));
    EXPECT_THROW(read_image_region(cut, [](int, int) { return cv::Rect(0, 0, 10, 10); }), IoError);
}

}  // namespace
