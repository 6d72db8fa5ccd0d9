/*
 * Renders a float magnetogram as a colour picture, with off-disk pixels grey and each pixel shaded
 * by the sign and size of its field relative to a clip level. clip_level() takes a positive chosen
 * level, or else the percentile from field_level(). parse_clip() turns user text into that choice.
 * recolour() reads the magnetogram FITS from a result directory, colours it, flips it upright and
 * writes it through an OutputBatch, returning the level used.
 */
#include "magnet/magnet_colour.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "core/decimal_text.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/output_batch.h"
#include "magnet/magnet.h"
#include "magnet/magnet_run.h"

namespace pel::magnet {

namespace {

// Grey for pixels off the disk or not finite.
constexpr std::uint8_t kSkyGrey = 128;

}  // namespace

cv::Mat colour_magnetogram(const cv::Mat& magnetogram, double clip) {
    CV_Assert(magnetogram.type() == CV_32FC1);
    cv::Mat out(magnetogram.size(), CV_8UC3);
    // A clip of zero, below zero or NaN selects sign-only colouring: each pixel is full red, full
    // blue or white.
    const bool full = !(clip > 0);
    const double scale = full ? 0 : 1.0 / clip;
    cv::parallel_for_(cv::Range(0, magnetogram.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const float* m = magnetogram.ptr<float>(y);
            cv::Vec3b* o = out.ptr<cv::Vec3b>(y);
            for (int x = 0; x < magnetogram.cols; ++x) {
                const float v = m[x];
                if (v == kOutside || !std::isfinite(v)) {
                    o[x] = {kSkyGrey, kSkyGrey, kSkyGrey};
                    continue;
                }
                // Example: clip 100 and v = 50 give t = 0.5 and fade = lround(127.5) = 128, so the
                // pixel is (128, 128, 255). With OpenCV's BGR order that is light red; negative
                // values go blue, and 0 stays white.
                const double t = full ? (v > 0) - (v < 0) : std::clamp(v * scale, -1.0, 1.0);
                // The other two channels fade from white to nothing as |t| grows to 1.
                const auto fade = static_cast<std::uint8_t>(std::lround(255 * (1 - std::abs(t))));
                o[x] = t >= 0 ? cv::Vec3b(fade, fade, 255) : cv::Vec3b(255, fade, fade);
            }
        }
    });
    return out;
}

double clip_level(const cv::Mat& magnetogram, std::optional<double> chosen) {
    // A missing, zero or negative choice falls back to the default percentile.
    if (chosen && *chosen > 0) return *chosen;
    return field_level(magnetogram, kDefaultClipPercentile);
}

std::string clip_text(double level) {
    std::ostringstream out;
    // Six significant digits, e.g. 1234.5678 becomes "1234.57".
    out << std::setprecision(6) << level;
    return out.str();
}

std::optional<std::optional<double>> parse_clip(std::string_view text) {
    // Three outcomes: blank text gives an engaged empty optional (automatic level), unparsable or
    // non-positive text gives nullopt, and anything else gives the value.
    if (text.find_first_not_of(" \t") == std::string_view::npos) return std::optional<double>();
    const std::optional<double> v = parse_decimal(text);
    if (!v || *v <= 0) return std::nullopt;
    return v;
}

double recolour(const std::string& dir, double clip) {
    const cv::Mat mag = load_fits_image(join_path(dir, kResultFits[0]), "").image;
    // A clip of zero or below falls back to the percentile.
    const double level = clip_level(mag, clip);
    cv::Mat upright;
    cv::flip(colour_magnetogram(mag, level), upright, 0);  // a picture: the top row first
    OutputBatch batch;
    // The file is written to the batch's staged path and placed by commit().
    write_image(batch.stage(join_path(dir, kResultColour)), upright);
    batch.commit();
    return level;
}

}  // namespace pel::magnet
