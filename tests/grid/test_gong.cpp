// The GONG look-up: the listing address, the image name read from a listing, and the names and
// hosts that must never reach the browser.

#include <gtest/gtest.h>

#include <string>

#include "grid/gong.h"

using namespace pel::grid;

namespace {

// A listing as the archive serves it: ten lines of page head, the first image on line 11.
std::string listing(const std::string& line11, int before = 11) {
    std::string page;
    for (int i = 0; i < before; ++i) page += "<head line " + std::to_string(i) + ">\n";
    return page + line11 + "\n<a href=\"second.jpg\">second.jpg</a>\n</body></html>\n";
}

}  // namespace

TEST(Gong, ListingAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"2024-01-01T10:20:30", "https://gong2.nso.gov/HA/hag/202401/20240101/"},
        {"2024-01-01 10:20:30", "https://gong2.nso.gov/HA/hag/202401/20240101/"},
        {"2024-01-01", "https://gong2.nso.gov/HA/hag/202401/20240101/"},
        {"2026-06-14T11:02:37.120", "https://gong2.nso.gov/HA/hag/202606/20260614/"},
    };
    for (const auto& [date, url] : cases) EXPECT_EQ(gong_listing_url(date), url) << date;
    EXPECT_EQ(std::string(kGongDefaultHost), "gong2.nso.gov");
    EXPECT_EQ(gong_listing_url("2024-01-01", "127.0.0.1:8123"), "https://127.0.0.1:8123/HA/hag/202401/20240101/");
    EXPECT_EQ(gong_listing_url("2024-01-01", "http://localhost:8123"), "http://localhost:8123/HA/hag/202401/20240101/");
    EXPECT_EQ(gong_listing_url("2024-01-01", "http://127.0.0.1:8123"), "http://127.0.0.1:8123/HA/hag/202401/20240101/");
}

TEST(Gong, DatesAndHostsThatCannotMakeAnAddress) {
    for (const char* date : {"", "2024-01", "../../../etc/x", "2024-01-01/../..", "2024-0a-01", "2024-01-01?x=1T"}) {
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

TEST(Gong, ImageNameFromTheListing) {
    struct Case {
        std::string page;
        std::string name;  // "" when the look-up must stop
        std::string message;
    };
    const Case cases[] = {
        {listing("<tr><td><a href=\"20240101000014Bh.jpg\">20240101000014Bh.jpg</a></td></tr>"), "20240101000014Bh.jpg", ""},
        {listing("<a href=20240101000014Bh.jpg>x</a>"), "20240101000014Bh.jpg", ""},
        {listing("<img src=\"i.gif\"> <a href=\"a.jpg\">a</a> <a href=\"b.jpg\">b</a>\r"), "a.jpg", ""},
        {listing("<a href=\"tail.fits.fz\""), "tail.fits.fz", ""},  // no '>' on the line: to its end
        {listing("<p>no link here</p>"), "", "GONG : pas de lien dans la liste du jour"},
        {listing("<a href=\"x.jpg\">", 12), "", "GONG : pas de lien dans la liste du jour"},  // line 11 is page head
        {std::string("one\ntwo\n"), "", "GONG : liste trop courte (3 lignes)"},
        {std::string(), "", "GONG : liste trop courte (1 ligne)"},
        {listing("<a href=\"https://evil.example/x.jpg\">"), "", "GONG : nom de fichier refusé : https://evil.example/x.jpg"},
        {listing("<a href=\"javascript:alert(1)\">"), "", "GONG : nom de fichier refusé : javascript:alert(1)"},
        {listing("<a href=\"../../x.jpg\">"), "", "GONG : nom de fichier refusé : ../../x.jpg"},
        {listing("<a href=\"a/b.jpg\">"), "", "GONG : nom de fichier refusé : a/b.jpg"},
        {listing("<a href=\"?C=N;O=D\">Name</a>"), "", "GONG : nom de fichier refusé : ?C=N;O=D"},
        {listing("<a href=\"x\x01y.jpg\">"), "", "GONG : nom de fichier refusé : x\\x01y.jpg"},
        {listing("<a href='x.jpg'>"), "", "GONG : nom de fichier refusé : 'x.jpg'"},
        {listing("<a href=\"\">"), "", "GONG : nom de fichier refusé : "},
        {listing("<a href=\"..\">"), "", "GONG : nom de fichier refusé : .."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page.substr(0, 200));
        if (!c.name.empty()) {
            EXPECT_EQ(gong_image_name(c.page), c.name);
            continue;
        }
        try {
            gong_image_name(c.page);
            ADD_FAILURE() << "accepted";
        } catch (const GongError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_EQ(gong_image_url("https://gong2.nso.gov/HA/hag/202401/20240101/", listing("<a href=\"k.jpg\">")),
              "https://gong2.nso.gov/HA/hag/202401/20240101/k.jpg");
}

TEST(Gong, PlainFileNames) {
    for (const char* ok : {"20240101000014Bh.jpg", "a_b-c+d~e.fits.fz", "x"}) EXPECT_TRUE(is_plain_file_name(ok)) << ok;
    for (const char* bad : {"", ".", "..", "a..b", "a/b", "a\\b", "http:x", "a b", "a#b", "a%2fb", "a\tb", "\x7f"})
        EXPECT_FALSE(is_plain_file_name(bad)) << bad;
}
