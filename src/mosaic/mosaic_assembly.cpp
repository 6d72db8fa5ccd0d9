// Assembling the strips: overlap, exposure, radius, canvases, seams, the multiresolution join and
// the square cut around the disk.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <optional>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/print.h"
#include "mosaic/blend_bands.h"
#include "mosaic/mosaic.h"
#include "mosaic/mosaic_output.h"

namespace pel {

namespace {

// Pyramid depth when the overlaps allow it: seven reductions mix the lowest frequencies over
// about 128 rows on each side of a seam.
constexpr int kLayers = 7;
// Each reduction needs about 40 rows of common ground around the seam.
constexpr int kRowsPerLayer = 40;
// Below this overlap the pyramid is made shallower.
constexpr int kFullOverlap = kLayers * kRowsPerLayer;

// Calls f(const T* row) typed after the image's depth.
template <class F>
void withRow(const cv::Mat& img, int r, F&& f) {
    switch (img.depth()) {
        case CV_8U: f(img.ptr<std::uint8_t>(r)); break;
        case CV_8S: f(img.ptr<std::int8_t>(r)); break;
        case CV_16U: f(img.ptr<std::uint16_t>(r)); break;
        case CV_16S: f(img.ptr<std::int16_t>(r)); break;
        case CV_32S: f(img.ptr<std::int32_t>(r)); break;
        case CV_32F: f(img.ptr<float>(r)); break;
        default: f(img.ptr<double>(r)); break;
    }
}

// Sum of n doubles by halves, as array libraries do, so that a long row of floating samples keeps
// its precision.
double pairwiseSum(const double* a, std::size_t n) {
    if (n < 8) {
        double s = 0;
        for (std::size_t i = 0; i < n; ++i) s += a[i];
        return s;
    }
    if (n <= 128) {
        double r[8];
        for (int j = 0; j < 8; ++j) r[j] = a[j];
        std::size_t i = 8;
        for (; i + 8 <= n; i += 8)
            for (int j = 0; j < 8; ++j) r[j] += a[i + j];
        double s = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i) s += a[i];
        return s;
    }
    std::size_t half = n / 2;
    half -= half % 8;
    return pairwiseSum(a, half) + pairwiseSum(a + half, n - half);
}

// One plane of a strip: its samples as read, and the exposure factors applied to it so far, in
// order. A corrected strip is floating point (sample x f1 x f2 ...); its samples are worked out
// where they are used instead of being stored, so the strips keep their 16 bits in memory.
struct Plane {
    cv::Mat raw;
    std::vector<double> factors;

    bool integral() const { return factors.empty() && raw.depth() != CV_32F && raw.depth() != CV_64F; }
    // Row r as floating point samples.
    void rowAsDouble(int r, double* out) const {
        withRow(raw, r, [&](const auto* p) {
            for (int c = 0; c < raw.cols; ++c) {
                double v = double(p[c]);
                for (double f : factors) v *= f;
                out[c] = v;
            }
        });
    }
    // The corrected samples stored as floating point (before a resize, which works on them).
    void materialise() {
        if (factors.empty()) return;
        cv::Mat out(raw.size(), CV_64F);
        for (int r = 0; r < raw.rows; ++r) rowAsDouble(r, out.ptr<double>(r));
        raw = out;
        factors.clear();
    }
};

// Mean of rows [a, b), all columns; nullopt when those rows are not in the image.
std::optional<double> meanOfRows(const Plane& img, int a, int b) {
    const int cols = img.raw.cols;
    if (a < 0 || b > img.raw.rows || a >= b || cols == 0) return std::nullopt;
    const std::size_t count = std::size_t(b - a) * cols;
    if (img.integral()) {
        std::int64_t sum = 0;  // whole samples add up exactly
        for (int r = a; r < b; ++r)
            withRow(img.raw, r, [&](const auto* p) {
                for (int c = 0; c < cols; ++c) sum += p[c];
            });
        return double(sum) / double(count);
    }
    std::vector<double> v(count);
    for (int r = a; r < b; ++r) img.rowAsDouble(r, v.data() + std::size_t(r - a) * cols);
    return pairwiseSum(v.data(), v.size()) / double(count);
}

// Evens out the exposure of a pair over the rows they share: the brighter image is scaled down.
void correctExposure(std::vector<Plane>& im, int k, int offset, int y1Next, int y2) {
    const auto z1 = meanOfRows(im[k], offset + y1Next, y2);
    const auto z2 = meanOfRows(im[k + 1], y1Next, y2 - offset);
    // A pair without common rows, or with a black side, keeps its exposure.
    if (!z1 || !z2 || !(*z1 > 0) || !(*z2 > 0) || !std::isfinite(*z1) || !std::isfinite(*z2)) return;
    const double r = *z1 / *z2;
    if (r > 1) {
        const double factor = *z2 / *z1;
        im[k].factors.push_back(factor);
        print("Correction exposition Img1 :", factor);
    } else {
        im[k + 1].factors.push_back(r);
        print("Correction exposition Img2 :", r);
    }
}

// Brings strip k to the radius of the first strip, about the middle of the picture.
void normaliseRadius(Plane& plane, double sc) {
    const int h = plane.raw.rows, w = plane.raw.cols;
    const int nw = static_cast<int>(w * sc), nh = static_cast<int>(h * sc);
    if ((nw == w && nh == h) || nw <= 0 || nh <= 0) return;
    plane.materialise();
    cv::Mat& img = plane.raw;
    cv::Mat resized;
    cv::resize(img, resized, cv::Size(nw, nh), 0, 0, cv::INTER_LINEAR_EXACT);
    if (sc >= 1) {
        const int top = (nh - h) / 2, left = (nw - w) / 2;
        img = resized(cv::Rect(left, top, w, h)).clone();
    } else {
        const int top = (h - nh) / 2, left = (w - nw) / 2;
        img = img.clone();  // the strip may share its samples with the prepared image
        resized.copyTo(img(cv::Rect(left, top, nw, nh)));
    }
}

// Row r of a strip as whole samples (truncated toward zero).
void wholeRow(const Plane& plane, int r, std::int64_t* d) {
    if (plane.integral()) {
        withRow(plane.raw, r, [&](const auto* p) {
            for (int c = 0; c < plane.raw.cols; ++c) d[c] = static_cast<std::int64_t>(p[c]);
        });
        return;
    }
    withRow(plane.raw, r, [&](const auto* p) {
        for (int c = 0; c < plane.raw.cols; ++c) {
            double v = double(p[c]);
            for (double f : plane.factors) v *= f;
            d[c] = static_cast<std::int64_t>(v);
        }
    });
}

std::string seamsLine(const std::vector<int>& seams) {
    std::string line = "[";
    for (std::size_t i = 0; i < seams.size(); ++i) line += (i ? ", " : "") + std::to_string(seams[i]);
    return line + "]";
}

struct Steps {
    const MosaicControl& control;
    int total = 0;
    int done = 0;
    void step() {
        ++done;
        if (control.step) control.step(done, total);
    }
    bool stopped() const { return control.stop && control.stop(); }
};

}  // namespace

std::string mosaic_base_name(const std::vector<std::string>& files) {
    if (files.empty()) return {};
    auto stem = [](const std::string& path) {
        const std::string name = short_name(path);
        return name.substr(0, name.find('.'));
    };
    return stem(files.front()) + "-" + stem(files.back());
}

MosaicResult create_mosa(const std::string& WorkDir, MosaicFiles strips, const MosaicControl& control) {
    MosaicResult result;
    const int n = static_cast<int>(strips.myimg.size());
    if (strips.flag_error || n < 2) return result;
    const int h = strips.ih[0], w = strips.iw[0];
    const auto& C = strips.centerY;
    const auto& y1 = strips.y1;
    const auto& y2 = strips.y2;

    const int planes = strips.myimg[0].channels() >= 3 ? 3 : 1;
    if (planes == 3) print("color");
    std::vector<std::string> names;
    for (const auto& f : strips.files) names.push_back(short_name(f));
    result.nom_base = mosaic_base_name(strips.files);

    // Row of each strip on the canvas: how far its disk centre lies below the first one's.
    std::vector<int> offset(n - 1), A(n, 0);
    for (int k = 0; k + 1 < n; ++k) {
        offset[k] = C[k] - C[k + 1];
        A[k + 1] = A[k] + offset[k];
    }
    const int H = n * h;

    Steps steps{control, planes * (2 * n) + 1};
    int L = kLayers;
    bool failed = false;
    std::vector<Image<std::int64_t>> S;
    for (int p = 0; p < planes; ++p) {
        std::vector<Plane> im(n);
        for (int k = 0; k < n; ++k) {
            if (strips.myimg[k].channels() == 1) im[k].raw = strips.myimg[k];
            else cv::extractChannel(strips.myimg[k], im[k].raw, p);
        }
        for (int k = 0; k + 1 < n; ++k) {
            print(names[k] + " -- " + names[k + 1]);
            const int O = y2[k] - offset[k] - y1[k + 1];
            trad("Recouvrement de : " + std::to_string(O) + " pixels", "Overlap of : " + std::to_string(O) + " pixels");
            if (O <= kRowsPerLayer) {
                trad("Pas assez de recouvrement !!", "not enought overlap !!");
                failed = true;
            } else if (O <= kFullOverlap) {
                print("Attention, faible zone de recouvrement, mode degradé ", "Caution, low overlap zone, degraded mode");
                L = O / kRowsPerLayer;
                print("Niveaux de multiresolution : " + std::to_string(L), " Levels of multiresolution : " + std::to_string(L));
            }
            correctExposure(im, k, offset[k], y1[k + 1], y2[k]);
            steps.step();
            if (steps.stopped()) {
                result.status = MosaicStatus::Stopped;
                return result;
            }
        }
        if (failed) continue;

        for (int k = 1; k < n; ++k) normaliseRadius(im[k], double(strips.solarR[0]) / double(strips.solarR[k]));

        std::vector<int> seams;
        for (int k = 0; k + 1 < n; ++k) seams.push_back(((A[k + 1] + y1[k + 1]) + (A[k] + y2[k])) / 2);
        print(seamsLine(seams));
        print("");

        trad("Calcul des niveaux de résolution.......", "Resolution levels computation.......");
        PyramidJoin<std::int64_t> join(H, w, L, seams);
        for (int k = 0; k < n; ++k) {
            // Rows of strip k on its canvas; the last strip also gives its rows y1 up to h - y1.
            int first = k == 0 ? 0 : y1[k];
            int last = y2[k];
            if (k == n - 1) last = std::max(last, h - y1[k]);
            first = std::clamp(first, 0, h);
            last = std::clamp(last, first, h);
            const int top = std::clamp(A[k] + first, 0, H), bottom = std::clamp(A[k] + last, top, H);
            const Plane& plane = im[k];
            const int ak = A[k];
            join.add(k, band_laplacian_pyramid<std::int64_t>(top, bottom, w, H, L, [&](int row, std::int64_t* dst) {
                wholeRow(plane, row - ak, dst);
            }));
            im[k] = Plane{};  // the strip lives on in its pyramid
            steps.step();
            if (steps.stopped()) {
                result.status = MosaicStatus::Stopped;
                return result;
            }
        }
        trad("Recomposition de l'image.......", "Image recomposition.......");

        // The disk fills the first 2 C0 rows; a square of the strips' width around it is cut.
        const int kept = std::clamp(std::max(2 * C[0], w), 0, H);
        const int dy = C[0] - w / 2, dx = strips.centerX[0] - w / 2;
        const bool cut = dy <= 0 && dx >= 0;
        const int needed = !cut ? kept : w <= H ? std::clamp(w + dy, 0, kept) : H;
        Image<std::int64_t> J = join.collapse(needed);
        Image<std::int64_t> square;
        if (cut && w <= H) {
            // In place: rows 0 up to w + dy move down to rows -dy up to w, columns dx on to the left.
            const int rowsIn = std::max(0, w + dy), sx = std::min(dx, w);
            for (int r = rowsIn - 1; r >= 0; --r) {
                std::int64_t* row = J.row(r - dy);
                std::memmove(row, J.row(r) + sx, std::size_t(w - sx) * sizeof(std::int64_t));
                std::fill(row + (w - sx), row + w, 0);
            }
            for (int r = 0; r < std::min(-dy, w); ++r) std::fill(J.row(r), J.row(r) + w, 0);
            J.keepRows(w);
            square = std::move(J);
        } else if (cut) {
            square = Image<std::int64_t>::zeros(w, w);
            const int rowsIn = std::min(H, w + dy);  // rows of J that fit
            for (int r = 0; r < rowsIn; ++r) {
                const std::int64_t* src = J.row(r);
                std::int64_t* dst = square.row(r - dy);
                for (int c = dx; c < w; ++c) dst[c - dx] = src[c];
            }
        } else {
            trad("Allo Houston, on n'a un problème", "Allo houston, we have a problem..");
            J.keepRows(kept);
            square = std::move(J);
        }
        std::int64_t* d = square.data();
        for (std::size_t i = 0, m = square.size(); i < m; ++i) d[i] = std::max<std::int64_t>(d[i], 0);
        S.push_back(std::move(square));
        steps.step();
        if (steps.stopped()) {
            result.status = MosaicStatus::Stopped;
            return result;
        }
    }
    if (failed) return result;

    try {
        MosaicOutput out = write_mosaic(WorkDir, result.nom_base, strips.ext, S,
                                        strips.ext == ".fits" ? &strips.headers[0] : nullptr, C[0], strips.solarR[0]);
        result.im = out.display;
        result.planes = planes;
        result.written = out.written;
    } catch (const IoError& e) {
        print(e.what());
        return result;
    }
    steps.step();
    print("");
    trad("Succès !!", "Success !!");
    if (strips.ext == ".fits")
        trad("Image fits : " + result.nom_base + ".fits", "Fits image : " + result.nom_base + ".fits");
    trad("Image png : " + result.nom_base + ".png", "Png image : " + result.nom_base + ".png");
    print("");
    result.status = MosaicStatus::Done;
    return result;
}

}  // namespace pel
