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
#include "core/stop.h"
#include "mosaic/blend_bands.h"
#include "mosaic/mosaic.h"
#include "mosaic/mosaic_output.h"
#include "mosaic/mosaic_place.h"

namespace pel {

namespace {

// An overlap of this many rows or less cannot be joined.
constexpr int kMinOverlap = 40;
// Below this overlap the run says it works in degraded mode.
constexpr int kLowOverlap = 280;
// The part of an overlap that registration compares (rows, columns): a few hundred rows and
// columns of the Sun's structure fix a shift to a tenth of a pixel.
constexpr int kRegRows = 256;
constexpr int kRegCols = 512;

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

// Row r of a strip as whole samples (truncated toward zero).
template <class T>
void wholeRow(const Plane& plane, int r, T* d) {
    if (plane.integral()) {
        withRow(plane.raw, r, [&](const auto* p) {
            for (int c = 0; c < plane.raw.cols; ++c) d[c] = static_cast<T>(p[c]);
        });
        return;
    }
    withRow(plane.raw, r, [&](const auto* p) {
        for (int c = 0; c < plane.raw.cols; ++c) {
            double v = double(p[c]);
            for (double f : plane.factors) v *= f;
            d[c] = static_cast<T>(v);
        }
    });
}

std::string seamsLine(const std::vector<int>& seams) {
    std::string line = "[";
    for (std::size_t i = 0; i < seams.size(); ++i) line += (i ? ", " : "") + std::to_string(seams[i]);
    return line + "]";
}

// Progress by steps; a stop asked for ends the run at the next step.
struct Steps {
    const Progress& progress;
    const std::stop_token& stop;
    int total = 0;
    int done = 0;
    void step() {
        ++done;
        report(progress, done, total);
        stop_point(stop);
    }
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

int depth_for_overlap(int overlap) {
    int depth = 1;
    while (depth < 7 && 6 * (2 << depth) <= overlap) ++depth;
    return depth;
}

namespace {

// The plane p of strip k (grey strips have one).
cv::Mat planeOf(const cv::Mat& img, int p) {
    if (img.channels() == 1) return img;
    cv::Mat out;
    cv::extractChannel(img, out, p);
    return out;
}

// The grey picture registration looks at: the plane itself, or the mean of red, green and blue.
cv::Mat greyOf(const cv::Mat& img) {
    if (img.channels() == 1) return img;
    cv::Mat f;
    img.convertTo(f, CV_64F);
    cv::Mat out;
    cv::transform(f, out, cv::Matx13d(1.0 / 3, 1.0 / 3, 1.0 / 3));
    return out;
}

// The part `box` of a plane as single precision floats, what the shift is measured on.
cv::Mat patchOf(const cv::Mat& plane, const cv::Rect& box) {
    cv::Mat out;
    plane(box).convertTo(out, CV_32F);
    return out;
}

// The canvas every plane of a mosaic is joined on: strip k's row 0 lies on canvas row A[k], its
// rows on the canvas are bands[k]; the n - 1 seams; the first strip's disk centre (X0, C0).
struct Canvas {
    int n = 0, w = 0, H = 0, L = 0;
    std::vector<int> A;
    std::vector<int> seams;
    std::vector<std::pair<int, int>> bands;
    int C0 = 0, X0 = 0;
};

// One plane of the strips joined by the multiresolution spline and cut to the square around the
// disk, negative samples at 0; `centre` the disk centre in it (column, row from the bottom). The
// strips are spent (each lives on in its pyramid until the join holds it).
template <class T>
Image<T> joinPlane(std::vector<Plane>& im, const Canvas& canvas, Steps& steps, cv::Point& centre) {
    const auto& [n, w, H, L, A, seams, bands, C0, X0] = canvas;
    trad("Calcul des niveaux de résolution.......", "Resolution levels computation.......");
    // The square cut from the joined canvas may be turned into the FITS writer's doubles where it
    // lies: level 0 has room for them.
    PyramidJoin<T> join(H, w, L, seams, std::size_t(w) * w * sizeof(double));
    std::vector<BandImage<T>> pyramid;  // each strip's, its memory lent to the next one's
    for (int k = 0; k < n; ++k) {
        const Plane& plane = im[k];
        const int ak = A[k];
        pyramid = band_laplacian_pyramid<T>(
            bands[k].first, bands[k].second, w, H, L, [&](int row, T* dst) { wholeRow(plane, row - ak, dst); },
            std::move(pyramid));
        join.add(k, pyramid);
        im[k] = Plane{};  // the strip lives on in its pyramid
        steps.step();
    }
    pyramid.clear();  // the join holds it all now
    trad("Recomposition de l'image.......", "Image recomposition.......");

    // The disk fills the first 2 C0 rows; a square of the strips' width around it is cut.
    const int kept = std::clamp(std::max(2 * C0, w), 0, H);
    const int dy = C0 - w / 2, dx = X0 - w / 2;
    const bool cut = dy <= 0 && dx >= 0;
    const int needed = !cut ? kept : w <= H ? std::clamp(w + dy, 0, kept) : H;
    Image<T> J = join.collapse(needed);
    // The zeros around each band thin the joined scene near the seams: divide them out, on the
    // rows some strip covers.
    const std::vector<double> weight = joined_band_weight(H, bands, L, seams);
    cv::parallel_for_(cv::Range(0, needed), [&](const cv::Range& range) {
        for (int r = range.start; r < range.end; ++r) {
            const double wr = weight[r];
            const bool covered = std::any_of(bands.begin(), bands.end(),
                                             [&](const auto& b) { return r >= b.first && r < b.second; });
            if (!covered || !(wr > 0.05) || std::abs(wr - 1) < 1e-9) continue;
            T* row = J.row(r);
            for (int c = 0; c < w; ++c) row[c] = static_cast<T>(std::llround(double(row[c]) / wr));
        }
    });
    int centreRow = C0, centreCol = X0;
    Image<T> square;
    if (cut && w <= H) {
        // In place: rows 0 up to w + dy move down to rows -dy up to w, columns dx on to the left.
        const int rowsIn = std::max(0, w + dy), sx = std::min(dx, w);
        for (int r = rowsIn - 1; r >= 0; --r) {
            T* row = J.row(r - dy);
            std::memmove(row, J.row(r) + sx, std::size_t(w - sx) * sizeof(T));
            std::fill(row + (w - sx), row + w, 0);
        }
        for (int r = 0; r < std::min(-dy, w); ++r) std::fill(J.row(r), J.row(r) + w, 0);
        J.keepRows(w);
        square = std::move(J);
        centreRow = C0 - dy;
        centreCol = X0 - dx;
    } else if (cut) {
        square = Image<T>::zeros(w, w);
        const int rowsIn = std::min(H, w + dy);  // rows of J that fit
        for (int r = 0; r < rowsIn; ++r) {
            const T* src = J.row(r);
            T* dst = square.row(r - dy);
            for (int c = dx; c < w; ++c) dst[c - dx] = src[c];
        }
        centreRow = C0 - dy;
        centreCol = X0 - dx;
    } else {
        trad("Allo Houston, on n'a un problème", "Allo houston, we have a problem..");
        J.keepRows(kept);
        square = std::move(J);
    }
    centre = {centreCol, centreRow};
    T* d = square.data();
    for (std::size_t i = 0, m = square.size(); i < m; ++i) d[i] = std::max<T>(d[i], T(0));
    return square;
}

}  // namespace

MosaicResult create_mosa(const std::string& WorkDir, MosaicFiles strips, const MosaicOptions& options,
                         const Progress& progress, std::stop_token stop) {
    MosaicResult result;
    const int n = static_cast<int>(strips.myimg.size());
    if (strips.flag_error || n < 2) return result;
    const int h = strips.ih[0], w = strips.iw[0];
    const auto& C = strips.centerY;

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

    // Each strip brought to the first one's radius about its own disk centre, its centre column on
    // the first one's; its band follows.
    std::vector<StripPlace> place(n);
    for (int k = 0; k < n; ++k)
        place[k] = place_strip(strips.centerX[k], C[k], strips.solarR[k], strips.y1[k], strips.y2[k],
                               strips.centerX[0], strips.solarR[0], h);
    auto overlapOf = [&](int k) { return place[k].y2 - offset[k] - place[k + 1].y1; };

    // Registration: strip k + 1 measured against strip k as placed, on the rows they share.
    std::vector<std::string> shiftLines(n);
    if (options.registration) {
        cv::Mat prev = placed_plane(greyOf(strips.myimg[0]), place[0]);
        for (int k = 0; k + 1 < n; ++k) {
            const cv::Mat grey = greyOf(strips.myimg[k + 1]);
            cv::Mat next = placed_plane(grey, place[k + 1]);
            const int O = overlapOf(k);
            const int a = place[k + 1].y1;
            if (O > kMinOverlap && a + offset[k] >= 0) {
                // The middle of the overlap, at most kRegRows x kRegCols about the disk's centre
                // column: enough structure for a sure shift, at a small cost.
                const int rows = std::min(O, kRegRows), top = (O - rows) / 2;
                const int cols = std::min(w, kRegCols);
                const int left = std::clamp(strips.centerX[0] - cols / 2, 0, w - cols);
                const auto s = overlap_shift(patchOf(prev, cv::Rect(left, a + offset[k] + top, cols, rows)),
                                             patchOf(next, cv::Rect(left, a + top, cols, rows)));
                if (!s) {
                    shiftLines[k] = "nostructure";
                } else {
                    shiftLines[k] = toText(std::round(s->x * 100) / 100) + " " + toText(std::round(s->y * 100) / 100);
                    // A strip already in place is left as it is.
                    if (std::abs(s->x) >= 0.05 || std::abs(s->y) >= 0.05) {
                        const auto& p = place[k + 1];
                        place[k + 1] = place_strip(strips.centerX[k + 1], C[k + 1], strips.solarR[k + 1],
                                                   strips.y1[k + 1], strips.y2[k + 1], strips.centerX[0],
                                                   strips.solarR[0], h, p.dx + s->x, p.dy + s->y);
                        next = placed_plane(grey, place[k + 1]);
                    }
                }
            }
            prev = next;
        }
    }

    // Pyramid depth: the shallowest any seam needs.
    int L = std::clamp(options.layers, 1, 7);
    for (int k = 0; k + 1 < n; ++k)
        if (overlapOf(k) > kMinOverlap) L = std::min(L, depth_for_overlap(overlapOf(k)));

    Steps steps{progress, stop, planes * (2 * n) + 1};
    bool failed = false;
    Canvas canvas{n, w, H, L, A, {}, std::vector<std::pair<int, int>>(n), C[0], strips.centerX[0]};
    for (int k = 0; k + 1 < n; ++k)
        canvas.seams.push_back(((A[k + 1] + place[k + 1].y1) + (A[k] + place[k].y2)) / 2);
    for (int k = 0; k < n; ++k) {
        // Rows of strip k on its canvas; the last strip also gives its rows y1 up to h - y1.
        int first = k == 0 ? 0 : place[k].y1;
        int last = place[k].y2;
        if (k == n - 1) last = std::max(last, h - place[k].y1);
        first = std::clamp(first, 0, h);
        last = std::clamp(last, first, h);
        const int top = std::clamp(A[k] + first, 0, H), bottom = std::clamp(A[k] + last, top, H);
        canvas.bands[k] = {top, bottom};
    }
    // The join runs on 32-bit samples when the strips' values leave room for the filters, the
    // exposure factors (at most 1) and the seam weights; on 64 bits otherwise. The results are
    // the same.
    bool narrow = true;
    for (const cv::Mat& img : strips.myimg) {
        if (img.depth() == CV_8U || img.depth() == CV_8S || img.depth() == CV_16U || img.depth() == CV_16S) continue;
        double lo = 0, hi = 0;
        cv::minMaxLoc(img.reshape(1), &lo, &hi);
        if (!(std::max(-lo, hi) < double(1 << 26))) narrow = false;
    }
    std::vector<Image<std::int32_t>> S32;
    std::vector<Image<std::int64_t>> S64;
    for (int p = 0; p < planes; ++p) {
        std::vector<Plane> im(n);
        for (int k = 0; k < n; ++k) {
            im[k].raw = placed_plane(planeOf(strips.myimg[k], p), place[k]);
            if (p == planes - 1) strips.myimg[k].release();  // each strip lives on in its plane alone
        }

        // Exposure: every strip tied to the darkest through the chain of pair ratios measured on the
        // rows each pair shares, so that neighbours agree and nothing is brightened past its range.
        std::vector<double> ratio(n - 1, 0), gain(n, 1);
        for (int k = 0; k + 1 < n; ++k) {
            const int a = place[k + 1].y1, O = overlapOf(k);
            const auto z1 = meanOfRows(im[k], a + offset[k], a + offset[k] + O);
            const auto z2 = meanOfRows(im[k + 1], a, a + O);
            // A pair without common rows, or with a black side, keeps its exposure.
            if (z1 && z2 && *z1 > 0 && *z2 > 0 && std::isfinite(*z1) && std::isfinite(*z2)) ratio[k] = *z1 / *z2;
            gain[k + 1] = gain[k] * (ratio[k] > 0 ? ratio[k] : 1);
        }
        const double highest = *std::max_element(gain.begin(), gain.end());
        for (int k = 0; k < n; ++k) {
            gain[k] /= highest;
            if (gain[k] != 1) im[k].factors.push_back(gain[k]);
        }

        for (int k = 0; k + 1 < n; ++k) {
            print(names[k] + " -- " + names[k + 1]);
            const int O = overlapOf(k);
            trad("Recouvrement de : " + std::to_string(O) + " pixels", "Overlap of : " + std::to_string(O) + " pixels");
            if (O <= kMinOverlap) {
                trad("Pas assez de recouvrement !!", "not enought overlap !!");
                failed = true;
            } else {
                if (O <= kLowOverlap)
                    print("Attention, faible zone de recouvrement, mode degradé ", "Caution, low overlap zone, degraded mode");
                const int d = std::min(depth_for_overlap(O), std::clamp(options.layers, 1, 7));
                if (d < 7)
                    print("Niveaux de multiresolution : " + std::to_string(d), " Levels of multiresolution : " + std::to_string(d));
            }
            if (p == 0 && options.registration && !shiftLines[k].empty()) {
                if (shiftLines[k] == "nostructure")
                    trad("Recalage : pas assez de structure dans le recouvrement, position du journal gardée",
                         "Registration: too little structure in the overlap, logged position kept");
                else
                    trad("Recalage Img2 (x y) : " + shiftLines[k], "Registration Img2 (x y) : " + shiftLines[k]);
            }
            if (ratio[k] > 1) print("Correction exposition Img1 :", gain[k]);
            else if (ratio[k] > 0) print("Correction exposition Img2 :", gain[k + 1]);
            steps.step();
        }
        if (failed) continue;

        print(seamsLine(canvas.seams));
        print("");
        if (narrow) S32.push_back(joinPlane<std::int32_t>(im, canvas, steps, result.centre));
        else S64.push_back(joinPlane<std::int64_t>(im, canvas, steps, result.centre));
        steps.step();
    }
    if (failed) return result;

    try {
        const FitsHeader* header = strips.ext == ".fits" ? &strips.headers[0] : nullptr;
        MosaicOutput out = narrow ? write_mosaic(WorkDir, result.nom_base, strips.ext, S32, header, result.centre.x,
                                                 result.centre.y, strips.solarR[0], options.batch)
                                  : write_mosaic(WorkDir, result.nom_base, strips.ext, S64, header, result.centre.x,
                                                 result.centre.y, strips.solarR[0], options.batch);
        result.im = out.display;
        result.planes = planes;
        result.written = out.written;
    } catch (const IoError& e) {
        print(e.what());
        return result;
    }
    report(progress, steps.total, steps.total);  // written: too late to stop
    result.fits = strips.ext == ".fits";
    result.status = MosaicStatus::Done;
    return result;
}

}  // namespace pel
