#include "proc/helium.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/orva.h"
#include "core/print.h"
#include "proc/levels.h"
#include "proc/limb_profile.h"
#include "proc/line_flatten.h"
#include "proc/proc_image.h"
#include "proc/proc_messages.h"
#include "proc/vector_clones.h"

namespace pel::proc {

namespace {

inline std::uint16_t wholeU16(double v) {
    if (!(v > 0)) return 0;
    if (v >= 65535) return 65535;
    return static_cast<std::uint16_t>(v);
}

// The weight of the foreground at squared distance d2 from the centre: 1 up to `radius`,
// falling linearly to 0 at radius + feather.
struct Feather {
    double radius, feather;
    double weight(double d2) const { return std::clamp((radius + feather - std::sqrt(d2)) / feather, 0.0, 1.0); }
    // Squared distance from which every weight is 0 (-1 when there is no disk at all).
    double outer2() const { return radius + feather > 0 ? (radius + feather) * (radius + feather) : -1; }
};

// The image as one of the types the loops below read, converted when it is another.
cv::Mat asDepth(const cv::Mat& m, int depth) {
    if (m.depth() == depth) return m;
    cv::Mat out;
    m.convertTo(out, depth);
    return out;
}

// One pixel of the blend: m * f + (1 - m) * b, which is b exactly where m is 0 and f where m
// is 1; truncated and clamped to 16 bits.
inline std::uint16_t blendPixel(double m, double f, double b) {
    const double v = m * f + (1.0 - m) * b;
    return static_cast<std::uint16_t>(v > 0 ? std::min(v, 65535.0) : 0.0);
}

// One row of the blend, on vector registers.
template <class B>
void blendRowLoop(const B* b, const std::uint16_t* f, const double* w, std::uint16_t* d, int n) {
    for (int x = 0; x < n; ++x) d[x] = blendPixel(w[x], f[x], static_cast<double>(b[x]));
}
PEL_VECTOR_CLONES void blendRow(const double* b, const std::uint16_t* f, const double* w, std::uint16_t* d, int n) {
    blendRowLoop(b, f, w, d, n);
}
PEL_VECTOR_CLONES void blendRow(const std::uint16_t* b, const std::uint16_t* f, const double* w, std::uint16_t* d, int n) {
    blendRowLoop(b, f, w, d, n);
}

// The background alone, where the weight is 0.
template <class B>
void backgroundRow(const B* __restrict b, std::uint16_t* __restrict d, int n) {
    for (int x = 0; x < n; ++x) d[x] = blendPixel(0.0, 0.0, static_cast<double>(b[x]));
}

// Blend of a 16-bit foreground into a background of 16-bit or double data. rowWeights(y, w)
// fills the weights of row y and returns the columns [first, end) outside which they are all 0;
// `fgTable`, when given, maps the foreground's values first (65536 entries).
template <class B, class RowWeights>
void blendRows(const cv::Mat& bg, const cv::Mat& fg, const std::uint16_t* fgTable, cv::Mat& out, RowWeights rowWeights) {
    cv::parallel_for_(cv::Range(0, out.rows), [&](const cv::Range& r) {
        std::vector<double> w(static_cast<std::size_t>(out.cols));
        std::vector<std::uint16_t> mapped(fgTable ? static_cast<std::size_t>(out.cols) : 0);
        for (int y = r.start; y < r.end; ++y) {
            const auto [first, end] = rowWeights(y, w.data());
            const B* b = bg.ptr<B>(y);
            const std::uint16_t* f = fg.ptr<std::uint16_t>(y);
            std::uint16_t* d = out.ptr<std::uint16_t>(y);
            if (fgTable) {
                for (int x = first; x < end; ++x) mapped[static_cast<std::size_t>(x)] = fgTable[f[x]];
                f = mapped.data();
            }
            backgroundRow(b, d, first);
            blendRow(b + first, f + first, w.data() + first, d + first, end - first);
            backgroundRow(b + end, d + end, out.cols - end);
        }
    });
}

template <class RowWeights>
cv::Mat blendInto(const cv::Mat& background, const cv::Mat& foreground, const std::uint16_t* fgTable,
                  RowWeights rowWeights) {
    cv::Mat out(background.size(), CV_16U);
    const cv::Mat fg = asDepth(foreground, CV_16U);
    if (background.depth() == CV_16U) blendRows<std::uint16_t>(background, fg, fgTable, out, rowWeights);
    else blendRows<double>(asDepth(background, CV_64F), fg, fgTable, out, rowWeights);
    return out;
}

// The weights of create_circular_mask for one row: 0 beyond the outer circle, 1 well inside the
// radius, the formula only in the ring between. Returns the columns [first, end) outside which
// every weight is 0.
std::pair<int, int> featherRow(const Feather& edge, double cx, double dy2, int width, double* w) {
    std::fill(w, w + width, 0.0);
    const double outer2 = edge.outer2();
    if (outer2 - dy2 <= 0) return {0, 0};
    const double reach = std::sqrt(outer2 - dy2) + 1;
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - reach)));
    const int x1 = std::min(width - 1, static_cast<int>(std::ceil(cx + reach)));
    // Columns closer to the centre than the radius, with a pixel of margin, weigh 1 exactly.
    int i0 = x1 + 1, i1 = x1;
    if (edge.radius > 0 && edge.radius * edge.radius - dy2 > 0) {
        const double inner = std::sqrt(edge.radius * edge.radius - dy2) - 1;
        if (inner > 0) {
            i0 = std::max(x0, static_cast<int>(std::ceil(cx - inner)));
            i1 = std::min(x1, static_cast<int>(std::floor(cx + inner)));
        }
    }
    if (i0 > i1) i0 = x1 + 1, i1 = x1;
    for (int x = x0; x < i0; ++x) w[x] = edge.weight((x - cx) * (x - cx) + dy2);
    std::fill(w + i0, w + i1 + 1, 1.0);
    for (int x = i1 + 1; x <= x1; ++x) w[x] = edge.weight((x - cx) * (x - cx) + dy2);
    return x0 <= x1 ? std::pair{x0, x1 + 1} : std::pair{0, 0};
}

inline double stretchValue(double v, double upper, double lower) {
    const double s = (v - lower) * 65535.0 / (upper - lower);
    return s < 0 ? 0.0 : s;
}

template <class T>
void stretchRows(const cv::Mat& image, cv::Mat& out, double upper, double lower) {
    cv::parallel_for_(cv::Range(0, image.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            const T* s = image.ptr<T>(y);
            double* d = out.ptr<double>(y);
            for (int x = 0; x < image.cols; ++x) d[x] = stretchValue(static_cast<double>(s[x]), upper, lower);
        }
    });
}

// 16-bit data: the clamp in place and the stretch of every possible value from a table, in one
// pass.
void clampAndStretchU16(cv::Mat& image, cv::Mat& out, double upper, double lower) {
    const std::uint16_t top = cv::saturate_cast<std::uint16_t>(upper);
    std::vector<double> table(65536);
    for (int v = 0; v < 65536; ++v) table[static_cast<std::size_t>(v)] = stretchValue(std::min<int>(v, top), upper, lower);
    cv::parallel_for_(cv::Range(0, image.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            std::uint16_t* s = image.ptr<std::uint16_t>(y);
            double* d = out.ptr<double>(y);
            for (int x = 0; x < image.cols; ++x) {
                d[x] = table[s[x]];
                if (s[x] > top) s[x] = top;  // a few pixels only: no store for the others
            }
        }
    });
}

// Lines without disk pixels take the flat of the nearest line that has some (NaN where no line
// has any).
std::vector<double> nearest_filled(std::vector<double> flats) {
    const int n = static_cast<int>(flats.size());
    std::vector<double> out = flats;
    for (int i = 0; i < n; ++i) {
        if (!std::isnan(flats[static_cast<std::size_t>(i)])) continue;
        for (int k = 1; k < n; ++k) {
            if (i - k >= 0 && !std::isnan(flats[static_cast<std::size_t>(i - k)])) {
                out[static_cast<std::size_t>(i)] = flats[static_cast<std::size_t>(i - k)];
                break;
            }
            if (i + k < n && !std::isnan(flats[static_cast<std::size_t>(i + k)])) {
                out[static_cast<std::size_t>(i)] = flats[static_cast<std::size_t>(i + k)];
                break;
            }
            if (i - k < 0 && i + k >= n) break;
        }
    }
    return out;
}

// The level of the disk: the kDiskLevelPercentile-th percentile of the values inside `disk`,
// or their maximum when that is 0.
double disk_level(const cv::Mat& sum, const cv::Mat& disk) {
    std::vector<std::uint64_t> hist(65536, 0);
    int highest = 0;
    for (int y = 0; y < sum.rows; ++y) {
        const std::uint16_t* s = sum.ptr<std::uint16_t>(y);
        const std::uint8_t* m = disk.ptr<std::uint8_t>(y);
        for (int x = 0; x < sum.cols; ++x)
            if (m[x]) {
                ++hist[s[x]];
                highest = std::max<int>(highest, s[x]);
            }
    }
    const double level = percentile(hist, kDiskLevelPercentile);
    return level > 0 ? level : highest;
}

}  // namespace

cv::Mat seuil_image_force(cv::Mat& image, double upper, double lower) {
    CV_Assert(image.channels() == 1);
    if (!(upper > lower)) throw std::invalid_argument("stretch levels: the upper level must be above the lower one");
    cv::Mat out(image.size(), CV_64F);
    if (image.depth() == CV_16U) {
        clampAndStretchU16(image, out, upper, lower);
        return out;
    }
    cv::min(image, upper, image);
    if (image.depth() == CV_32F) stretchRows<float>(image, out, upper, lower);
    else stretchRows<double>(asDepth(image, CV_64F), out, upper, lower);
    return out;
}

cv::Mat create_circular_mask(int height, int width, double cx, double cy, double radius, double feather) {
    cv::Mat mask(height, width, CV_64F);
    const Feather edge{radius, feather};
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            featherRow(edge, cx, (y - cy) * (y - cy), width, mask.ptr<double>(y));
        }
    });
    return mask;
}

cv::Mat blend_images(const cv::Mat& background, const cv::Mat& foreground, const cv::Mat& mask) {
    CV_Assert(background.channels() == 1 && foreground.channels() == 1 && mask.channels() == 1);
    CV_Assert(background.size() == foreground.size() && background.size() == mask.size());
    const cv::Mat m = asDepth(mask, CV_64F);
    return blendInto(background, foreground, nullptr,
                     [&](int y, double* w) {
                         std::copy_n(m.ptr<double>(y), m.cols, w);
                         return std::pair{0, m.cols};
                     });
}

cv::Mat helium_stretch(const cv::Mat& image, bool fits) {
    CV_Assert(image.channels() == 1);
    if (!fits) return to_u16(image);
    const cv::Mat src = image.depth() == CV_16U ? image : to_u16(image);
    double lowest = 0;
    cv::minMaxLoc(src, &lowest);
    // value - min + 100 never goes below 100; above 65535 it saturates.
    cv::Mat u16;
    src.convertTo(u16, CV_16U, 1.0, kFitsFloor - lowest);
    const double upper = std::trunc(percentile(histogram(u16), kStretchPercentile));
    if (upper == 0) return u16;
    return seuil_image_force(u16, upper, 0);
}

cv::Mat helium_process(const cv::Mat& stretched, int radius, const cv::Mat& continuum, bool limb) {
    CV_Assert(stretched.channels() == 1);
    const cv::Size size = stretched.size();
    const cv::Mat disk = disk_mask(size, radius);
    // Each row's correction also reaches across the fade beyond the limb, so that the fade runs
    // from the corrected disk to the stretched sky without bringing the drift back onto the disk.
    const cv::Mat reach = disk_mask(size, radius + kFeather);
    const double cx = size.width / 2, cy = size.height / 2;
    const cv::Mat evened = limb ? even_limb(stretched, disk, reach, {{cx, cy}, static_cast<double>(radius)}) : stretched;
    cv::Mat sum = apply_flats(evened, nearest_filled(line_flats(evened, disk, FlattenAxis::Rows)), reach, FlattenAxis::Rows);
    if (!continuum.empty()) {
        CV_Assert(continuum.type() == CV_16U && continuum.size() == sum.size());
        cv::parallel_for_(cv::Range(0, sum.rows), [&](const cv::Range& r) {
            for (int y = r.start; y < r.end; ++y) {
                const std::uint16_t* c = continuum.ptr<std::uint16_t>(y);
                std::uint16_t* s = sum.ptr<std::uint16_t>(y);
                for (int x = 0; x < sum.cols; ++x) {
                    const int excess = c[x] > 0 ? int{c[x]} - kContinuumOffset : 0;
                    s[x] = wholeU16(s[x] + kContinuumWeight * excess);
                }
            }
        });
    }
    // Normalisation to the full 16-bit range by the disk's level, applied as a table while
    // blending: the brightest few pixels saturate, and a bright patch does not darken the disk.
    // A disk that is 0 everywhere stays black.
    const double level = disk_level(sum, disk);
    std::vector<std::uint16_t> normalise(65536, 0);
    if (level > 0)
        for (int v = 0; v < 65536; ++v) normalise[static_cast<std::size_t>(v)] = wholeU16(v / level * 65535.0);
    // The mask of create_circular_mask, computed where it is used.
    const Feather edge{static_cast<double>(radius), kFeather};
    return blendInto(stretched, sum, normalise.data(),
                     [&](int y, double* w) { return featherRow(edge, cx, (y - cy) * (y - cy), sum.cols, w); });
}

std::string continuum_name(const std::string& image_path) {
    std::string base = short_name(image_path);
    base = base.substr(0, base.find('.'));
    base = base.substr(0, base.size() > 5 ? base.size() - 5 : 0);
    return base + "_sum.fits";
}

std::optional<cv::Mat> read_continuum(const std::string& image_path, const std::string& working_dir, cv::Size size) {
    const std::string name = continuum_name(image_path);
    const std::string first = join_path(join_path(working_dir, "Complements"), name);
    const std::string second = join_path(working_dir, name);
    print(first);
    for (const std::string& path : {first, second}) {
        try {
            cv::Mat c = to_u16(read_fits_image(path).image);
            if (c.channels() == 1 && c.size() == size) return c;
        } catch (const IoError&) {
        }
    }
    print(tr(kMsgOpenFailed), second);
    return std::nullopt;
}

std::optional<cv::Mat> helium_action(const cv::Mat& original, const std::string& file_proc,
                                     const std::string& working_dir, bool add_continuum, bool limb) {
    if (original.empty()) return std::nullopt;
    if (original.channels() != 1) {
        print(tr(kMsgColourImage));
        return std::nullopt;
    }
    const std::string ext = get_extension(file_proc);
    const bool tiff = is_tiff_name(file_proc);
    if (ext != "fits" && ext != "png" && !tiff) return std::nullopt;
    const cv::Mat stretched = helium_stretch(original, ext == "fits");
    // A TIFF comes from another program, without ORVA's log or keywords: the disk it shows
    // gives the radius.
    double r = 0;
    if (tiff) {
        r = disk_geometry(pic_histo(original)).radius;
        print("radius : ", r);
    } else {
        r = get_radius(file_proc, working_dir);
    }
    const int radius = static_cast<int>(r);
    if (radius <= 0) {
        print(tr(kMsgNoRadius));
        return std::nullopt;
    }
    cv::Mat continuum;
    if (add_continuum) {
        auto c = read_continuum(file_proc, working_dir, original.size());
        if (!c) return std::nullopt;
        continuum = *c;
    }
    return helium_process(stretched, radius, continuum, limb);
}

}  // namespace pel::proc
