/*
 * Matches file names against shell wildcards, converted once, at construction, into a Qt regular
 * expression.
 */
#include "core/wildcard.h"

namespace pel {

Wildcard::Wildcard(const std::string& pattern)
    : re_(QRegularExpression::wildcardToRegularExpression(QString::fromStdString(pattern))) {}

bool Wildcard::matches(const std::string& name) const { return re_.match(QString::fromStdString(name)).hasMatch(); }

Wildcard Wildcard::starsOnly(const std::string& pattern) {
    std::string escaped;
    for (char c : pattern) {
        // Each '?' or '[' becomes a one-character set: "a?.png" becomes "a[?].png".
        if (c == '?' || c == '[') escaped += std::string("[") + c + "]";
        else escaped += c;
    }
    return Wildcard(escaped);
}

}  // namespace pel
