#pragma once
// Fetching the GONG archive's listing of a day and reading from it the address of the day's first
// H-alpha image. The request runs on the caller's event loop: the caller keeps working and is
// called back once, with the address or the reason nothing can be opened.

#include <QNetworkAccessManager>
#include <QPointer>
#include <QNetworkReply>

#include <functional>
#include <string>

#include "grid/gong.h"

namespace pel::grid {

// A day's listing is a few hundred kilobytes of HTML; anything far larger is not one.
inline constexpr qint64 kGongMaxListingBytes = 4 * 1024 * 1024;

// Starts an HTTP GET of `listingUrl` (an address made by gong_listing_url) with a time-out of
// `timeoutMs` on connecting and on each wait for data, redirects followed only to an address as
// safe as the first. `done` is called once from the event loop: with the listing address
// followed by the image name of line 11, checked to be a plain file name, or with the reason of
// the failure (no answer in time, a network error, an HTTP status other than 200, a page too
// large, a short listing, no link, a refused name). Returns the reply (owned by `manager`,
// deleted after `done`).
QNetworkReply* gong_lookup(QNetworkAccessManager& manager, const std::string& listingUrl, GongDone done,
                           int timeoutMs = kGongTimeoutMs);

}  // namespace pel::grid
