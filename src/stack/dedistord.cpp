#include "stack/dedistord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/errors.h"
#include "core/image_io.h"
#include "proc/vector_clones.h"
#include "stack/clough_tocher.h"
#include "stack/delaunay.h"

namespace pel {

namespace {

// Patches transformed per FFTW call: big enough to amortise the call, small enough for the
// buffers of one thread (4 x 32 patches x 8 KiB) to stay in cache.
constexpr int kBatch = 32;

cv::Mat asPlaneU16(const cv::Mat& image, const char* what) {
    if (image.empty() || image.channels() != 1)
        throw std::invalid_argument(std::string(what) + ": a single-plane image is needed");
    if (image.depth() == CV_16U) return image;
    cv::Mat out;
    image.convertTo(out, CV_16U);  // 8-bit values keep their values
    return out;
}

// A few stripes per core: even load without setting up a workspace for every small piece.
double stripes() { return std::max(1, cv::getNumThreads()) * 4.0; }

// Four doubles: the taps of the cubic at one pixel, on one vector register (two on SSE2).
typedef double Taps __attribute__((vector_size(32)));
typedef std::uint16_t Samples __attribute__((vector_size(8)));
typedef std::int32_t Wide __attribute__((vector_size(16)));

// Weights of the four neighbours at fraction t of a pixel: Keys' cubic convolution, a = -1/2,
//   w0 = -t^3/2 + t^2 - t/2,  w1 = 3t^3/2 - 5t^2/2 + 1,  w2 = -3t^3/2 + 2t^2 + t/2,  w3 = t^3/2 - t^2/2,
// all four at once by Horner's rule.
inline void cubicWeights(double t, Taps& w) {
    const Taps c0 = {0, 1, 0, 0}, c1 = {-0.5, 0, 0.5, 0}, c2 = {1, -2.5, 2, -0.5}, c3 = {-0.5, 1.5, -1.5, 0.5};
    w = c0 + t * (c1 + t * (c2 + t * c3));
}

// Four neighbours of a row, as doubles, weighted by w and added to `sum`.
inline void addRow(const std::uint16_t* p, double w, Taps& sum) {
    Samples v;
    std::memcpy(&v, p, sizeof v);
    // through 32-bit integers: two vector instructions, where a direct conversion goes sample by sample
    sum += w * __builtin_convertvector(__builtin_convertvector(v, Wide), Taps);
}

// Row y of the corrected image: the cubic value of `in` (CV_16U) at (x - dx, y - dy).
PEL_VECTOR_CLONES void resampleRow(const cv::Mat& in, int y, const double* dxr, const double* dyr, std::uint16_t* o) {
    const int rows = in.rows, cols = in.cols;
    const std::size_t stride = in.step1();
    const auto* base = in.ptr<std::uint16_t>(0);
    for (int x = 0; x < cols; ++x) {
        // Beyond two pixels outside, the replicated border gives the same value: clamping
        // there keeps the index arithmetic in range whatever the field holds.
        const double ddx = std::isfinite(dxr[x]) ? dxr[x] : 0.0;
        const double ddy = std::isfinite(dyr[x]) ? dyr[x] : 0.0;
        const double sx = std::clamp(x - ddx, -2.0, static_cast<double>(cols + 1));
        const double sy = std::clamp(y - ddy, -2.0, static_cast<double>(rows + 1));
        // floor by truncation of a positive number (sx + 2 >= 0)
        const int x0 = static_cast<int>(sx + 2.0) - 2, y0 = static_cast<int>(sy + 2.0) - 2;
        Taps wx, wy;
        cubicWeights(sx - x0, wx);
        cubicWeights(sy - y0, wy);
        // The four rows weighted and added column by column, then the columns weighted.
        Taps column = {0, 0, 0, 0};
        if (x0 >= 1 && x0 + 2 < cols && y0 >= 1 && y0 + 2 < rows) {
            const std::uint16_t* r = base + (y0 - 1) * stride + (x0 - 1);
            for (int j = 0; j < 4; ++j) addRow(r + j * stride, wy[j], column);
        } else {
            int xs[4];
            for (int i = 0; i < 4; ++i) xs[i] = std::clamp(x0 - 1 + i, 0, cols - 1);
            for (int j = 0; j < 4; ++j) {
                const auto* r = in.ptr<std::uint16_t>(std::clamp(y0 - 1 + j, 0, rows - 1));
                column += wy[j] * Taps{double(r[xs[0]]), double(r[xs[1]]), double(r[xs[2]]), double(r[xs[3]])};
            }
        }
        const Taps t = wx * column;
        const double v = (t[0] + t[1]) + (t[2] + t[3]);
        // to the nearest integer, halves upward, within the 16-bit range (the cubic overshoots a
        // little beside sharp edges)
        o[x] = static_cast<std::uint16_t>(std::clamp(v + 0.5, 0.0, 65535.0));
    }
}

}  // namespace

cv::Mat read_plane_u16(const std::string& file_name, int* bits) {
    cv::Mat img = read_image(file_name);
    if (img.channels() != 1)
        throw IoError(file_name + ": " + std::to_string(img.channels()) + " planes, a grey image is needed");
    if (bits) *bits = img.depth() == CV_8U ? 8 : 16;
    return asPlaneU16(img, "read_plane_u16");
}

PatchShift cross_correlation_shift_fft(const cv::Mat& patch_ref, const cv::Mat& patch_def) {
    const int n = patch_ref.rows;
    if (patch_ref.cols != n || patch_def.rows != n || patch_def.cols != n || patch_ref.channels() != 1 ||
        patch_def.channels() != 1)
        throw std::invalid_argument("cross_correlation_shift_fft: two single-plane N x N patches are needed");
    PatchCorrelator corr(n, 1);
    PatchCorrelator::Workspace ws(corr);
    cv::Mat r(n, n, CV_32F, ws.reference(0)), d(n, n, CV_32F, ws.deformed(0));
    patch_ref.convertTo(r, CV_32F);
    patch_def.convertTo(d, CV_32F);
    ws.condition(0);
    PatchShift s;
    corr.measure(ws, 1, &s);
    return s;
}

namespace {

// Corners of the grid whose patches are measured, in grid order; `total` gets the number of corners.
std::vector<cv::Point> qualifyingCorners(const cv::Mat& ref, const cv::Mat& def, int n, int step_size,
                                         double intensity_threshold, int& total) {
    if (n < 2 || step_size < 1) throw std::invalid_argument("measure_distortion: bad patch or step size");
    const int rows = ref.rows, cols = ref.cols;
    const int ny = (rows + step_size - 1) / step_size, nx = (cols + step_size - 1) / step_size;
    std::vector<char> keep(static_cast<std::size_t>(nx) * ny, 0);
    cv::parallel_for_(cv::Range(0, ny), [&](const cv::Range& r) {
        // The smallest value of each column over the patch rows, then over each patch's columns.
        std::vector<std::uint16_t> columnMin(cols);
        for (int j = r.start; j < r.end; ++j) {
            const int y = j * step_size;
            if (y + n > rows || y + n > def.rows) continue;  // passes the reference's border
            if (intensity_threshold > 0) {
                std::copy_n(ref.ptr<std::uint16_t>(y), cols, columnMin.begin());
                for (int k = 1; k < n; ++k) {
                    const auto* p = ref.ptr<std::uint16_t>(y + k);
                    for (int x = 0; x < cols; ++x) columnMin[x] = std::min(columnMin[x], p[x]);
                }
            }
            for (int i = 0; i < nx; ++i) {
                const int x = i * step_size;
                if (x + n > cols || x + n > def.cols) continue;  // passes the border, or the deformed image is too small
                if (intensity_threshold > 0 &&
                    *std::min_element(columnMin.begin() + x, columnMin.begin() + x + n) < intensity_threshold)
                    continue;  // not wholly on the bright disk
                keep[static_cast<std::size_t>(j) * nx + i] = 1;
            }
        }
    });
    std::vector<cv::Point> corners;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            if (keep[static_cast<std::size_t>(j) * nx + i]) corners.emplace_back(i * step_size, j * step_size);
    total = nx * ny;
    return corners;
}

// Passes in which a patch is cut again where its content was found.
constexpr int kPasses = 3;

std::vector<PatchShift> measureCorners(const cv::Mat& ref, const cv::Mat& def, int n, int step,
                                       const std::vector<cv::Point>& corners) {
    std::vector<PatchShift> shifts(corners.size());
    if (corners.empty()) return shifts;
    const int batch = std::min<int>(kBatch, static_cast<int>(corners.size()));
    PatchCorrelator corr(n, batch);
    const int batches = static_cast<int>((corners.size() + batch - 1) / batch);
    const bool same = ref.data == def.data && ref.size() == def.size() && ref.step == def.step;
    // The patch above each one on the grid (-1: none measured): a smooth field moves a patch
    // about as far as the one above it, which is where its content is looked for first.
    int gx = 0;
    for (const auto& c : corners) gx = std::max(gx, c.x / step + 1);
    std::vector<int> node(static_cast<std::size_t>(gx) * (corners.back().y / step + 1), -1);
    for (std::size_t k = 0; k < corners.size(); ++k)
        node[static_cast<std::size_t>(corners[k].y / step) * gx + corners[k].x / step] = static_cast<int>(k);
    auto above = [&](const cv::Point& c) {
        return c.y / step > 0 ? node[static_cast<std::size_t>(c.y / step - 1) * gx + c.x / step] : -1;
    };
    // Where the content of patch c is looked for, `o` from it, kept in the image.
    auto place = [&](const cv::Point& c, cv::Point o, const cv::Point& fallback) {
        if (std::abs(o.x) > n / 4 || std::abs(o.y) > n / 4) o = fallback;
        o.x = std::clamp(o.x, std::min(0, c.x + n - def.cols), c.x);
        o.y = std::clamp(o.y, std::min(0, c.y + n - def.rows), c.y);
        return o;
    };
    auto rounded = [](const PatchShift& p) {
        return cv::Point(static_cast<int>(std::lround(p.dx)), static_cast<int>(std::lround(p.dy)));
    };
    if (same) {  // an image against itself: every patch in place
        cv::parallel_for_(cv::Range(0, batches), [&](const cv::Range& r) {
            PatchCorrelator::Workspace ws(corr);
            for (int k = r.start * batch; k < std::min<int>(r.end * batch, static_cast<int>(corners.size())); ++k)
                shifts[k] = corr.measureSelf(ws, ref, corners[k]);
        }, stripes());
        return shifts;
    }
    cv::parallel_for_(cv::Range(0, batches), [&](const cv::Range& r) {
        PatchCorrelator::Workspace ws(corr);
        std::vector<cv::Point> moved(batch);
        std::vector<char> changed(batch);
        for (int b = r.start; b < r.end; ++b) {
            const int first = b * batch;
            const int count = std::min<int>(batch, static_cast<int>(corners.size()) - first);
            PatchShift* out = shifts.data() + first;
            for (int i = 0; i < count; ++i) {
                const cv::Point c = corners[first + i];
                // The patch above, when this thread has measured it already.
                const int a = above(c);
                const bool known = a >= r.start * batch && a < first && shifts[a].clear();
                moved[i] = known ? place(c, rounded(shifts[a]), {0, 0}) : cv::Point(0, 0);
                corr.load(ws, i, ref, def, c, c - moved[i]);
            }
            corr.measure(ws, count, out);
            // Again with the deformed patch cut where the content was found, until that place
            // holds: the taper pulls a result towards zero, and less the less is left to find.
            for (int pass = 0; pass < kPasses; ++pass) {
                bool any = false;
                std::fill(changed.begin(), changed.end(), 0);
                for (int i = 0; i < count; ++i) {
                    const cv::Point c = corners[first + i];
                    const cv::Point o = out[i].clear() ? place(c, moved[i] + rounded(out[i]), moved[i]) : moved[i];
                    changed[i] = o != moved[i];
                    any = any || changed[i];
                    moved[i] = o;
                }
                if (!any) break;
                // The patches that stay where they were keep their loaded copy and their result.
                for (int i = 0; i < count; ++i)
                    if (changed[i]) corr.loadDeformed(ws, i, def, corners[first + i] - moved[i]);
                corr.remeasure(ws, count, out, &changed);
            }
            for (int i = 0; i < count; ++i) {
                out[i].dx += moved[i].x;
                out[i].dy += moved[i].y;
            }
        }
    }, stripes());
    return shifts;
}

// Largest difference, in pixels, between a patch's result and the median of its neighbours'
// (two nodes around) for the patch to be kept: a smooth field changes far less from one node to
// the next, a false peak far more.
constexpr double kMaxFromNeighbours = 1.0;

// Keeps the clear measurements that agree with their neighbours.
std::vector<char> consistent(const std::vector<cv::Point>& corners, const std::vector<PatchShift>& shifts, int step) {
    std::vector<char> keep(corners.size(), 0);
    if (corners.empty()) return keep;
    int nx = 0, ny = 0;
    for (const auto& c : corners) {
        nx = std::max(nx, c.x / step + 1);
        ny = std::max(ny, c.y / step + 1);
    }
    std::vector<int> at(static_cast<std::size_t>(nx) * ny, -1);
    for (std::size_t k = 0; k < corners.size(); ++k)
        if (shifts[k].clear()) at[static_cast<std::size_t>(corners[k].y / step) * nx + corners[k].x / step] = int(k);
    std::vector<double> xs, ys;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        if (!shifts[k].clear()) continue;
        const int i = corners[k].x / step, j = corners[k].y / step;
        xs.clear();
        ys.clear();
        for (int v = std::max(0, j - 2); v <= std::min(ny - 1, j + 2); ++v)
            for (int u = std::max(0, i - 2); u <= std::min(nx - 1, i + 2); ++u) {
                const int other = at[static_cast<std::size_t>(v) * nx + u];
                if (other < 0 || other == static_cast<int>(k)) continue;
                xs.push_back(shifts[other].dx);
                ys.push_back(shifts[other].dy);
            }
        if (xs.size() < 3) {  // too few neighbours to judge: kept
            keep[k] = 1;
            continue;
        }
        auto median = [](std::vector<double>& v) {
            std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
            return v[v.size() / 2];
        };
        const double mx = median(xs), my = median(ys);
        keep[k] = std::hypot(shifts[k].dx - mx, shifts[k].dy - my) <= kMaxFromNeighbours;
    }
    return keep;
}

void centres(const DistortionMeasurement& m, std::vector<double>& x, std::vector<double>& y) {
    x.clear();
    y.clear();
    for (const auto& s : m.samples) {
        x.push_back(s.x);
        y.push_back(s.y);
    }
}

DistortionError noField(std::size_t measured, const std::string& why) {
    return DistortionError("too few measured patches to interpolate a field (" + std::to_string(measured) +
                           " measured; " + why + ")");
}

// Shifts this small move no pixel: the interpolated field stays within a small multiple of the
// largest measured shift, and a displacement far below 1 / 65535 leaves every bilinear value
// within a hair of the pixel's own, so the rounding gives the pixel back. An image measured
// against itself gives such shifts (exact zeros, or FFT rounding of 1e-16 at most).
constexpr double kNegligibleShift = 1e-12;

bool negligible(const DistortionMeasurement& m) {
    return std::all_of(m.samples.begin(), m.samples.end(), [](const DistortionSample& s) {
        return std::fabs(s.dx) <= kNegligibleShift && std::fabs(s.dy) <= kNegligibleShift;
    });
}

}  // namespace

DistortionMeasurement measure_distortion(const cv::Mat& reference, const cv::Mat& deformed, int patch_size,
                                         int step_size, double intensity_threshold) {
    const cv::Mat ref = asPlaneU16(reference, "measure_distortion");
    const cv::Mat def = asPlaneU16(deformed, "measure_distortion");
    DistortionMeasurement m;
    m.patch = patch_size;
    m.step = step_size;
    const auto corners = qualifyingCorners(ref, def, patch_size, step_size, intensity_threshold, m.corners);
    const auto shifts = measureCorners(ref, def, patch_size, step_size, corners);
    const auto keep = consistent(corners, shifts, step_size);
    m.samples.reserve(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i) {
        if (!keep[i]) {
            ++m.rejected;
            continue;
        }
        m.samples.push_back(
            {corners[i].x + patch_size / 2, corners[i].y + patch_size / 2, shifts[i].dx, shifts[i].dy});
    }
    return m;
}

// ---------------------------------------------------------------- the series' grid

SeriesGrid::SeriesGrid() = default;
SeriesGrid::~SeriesGrid() = default;

GridField& SeriesGrid::field(const PatchGrid& grid) {
    if (!field_ || !(field_->grid() == grid)) {
        try {
            field_ = std::make_unique<GridField>(grid);
        } catch (const TriangulationError& e) {
            throw DistortionError(std::string("no field on this grid: ") + e.what());
        }
    }
    return *field_;
}

// ---------------------------------------------------------------- fields

namespace {

// The measured values on the nodes of the grid, the others filled: one matrix for dx, one for dy.
std::vector<cv::Mat> nodeValues(const DistortionMeasurement& m, const PatchGrid& g) {
    std::vector<double> x, y;
    centres(m, x, y);
    if (x.size() < 3) throw noField(x.size(), "fewer than three points");
    if (!spans_plane(x, y)) throw noField(x.size(), "all points lie on one line");
    std::vector<cv::Mat> v{cv::Mat::zeros(g.ny, g.nx, CV_64F), cv::Mat::zeros(g.ny, g.nx, CV_64F)};
    cv::Mat measured = cv::Mat::zeros(g.ny, g.nx, CV_8U);
    for (const auto& s : m.samples) {
        const int i = (s.x - g.x0) / g.step, j = (s.y - g.y0) / g.step;
        if (s.x < g.x0 || s.y < g.y0 || i >= g.nx || j >= g.ny || g.x0 + i * g.step != s.x || g.y0 + j * g.step != s.y)
            throw std::invalid_argument("a measured patch centre off the grid of the image's patches");
        v[0].at<double>(j, i) = s.dx;
        v[1].at<double>(j, i) = s.dy;
        measured.at<std::uint8_t>(j, i) = 1;
    }
    extend_unmeasured(v[0], measured);
    extend_unmeasured(v[1], measured);
    return v;
}

GridField& fieldOf(const DistortionMeasurement& m, cv::Size size, SeriesGrid& series) {
    const PatchGrid g = patch_grid(size, m.patch, m.step);
    const auto values = nodeValues(m, g);
    GridField& f = series.field(g);
    f.setValues(values);
    return f;
}

}  // namespace

DisplacementField interpolate_field(const DistortionMeasurement& m, cv::Size size) {
    DisplacementField field;
    SeriesGrid series;
    interpolate_field(m, size, field, series);
    return field;
}

void interpolate_field(const DistortionMeasurement& m, cv::Size size, DisplacementField& field, SeriesGrid& series) {
    const GridField& f = fieldOf(m, size, series);
    field.dx_map.create(size, CV_64F);
    field.dy_map.create(size, CV_64F);
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            double* rows[2] = {field.dx_map.ptr<double>(y), field.dy_map.ptr<double>(y)};
            f.evaluateRow(y, size.width, rows);
        }
    }, stripes());
}

cv::Mat interpolate_displacement(const std::vector<double>& x_values, const std::vector<double>& y_values,
                                 const std::vector<double>& displacement_values, cv::Size image_shape) {
    if (x_values.size() != y_values.size() || x_values.size() != displacement_values.size())
        throw std::invalid_argument("interpolate_displacement: x, y and values differ in length");
    std::shared_ptr<const Triangulation> tri;
    try {
        tri = std::make_shared<const Triangulation>(delaunay(x_values, y_values));
    } catch (const TriangulationError& e) {
        throw noField(x_values.size(), e.what());
    }
    CloughTocher ct(tri);
    ct.setValues({displacement_values});
    return ct.evaluate(image_shape, 0.0)[0];
}

DistortionMeasurement find_distorsion(const cv::Mat& reference, const cv::Mat& deformed, int patch_size,
                                      int step_size, double intensity_threshold, DisplacementField& field) {
    const cv::Mat ref = asPlaneU16(reference, "find_distorsion");
    const cv::Mat def = asPlaneU16(deformed, "find_distorsion");
    DistortionMeasurement m = measure_distortion(ref, def, patch_size, step_size, intensity_threshold);
    SeriesGrid series;
    interpolate_field(m, ref.size(), field, series);
    return m;
}

void correct_measured(const DistortionMeasurement& m, cv::Size size, const std::vector<cv::Mat>& images,
                      std::vector<cv::Mat>& corrected, SeriesGrid& series) {
    std::vector<cv::Mat> in;
    for (const auto& img : images) {
        in.push_back(asPlaneU16(img, "correct_measured"));
        if (in.back().size() != size) throw std::invalid_argument("correct_measured: the images must have the field's size");
    }
    corrected.resize(in.size());
    if (negligible(m)) {
        // A field that moves no pixel: the images are their own corrections.
        std::vector<double> x, y;
        centres(m, x, y);
        if (x.size() < 3) throw noField(x.size(), "fewer than three points");
        if (!spans_plane(x, y)) throw noField(x.size(), "all points lie on one line");
        for (std::size_t k = 0; k < in.size(); ++k) {
            if (corrected[k].data == in[k].data) corrected[k].release();
            in[k].copyTo(corrected[k]);
        }
        return;
    }
    const GridField& f = fieldOf(m, size, series);
    for (std::size_t k = 0; k < in.size(); ++k) {
        if (corrected[k].data == in[k].data) corrected[k].release();
        corrected[k].create(size, CV_16U);
    }
    // Row by row: the field of a row is used at once and never held for the whole image.
    const int width = size.width;
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& r) {
        std::vector<double> dxr(width), dyr(width);
        double* rows[2] = {dxr.data(), dyr.data()};
        for (int yy = r.start; yy < r.end; ++yy) {
            f.evaluateRow(yy, width, rows);
            for (std::size_t k = 0; k < in.size(); ++k)
                resampleRow(in[k], yy, dxr.data(), dyr.data(), corrected[k].ptr<std::uint16_t>(yy));
        }
    }, stripes());
}

DistortionMeasurement measure_and_correct(const cv::Mat& reference, const cv::Mat& deformed, int patch_size,
                                          int step_size, double intensity_threshold,
                                          const std::vector<cv::Mat>& images, std::vector<cv::Mat>& corrected,
                                          SeriesGrid& series) {
    const cv::Mat ref = asPlaneU16(reference, "measure_and_correct");
    const cv::Mat def = asPlaneU16(deformed, "measure_and_correct");
    for (const auto& img : images)
        if (img.size() != ref.size())
            throw std::invalid_argument("measure_and_correct: the images must have the reference's size");
    DistortionMeasurement m = measure_distortion(ref, def, patch_size, step_size, intensity_threshold);
    correct_measured(m, ref.size(), images, corrected, series);
    return m;
}

DistortionMeasurement measure_and_correct(const cv::Mat& reference, const cv::Mat& deformed, int patch_size,
                                          int step_size, double intensity_threshold,
                                          const std::vector<cv::Mat>& images, std::vector<cv::Mat>& corrected) {
    SeriesGrid series;
    return measure_and_correct(reference, deformed, patch_size, step_size, intensity_threshold, images, corrected,
                               series);
}

DisplacementField find_distorsion(const cv::Mat& reference, const cv::Mat& deformed, int patch_size, int step_size,
                                  double intensity_threshold) {
    DisplacementField field;
    find_distorsion(reference, deformed, patch_size, step_size, intensity_threshold, field);
    return field;
}

DisplacementField find_distorsion(const std::string& reference_name, const std::string& deformed_name,
                                  int patch_size, int step_size, double intensity_threshold) {
    const cv::Mat ref = read_plane_u16(reference_name);
    const cv::Mat def = read_plane_u16(deformed_name);
    return find_distorsion(ref, def, patch_size, step_size, intensity_threshold);
}

cv::Mat correct_image(const cv::Mat& image, const cv::Mat& dx_map, const cv::Mat& dy_map) {
    cv::Mat out;
    correct_image(image, dx_map, dy_map, out);
    return out;
}


void correct_image(const cv::Mat& image, const cv::Mat& dx_map, const cv::Mat& dy_map, cv::Mat& out) {
    const cv::Mat in = asPlaneU16(image, "correct_image");
    if (dx_map.type() != CV_64F || dy_map.type() != CV_64F || dx_map.size() != in.size() || dy_map.size() != in.size())
        throw std::invalid_argument("correct_image: the maps must be CV_64F of the image's size");
    if (out.data == in.data) throw std::invalid_argument("correct_image: the output cannot be the input");
    out.create(in.size(), CV_16U);
    cv::parallel_for_(cv::Range(0, in.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y)
            resampleRow(in, y, dx_map.ptr<double>(y), dy_map.ptr<double>(y), out.ptr<std::uint16_t>(y));
    }, stripes());
}

cv::Mat correct_image_png(const std::string& input_name, const cv::Mat& dx_map, const cv::Mat& dy_map) {
    return correct_image(read_plane_u16(input_name), dx_map, dy_map);
}

}  // namespace pel
