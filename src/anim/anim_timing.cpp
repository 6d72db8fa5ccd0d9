#include "anim/anim_timing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numeric>

#include "anim/anim_image.h"
#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/orva.h"
#include "core/print.h"

namespace pel {

namespace {

// A field made of decimal digits only, as a whole number; nothing for any other text (a sign,
// blanks, a decimal point, or a value too large to mean anything).
bool digitsValue(const std::string& text, int& value) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

std::int64_t observation_time(const std::string& image) {
    // A FITS image without its log still says when it was taken.
    const std::string log = anim_log_of(image);
    if (!file_exist(log))
        if (const auto t = fits_obs_time(image)) return *t;
    return get_serialtime_from_log(log);
}

cv::Size anim_image_size(const std::string& path) {
    cv::Size size;
    // The size is all that is needed: of a PNG, only its first row is decoded.
    anim_read_region(path, [&](int rows, int cols) {
        size = {cols, rows};
        return cv::Rect(0, 0, cols, 1);
    });
    return size;
}

std::int64_t round_half_even(std::int64_t num, std::int64_t den) {
    std::int64_t q = num / den;
    const std::int64_t r2 = 2 * (num % den);
    if (r2 > den || (r2 == den && (q % 2) != 0)) ++q;
    return q;
}

std::vector<std::int64_t> even_times(int n) {
    std::vector<std::int64_t> t(std::max(n, 0));
    for (int i = 0; i < n; ++i) t[i] = kAnimEvenStep * i;
    return t;
}

std::vector<double> frame_times(std::int64_t duration, int nbTotal) {
    std::vector<double> t;
    for (int k = 0; k < nbTotal; ++k) t.push_back(double(duration) * k / nbTotal);
    return t;
}

std::string utc_stamp(std::int64_t start, double seconds) {
    // The logs' UTC fields were read as civil time: the same conversion back gives them again.
    const std::time_t t = static_cast<std::time_t>(start + static_cast<std::int64_t>(std::floor(seconds)));
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

std::string film_length_text(double seconds) {
    const double tenths = std::round(seconds * 10);
    if (std::fmod(tenths, 10) == 0) return std::to_string(static_cast<long long>(tenths / 10));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", tenths / 10);
    return buf;
}

std::string times_text(const std::vector<std::int64_t>& times) {
    std::string s = "[";
    for (std::size_t i = 0; i < times.size(); ++i) s += (i ? ", " : "") + std::to_string(times[i]);
    return s + "]";
}

AnimTiming anim_time_sample_validate(const std::vector<std::string>& files, const AnimFields& fields,
                                     const std::vector<std::string>& datingFiles) {
    AnimTiming t;
    t.nbTotalText = fields.nbTotal;
    t.fpsText = fields.fps;
    if (files.empty()) return t;
    t.n = static_cast<int>(files.size());
    t.files = files;
    t.datingFiles = datingFiles.size() == files.size() ? datingFiles : files;
    try {
        const cv::Size size = anim_image_size(files.front());
        t.height = size.height;
        t.width = size.width;
    } catch (const IoError& e) {
        t.fault = e.what();
        print(t.fault);
    }

    if (!digitsValue(fields.nbTotal, t.nbTotal)) {
        print(tr("Nb final d'image : doit etre valeur entiere numérique"));
        t.nbTotalText = "10";
        t.nbTotal = 10;
    }

    bool evenSpacing = true;
    if (fields.dated) {
        std::vector<std::int64_t> times;
        if (t.n < 2 || (!datingFiles.empty() && datingFiles.size() != files.size())) {
            t.noLog = true;
            print(tr("Pas de fichier _log.txt"));
        } else {
            for (int i = 0; i < t.n && !t.noLog; ++i) {
                times.push_back(observation_time(t.datingFiles[i]));
                // A log that cannot be read gives 0 (1970), which no observation has: its line
                // was printed, and a series around a wrong date would be meaningless.
                if (times.back() == 0) {
                    t.noLog = true;
                    print(tr("Pas de fichier _log.txt"), anim_log_of(t.datingFiles[i]));
                }
            }
        }
        if (!t.noLog) {
            std::vector<int> order(t.n);
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return times[a] < times[b]; });
            if (times[order[0]] == times[order[1]]) print(tr("erreur de datation"), times_text(times));
            std::vector<std::string> sorted(t.n), sortedDating(t.n);
            t.d_sec.resize(t.n);
            for (int i = 0; i < t.n; ++i) {
                sorted[i] = t.files[order[i]];
                sortedDating[i] = t.datingFiles[order[i]];
                t.d_sec[i] = times[order[i]] - times[order[0]];
            }
            t.start = times[order[0]];
            t.files = std::move(sorted);
            t.datingFiles = std::move(sortedDating);
            t.dated = true;
            evenSpacing = false;
            // A series over more than a day is most likely a log of another date among them.
            if (t.d_sec.back() > 86400)
                print(tr("Attention : la série s'étend sur plus d'un jour :"), short_name(t.files.front()), "--",
                      short_name(t.files.back()), t.d_sec.back() / 86400, tr("jours"));
        }
    }
    if (evenSpacing) t.d_sec = even_times(t.n);
    t.duration = t.d_sec.back();
    // The real step, not rounded: the frames asked for are the frames written.
    t.echt = t.nbTotal > 0 ? double(t.duration) / t.nbTotal : 0;

    if (digitsValue(fields.fps, t.frps)) {
        if (t.frps > kAnimMaxFps) {
            print(tr("Images par seconde supérieure à 30 i/s"));
            t.fpsText = "30";
            t.frps = kAnimMaxFps;
        }
    } else {
        print(tr("Images par seconde : doit etre valeur entiere numérique"));
        t.fpsText = "1";
        t.frps = 1;
    }

    // Frames need a series that spans some time, and the film a rate of at least one frame per
    // second: say so instead of writing nothing sensible.
    if (t.fault.empty() && t.nbTotal != t.n && (t.nbTotal <= 0 || t.duration <= 0)) {
        // A series of one date (one image, or images of one time) spans no time at all.
        t.fault = t.duration == 0 ? tr("Durée nulle : toutes les images ont la même date")
                                  : tr("Nb final d'image : doit etre valeur entiere numérique");
        print(t.fault);
    }
    if (t.frps <= 0) {
        t.filmLength = 0;
        if (t.fault.empty()) {
            t.fault = tr("Images par seconde : doit être au moins 1");
            print(t.fault);
        }
    } else {
        t.filmLength = double(t.nbTotal) / t.frps;
    }

    t.askLarge = t.width >= kAnimLargeSide || t.height >= kAnimLargeSide || t.nbTotal >= kAnimLargeFrames;
    return t;
}

}  // namespace pel
