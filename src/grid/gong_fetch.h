#pragma once
// Fetching the GONG archive's listing of a day and reading from it the address of the H-alpha
// image taken nearest the observation. The request runs on the caller's event loop: the caller keeps working and is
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

// Starts an HTTP GET of `listingUrl` (an address made by gong_listing_url for `date`) that must
// end within `timeoutMs`, the whole request (a server that trickles the page is cut off as one
// that says nothing), redirects followed only to an address as safe as the first. `done` is
// called once from the event loop: with the listing address followed by the name of the image
// nearest `date` and how far it is, or with the reason of the failure (no answer in time, a
// network error, an HTTP status other than 200, a page too large, no image in the listing).
// Returns the reply (owned by `manager`, deleted after `done`).
QNetworkReply* gong_lookup(QNetworkAccessManager& manager, const std::string& listingUrl, const std::string& date,
                           GongDone done, int timeoutMs = kGongTimeoutMs);

}  // namespace pel::grid
