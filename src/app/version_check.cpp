/*
 * Reads the announced version as the three bytes at offset 10 from the first marker, and requires
 * all 13 bytes to be present.
 */
#include "app/version_check.h"

namespace pel::app {

std::optional<QString> announcedVersion(const QByteArray& body) {
    static const QByteArray kMarker("Version =");
    const qsizetype at = body.indexOf(kMarker);
    if (at < 0 || at + 13 > body.size()) return std::nullopt;
    return QString::fromUtf8(body.mid(at + 10, 3));
}

}  // namespace pel::app
