/*
 * Builds and checks addresses of the GONG H-alpha archive and picks an image from a day's listing.
 * gong_server validates the host setting, and gong_day with gong_listing_url forms the day's
 * folder address. gong_nearest_image scans a fetched page's links for archive image names and
 * keeps the one nearest in time. Each rejected input becomes a GongError whose message shows the
 * text through printable().
 */
#include "grid/gong.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include <QString>

#include "core/print.h"
#include "grid/solar_angles.h"

namespace pel::grid {

namespace {

// The messages are only marked for translation here, in the main_wnd_UI context, and are
// translated through pel::tr where they are used.
const char* const kMsgHost = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : hôte non valable : ");
const char* const kMsgDate = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : date non valable : ");
const char* const kMsgNoImage = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : aucune image dans la liste du jour");
const char* const kMsgNearest =
    QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : image la plus proche de l'observation, à %1 min :");

// These are plain ASCII tests: unlike the <cctype> functions, they ignore the locale and take any
// char value, negative ones included.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAlnum(char c) { return isDigit(c) || isAlpha(c); }

// Seconds from the start of the Julian day count: enough to compare two instants.
double seconds(const ObsDate& d) { return julian_date(d) * 86400.0; }

// The time of an archive image name YYYYMMDDhhmmss<letter>h.jpg; nullopt for any other name.
std::optional<ObsDate> imageTime(const std::string& name) {
    // The name must have exactly 20 characters: 14 digits, one letter, then "h.jpg".
    if (name.size() != 20 || !std::all_of(name.begin(), name.begin() + 14, isDigit) || !isAlpha(name[14]) ||
        name.compare(15, 5, "h.jpg") != 0)
        return std::nullopt;
    // Rebuilding the name in ISO form lets parse_obs_date check that it is a real date and time;
    // for example, 20240101102030 becomes 2024-01-01T10:20:30.
    const std::string text = name.substr(0, 4) + "-" + name.substr(4, 2) + "-" + name.substr(6, 2) + "T" +
                             name.substr(8, 2) + ":" + name.substr(10, 2) + ":" + name.substr(12, 2);
    // A well-shaped name with an impossible date, such as month 13, counts as no image rather than
    // failing the look-up.
    try {
        return parse_obs_date(text);
    } catch (const DateError&) {
        return std::nullopt;
    }
}

}  // namespace

// Counts output characters, so each control character costs four (\xNN). It stops once the output
// reaches `max` and appends "...", so the result can run a few characters past `max`. Bytes of
// 0x80 and above pass unchanged.
std::string printable(const std::string& text, std::size_t max) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += ch;
        }
        if (out.size() >= max) {
            out += "...";
            break;
        }
    }
    return out;
}

std::string gong_server(const std::string& hostSetting) {
    std::string scheme = "https";
    std::string rest = hostSetting;
    for (const char* s : {"https", "http"}) {
        const std::string prefix = std::string(s) + "://";
        // rfind(prefix, 0) == 0 tests whether the setting starts with the prefix; a setting
        // without a scheme keeps https.
        if (rest.rfind(prefix, 0) == 0) {
            scheme = s;
            rest = rest.substr(prefix.size());
            break;
        }
    }
    // Splits at the first colon; for example, "localhost:8080" gives the name localhost and the
    // port 8080, while "name:" leaves an empty port, which is rejected.
    const auto colon = rest.find(':');
    const std::string name = rest.substr(0, colon);
    const std::string port = colon == std::string::npos ? "" : rest.substr(colon + 1);
    const bool nameOk = !name.empty() && name.front() != '-' && name.front() != '.' &&
                        std::all_of(name.begin(), name.end(), [](char c) { return isAlnum(c) || c == '.' || c == '-'; });
    // The port must be 1 to 5 digits.
    const bool portOk = colon == std::string::npos ||
                        (!port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), isDigit));
    // Plain HTTP only to this machine (a local mirror or a test server): a listing fetched in
    // the clear from elsewhere could be altered on the way.
    const bool loopback = name == "localhost" ||
                          (name.rfind("127.", 0) == 0 &&
                           std::all_of(name.begin(), name.end(), [](char c) { return isDigit(c) || c == '.'; }));
    if (!nameOk || !portOk || (scheme == "http" && !loopback))
        throw GongError(pel::tr(kMsgHost) + printable(hostSetting));
    // The whole "name[:port]" must equal the old default for the replacement to apply.
    if (rest == kGongOldDefaultHost) rest = kGongDefaultHost;
    return scheme + "://" + rest;
}

std::string gong_day(const std::string& date) {
    ObsDate d;
    try {
        d = parse_obs_date(date);
    } catch (const DateError&) {
        throw GongError(pel::tr(kMsgDate) + printable(date));
    }
    char day[16];
    // For example, 2024-01-01 gives 20240101.
    std::snprintf(day, sizeof day, "%04d%02d%02d", d.year, d.month, d.day);
    return day;
}

std::string gong_listing_url(const std::string& date, const std::string& hostSetting) {
    const std::string day = gong_day(date);
    // The first six characters of the day are YYYYMM.
    return gong_server(hostSetting) + "/HA/hag/" + day.substr(0, 6) + "/" + day + "/";
}

GongImage gong_nearest_image(const std::string& page, const std::string& date) {
    ObsDate when;
    try {
        when = parse_obs_date(date);
    } catch (const DateError&) {
        throw GongError(pel::tr(kMsgDate) + printable(date));
    }
    const double t = seconds(when);
    GongImage best;
    double bestGap = INFINITY;
    // Each search resumes past the previous "href=", so every link is read once.
    for (std::size_t at = page.find("href="); at != std::string::npos; at = page.find("href=", at + 5)) {
        const std::size_t from = at + 5;
        // A name ends at '>', a blank or a line end; quotes are removed afterwards, so
        // double-quoted, single-quoted and bare links all give the same name.
        const std::size_t end = page.find_first_of("> \t\r\n", from);
        std::string name = page.substr(from, end == std::string::npos ? std::string::npos : end - from);
        name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '"' || c == '\''; }), name.end());
        const auto taken = imageTime(name);
        if (!taken) continue;
        const double gap = std::abs(seconds(*taken) - t);
        // The strict < keeps the earlier of two equally near images.
        if (gap < bestGap) {
            bestGap = gap;
            best.name = name;
        }
    }
    // An empty name means no link matched the archive's image form.
    if (best.name.empty()) throw GongError(pel::tr(kMsgNoImage));
    best.minutes = bestGap / 60.0;
    return best;
}

std::string gong_image_url(const std::string& listingUrl, const std::string& page, const std::string& date) {
    return listingUrl + gong_nearest_image(page, date).name;
}

std::string gong_found_line(const GongOutcome& outcome) {
    // The translated message's %1 receives the gap rounded to whole minutes.
    return QString::fromStdString(pel::tr(kMsgNearest)).arg(std::lround(outcome.minutes)).toStdString() + " " +
           outcome.imageUrl;
}

}  // namespace pel::grid
