/*
 * Turns the two polarisations' blue- and red-wing scans into the mean images, the signal V, the
 * continuum and the magnetogram, and measures a field level for display. magnetogramme() reads
 * each scan through load_fits_image() or the given reader, takes its disk from disk_keys(), cuts
 * the same-sized crop_box() out of it and folds that crop into its series sum with add_crop().
 * combine() then turns the four sums into means in place and derives the other arrays in one
 * parallel pass. A MagnetBuffers passed down the chain lends the read buffer and the float arrays,
 * and take() hands out only arrays that nothing else shares.
 */
#include "magnet/magnet.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/print.h"
#include "core/stop.h"
#include "magnet/magnet_messages.h"

namespace pel::magnet {

namespace {

// Width and height of a crop for the size-mismatch message, e.g. "101x99".
std::string sizeText(const CropBox& c) { return std::to_string(c.width()) + "x" + std::to_string(c.height()); }

// Means (in place of the sums), V, continuum and magnetogram on columns x0 <= x < x1 of one row,
// all in the disk or all outside it. Branch-free and on arrays that do not overlap, so that the
// compiler works on several pixels at once; each pixel gets the same float32 operations in the
// same order as one at a time.
void combineColumns(float* __restrict pb1, float* __restrict pr1, float* __restrict pb2, float* __restrict pr2,
                    float* __restrict ov, float* __restrict oc, float* __restrict om, int x0, int x1, float n1,
                    float n2, float norm_i, bool disk) {
    for (int x = x0; x < x1; ++x) {
        // Each sum is divided by its own series' count: b1 and r1 by n1, b2 and r2 by n2. For
        // example, a b1 sum of 330 over n1 = 3 gives 110.
        const float b1 = pb1[x] / n1, r1 = pr1[x] / n1, b2 = pb2[x] / n2, r2 = pr2[x] / n2;
        const float v = (b1 - r1) - (b2 - r2);
        const float i = b1 + r1 + b2 + r2;
        pb1[x] = b1;
        pr1[x] = r1;
        pb2[x] = b2;
        pr2[x] = r2;
        ov[x] = v;
        oc[x] = i / 4.0f;
        // Where the four images are all dark the ratio has no meaning: no signal. (The quotient
        // is formed anyway and dropped; no floating-point trap is enabled.)
        const float vn = v / i * norm_i;
        // Worked example in the disk: b1 = 110, r1 = 90, b2 = 90, r2 = 110 give v = 20 - (-20) =
        // 40 and i = 400; with norm_i = 800 the pixel reads 40 / 400 * 800 = 80. Outside the disk
        // the value is kOutside whatever i is.
        om[x] = !disk ? kOutside : i != 0.0f ? vn : 0.0f;
    }
}

}  // namespace

FitsImage load_fits_image(const std::string& image_name, const std::string& fits_ext, const cv::Mat& reuse) {
    const std::string path = image_name + fits_ext;
    // `reuse` is passed straight through, so a caller's array of the right size can receive the
    // pixels.
    FitsImage img = read_fits_stored(path, CV_32F, reuse);
    if (img.image.channels() != 1)
        throw IoError("FITS file " + path + " holds " + std::to_string(img.image.channels()) +
                      " planes, not one 2-D image");
    return img;
}

std::optional<DiskKeys> disk_keys(const FitsHeader& hdr, std::string* missing) {
    DiskKeys keys;
    const std::pair<const char*, int*> wanted[] = {{"ORVA_XC", &keys.xc}, {"ORVA_YC", &keys.yc}, {"ORVA_R", &keys.r}};
    for (const auto& [name, out] : wanted) {
        const auto v = hdr.number(name);
        // Centre and radius serve as array indices: whole pixels only.
        if (!v || !std::isfinite(*v) || *v != std::trunc(*v) || std::abs(*v) > 1e9) {
            // The checks run in the order ORVA_XC, ORVA_YC, ORVA_R, and the first failure is
            // reported. NaN and infinities fail isfinite, 512.5 fails the trunc test, and the 1e9
            // bound keeps the int cast below in range.
            if (missing) *missing = name;
            return std::nullopt;
        }
        *out = static_cast<int>(*v);
    }
    return keys;
}

CropBox crop_box(int xc, int yc, int delta, int cols, int rows) {
    // Example: xc = 1000 and delta = 950 in a 2048-wide image give columns 50 to 1950. With xc =
    // 100, x1 = -850 is raised to 0. With xc = -2000, x2 = -1050 lies below x1 = 0, so the box is
    // empty.
    CropBox c{xc - delta, xc + delta, yc - delta, yc + delta};
    if (c.x1 < 0) c.x1 = 0;
    if (c.y1 < 0) c.y1 = 0;
    if (c.x2 > cols - 1) c.x2 = cols - 1;
    if (c.y2 > rows - 1) c.y2 = rows - 1;
    return c;
}

// The result can fall outside the crop when the box was clamped; callers check it (magnetogramme,
// then combine).
cv::Point disk_in_crop(const DiskKeys& keys, const CropBox& crop) { return {keys.xc - crop.x1, keys.yc - crop.y1}; }

void move_into_crop(FitsHeader& hdr, const CropBox& crop) { hdr.moveDiskKeywords(crop.x1, crop.y1); }

double field_level(const cv::Mat& magnetogram, double percentile) {
    if (magnetogram.empty() || magnetogram.channels() != 1) return 0;
    std::vector<float> values;
    values.reserve(magnetogram.total() * 4 / 5);
    const bool png = magnetogram.depth() == CV_16U;
    cv::Mat f;
    // CV_16U and CV_32F are read as they are, sharing the caller's data; other depths are
    // converted to float.
    if (png || magnetogram.depth() == CV_32F) f = magnetogram;
    else magnetogram.convertTo(f, CV_32F);
    for (int y = 0; y < f.rows; ++y)
        for (int x = 0; x < f.cols; ++x) {
            if (png) {
                const int v = f.at<std::uint16_t>(y, x);
                if (v != 0) values.push_back(static_cast<float>(std::abs(v - static_cast<int>(kSignedShift))));
            } else {
                const float v = f.at<float>(y, x);
                if (v != kOutside && std::isfinite(v)) values.push_back(std::abs(v));
            }
        }
    if (values.empty()) return 0;
    const double rank = std::clamp(percentile, 0.0, 100.0) / 100.0 * static_cast<double>(values.size() - 1);
    // Nearest rank on a zero-based index: 1001 values at 99.5 give 0.995 * 1000 = 995, so k = 995.
    // nth_element only partly orders the vector.
    const auto k = static_cast<std::size_t>(std::llround(rank));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return values[k];
}

void MagnetBuffers::recycle(Magnetogram&& m) {
    // Each non-empty array is moved into the pool, leaving the result's Mat empty.
    for (cv::Mat* a : {&m.magnetogram, &m.signal, &m.continuum, &m.b1, &m.b2, &m.r1, &m.r2})
        if (!a->empty()) arrays.push_back(std::move(*a));
}

cv::Mat MagnetBuffers::take(cv::Size size) {
    for (auto it = arrays.begin(); it != arrays.end(); ++it)
        if (it->size() == size && it->type() == CV_32FC1 && it->isContinuous() && it->u && it->u->refcount == 1) {
            cv::Mat m = std::move(*it);
            arrays.erase(it);
            return m;
        }
    return cv::Mat(size, CV_32F);
}

void add_crop(cv::Mat& sum, const cv::Mat& crop, MagnetBuffers* spare) {
    if (crop.type() != CV_32FC1 || crop.dims != 2) throw std::invalid_argument("crop is not a float32 image");
    const bool first = sum.empty();
    // The first crop is copied rather than referenced, because the crop is a view into the read
    // buffer that the next scan overwrites.
    if (first) sum = spare ? spare->take(crop.size()) : cv::Mat(crop.size(), CV_32F);
    else if (sum.type() != CV_32FC1 || sum.size() != crop.size())
        throw std::invalid_argument("crop of another size or type than its sum");
    const int w = crop.cols;
    // Each row belongs to one task, so no lock is needed. The per-pixel order of additions is the
    // same whatever the split.
    cv::parallel_for_(cv::Range(0, crop.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            float* s = sum.ptr<float>(y);
            const float* c = crop.ptr<float>(y);
            if (first) std::copy(c, c + w, s);
            else
                for (int x = 0; x < w; ++x) s[x] += c[x];
        }
    });
}

Magnetogram combine(SeriesSums s, cv::Point centre, int radius, MagnetBuffers* spare) {
    const cv::Size size = s.b1.size();
    for (const cv::Mat* m : {&s.b1, &s.r1, &s.b2, &s.r2})
        if (m->type() != CV_32FC1 || m->size() != size || m->empty())
            throw std::invalid_argument("series sums of different sizes or types");
    if (s.n1 < 1 || s.n2 < 1) throw std::invalid_argument("a series holds no image");
    if (centre.x < 0 || centre.y < 0 || centre.x >= size.width || centre.y >= size.height)
        throw std::invalid_argument("disk centre outside the crop");

    Magnetogram out;
    for (cv::Mat* m : {&out.magnetogram, &out.signal, &out.continuum})
        *m = spare ? spare->take(size) : cv::Mat(size, CV_32F);
    // The sums become the means where they lie (a sum shared with a caller is copied first).
    const std::pair<cv::Mat*, cv::Mat*> means[] = {{&out.b1, &s.b1}, {&out.r1, &s.r1}, {&out.b2, &s.b2}, {&out.r2, &s.r2}};
    for (const auto& [mean, sum] : means) {
        // Clone the sum first: otherwise the in-place pass below would overwrite an array the
        // caller still holds.
        if (sum->u && sum->u->refcount > 1) *sum = sum->clone();
        *mean = *sum;
    }

    const float n1 = static_cast<float>(s.n1), n2 = static_cast<float>(s.n2);
    // Intensity at the disk centre, as the pass below computes it.
    const auto at = [&](const cv::Mat& m, float n) { return m.at<float>(centre.y, centre.x) / n; };
    // This must be read before the pass, which turns the sums into means in place, possibly on
    // another thread. It repeats the pass's sum / n so the value matches bit for bit.
    const float norm_i = at(s.b1, n1) + at(s.r1, n1) + at(s.b2, n2) + at(s.r2, n2);
    out.normIntensity = norm_i;

    // The disk about its centre; the distance test is exact on whole pixels: d <= R exactly when
    // d^2 <= R^2.
    const long long r2max = static_cast<long long>(radius) * radius;
    // A negative radius gives no disk at all: every pixel reads kOutside and counts as sky.
    const bool has_disk = radius >= 0;
    // The sky's intensity, summed by each band of rows and gathered at the end.
    double sky_sum = 0;
    long long sky_count = 0;
    // Each band keeps its own double total and merges it once under this lock, so threads contend
    // only at the end.
    std::mutex sky_lock;

    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& rows) {
        double band_sum = 0;
        long long band_count = 0;
        for (int y = rows.start; y < rows.end; ++y) {
            float* pb1 = s.b1.ptr<float>(y);  // sums in, means out
            float* pr1 = s.r1.ptr<float>(y);
            float* pb2 = s.b2.ptr<float>(y);
            float* pr2 = s.r2.ptr<float>(y);
            float* ov = out.signal.ptr<float>(y);
            float* oc = out.continuum.ptr<float>(y);
            float* om = out.magnetogram.ptr<float>(y);
            // The disk's span on this row: columns whose distance to the centre is at most R.
            const long long dy = y - centre.y;
            int xin0 = 0, xin1 = 0;  // in the disk: xin0 <= x < xin1
            if (has_disk && dy * dy <= r2max) {
                // The double square root can be one off for large values, so the two loops settle
                // the exact integer root. Example: R = 5 and dy = 3 give 25 - 9 = 16, so dx = 4
                // and columns cx - 4 to cx + 4.
                auto dx = static_cast<long long>(std::sqrt(static_cast<double>(r2max - dy * dy)));
                while (dx * dx + dy * dy > r2max) --dx;  // settle the root exactly
                while ((dx + 1) * (dx + 1) + dy * dy <= r2max) ++dx;
                xin0 = static_cast<int>(std::clamp<long long>(centre.x - dx, 0, size.width));
                // xin1 is held at or above xin0, so a disk lying off one side of the crop yields
                // an empty middle range.
                xin1 = static_cast<int>(std::clamp<long long>(centre.x + dx + 1, xin0, size.width));
            }
            // Three calls keep the disk flag constant within each call, so combineColumns needs no
            // per-pixel branch.
            combineColumns(pb1, pr1, pb2, pr2, ov, oc, om, 0, xin0, n1, n2, norm_i, false);
            combineColumns(pb1, pr1, pb2, pr2, ov, oc, om, xin0, xin1, n1, n2, norm_i, true);
            combineColumns(pb1, pr1, pb2, pr2, ov, oc, om, xin1, size.width, n1, n2, norm_i, false);
            for (int x = 0; x < xin0; ++x) band_sum += oc[x];
            for (int x = xin1; x < size.width; ++x) band_sum += oc[x];
            // The sky count is the row width minus the disk span, matching the two summing loops
            // above.
            band_count += size.width - (xin1 - xin0);
        }
        const std::lock_guard<std::mutex> lock(sky_lock);
        sky_sum += band_sum;
        sky_count += band_count;
    });
    // The continuum is I / 4.
    out.skyIntensity = sky_count > 0 ? 4.0 * sky_sum / static_cast<double>(sky_count) : 0.0;
    return out;
}

std::optional<Magnetogram> magnetogramme(const std::string& WorkDir, const std::string& racine_filtre1,
                                         const std::string& racine_filtre2, int nb_filtre1, int nb_filtre2,
                                         const Progress& progress, std::stop_token stop,
                                         const FitsReader& read, MagnetBuffers* spare) {
    // Both counts are checked before any file is touched.
    if (nb_filtre1 < 1 || nb_filtre2 < 1) {
        print(tr(kMsgCount), racine_filtre1, nb_filtre1, racine_filtre2, nb_filtre2);
        return std::nullopt;
    }
    SeriesSums sums;
    sums.n1 = nb_filtre1;
    sums.n2 = nb_filtre2;
    struct Pass {
        const std::string* root;
        int count;
        cv::Mat* b;
        cv::Mat* r;
    };
    const Pass passes[] = {{&racine_filtre1, nb_filtre1, &sums.b1, &sums.r1}, {&racine_filtre2, nb_filtre2, &sums.b2, &sums.r2}};
    // Two files (b and r) per k per polarisation. For example, counts of 3 and 4 give 14 files.
    const int total = 2 * (nb_filtre1 + nb_filtre2);

    int delta = 0, done = 0;
    bool first = true;
    CropBox first_crop, last_crop;
    DiskKeys last_keys;
    cv::Mat buffer;  // each scan is read into the one before's array
    if (spare) buffer = std::move(spare->read);
    FitsHeader last_header;
    for (const auto& pass : passes) {
        for (int k = 1; k <= pass.count; ++k) {
            for (cv::Mat* sum : {pass.b, pass.r}) {
                // For example, WorkDir "/w/", root "d", a b sum and k = 3 give "/w/db-3", read as
                // "/w/db-3.fits".
                const std::string name = WorkDir + *pass.root + (sum == pass.b ? "b-" : "r-") + std::to_string(k);
                const std::string path = name + ".fits";
                if (!file_exist(path)) {
                    print("ERROR: Image", path, "not found.");
                    print("End.");
                    return std::nullopt;
                }
                FitsImage img;
                try {
                    // A custom reader bypasses the shared buffer. Only IoError is turned into a
                    // message; other exceptions propagate.
                    img = read ? read(name, ".fits") : load_fits_image(name, ".fits", buffer);
                } catch (const IoError& e) {
                    print(tr(kMsgUnreadable), e.what());
                    return std::nullopt;
                }
                std::string missing;
                const auto keys = disk_keys(img.header, &missing);
                if (!keys) {
                    print(tr(kMsgKeyword), missing, path);
                    return std::nullopt;
                }
                // The half-size comes from the first file's radius only. Later files move the box
                // but keep its size.
                if (first) delta = keys->r + kMargin;
                const CropBox crop = crop_box(keys->xc, keys->yc, delta, img.image.cols, img.image.rows);
                if (crop.empty() || crop.x1 >= img.image.cols || crop.y1 >= img.image.rows) {
                    print(tr(kMsgCropEmpty), path, "ORVA_XC", keys->xc, "ORVA_YC", keys->yc, "ORVA_R", keys->r);
                    return std::nullopt;
                }
                // Positions may differ between files, but every crop must match the first one's
                // size, since add_crop needs equal sizes.
                if (first) first_crop = crop;
                else if (crop.width() != first_crop.width() || crop.height() != first_crop.height()) {
                    print(tr(kMsgCropSize), path, sizeText(crop), sizeText(first_crop));
                    return std::nullopt;
                }
                add_crop(*sum, img.image(crop.rect()), spare);
                // Safe to reuse, because add_crop has already copied or added this crop out of the
                // array.
                if (!read) buffer = img.image;
                first = false;
                last_crop = crop;
                last_keys = *keys;
                last_header = std::move(img.header);
                ++done;
                report(progress, done, total);
                // Progress is reported first, then stop_point, which per the header throws Stopped
                // when a stop was requested.
                stop_point(stop);
            }
        }
    }

    // The signal is scaled by the intensity at the disk centre of the last scan, in the crop.
    const cv::Point centre = disk_in_crop(last_keys, last_crop);
    // Checked here to print a message rather than let combine throw invalid_argument.
    if (centre.x < 0 || centre.y < 0 || centre.x >= last_crop.width() || centre.y >= last_crop.height()) {
        print(tr(kMsgNormPoint), "x", centre.x, "y", centre.y, sizeText(last_crop));
        return std::nullopt;
    }
    // The read buffer goes back to spare so the next run's first read can use it.
    if (spare) spare->read = std::move(buffer);
    // The sums are moved in, so combine owns them and can write the means over them.
    Magnetogram m = combine(std::move(sums), centre, last_keys.r, spare);
    // A centre no brighter than the sky is no disk centre (a wrong keyword, a dark frame): the
    // scaled signal would be noise.
    if (!(m.normIntensity > m.skyIntensity) || !(m.normIntensity > 0)) {
        print(tr(kMsgDarkCentre), "x", centre.x, "y", centre.y, "I", m.normIntensity, "sky", m.skyIntensity);
        return std::nullopt;
    }
    m.header = std::move(last_header);
    // The last scan's keywords are shifted by its crop origin, so the disk is located correctly in
    // the result arrays.
    move_into_crop(m.header, last_crop);
    return m;
}

}  // namespace pel::magnet
