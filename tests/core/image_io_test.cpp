/*
 * Checks image input and output. FITS fixtures must read back with physical values, with signed
 * 16-bit data shifted into unsigned and rows reversed from storage order, and with header cards in
 * file order. FITS writing is tested at 8, 16, 32 and 64 bits, including header round trip,
 * replacing an existing file and dropping data-specific keywords. Also covered: conversion to
 * unsigned 16-bit by truncation and saturation or by linear scaling, a 16-bit PNG round trip, and
 * IoError messages that name the file for missing, empty or damaged input.
 */
#include <fitsio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/temp_dir.h"
#include "core/errors.h"
#include "core/image_io.h"
#include "core/print.h"

using namespace pel;
using pel::testing::TempDir;

namespace {

// PELORIN_TEST_DATA must be defined when the tests are compiled; the fixtures lie in its "core"
// subfolder.
const std::string kData = std::string(PELORIN_TEST_DATA) + "/core/";

// The fixtures hold base[r][c] = 10 r + c (3 rows, 4 columns, r in storage order), transformed
// per file; `expected` gives the value read back at picture row `row` (rows reversed on reading).
struct FitsCase {
    const char* file;
    int depth;
    // Maps a row in storage order (first row in the file) and a column to the sample expected
    // there.
    double (*value)(int storedRow, int col);
};

// Each sample encodes its own position: base(2, 3) = 23.
double base(int r, int c) { return 10 * r + c; }

// Each entry pairs a fixture with the OpenCV depth the reader must return and the transform that
// produced its data. Signed 16-bit data come back as CV_16U with 32767 added, 64-bit integers come
// back as doubles, and scaled.fits comes back as floats with its scaling applied: stored row 1,
// column 2 gives 100 + 0.5 * 12 = 106.
const FitsCase kFitsCases[] = {
    {"u8.fits", CV_8U, [](int r, int c) { return base(r, c); }},
    {"u16.fits", CV_16U, [](int r, int c) { return base(r, c) * 2000; }},
    // Smallest value -100: shifted by 32767 into unsigned 16-bit.
    {"i16_signed.fits", CV_16U, [](int r, int c) { return base(r, c) * 10 - 100 + 32767; }},
    {"i32.fits", CV_32S, [](int r, int c) { return base(r, c) * 100000; }},
    {"i64.fits", CV_64F, [](int r, int c) { return base(r, c) * 1e10; }},
    // Floating data keep their physical values, a negative minimum too (only ORVA's signed
    // integers are shifted).
    {"f32_negative.fits", CV_32F, [](int r, int c) { return base(r, c) - 5.5; }},
    {"f64.fits", CV_64F, [](int r, int c) { return base(r, c) / 4.0; }},
    {"scaled.fits", CV_32F, [](int r, int c) { return 100 + 0.5 * base(r, c); }},
};

class FitsReadTest : public ::testing::TestWithParam<FitsCase> {};

TEST_P(FitsReadTest, PhysicalValuesShiftAndRowOrderAsAstropyWroteThem) {
    const FitsCase& tc = GetParam();
    FitsImage img = read_fits_image(kData + tc.file);
    ASSERT_EQ(img.image.rows, 3);
    ASSERT_EQ(img.image.cols, 4);
    EXPECT_EQ(img.image.depth(), tc.depth);
    cv::Mat d;
    img.image.convertTo(d, CV_64F);
    // Reading reverses rows, so picture row 0 is stored row 2: in u8.fits, row 0, column 1 must
    // hold base(2, 1) = 21.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_DOUBLE_EQ(d.at<double>(row, col), tc.value(2 - row, col)) << "row " << row << " col " << col;
}

// Test names are the file name up to its first dot, so "i16_signed.fits" gives "i16_signed".
INSTANTIATE_TEST_SUITE_P(Fixtures, FitsReadTest, ::testing::ValuesIn(kFitsCases),
                         [](const ::testing::TestParamInfo<FitsCase>& p) {
                             std::string n = p.param.file;
                             return n.substr(0, n.find('.'));
                         });

TEST(FitsRead, HeaderRecordsKeptInOrder) {
    FitsImage img = read_fits_image(kData + "f64.fits");
    ASSERT_TRUE(img.header.text("DATE-OBS"));
    EXPECT_EQ(*img.header.text("DATE-OBS"), "2026-06-14T11:02:37.120");
    // Cards keep file order, so the first is SIMPLE, the keyword that FITS requires first.
    EXPECT_EQ(img.header.cards.front().key, "SIMPLE");
    EXPECT_EQ(*read_fits_image(kData + "u8.fits").header.number("SOLAR_R"), 412);
}

// Writes a signed 16-bit file directly with cfitsio: -32768 must wrap to 65535 after the shift.
TEST(FitsRead, SignedExtremesWrapAsStored) {
    TempDir dir;
    const std::string path = dir.file("s.fits");
    fitsfile* f = nullptr;
    int status = 0;
    // FITS lists axes with the column count first: 4 columns, 1 row.
    long naxes[2] = {4, 1};
    short values[4] = {-32768, -32767, 0, 32767};
    fits_create_file(&f, path.c_str(), &status);
    fits_create_img(f, SHORT_IMG, 2, naxes, &status);
    fits_write_img(f, TSHORT, 1, 4, values, &status);
    fits_close_file(f, &status);
    ASSERT_EQ(status, 0);
    cv::Mat m = read_fits_image(path).image;
    ASSERT_EQ(m.type(), CV_16U);
    // Adding 32767 wraps modulo 65536: -32768 + 32767 = -1 gives 65535, -32767 gives 0, and 32767
    // gives 65534.
    EXPECT_EQ(m.at<uint16_t>(0, 0), 65535);
    EXPECT_EQ(m.at<uint16_t>(0, 1), 0);
    EXPECT_EQ(m.at<uint16_t>(0, 2), 32767);
    EXPECT_EQ(m.at<uint16_t>(0, 3), 65534);
}

TEST(FitsWrite, RoundTripsEverySampleSizeWithoutRowReversal) {
    TempDir dir;
    cv::Mat src(5, 7, CV_64F);
    for (int r = 0; r < src.rows; ++r)
        for (int c = 0; c < src.cols; ++c) src.at<double>(r, c) = r * 1000.25 + c;
    FitsHeader hdr;
    hdr.setInteger("SOLAR_R", 420, "disk radius");
    hdr.setText("DATE-OBS", "2026-06-14T09:15:21");
    for (int bytes : {8, 16, 32, 64}) {
        SCOPED_TRACE(bytes);
        const std::string path = dir.file("w" + std::to_string(bytes) + ".fits");
        // For 8 bits the data are divided by 100 so that the largest value, 40.06, fits in a byte;
        // cv::Mat(...) turns the expression into real data.
        cv::Mat data = bytes == 8 ? cv::Mat(src / 100) : src;
        save_fits_image(path, data, hdr, bytes);
        FitsImage back = read_fits_image(path);
        EXPECT_EQ(*back.header.number("SOLAR_R"), 420);
        EXPECT_EQ(*back.header.text("DATE-OBS"), "2026-06-14T09:15:21");
        cv::Mat flipped, d;
        cv::flip(back.image, flipped, 0);  // written row 0 first, read bottom-up
        flipped.convertTo(d, CV_64F);
        for (int r = 0; r < src.rows; ++r)
            for (int c = 0; c < src.cols; ++c) {
                const double v = data.at<double>(r, c);
                // Expected per size: 32 bits keeps float precision, 64 bits rounds to the nearest
                // integer, 8 and 16 bits truncate. For example, 2000.5 gives 2001 at 64 bits but
                // 2000 at 16 bits.
                const double expected = bytes == 32 ? static_cast<float>(v) : bytes == 64 ? std::round(v)
                                                                                         : std::trunc(v);
                EXPECT_DOUBLE_EQ(d.at<double>(r, c), expected);
            }
    }
    // The unsigned 16-bit convention on disk.
    fitsfile* f = nullptr;
    int status = 0, bitpix = 0;
    double bzero = 0;
    fits_open_file(&f, dir.file("w16.fits").c_str(), READONLY, &status);
    fits_get_img_type(f, &bitpix, &status);
    fits_read_key(f, TDOUBLE, "BZERO", &bzero, nullptr, &status);
    fits_close_file(f, &status);
    // Unsigned 16-bit data go to disk in the usual FITS form: signed 16-bit samples with BZERO
    // 32768.
    EXPECT_EQ(bitpix, 16);
    EXPECT_EQ(bzero, 32768);
}

TEST(FitsWrite, ReplacesAnExistingFileAndFailsCleanlyInAMissingFolder) {
    TempDir dir;
    const std::string path = dir.file("r.fits");
    // Called without header or sample size, so the defaults are used.
    save_fits_image(path, cv::Mat(2, 2, CV_16U, cv::Scalar(7)));
    save_fits_image(path, cv::Mat(3, 3, CV_16U, cv::Scalar(9)));
    // Three rows show the second write replaced the first.
    EXPECT_EQ(read_fits_image(path).image.rows, 3);
    EXPECT_THROW(save_fits_image(dir.file("no/such/x.fits"), cv::Mat(2, 2, CV_16U)), IoError);
    // No temporary file left behind.
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);
}

TEST(Conversions, FloatToU16TruncatesAndSaturates) {
    cv::Mat f = (cv::Mat_<float>(1, 6) << 12.7f, -3.9f, 70000.7f, 65535.9f, -1.f, 0.5f);
    cv::Mat u = to_u16(f);
    // Negative values clamp to 0, values above 65535 clamp to 65535, and fractions are cut off:
    // 12.7 gives 12 and 0.5 gives 0.
    const uint16_t expected[] = {12, 0, 65535, 65535, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(u.at<uint16_t>(0, i), expected[i]) << i;
    cv::Mat i32 = (cv::Mat_<int>(1, 3) << -5, 80000, 1234);
    cv::Mat u2 = to_u16(i32);
    EXPECT_EQ(u2.at<uint16_t>(0, 0), 0);
    EXPECT_EQ(u2.at<uint16_t>(0, 1), 65535);
    EXPECT_EQ(u2.at<uint16_t>(0, 2), 1234);
}

TEST(Conversions, SixteenBitToolsKeepWholeValuesAndScaleTheRest) {
    struct Case {
        const char* what;
        cv::Mat in;
        std::vector<uint16_t> out;
        std::string said;
    };
    // Whole values already in 0..65535 pass unchanged and print nothing. Anything else maps its
    // minimum to 0 and its maximum to 65535, and one line names the range. For example, with
    // -1.75..4212.75 the value 1.25 gives 3 / 4214.5 * 65535, about 46.6, so 47.
    const Case cases[] = {
        {"whole floats in range", (cv::Mat_<float>(1, 3) << 0.f, 1234.f, 65535.f), {0, 1234, 65535}, ""},
        {"a small floating range", (cv::Mat_<float>(1, 3) << 0.07f, 0.495f, 0.92f), {0, 32767, 65535},
         "f: values from 0.07 to 0.92 scaled to 0 .. 65535\n"},
        {"a negative minimum", (cv::Mat_<double>(1, 3) << -1.75, 1.25, 4212.75), {0, 47, 65535},
         "f: values from -1.75 to 4212.75 scaled to 0 .. 65535\n"},
        {"integers beyond 16 bits", (cv::Mat_<int>(1, 3) << 0, 100000, 200000), {0, 32768, 65535},
         "f: values from 0 to 200000 scaled to 0 .. 65535\n"},
        {"16-bit data", (cv::Mat_<uint16_t>(1, 2) << 7, 65535), {7, 65535}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string printed;
        auto old = setPrintSink([&](std::string_view t) { printed += t; });
        const cv::Mat u = to_u16_scaled(c.in, "f");
        // The old sink is restored before the ASSERT below, which would leave the test early and
        // keep the capturing lambda, with its dangling reference, installed.
        setPrintSink(old);
        ASSERT_EQ(u.type(), CV_16U);
        // A tolerance of 1 leaves the rounding of scaled values open, such as 32767.5 for 100000
        // out of 200000.
        for (int i = 0; i < u.cols; ++i) EXPECT_NEAR(u.at<uint16_t>(0, i), c.out[i], 1) << i;
        EXPECT_EQ(printed, c.said);
    }
}

// Cards that describe the data they came with (value range, blank value, checksums) must not be
// written next to new data; other cards are kept.
TEST(FitsWrite, KeepsTheHeaderButNotWhatDescribesOtherData) {
    TempDir dir;
    FitsHeader h;
    h.setText("DATE-OBS", "2024-05-01T10:00:00");
    h.setNumber("SOLAR_R", 330);
    h.setNumber("DATAMIN", -1.75);
    h.setNumber("DATAMAX", 4212.75);
    h.setInteger("BLANK", -32768);
    h.setText("CHECKSUM", "9aBA99ZA9aBA99ZA");
    h.setText("DATASUM", "1234");
    save_fits_image(dir.file("k.fits"), cv::Mat(4, 4, CV_32F, cv::Scalar(2.5)), h, 32);
    const FitsHeader back = read_fits_image(dir.file("k.fits")).header;
    EXPECT_EQ(back.text("DATE-OBS"), "2024-05-01T10:00:00");
    EXPECT_EQ(back.number("SOLAR_R"), 330);
    for (const char* gone : {"DATAMIN", "DATAMAX", "BLANK", "CHECKSUM", "DATASUM"}) EXPECT_FALSE(back.has(gone)) << gone;
}

TEST(Png, SixteenBitRoundTripAndSaturatingFloatWrite) {
    TempDir dir;
    cv::Mat u(4, 5, CV_16U);
    // randu's upper bound is exclusive, so samples cover 0..65535.
    cv::randu(u, 0, 65536);
    save_png_image(dir.file("u.png"), u);
    cv::Mat back = read_image(dir.file("u.png"));
    ASSERT_EQ(back.type(), CV_16U);
    // An infinity-norm distance of zero means every sample came back identical.
    EXPECT_EQ(cv::norm(u, back, cv::NORM_INF), 0);

    cv::Mat f(1, 1, CV_32F, cv::Scalar(70000.7));
    save_png_image(dir.file("f.png"), f);
    // Float data beyond the 16-bit range saturate on writing instead of wrapping.
    EXPECT_EQ(read_image(dir.file("f.png")).at<uint16_t>(0, 0), 65535);
}

TEST(BadFiles, ReportedAsIoErrorNamingTheFile) {
    TempDir dir;
    const std::string empty = dir.write("empty.png", "");
    const std::string junk = dir.write("junk.png", "not a picture at all");
    // A hand-built header block of 2880 bytes with one 80-character card per keyword. It announces
    // 100000 x 100000 16-bit samples, but only 100 bytes of data follow.
    std::string fitsHead(2880, ' ');
    const char* cards[] = {"SIMPLE  =                    T", "BITPIX  =                   16",
                           "NAXIS   =                    2", "NAXIS1  =               100000",
                           "NAXIS2  =               100000", "END"};
    for (int i = 0; i < 6; ++i) fitsHead.replace(i * 80, std::string(cards[i]).size(), cards[i]);
    const std::string truncated = dir.write("truncated.fits", fitsHead + std::string(100, '\0'));
    const std::string notFits = dir.write("text.fits", "hello");
    for (const auto& path : {dir.file("missing.png"), empty, junk}) {
        try {
            read_image(path);
            ADD_FAILURE() << path;
        } catch (const IoError& e) {
            // The error message has to contain the path that failed.
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        }
    }
    for (const auto& path : {dir.file("missing.fits"), truncated, notFits}) {
        try {
            read_fits_image(path);
            ADD_FAILURE() << path;
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        }
    }
}

}  // namespace
