#pragma once
// The window's network module: the update notice's page fetch and the grid tab's GONG look-up
// need Qt Network (and through it Kerberos, brotli, libproxy, ...). They live in a module beside
// the program, loaded the first time the network is used (core/module.h), so that the window
// starts without those libraries and a window that never goes on line never loads them.

#include <QtGlobal>
#include <string>

#include "app/version_check.h"
#include "grid/gong.h"

class QObject;
class QUrl;

namespace pel::app {

inline constexpr const char* kNetModuleFile = "pelorin-net.so";

// Entry points, looked up by these names.
// versionUrlAllowed (app/version_check.h).
using VersionUrlAllowedEntry = bool (*)(const QUrl& url);
inline constexpr const char* kVersionUrlAllowedEntryName = "pelorin_version_url_allowed";
// fetchPage (app/version_check.h), its reply into `reply`.
using FetchPageEntry = void (*)(const QUrl& url, int timeoutMs, qint64 maxBytes, PageReply* reply);
inline constexpr const char* kFetchPageEntryName = "pelorin_fetch_page";
// gong_lookup (grid/gong_fetch.h) through a network manager owned by `owner` (made at its first
// look-up); returns the reply, deleted after `done`.
using GongLookupEntry = QObject* (*)(QObject* owner, const std::string& listingUrl, const std::string& date,
                                     const grid::GongDone& done, int timeoutMs);
inline constexpr const char* kGongLookupEntryName = "pelorin_gong_lookup";

}  // namespace pel::app
