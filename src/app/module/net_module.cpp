// The window's network module (see app/net_module.h).

#include <QNetworkAccessManager>
#include <QUrl>

#include <type_traits>

#include "app/net_module.h"
#include "grid/gong_fetch.h"

extern "C" {

// C linkage keeps these entry names unmangled, so they can be found by the names given in
// app/net_module.h; each entry only forwards to the function it wraps.
bool pelorin_version_url_allowed(const QUrl& url) { return pel::app::versionUrlAllowed(url); }

void pelorin_fetch_page(const QUrl& url, int timeoutMs, qint64 maxBytes, pel::app::PageReply* reply) {
    *reply = pel::app::fetchPage(url, timeoutMs, maxBytes);
}

QObject* pelorin_gong_lookup(QObject* owner, const std::string& listingUrl, const std::string& date,
                             const pel::grid::GongDone& done, int timeoutMs) {
    // A network manager already made as a direct child of owner is reused, so later look-ups share
    // one; the first look-up makes it with owner as parent, which deletes it along with owner.
    auto* manager = owner->findChild<QNetworkAccessManager*>(QString(), Qt::FindDirectChildrenOnly);
    if (!manager) manager = new QNetworkAccessManager(owner);
    return pel::grid::gong_lookup(*manager, listingUrl, date, done, timeoutMs);
}
}

// These checks fail the build if an entry's signature drifts from the pointer type declared for it
// in app/net_module.h.
static_assert(std::is_same_v<decltype(&pelorin_version_url_allowed), pel::app::VersionUrlAllowedEntry>);
static_assert(std::is_same_v<decltype(&pelorin_fetch_page), pel::app::FetchPageEntry>);
static_assert(std::is_same_v<decltype(&pelorin_gong_lookup), pel::app::GongLookupEntry>);
