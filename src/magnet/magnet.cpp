#include "magnet/magnet.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/print.h"
#include "magnet/large_pages.h"
#include "magnet/magnet_messages.h"

namespace pel::magnet {

namespace {

std::string sizeText(const CropBox& c) { return std::to_string(c.width()) + "x" + std::to_string(c.height()); }

// Means (in place of the sums), V, continuum and magnetogram on columns x0 <= x < x1 of one row,
// all in the disk or all outside it. Branch-free and on arrays that do not overlap, so that the
// compiler works on several pixels at once; each pixel gets the same float32 operations in the
// same order as one at a time.
void combineColumns(float* __restrict pb1, float* __restrict pr1, float* __restrict pb2, float* __restrict pr2,
                    float* __restrict ov, float* __restrict oc, float* __restrict om, int x0, int x1, float n1,
                    float n2, float norm_i, bool disk) {
    for (int x = x0; x < x1; ++x) {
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
        om[x] = !disk ? kOutside : i != 0.0f ? vn : 0.0f;
    }
}

}  // namespace

FitsImage load_fits_image(const std::string& image_name, const std::string& fits_ext) {
    const std::string path = image_name + fits_ext;
    FitsImage img = read_fits_stored(path, CV_32F);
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
            if (missing) *missing = name;
            return std::nullopt;
        }
        *out = static_cast<int>(*v);
    }
    return keys;
}

CropBox crop_box(int xc, int yc, int delta, int cols, int rows) {
    CropBox c{xc - delta, xc + delta, yc - delta, yc + delta};
    if (c.x1 < 0) c.x1 = 0;
    if (c.y1 < 0) c.y1 = 0;
    if (c.x2 > cols - 1) c.x2 = cols - 1;
    if (c.y2 > rows - 1) c.y2 = rows - 1;
    return c;
}

cv::Point norm_point(const CropBox& last) { return {last.x2 / 2, last.y2 / 2}; }

void add_crop(cv::Mat& sum, const cv::Mat& crop) {
    if (crop.type() != CV_32FC1 || crop.dims != 2) throw std::invalid_argument("crop is not a float32 image");
    const bool first = sum.empty();
    if (first) sum = large_page_mat(crop.size(), CV_32F);
    else if (sum.type() != CV_32FC1 || sum.size() != crop.size())
        throw std::invalid_argument("crop of another size or type than its sum");
    const int w = crop.cols;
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

Magnetogram combine(SeriesSums s, cv::Point norm, int radius) {
    const cv::Size size = s.b1.size();
    for (const cv::Mat* m : {&s.b1, &s.r1, &s.b2, &s.r2})
        if (m->type() != CV_32FC1 || m->size() != size || m->empty())
            throw std::invalid_argument("series sums of different sizes or types");
    if (s.n1 < 1 || s.n2 < 1) throw std::invalid_argument("a series holds no image");
    if (norm.x < 0 || norm.y < 0 || norm.x >= size.width || norm.y >= size.height)
        throw std::invalid_argument("normalisation point outside the crop");

    Magnetogram out;
    for (cv::Mat* m : {&out.magnetogram, &out.signal, &out.continuum}) *m = large_page_mat(size, CV_32F);
    // The sums become the means where they lie (a sum shared with a caller is copied first).
    const std::pair<cv::Mat*, cv::Mat*> means[] = {{&out.b1, &s.b1}, {&out.r1, &s.r1}, {&out.b2, &s.b2}, {&out.r2, &s.r2}};
    for (const auto& [mean, sum] : means) {
        if (sum->u && sum->u->refcount > 1) {
            cv::Mat own = large_page_mat(size, CV_32F);
            sum->copyTo(own);
            *sum = own;
        }
        *mean = *sum;
    }

    const float n1 = static_cast<float>(s.n1), n2 = static_cast<float>(s.n2);
    // Intensity at the normalisation point, as the pass below computes it.
    const auto at = [&](const cv::Mat& m, float n) { return m.at<float>(norm.y, norm.x) / n; };
    const float norm_i = at(s.b1, n1) + at(s.r1, n1) + at(s.b2, n2) + at(s.r2, n2);

    // Disk test on squared distances: all terms are multiples of 1/4, exact in double, and
    // d <= R exactly when d^2 <= R^2.
    const double half_w = size.width / 2.0, half_h = size.height / 2.0;
    const double r2max = static_cast<double>(radius) * radius;
    const bool has_disk = radius >= 0;

    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            float* pb1 = s.b1.ptr<float>(y);  // sums in, means out
            float* pr1 = s.r1.ptr<float>(y);
            float* pb2 = s.b2.ptr<float>(y);
            float* pr2 = s.r2.ptr<float>(y);
            float* ov = out.signal.ptr<float>(y);
            float* oc = out.continuum.ptr<float>(y);
            float* om = out.magnetogram.ptr<float>(y);
            // The disk's span on this row: columns whose distance to the centre is at most R.
            const double dy = y - half_h;
            int xin0 = 0, xin1 = 0;  // in the disk: xin0 <= x < xin1
            if (has_disk && dy * dy <= r2max) {
                const double dx = std::sqrt(r2max - dy * dy);
                xin0 = static_cast<int>(std::ceil(half_w - dx));
                xin1 = static_cast<int>(std::floor(half_w + dx)) + 1;
                // Settle the ends exactly on the squared distances.
                while (xin0 < xin1 && (xin0 - half_w) * (xin0 - half_w) + dy * dy > r2max) ++xin0;
                while (xin0 - 1 >= 0 && (xin0 - 1 - half_w) * (xin0 - 1 - half_w) + dy * dy <= r2max) --xin0;
                while (xin1 > xin0 && (xin1 - 1 - half_w) * (xin1 - 1 - half_w) + dy * dy > r2max) --xin1;
                while ((xin1 - half_w) * (xin1 - half_w) + dy * dy <= r2max) ++xin1;
                xin0 = std::clamp(xin0, 0, size.width);
                xin1 = std::clamp(xin1, xin0, size.width);
            }
            combineColumns(pb1, pr1, pb2, pr2, ov, oc, om, 0, xin0, n1, n2, norm_i, false);
            combineColumns(pb1, pr1, pb2, pr2, ov, oc, om, xin0, xin1, n1, n2, norm_i, true);
            combineColumns(pb1, pr1, pb2, pr2, ov, oc, om, xin1, size.width, n1, n2, norm_i, false);
        }
    });
    return out;
}

std::optional<Magnetogram> magnetogramme(const std::string& WorkDir, const std::string& racine_filtre1,
                                         const std::string& racine_filtre2, int nb_filtre1, int nb_filtre2,
                                         const ReadProgress& progress, const FitsReader& read) {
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
    const int total = 2 * (nb_filtre1 + nb_filtre2);

    int delta = 0, done = 0, last_r = 0;
    bool first = true;
    CropBox first_crop, last_crop;
    FitsHeader last_header;
    for (const auto& pass : passes) {
        for (int k = 1; k <= pass.count; ++k) {
            for (cv::Mat* sum : {pass.b, pass.r}) {
                const std::string name = WorkDir + *pass.root + (sum == pass.b ? "b-" : "r-") + std::to_string(k);
                const std::string path = name + ".fits";
                if (!file_exist(path)) {
                    print("ERROR: Image", path, "not found.");
                    print("End.");
                    return std::nullopt;
                }
                FitsImage img;
                try {
                    img = read ? read(name, ".fits") : load_fits_image(name, ".fits");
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
                if (first) delta = keys->r + kMargin;
                const CropBox crop = crop_box(keys->xc, keys->yc, delta, img.image.cols, img.image.rows);
                if (crop.empty() || crop.x1 >= img.image.cols || crop.y1 >= img.image.rows) {
                    print(tr(kMsgCropEmpty), path, "ORVA_XC", keys->xc, "ORVA_YC", keys->yc, "ORVA_R", keys->r);
                    return std::nullopt;
                }
                if (first) first_crop = crop;
                else if (crop.width() != first_crop.width() || crop.height() != first_crop.height()) {
                    print(tr(kMsgCropSize), path, sizeText(crop), sizeText(first_crop));
                    return std::nullopt;
                }
                add_crop(*sum, img.image(crop.rect()));
                first = false;
                last_crop = crop;
                last_r = keys->r;
                last_header = std::move(img.header);
                ++done;
                if (progress && !progress(done, total)) return std::nullopt;
            }
        }
    }

    const cv::Point norm = norm_point(last_crop);
    if (norm.x >= last_crop.width() || norm.y >= last_crop.height()) {
        print(tr(kMsgNormPoint), "x", norm.x, "y", norm.y, sizeText(last_crop));
        return std::nullopt;
    }
    Magnetogram m = combine(std::move(sums), norm, last_r);
    m.header = std::move(last_header);
    return m;
}

}  // namespace pel::magnet
