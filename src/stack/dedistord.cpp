#include "stack/dedistord.h"

#include <algorithm>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <memory>
#include <mutex>

#include "core/errors.h"
#include "core/image_io.h"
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

// Row y of the corrected image: the bilinear value of `in` (CV_16U) at (x - dx, y - dy).
void resampleRow(const cv::Mat& in, int y, const double* dxr, const double* dyr, std::uint16_t* o) {
    const int rows = in.rows, cols = in.cols;
    for (int x = 0; x < cols; ++x) {
        // Beyond one pixel outside, the replicated border gives the same value: clamping
        // there keeps the index arithmetic in range whatever the field holds.
        const double ddx = std::isfinite(dxr[x]) ? dxr[x] : 0.0;
        const double ddy = std::isfinite(dyr[x]) ? dyr[x] : 0.0;
        const double sx = std::clamp(x - ddx, -1.0, static_cast<double>(cols));
        const double sy = std::clamp(y - ddy, -1.0, static_cast<double>(rows));
        // floor by truncation of a positive number (sx + 1 >= 0)
        const int x0 = static_cast<int>(sx + 1.0) - 1, y0 = static_cast<int>(sy + 1.0) - 1;
        const double fx = sx - x0, fy = sy - y0;
        const int xa = std::clamp(x0, 0, cols - 1), xb = std::min(x0 + 1, cols - 1);
        const int ya = std::clamp(y0, 0, rows - 1), yb = std::min(y0 + 1, rows - 1);
        const auto* ra = in.ptr<std::uint16_t>(ya);
        const auto* rb = in.ptr<std::uint16_t>(yb);
        const double top = (1 - fx) * ra[xa] + fx * ra[xb];
        const double bottom = (1 - fx) * rb[xa] + fx * rb[xb];
        // to the nearest integer, halves upward; the value lies within 0..65535
        o[x] = static_cast<std::uint16_t>((1 - fy) * top + fy * bottom + 0.5);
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
    cv::Mat r(n, n, CV_64F, ws.reference(0)), d(n, n, CV_64F, ws.deformed(0));
    patch_ref.convertTo(r, CV_64F);
    patch_def.convertTo(d, CV_64F);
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

// Patches measured per turn while a triangulation runs beside: a few milliseconds of work.
constexpr int kBatchesPerTurn = 16;

std::vector<PatchShift> measureCorners(const cv::Mat& ref, const cv::Mat& def, int n,
                                       const std::vector<cv::Point>& corners, const SeriesTriangulation* beside) {
    std::vector<PatchShift> shifts(corners.size());
    if (corners.empty()) return shifts;
    const int batch = std::min<int>(kBatch, static_cast<int>(corners.size()));
    PatchCorrelator corr(n, batch);
    const int batches = static_cast<int>((corners.size() + batch - 1) / batch);
    const bool same = ref.data == def.data && ref.size() == def.size() && ref.step == def.step;
    auto measureBatches = [&](const cv::Range& r) {
        PatchCorrelator::Workspace ws(corr);
        for (int b = r.start; b < r.end; ++b) {
            const int first = b * batch;
            const int count = std::min<int>(batch, static_cast<int>(corners.size()) - first);
            for (int i = 0; i < count; ++i) corr.load(ws, i, ref, def, corners[first + i]);
            corr.measure(ws, count, shifts.data() + first, same);
        }
    };
    // While qhull triangulates on one core, the patches are measured on this thread alone:
    // sharing both cores would only slow the triangulation, which the correction waits for.
    int done = 0;
    while (done < batches && beside && beside->busy()) {
        const int next = std::min(batches, done + kBatchesPerTurn);
        measureBatches(cv::Range(done, next));
        done = next;
    }
    if (done < batches) cv::parallel_for_(cv::Range(done, batches), measureBatches, stripes());
    return shifts;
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
                                         int step_size, double intensity_threshold, const SeriesTriangulation* beside) {
    const cv::Mat ref = asPlaneU16(reference, "measure_distortion");
    const cv::Mat def = asPlaneU16(deformed, "measure_distortion");
    DistortionMeasurement m;
    const auto corners = qualifyingCorners(ref, def, patch_size, step_size, intensity_threshold, m.corners);
    const auto shifts = measureCorners(ref, def, patch_size, corners, beside);
    m.samples.reserve(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i)
        m.samples.push_back(
            {corners[i].x + patch_size / 2, corners[i].y + patch_size / 2, shifts[i].dx, shifts[i].dy});
    return m;
}

// ---------------------------------------------------------------- the series' triangulation

SeriesTriangulation::SeriesTriangulation() = default;

SeriesTriangulation::~SeriesTriangulation() {
    std::lock_guard lock(mutex_);
    if (made_.isValid()) made_.waitForFinished();
}

void SeriesTriangulation::prepare(std::vector<double> x, std::vector<double> y) {
    std::lock_guard lock(mutex_);
    if (made_.isValid() && x_ == x && y_ == y) return;
    // A set that differs from the last (another series, or images smaller than the first)
    // replaces it; a triangulation still under way finishes unused.
    if (made_.isValid()) made_.waitForFinished();
    x_ = std::move(x);
    y_ = std::move(y);
    made_ = QtConcurrent::run([x = x_, y = y_] {
        Made m;
        try {
            m.tri = std::make_shared<const Triangulation>(delaunay(x, y));
        } catch (...) {
            m.error = std::current_exception();
        }
        return m;
    });
}

void SeriesTriangulation::prepare(const DistortionMeasurement& m) {
    std::vector<double> x, y;
    centres(m, x, y);
    prepare(std::move(x), std::move(y));
}

void SeriesTriangulation::prepare(const cv::Mat& reference, int patch_size, int step_size,
                                  double intensity_threshold) {
    const cv::Mat ref = asPlaneU16(reference, "SeriesTriangulation");
    int total = 0;
    std::vector<double> x, y;
    for (const auto& c : qualifyingCorners(ref, ref, patch_size, step_size, intensity_threshold, total)) {
        x.push_back(c.x + patch_size / 2);
        y.push_back(c.y + patch_size / 2);
    }
    prepare(std::move(x), std::move(y));
}

bool SeriesTriangulation::busy() const {
    std::lock_guard lock(mutex_);
    return made_.isValid() && !made_.isFinished();
}

bool SeriesTriangulation::ready(const DistortionMeasurement& m) const {
    if (negligible(m)) return true;  // corrected without it
    std::vector<double> x, y;
    centres(m, x, y);
    std::lock_guard lock(mutex_);
    return !(made_.isValid() && x_ == x && y_ == y) || made_.isFinished();
}

std::shared_ptr<const Triangulation> SeriesTriangulation::of(const std::vector<double>& x,
                                                             const std::vector<double>& y) {
    QFuture<Made> made;
    {
        std::lock_guard lock(mutex_);
        if (made_.isValid() && x_ == x && y_ == y) made = made_;
    }
    Made m;
    if (made.isValid()) {
        m = made.result();
    } else {
        try {
            m.tri = std::make_shared<const Triangulation>(delaunay(x, y));
        } catch (...) {
            m.error = std::current_exception();
        }
    }
    if (m.error) {
        try {
            std::rethrow_exception(m.error);
        } catch (const TriangulationError& e) {
            throw noField(x.size(), e.what());
        }
    }
    return m.tri;
}

std::unique_ptr<CloughTocher> SeriesTriangulation::takeInterpolant(const std::shared_ptr<const Triangulation>& tri) {
    {
        std::lock_guard lock(mutex_);
        if (kept_ && &kept_->triangulation() == tri.get()) return std::move(kept_);
    }
    return std::make_unique<CloughTocher>(tri);
}

void SeriesTriangulation::giveBack(std::unique_ptr<CloughTocher> ct) {
    std::lock_guard lock(mutex_);
    kept_ = std::move(ct);
}

// ---------------------------------------------------------------- fields

DisplacementField interpolate_field(const DistortionMeasurement& m, cv::Size size) {
    DisplacementField field;
    SeriesTriangulation tri;
    interpolate_field(m, size, field, tri);
    return field;
}

void interpolate_field(const DistortionMeasurement& m, cv::Size size, DisplacementField& field,
                       SeriesTriangulation& tri) {
    std::vector<double> x, y, dx, dy;
    centres(m, x, y);
    for (const auto& s : m.samples) {
        dx.push_back(s.dx);
        dy.push_back(s.dy);
    }
    auto ct = tri.takeInterpolant(tri.of(x, y));
    ct->setValues({dx, dy});
    std::vector<cv::Mat> maps{field.dx_map, field.dy_map};
    ct->evaluate(size, maps, 0.0);
    tri.giveBack(std::move(ct));
    field.dx_map = maps[0];
    field.dy_map = maps[1];
}

cv::Mat interpolate_displacement(const std::vector<double>& x_values, const std::vector<double>& y_values,
                                 const std::vector<double>& displacement_values, cv::Size image_shape) {
    if (x_values.size() != y_values.size() || x_values.size() != displacement_values.size())
        throw std::invalid_argument("interpolate_displacement: x, y and values differ in length");
    SeriesTriangulation tri;
    CloughTocher ct(tri.of(x_values, y_values));
    ct.setValues({displacement_values});
    return ct.evaluate(image_shape, 0.0)[0];
}

namespace {

// Measures the patches while their centres are triangulated on the side: which patches are
// measured is known before they are, so qhull (one core) runs beside the correlation.
DistortionMeasurement measureTriangulating(const cv::Mat& ref, const cv::Mat& def, int patch_size, int step_size,
                                           double intensity_threshold, SeriesTriangulation& tri) {
    DistortionMeasurement m;
    const auto corners = qualifyingCorners(ref, def, patch_size, step_size, intensity_threshold, m.corners);
    std::vector<double> x, y;
    for (const auto& c : corners) {
        x.push_back(c.x + patch_size / 2);
        y.push_back(c.y + patch_size / 2);
    }
    tri.prepare(x, y);
    const auto shifts = measureCorners(ref, def, patch_size, corners, &tri);
    m.samples.reserve(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i)
        m.samples.push_back({static_cast<int>(x[i]), static_cast<int>(y[i]), shifts[i].dx, shifts[i].dy});
    return m;
}

}  // namespace

DistortionMeasurement find_distorsion(const cv::Mat& reference, const cv::Mat& deformed, int patch_size,
                                      int step_size, double intensity_threshold, DisplacementField& field) {
    const cv::Mat ref = asPlaneU16(reference, "find_distorsion");
    const cv::Mat def = asPlaneU16(deformed, "find_distorsion");
    SeriesTriangulation tri;
    DistortionMeasurement m = measureTriangulating(ref, def, patch_size, step_size, intensity_threshold, tri);
    interpolate_field(m, ref.size(), field, tri);
    return m;
}

void correct_measured(const DistortionMeasurement& m, cv::Size size, const std::vector<cv::Mat>& images,
                      std::vector<cv::Mat>& corrected, SeriesTriangulation& tri) {
    std::vector<cv::Mat> in;
    for (const auto& img : images) {
        in.push_back(asPlaneU16(img, "correct_measured"));
        if (in.back().size() != size) throw std::invalid_argument("correct_measured: the images must have the field's size");
    }
    std::vector<double> x, y, dx, dy;
    centres(m, x, y);
    corrected.resize(in.size());
    if (negligible(m)) {
        // A field that moves no pixel: the images are their own corrections.
        if (x.size() < 3) throw noField(x.size(), "fewer than three points");
        if (!spans_plane(x, y)) throw noField(x.size(), "all points lie on one line");
        for (std::size_t k = 0; k < in.size(); ++k) {
            if (corrected[k].data == in[k].data) corrected[k].release();
            in[k].copyTo(corrected[k]);
        }
        return;
    }
    for (const auto& s : m.samples) {
        dx.push_back(s.dx);
        dy.push_back(s.dy);
    }
    auto ct = tri.takeInterpolant(tri.of(x, y));
    ct->setValues({dx, dy});
    for (std::size_t k = 0; k < in.size(); ++k) {
        if (corrected[k].data == in[k].data) corrected[k].release();
        corrected[k].create(size, CV_16U);
    }
    // Row by row: the field of a row is used at once and never held for the whole image.
    const int width = size.width;
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& r) {
        std::vector<double> dxr(width), dyr(width);
        double* rows[2] = {dxr.data(), dyr.data()};
        int t = 0;
        for (int yy = r.start; yy < r.end; ++yy) {
            ct->evaluateRow(yy, width, rows, t, 0.0);
            for (std::size_t k = 0; k < in.size(); ++k)
                resampleRow(in[k], yy, dxr.data(), dyr.data(), corrected[k].ptr<std::uint16_t>(yy));
        }
    }, stripes());
    tri.giveBack(std::move(ct));
}

DistortionMeasurement measure_and_correct(const cv::Mat& reference, const cv::Mat& deformed, int patch_size,
                                          int step_size, double intensity_threshold,
                                          const std::vector<cv::Mat>& images, std::vector<cv::Mat>& corrected,
                                          SeriesTriangulation& tri) {
    const cv::Mat ref = asPlaneU16(reference, "measure_and_correct");
    const cv::Mat def = asPlaneU16(deformed, "measure_and_correct");
    for (const auto& img : images)
        if (img.size() != ref.size())
            throw std::invalid_argument("measure_and_correct: the images must have the reference's size");
    DistortionMeasurement m = measureTriangulating(ref, def, patch_size, step_size, intensity_threshold, tri);
    correct_measured(m, ref.size(), images, corrected, tri);
    return m;
}

DistortionMeasurement measure_and_correct(const cv::Mat& reference, const cv::Mat& deformed, int patch_size,
                                          int step_size, double intensity_threshold,
                                          const std::vector<cv::Mat>& images, std::vector<cv::Mat>& corrected) {
    SeriesTriangulation tri;
    return measure_and_correct(reference, deformed, patch_size, step_size, intensity_threshold, images, corrected,
                               tri);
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
