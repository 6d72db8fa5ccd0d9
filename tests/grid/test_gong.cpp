// The GONG look-up: the listing address, the image nearest the observation chosen from a recorded
// listing, and the names and hosts that must never reach the browser.

#include <gtest/gtest.h>

#include <string>

#include "grid/gong.h"

using namespace pel::grid;

namespace {

// A listing of the archive as its server writes it (an Apache folder index), with a few images
// of three sites around the day.
const char* const kListing = R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2 Final//EN">
<html>
 <head>
  <title>Index of /HA/hag/202609/20260908</title>
 </head>
 <body>
<h1>Index of /HA/hag/202609/20260908</h1>
  <table>
   <tr><th valign="top"><img src="/icons/blank.gif" alt="[ICO]"></th><th><a href="?C=N;O=D">Name</a></th><th><a href="?C=M;O=A">Last modified</a></th></tr>
   <tr><td valign="top"><img src="/icons/back.gif" alt="[PARENTDIR]"></td><td><a href="/HA/hag/202609/">Parent Directory</a></td></tr>
<tr><td><a href="20260908000014Bh.jpg">20260908000014Bh.jpg</a></td><td align="right">2026-09-08 00:01  </td></tr>
<tr><td><a href="20260908093054Lh.jpg">20260908093054Lh.jpg</a></td><td align="right">2026-09-08 09:31  </td></tr>
<tr><td><a href="20260908140934Ch.jpg">20260908140934Ch.jpg</a></td><td align="right">2026-09-08 14:10  </td></tr>
<tr><td><a href="20260908142054Th.jpg">20260908142054Th.jpg</a></td><td align="right">2026-09-08 14:21  </td></tr>
<tr><td><a href="20260908235914Bh.jpg">20260908235914Bh.jpg</a></td><td align="right">2026-09-08 23:59  </td></tr>
  </table>
</body></html>
)";

std::string choose(const std::string& page, const std::string& date) { return gong_nearest_image(page, date).name; }

}  // namespace

TEST(Gong, ListingAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"2024-01-01T10:20:30", "https://gong2.nso.edu/HA/hag/202401/20240101/"},
        {"2024-01-01 10:20:30", "https://gong2.nso.edu/HA/hag/202401/20240101/"},
        {"2024-01-01", "https://gong2.nso.edu/HA/hag/202401/20240101/"},
        {"2026-06-14T11:02:37.120", "https://gong2.nso.edu/HA/hag/202606/20260614/"},
    };
    for (const auto& [date, url] : cases) EXPECT_EQ(gong_listing_url(date), url) << date;
    EXPECT_EQ(std::string(kGongDefaultHost), "gong2.nso.edu");
    // The old default of the ini file is read as the archive's host.
    EXPECT_EQ(gong_listing_url("2024-01-01", "gong2.nso.gov"), "https://gong2.nso.edu/HA/hag/202401/20240101/");
    EXPECT_EQ(gong_listing_url("2024-01-01", "https://gong2.nso.gov"), "https://gong2.nso.edu/HA/hag/202401/20240101/");
    EXPECT_EQ(gong_listing_url("2024-01-01", "127.0.0.1:8123"), "https://127.0.0.1:8123/HA/hag/202401/20240101/");
    EXPECT_EQ(gong_listing_url("2024-01-01", "http://localhost:8123"), "http://localhost:8123/HA/hag/202401/20240101/");
    EXPECT_EQ(gong_listing_url("2024-01-01", "http://127.0.0.1:8123"), "http://127.0.0.1:8123/HA/hag/202401/20240101/");
}

TEST(Gong, DatesAndHostsThatCannotMakeAnAddress) {
    for (const char* date : {"", "2024-01", "../../../etc/x", "2024-01-01/../..", "2024-0a-01", "2024-01-01?x=1T",
                             "2024-02-30", "2024-13-01", "-0001-01-01", "2024-01-01T25:00"}) {
        EXPECT_THROW(gong_listing_url(date), GongError) << date;
    }
    for (const char* host : {"", "evil.example/path", "user@evil.example", "https://", "ftp://host", "host:",
                             "host:80a", "host:123456", "-host", "host name", "a.b?q", "host\n", "http://gong2.nso.gov",
                             "http://127example.org", "http://127.evil.example", "http://localhost.evil.example"}) {
        EXPECT_THROW(gong_listing_url("2024-01-01", host), GongError) << host;
    }
    try {
        gong_listing_url("2024-13", "gong2.nso.gov");
        FAIL();
    } catch (const GongError& e) {
        EXPECT_EQ(std::string(e.what()), "GONG : date non valable : 2024-13");
    }
}

// The image taken nearest the observation, from a recorded listing: the nearest on either side,
// the day's edges, the first of two equally near; the other links are passed over.
TEST(Gong, NearestImageOfTheListing) {
    const std::pair<const char*, const char*> cases[] = {
        {"2026-09-08T14:15:05", "20260908140934Ch.jpg"},  // 5 min 31 s before; the next is 5 min 49 s after
        {"2026-09-08T14:16:00", "20260908142054Th.jpg"},
        {"2026-09-08T14:12:00", "20260908140934Ch.jpg"},
        {"2026-09-08", "20260908000014Bh.jpg"},
        {"2026-09-08T23:50", "20260908235914Bh.jpg"},
        {"2026-09-08T11:50:14", "20260908093054Lh.jpg"},  // 2 h 19 min 20 s after and before: the first
    };
    for (const auto& [date, name] : cases) EXPECT_EQ(choose(kListing, date), name) << date;
    const GongImage i = gong_nearest_image(kListing, "2026-09-08T14:15:05");
    EXPECT_NEAR(i.minutes, 331 / 60.0, 1e-6);
    EXPECT_EQ(gong_image_url("https://gong2.nso.edu/HA/hag/202609/20260908/", kListing, "2026-09-08T14:12"),
              "https://gong2.nso.edu/HA/hag/202609/20260908/20260908140934Ch.jpg");
}

// Pages with no image of the archive, or with hostile links only: no address, one line.
TEST(Gong, ListingsWithoutAnImage) {
    const std::string hostile[] = {
        "",
        "short\npage\n",
        "<a href=\"https://evil.example/20260908000014Bh.jpg\">",
        "<a href=\"../../20260908000014Bh.jpg\">",
        "<a href=\"javascript:alert(1)\">",
        "<a href=\"20260908000014Bh.jpg?x=1\">",
        "<a href=\"2026090800001XBh.jpg\">",
        "<a href=\"20261308000014Bh.jpg\">",  // month 13
        "<a href=\"20260908000014Bh.jpg/x\">",
        "<a href=\"20260908000014\x01h.jpg\">",
        "<a href=\"?C=N;O=D\">Name</a> <a href=\"/HA/hag/\">Parent</a>",
    };
    for (const auto& page : hostile) {
        SCOPED_TRACE(printable(page));
        try {
            gong_nearest_image(page, "2026-09-08T12:00");
            ADD_FAILURE() << "an image was chosen";
        } catch (const GongError& e) {
            EXPECT_EQ(std::string(e.what()), "GONG : aucune image dans la liste du jour");
        }
    }
    // A hostile link beside a good one is passed over.
    EXPECT_EQ(choose("<a href=\"../20260908120000Bh.jpg\"> <a href='20260908000014Bh.jpg'>", "2026-09-08T12:00"),
              "20260908000014Bh.jpg");
    EXPECT_THROW(gong_nearest_image(kListing, "2026-02-30"), GongError);
}
