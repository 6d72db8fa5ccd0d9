#pragma once
// The update notice: the maker's version page is fetched at start and its "Version =" field
// compared with the program's version.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace pel::app {

// Default address of the version page: none. Nobody here owns a web site to announce versions
// on, and a request to a domain anyone could register would tell a stranger who runs the program
// and let him answer. The ini key "version_url" turns the notice on (an HTTPS address); empty
// means no request at all and the label stays as it is.
inline constexpr const char* kDefaultVersionUrl = "";

// Seconds allowed for connecting and for each wait for data.
inline constexpr int kVersionTimeoutMs = 10000;

// A version page is a small HTML page; anything larger is not one.
inline constexpr qint64 kMaxVersionPageBytes = 256 * 1024;

struct PageReply {
    int status = 0;      // HTTP status, 0 when no reply came
    QByteArray body;
};

// These two need Qt Network (version_fetch.cpp).
// Only HTTPS, or plain HTTP to this machine (a local test server), is fetched.
bool versionUrlAllowed(const QUrl& url);

// GET of a page with a time-out on connecting and on each wait for data; the event loop runs
// meanwhile without user input. Never throws.
PageReply fetchPage(const QUrl& url, int timeoutMs = kVersionTimeoutMs, qint64 maxBytes = kMaxVersionPageBytes);

// The three characters starting ten characters after the first "Version =" of the page,
// or nothing when the marker is missing or the field is shorter than three characters.
std::optional<QString> announcedVersion(const QByteArray& body);

}  // namespace pel::app
