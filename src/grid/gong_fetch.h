#pragma once
// Fetching the GONG archive's listing of a day, reading from it the address of the H-alpha
// image taken nearest the observation, and fetching that image. The requests run on the caller's
// event loop: the caller keeps working and is called back once, with the result or the reason
// nothing came.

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

// The same kind of request for the image at `imageUrl` (an address gong_lookup gave): at most
// kGongMaxImageBytes (grid/gong_image.h), the whole request within `timeoutMs`. `done` gets the
// bytes as they came (nothing checked yet: see gong_store) or the reason of the failure.
QNetworkReply* gong_fetch_image(QNetworkAccessManager& manager, const std::string& imageUrl, GongBytesDone done,
                                int timeoutMs = kGongTimeoutMs);

}  // namespace pel::grid
