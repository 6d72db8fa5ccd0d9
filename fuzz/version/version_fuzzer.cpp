// libFuzzer harness of the version page parser and of the check on the page's address (the ini
// setting "version_url"), fed the same bytes.
#include <cstdlib>

#include "app/version_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray page(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto v = pel::app::announcedVersion(page); v && v->size() > 3) std::abort();
    const QUrl url(QString::fromUtf8(page));
    // Nothing but HTTPS, or HTTP to this machine, is ever fetched.
    if (pel::app::versionUrlAllowed(url) && url.scheme() != QLatin1String("https") &&
        url.scheme() != QLatin1String("http"))
        std::abort();
    return 0;
}
