#pragma once
// Numbers as users type them into the window's fields and the command's options.

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace pel {

// A decimal number with a point or a comma ("2.9", "2,9", "1e-3"), spaces around it and a sign
// allowed. nullopt for any other text, for more than 64 characters and for a value that is not
// finite.
inline std::optional<double> parse_decimal(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (text.empty() || text.size() > 64) return std::nullopt;
    std::string s(text);
    for (char& c : s)
        if (c == ',') c = '.';
    if (s.front() == '+') s.erase(0, 1);  // from_chars takes no plus sign
    double v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace pel
