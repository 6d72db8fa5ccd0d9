/*
 * Holds one process-wide megapixel limit in an atomic double, settable from parsed text. Image
 * sizes are checked against it for reading and for writing, and an excess throws IoError naming
 * the size and the limit. Sizes are compared as width x height / 1e6, so 4000 x 3000 counts as 12
 * megapixels.
 */
#include "core/pixel_limit.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "core/errors.h"
#include "core/print.h"

namespace pel {

namespace {
std::atomic<double> g_limit{kDefaultMaxMegapixels};
}

bool set_max_megapixels(double megapixels) {
    // NaN, infinite, zero or negative values are refused and leave the previous limit in place.
    if (!std::isfinite(megapixels) || megapixels <= 0) return false;
    g_limit = megapixels;
    return true;
}

double max_megapixels() { return g_limit; }

std::optional<double> parse_megapixels(const std::string& text) {
    double v = 0;
    // from_chars takes no leading '+' or spaces, but does accept exponents: "1e3" gives 1000.
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v) || v <= 0)
        return std::nullopt;
    return v;
}

bool exceeds_pixel_limit(unsigned long long width, unsigned long long height) {
    // Multiplying in double cannot overflow. The test is strict, so an image of exactly the limit
    // passes.
    return static_cast<double>(width) * static_cast<double>(height) / 1e6 > max_megapixels();
}

namespace {

void refuseOverLimit(const std::string& what, unsigned long long width, unsigned long long height) {
    if (!exceeds_pixel_limit(width, height)) return;
    const double megapixels = static_cast<double>(width) * static_cast<double>(height) / 1e6;
    const double limit = max_megapixels();
    std::ostringstream mp;  // three significant digits: "900", "0.0041"
    // With the default float format, three significant digits turn 12.345678 into "12.3".
    mp << std::setprecision(3) << megapixels;
    throw IoError(what + ": " + std::to_string(width) + " x " + std::to_string(height) + " pixels (" + mp.str() +
                  " megapixels) exceed the limit of " + toText(limit) + " megapixels (max_megapixels)");
}

}  // namespace

void check_pixel_limit(const std::string& file_name, unsigned long long width, unsigned long long height) {
    refuseOverLimit("cannot read " + file_name, width, height);
}

void check_output_pixel_limit(const std::string& file_name, double width, double height) {
    // Sizes computed from a scale factor may be huge or not finite: compare before converting.
    const double cap = 1e12;
    // NaN or non-positive sides become 0, so such a size never exceeds the limit.
    const auto side = [&](double v) { return std::isfinite(v) && v > 0 ? static_cast<unsigned long long>(std::min(v, cap)) : 0ull; };
    // Each side may reach 1e12, so the conversion in side() stays within unsigned long long.
    if (!std::isfinite(width) || !std::isfinite(height) || width > cap || height > cap)
        throw IoError("cannot write " + file_name + ": an image of " + toText(width) + " x " + toText(height) +
                      " pixels is not possible");
    refuseOverLimit("cannot write " + file_name, side(width), side(height));
}

}  // namespace pel
