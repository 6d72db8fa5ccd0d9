#pragma once
// Looking up the GONG network's full-disk H-alpha image of an observation day: the address of the
// archive's listing of that day, the image name read from the listing, and the checks that keep
// what a web page says from steering where the browser goes. No networking here: the caller
// fetches the listing and opens the address.

#include <functional>
#include <stdexcept>
#include <string>

namespace pel::grid {

// A look-up that cannot go on; the message says why, in the program's words.
class GongError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The archive's public host (the ini setting "gong_host" defaults to it).
inline constexpr const char* kGongDefaultHost = "gong2.nso.gov";

// How long the listing may take to come, in milliseconds: a silent server must not keep the
// look-up waiting without end.
inline constexpr int kGongTimeoutMs = 10000;

// The archive server from the host setting: "name" or "name:port" (https), or with an explicit
// "https://" in front; "http://" only for this machine ("localhost" or 127.x.x.x: a local mirror,
// a test server). The name holds letters, digits, '.' and '-' only; anything else (a path, a
// user, a query, plain HTTP to another machine) throws GongError.
// Returns the scheme and authority, e.g. "https://gong2.nso.gov".
std::string gong_server(const std::string& hostSetting);

// The day folder of the date: the text before the first 'T' (or blank) with every '-' removed;
// it must be eight digits (YYYYMMDD), else GongError.
std::string gong_day(const std::string& date);

// The listing address of the day: server + "/HA/hag/" + YYYYMM + "/" + YYYYMMDD + "/".
// For 2024-01-01T10:20:30: "https://gong2.nso.gov/HA/hag/202401/20240101/".
// Throws GongError for a date or host that is not valid.
std::string gong_listing_url(const std::string& date, const std::string& hostSetting = kGongDefaultHost);

// True for a plain file name: not empty, not ".", letters, digits and '.', '_', '-', '+', '~' only,
// and no ".." (so no scheme, no slash, no query, no control character, no parent folder).
bool is_plain_file_name(const std::string& name);

// The image named in the listing page: line 11 (counting from 0, lines split at line feeds), the
// text after its first "href=" up to the next '>' (or the end of the line), double quotes removed.
// Throws GongError for a page of fewer than 12 lines, a line 11 without "href=", or a name that is
// not a plain file name.
std::string gong_image_name(const std::string& page);

// The address to open: the listing address followed by the checked image name.
std::string gong_image_url(const std::string& listingUrl, const std::string& page);

// The outcome of fetching a day's listing (grid/gong_fetch.h).
struct GongOutcome {
    std::string imageUrl;  // the address to open, when found
    std::string error;     // else the line to print (in the console's language)
    bool ok() const { return error.empty(); }
};

using GongDone = std::function<void(const GongOutcome&)>;

// A text safe to print on one line: control characters shown as \xNN, cut to `max` characters.
std::string printable(const std::string& text, std::size_t max = 80);

}  // namespace pel::grid
