#pragma once
// Looking up the GONG network's full-disk H-alpha image nearest an observation: the address of the
// archive's listing of that day, the image chosen from the listing by its time, and the checks
// that keep what a web page says from steering where the browser goes. No networking here: the
// caller fetches the listing and opens the address.

#include <QObject>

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
inline constexpr const char* kGongDefaultHost = "gong2.nso.edu";
// The default of earlier versions, which named no GONG archive: a setting that still holds it is
// read as the default.
inline constexpr const char* kGongOldDefaultHost = "gong2.nso.gov";

// How long the listing may take to come, in milliseconds: a silent server must not keep the
// look-up waiting without end.
inline constexpr int kGongTimeoutMs = 10000;

// The archive server from the host setting: "name" or "name:port" (https), or with an explicit
// "https://" in front; "http://" only for this machine ("localhost" or 127.x.x.x: a local mirror,
// a test server). The name holds letters, digits, '.' and '-' only; anything else (a path, a
// user, a query, plain HTTP to another machine) throws GongError. The old default
// (kGongOldDefaultHost) is read as the default.
// Returns the scheme and authority, e.g. "https://gong2.nso.edu".
std::string gong_server(const std::string& hostSetting);

// The day folder of the date (YYYYMMDD). The date must be an observation date as the angles take
// it (parse_obs_date: a real day of a four-digit year), else GongError.
std::string gong_day(const std::string& date);

// The listing address of the day: server + "/HA/hag/" + YYYYMM + "/" + YYYYMMDD + "/".
// For 2024-01-01T10:20:30: "https://gong2.nso.edu/HA/hag/202401/20240101/".
// Throws GongError for a date or host that is not valid.
std::string gong_listing_url(const std::string& date, const std::string& hostSetting = kGongDefaultHost);

// The image of the listing taken nearest the observation: every link of the page (the text after
// each "href=" up to the next '>', blank or line end, quotes removed) whose name is an image
// name of the archive, YYYYMMDDhhmmss + the site's letter + "h.jpg" (the time of the image,
// UTC); the first of two equally near. Other links (sorting, parent folder, anything else) are
// passed over. `minutes`: how far from the observation the image was taken.
struct GongImage {
    std::string name;
    double minutes = 0;
};

// Throws GongError when `date` is not an observation date or the page holds no image name.
GongImage gong_nearest_image(const std::string& page, const std::string& date);

// The address to open: the listing address followed by the name of the nearest image.
std::string gong_image_url(const std::string& listingUrl, const std::string& page, const std::string& date);

// The outcome of fetching the image (grid/gong_fetch.h).
struct GongBytes {
    std::string data;   // the file as the server sent it, when it came whole
    std::string error;  // else the line to print
    bool ok() const { return error.empty(); }
};

using GongBytesDone = std::function<void(const GongBytes&)>;

// The outcome of fetching a day's listing (grid/gong_fetch.h).
struct GongOutcome {
    std::string imageUrl;   // the address to open, when found
    std::string imageName;  // its name in the listing (an archive image name: safe as a file name)
    double minutes = 0;     // how far from the observation its image was taken
    std::string error;      // else the line to print (in the console's language)
    // When found: fetches the image (size-capped, the whole request within `timeoutMs`) through
    // the connection that read the listing, `done` called once from the event loop. Returns the
    // request, or null when it could not be made (`done` is then called before the return).
    std::function<QObject*(GongBytesDone done, int timeoutMs)> fetchImage;
    bool ok() const { return error.empty(); }
};

using GongDone = std::function<void(const GongOutcome&)>;

// The line that names the image found: "GONG : image la plus proche de l'observation, à 12 min :"
// and its address (in the console's language).
std::string gong_found_line(const GongOutcome& outcome);

// A text safe to print on one line: control characters shown as \xNN, cut to `max` characters.
std::string printable(const std::string& text, std::size_t max = 80);

}  // namespace pel::grid
