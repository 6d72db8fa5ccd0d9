/*
 * Checks the naming rules that connect images, SER files and logs, the search for complement files
 * in a folder, decoding disk geometry and the UTC time from logs, and reading the solar radius
 * from a FITS keyword or from a log in the working directory. Failures print an "Erreur ..." line,
 * which the tests capture with PrintCapture and compare exactly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "common/print_capture.h"
#include "common/temp_dir.h"
#include "core/image_io.h"
#include "core/orva.h"
#include "core/print.h"

using namespace pel;
using pel::testing::TempDir;

namespace {

TEST(Baseline, Table) {
    // A leading "st" is dropped only when it comes directly before the file name's first
    // underscore; each result begins with the folder, a slash and an underscore.
    const std::pair<const char*, const char*> cases[] = {
        {"D/_sun01_disk", "D/_sun01"},
        {"D/st_sun01_disk", "D/_sun01"},
        {"D/_sun01_color_x", "D/_sun01"},
        {"D/_test01_disk", "D/_test01"},  // an "st" inside the name is no prefix
        {"st_sun01_disk", "/_sun01"},      // no directory: the callers put the folder in front
        {"/w/_sun_091521_clahe", "/w/_sun_091521"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(get_baseline(in), out) << in;
}

TEST(Names, HalvikAndSerTranslations) {
    EXPECT_EQ(halvik_to_scan("sunhalvik01_disk.png"), "sun_scan01_disk.png");
    EXPECT_EQ(ser_to_image_base("sun01.ser"), "_sun01");
    // The translations run both ways: "_scan" in a SER name becomes "halvik" with no leading
    // underscore, while a plain SER name gets an underscore in front and loses ".ser".
    EXPECT_EQ(ser_to_image_base("sun_scan01.ser"), "sunhalvik01");
    // The image's own folder is ignored: the log is looked for in the working directory, under the
    // translated base name followed by "_log.txt".
    EXPECT_EQ(log_name_for_image("/elsewhere/sunhalvik01_disk.png", "/work"), "/work/sun_scan01_log.txt");
    EXPECT_EQ(log_name_for_image("/x/st_sun01_disk.png", "/work"), "/work/_sun01_log.txt");
}

// With no such file an empty optional comes back; a copy in the Complements subfolder wins over
// one directly in the folder.
TEST(Names, ComplementsLookedUpFirst) {
    TempDir dir;
    EXPECT_FALSE(find_complement(dir.path().string(), "_a_raw.png"));
    dir.write("_a_raw.png", "x");
    EXPECT_EQ(*find_complement(dir.path().string(), "_a_raw.png"), dir.file("_a_raw.png"));
    dir.write("Complements/_a_raw.png", "x");
    EXPECT_EQ(*find_complement(dir.path().string(), "_a_raw.png"), dir.file("Complements/_a_raw.png"));
}

// Fields not passed stay empty strings, which is also what decode_log leaves in every field when
// it fails.
LogGeometry geo(const char* cx = "", const char* cy = "", const char* sr = "", const char* ay1 = "",
                const char* ay2 = "", const char* ax1 = "", const char* ax2 = "") {
    LogGeometry g;
    g.cx = cx, g.cy = cy, g.sr = sr, g.ay1 = ay1, g.ay2 = ay2, g.ax1 = ax1, g.ax2 = ax2;
    return g;
}

struct LogCase {
    const char* name;
    const char* text;
    LogGeometry expected;
    // Whether decode_log must print the error line for this case.
    bool fails;
};

TEST(DecodeLog, Table) {
    // The last "xcc" line wins over an earlier "xc" line. Three numbers after the first colon are
    // required, and later words or colons are ignored. The Coord line gives two comma pairs, and
    // carriage returns are stripped. A missing disk line, too few numbers or a short box clears
    // every field, even ones already read, and prints the error.
    const LogCase cases[] = {
        {"full", "ORVA\nxcc,ycc,radius : 512 498 420\nCoord y1,y2 x1,x2 : 30,970 40,980\n",
         geo("512", "498", "420", "30", "970", "40", "980"), false},
        {"xcc wins over an earlier xc", "xc,yc,r : 1 2 3\nxcc,ycc,r : 4 5 6\n", geo("4", "5", "6"), false},
        {"xc only", "xc,yc,radius : 7 8 9 trailing words\n", geo("7", "8", "9"), false},
        {"text after a second colon ignored", "xcc,ycc : 10 11 12 : 99\n", geo("10", "11", "12"), false},
        {"no Coord line", "xcc,ycc : 1 2 3\n", geo("1", "2", "3"), false},
        {"windows line ends", "xcc,ycc : 1 2 3\r\nCoord : 4,5 6,7\r\n", geo("1", "2", "3", "4", "5", "6", "7"), false},
        {"no disk line", "Coord : 4,5 6,7\n", geo(), true},
        {"too few pieces", "xcc,ycc : 1 2\n", geo(), true},
        {"box too short", "xcc,ycc : 1 2 3\nCoord : 4,5\n", geo(), true},
        {"empty", "", geo(), true},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("log.txt", c.text);
        // A fresh capture for each case, so out.text() holds only what this decode printed.
        pel::testing::PrintCapture out;
        LogGeometry g = decode_log(path);
        const LogGeometry& e = c.expected;
        EXPECT_EQ(g.cx, e.cx);
        EXPECT_EQ(g.cy, e.cy);
        EXPECT_EQ(g.sr, e.sr);
        EXPECT_EQ(g.ay1, e.ay1);
        EXPECT_EQ(g.ay2, e.ay2);
        EXPECT_EQ(g.ax1, e.ax1);
        EXPECT_EQ(g.ax2, e.ax2);
        EXPECT_EQ(out.text(), c.fails ? "Erreur fichier :  " + path + "\n" : "");
    }
    pel::testing::PrintCapture out;
    // A missing log is reported like a bad one, and diskRead() is false.
    EXPECT_FALSE(decode_log(dir.file("missing_log.txt")).diskRead());
    EXPECT_EQ(out.text(), "Erreur fichier :  " + dir.file("missing_log.txt") + "\n");
}

TEST(DecodeLog, NumbersFromFields) {
    // An empty field counts as 0, but trailing characters make the conversion throw, so the whole
    // field must be a number.
    EXPECT_EQ(LogGeometry::asInt(""), 0);
    EXPECT_EQ(LogGeometry::asInt("420"), 420);
    EXPECT_THROW(LogGeometry::asInt("42x"), std::exception);
    EXPECT_DOUBLE_EQ(LogGeometry::asDouble("420.5"), 420.5);
}

TEST(SerialTime, DifferencesHoldInEveryTimeZoneAndBadLinesGiveZero) {
    TempDir dir;
    const std::string a = dir.write("a_log.txt", "x\nDate UTC : 2026-06-14T09:15:21.500Z\n");
    const std::string b = dir.write("b_log.txt", "Date UTC : 2026-06-14T09:16:51.100Z   \n");
    const char* oldTz = std::getenv("TZ");
    // TZ is saved here and restored at the end so later tests see the original zone.
    std::string saved = oldTz ? oldTz : "";
    for (const char* tz : {"UTC", "Europe/Paris", "America/New_York", "Asia/Kolkata"}) {
        setenv("TZ", tz, 1);
        tzset();
        // 09:16:51.100 minus 09:15:21.500 is 89.6 s, yet the expected result is 90, so fractions
        // are dropped before subtracting. The same result in every zone shows the time is taken as
        // UTC.
        EXPECT_EQ(get_serialtime_from_log(b) - get_serialtime_from_log(a), 90) << tz;
    }
    setenv("TZ", "UTC", 1);
    tzset();
    // Under TZ=UTC the result is the count of seconds since the epoch for the logged time, without
    // its fraction.
    EXPECT_EQ(get_serialtime_from_log(a), 1781428521);  // 2026-06-14 09:15:21 as UTC local time

    // The cases, in order: no fraction, no "UTC :" label, a space instead of 'T', month 13, and an
    // empty field; each gives 0 and prints the error line.
    const char* bad[] = {"Date UTC : 2026-06-14T09:15:21Z\n",  // seconds without a fraction
                         "no time here\n", "UTC : 2026-06-14 09:15:21.5Z\n", "UTC : 2026-13-14T09:15:21.5Z\n",
                         "UTC :\n"};
    for (const char* text : bad) {
        const std::string path = dir.write("bad_log.txt", text);
        pel::testing::PrintCapture out;
        EXPECT_EQ(get_serialtime_from_log(path), 0) << text;
        EXPECT_EQ(out.text(), "Erreur fichier :  " + path + "\n");
    }
    if (oldTz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(Radius, FromFitsKeywordOrFromTheLogInTheWorkingDirectory) {
    TempDir dir;
    FitsHeader hdr;
    hdr.setInteger("SOLAR_R", 431);
    // The first file carries SOLAR_R and the second has no header keywords.
    save_fits_image(dir.file("_a_disk.fits"), cv::Mat(4, 4, CV_16U, cv::Scalar(5)), hdr);
    save_fits_image(dir.file("_b_disk.fits"), cv::Mat(4, 4, CV_16U, cv::Scalar(5)));
    // Named as log_name_for_image turns "sunhalvik01_disk.png" into "sun_scan01_log.txt".
    dir.write("sun_scan01_log.txt", "xcc,ycc : 500 500 402\n");
    {
        pel::testing::PrintCapture out;
        EXPECT_EQ(get_radius(dir.file("_a_disk.fits"), dir.path().string()), 431);
        EXPECT_EQ(out.text(), "radius :  431\n");
    }
    {
        pel::testing::PrintCapture out;
        EXPECT_EQ(get_radius(dir.file("_b_disk.fits"), ""), 0);
        // Without the keyword the radius is 0, printed after the header error.
        EXPECT_EQ(out.text(), "Erreur entete fits\nradius :  0\n");
    }
    {
        pel::testing::PrintCapture out;  // the image lies elsewhere; its log is found in the working directory
        // A PNG has no header, so the radius comes from the "xcc" line of the log found in the
        // working directory.
        EXPECT_EQ(get_radius("/elsewhere/sunhalvik01_disk.png", dir.path().string()), 402);
    }
    {
        pel::testing::PrintCapture out;
        EXPECT_EQ(get_radius("/x/_none_disk.png", dir.path().string()), 0);
        EXPECT_NE(out.text().find("Erreur fichier :"), std::string::npos);
        // The .jpg case also gives 0; what it prints is not checked.
        EXPECT_EQ(get_radius("/x/_none_disk.jpg", dir.path().string()), 0);
    }
}

}  // namespace
