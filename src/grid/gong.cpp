#include "grid/gong.h"

#include <algorithm>
#include <cstdio>

#include <QString>

#include "core/print.h"

namespace pel::grid {

namespace {

const char* const kMsgHost = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : hôte non valable : ");
const char* const kMsgDate = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : date non valable : ");
const char* const kMsgShort1 = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : liste trop courte (%1 ligne)");
const char* const kMsgShort = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : liste trop courte (%1 lignes)");
const char* const kMsgNoLink = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : pas de lien dans la liste du jour");
const char* const kMsgRefused = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : nom de fichier refusé : ");

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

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
        if (rest.rfind(prefix, 0) == 0) {
            scheme = s;
            rest = rest.substr(prefix.size());
            break;
        }
    }
    const auto colon = rest.find(':');
    const std::string name = rest.substr(0, colon);
    const std::string port = colon == std::string::npos ? "" : rest.substr(colon + 1);
    const bool nameOk = !name.empty() && name.front() != '-' && name.front() != '.' &&
                        std::all_of(name.begin(), name.end(), [](char c) { return isAlnum(c) || c == '.' || c == '-'; });
    const bool portOk = colon == std::string::npos ||
                        (!port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), isDigit));
    // Plain HTTP only to this machine (a local mirror or a test server): a listing fetched in
    // the clear from elsewhere could be altered on the way.
    const bool loopback = name == "localhost" ||
                          (name.rfind("127.", 0) == 0 &&
                           std::all_of(name.begin(), name.end(), [](char c) { return isDigit(c) || c == '.'; }));
    if (!nameOk || !portOk || (scheme == "http" && !loopback))
        throw GongError(pel::tr(kMsgHost) + printable(hostSetting));
    return scheme + "://" + rest;
}

std::string gong_day(const std::string& date) {
    const std::string part = date.substr(0, date.find_first_of("T "));
    std::string day;
    for (const char c : part)
        if (c != '-') day += c;
    if (day.size() != 8 || !std::all_of(day.begin(), day.end(), isDigit))
        throw GongError(pel::tr(kMsgDate) + printable(date));
    return day;
}

std::string gong_listing_url(const std::string& date, const std::string& hostSetting) {
    const std::string day = gong_day(date);
    return gong_server(hostSetting) + "/HA/hag/" + day.substr(0, 6) + "/" + day + "/";
}

bool is_plain_file_name(const std::string& name) {
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return isAlnum(c) || c == '.' || c == '_' || c == '-' || c == '+' || c == '~';
    });
}

std::string gong_image_name(const std::string& page) {
    // Line 11 of the listing: skip eleven line feeds.
    std::size_t start = 0;
    for (int i = 0; i < 11; ++i) {
        const auto lf = page.find('\n', start);
        if (lf == std::string::npos)
            throw GongError(QString::fromStdString(pel::tr(i == 0 ? kMsgShort1 : kMsgShort)).arg(i + 1).toStdString());
        start = lf + 1;
    }
    const auto lf = page.find('\n', start);
    const std::string line = page.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    const auto href = line.find("href=");
    if (href == std::string::npos) throw GongError(pel::tr(kMsgNoLink));
    const auto from = href + 5;
    const auto gt = line.find('>', from);
    std::string name = line.substr(from, gt == std::string::npos ? std::string::npos : gt - from);
    name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
    if (!is_plain_file_name(name)) throw GongError(pel::tr(kMsgRefused) + printable(name));
    return name;
}

std::string gong_image_url(const std::string& listingUrl, const std::string& page) {
    return listingUrl + gong_image_name(page);
}

}  // namespace pel::grid
