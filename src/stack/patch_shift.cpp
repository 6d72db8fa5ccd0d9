#include "stack/patch_shift.h"

#include <fftw3.h>

#include <opencv2/core/hal/intrin.hpp>

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace pel {

struct PatchCorrelator::Plans {
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
    // One patch alone: for the few patches measured again.
    fftwf_plan forwardOne = nullptr;
    fftwf_plan inverseOne = nullptr;
    void destroy() {
        for (fftwf_plan* p : {&forward, &inverse, &forwardOne, &inverseOne})
            if (*p) fftwf_destroy_plan(std::exchange(*p, nullptr));
    }
};

namespace {

// FFTW's planner is not thread safe: plans are made and destroyed under this lock.
std::mutex plannerMutex;

// Plans chosen by FFTW's estimate, not by timing candidates: for 32 x 32 patches they run as fast
// as measured ones, cost no planning time (timing takes about 60 ms), and are the same on every
// run, so that a series measures to the same bits each time.
constexpr unsigned kPlanFlags = FFTW_ESTIMATE;

std::size_t spectrumSize(int n) { return static_cast<std::size_t>(n) * (n / 2 + 1); }

template <class T>
T* allocate(std::size_t count) {
    void* p = fftwf_malloc(count * sizeof(T));
    if (!p) throw std::bad_alloc();
    std::memset(p, 0, count * sizeof(T));
    return static_cast<T*>(p);
}

}  // namespace

bool PatchShift::clear() const { return peak >= kMinPeak && second <= kMaxSecondPeak * peak; }

PatchCorrelator::PatchCorrelator(int n, int batch) : n_(n), batch_(batch), plans_(std::make_unique<Plans>()) {
    if (n < 2 || batch < 1) throw std::invalid_argument("PatchCorrelator: patch size >= 2 and batch >= 1 needed");
    {
        std::lock_guard lock(plannerMutex);
        const std::size_t real = static_cast<std::size_t>(n) * n * batch;
        const std::size_t spectra = spectrumSize(n) * batch;
        float* in = allocate<float>(real);
        fftwf_complex* out = allocate<fftwf_complex>(spectra);
        int dims[2] = {n, n};
        const int realDist = n * n, specDist = static_cast<int>(spectrumSize(n));
        plans_->forward = fftwf_plan_many_dft_r2c(2, dims, batch, in, nullptr, 1, realDist, out, nullptr, 1, specDist,
                                                 kPlanFlags);
        plans_->inverse = fftwf_plan_many_dft_c2r(2, dims, batch, out, nullptr, 1, specDist, in, nullptr, 1, realDist,
                                                 kPlanFlags);
        plans_->forwardOne = fftwf_plan_dft_r2c_2d(n, n, in, out, kPlanFlags);
        plans_->inverseOne = fftwf_plan_dft_c2r_2d(n, n, out, in, kPlanFlags);
        fftwf_free(in);
        fftwf_free(out);
        if (!plans_->forward || !plans_->inverse || !plans_->forwardOne || !plans_->inverseOne) {
            plans_->destroy();
            throw std::runtime_error("FFTW could not plan the patch transforms");
        }
    }
    // sin^2 taper, zero just outside the patch on both sides.
    std::vector<double> w(n);
    for (int i = 0; i < n; ++i) {
        const double s = std::sin(M_PI * (i + 0.5) / n);
        w[i] = s * s;
        ramp_.push_back(i - (n - 1) / 2.0);
    }
    window_.resize(static_cast<std::size_t>(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) window_[y * n + x] = static_cast<float>(w[y] * w[x]);
}

PatchCorrelator::~PatchCorrelator() {
    if (!plans_) return;
    std::lock_guard lock(plannerMutex);
    plans_->destroy();
}

PatchCorrelator::Workspace::Workspace(const PatchCorrelator& owner)
    : owner_(owner), ref_(nullptr), def_(nullptr), refSpectrum_(nullptr), defSpectrum_(nullptr),
      refEnergy_(owner.batch_, 0.0), defEnergy_(owner.batch_, 0.0) {
    const std::size_t real = static_cast<std::size_t>(owner.n_) * owner.n_ * owner.batch_;
    const std::size_t spectra = spectrumSize(owner.n_) * owner.batch_;
    try {
        ref_ = allocate<float>(real);
        def_ = allocate<float>(real);
        refSpectrum_ = allocate<fftwf_complex>(spectra);
        defSpectrum_ = allocate<fftwf_complex>(spectra);
    } catch (...) {
        fftwf_free(ref_);
        fftwf_free(def_);
        fftwf_free(refSpectrum_);
        throw;
    }
}

PatchCorrelator::Workspace::~Workspace() {
    fftwf_free(ref_);
    fftwf_free(def_);
    fftwf_free(refSpectrum_);
    fftwf_free(defSpectrum_);
}

namespace {

// The plane that fits an n x n patch best (least squares). On a square grid of centred
// coordinates the mean and the two slopes are independent: `sum` is the sum of the values, `sx`
// and `sy` their sums weighted by the centred column and row.
struct Plane {
    double mean = 0, bx = 0, by = 0;
    Plane(int n, double sum, double sx, double sy, const double* ramp) {
        double ramp2 = 0;
        for (int i = 0; i < n; ++i) ramp2 += ramp[i] * ramp[i];
        mean = sum / (n * n);
        bx = sx / (n * ramp2);
        by = sy / (n * ramp2);
    }
    // The plane on row y, in single precision: the values and the plane agree to far less than a unit.
    float base(const double* ramp, int y) const { return static_cast<float>(mean + by * ramp[y]); }
};

// Levels and tapers a patch held in `p` (float values) in place, sums in double; returns its energy.
double levelAndTaper(float* p, int n, const double* ramp, const float* window) {
    double sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < n; ++y) {
        double rowSum = 0, rowX = 0;
        for (int x = 0; x < n; ++x) {
            rowSum += p[y * n + x];
            rowX += ramp[x] * p[y * n + x];
        }
        sum += rowSum;
        sx += rowX;
        sy += ramp[y] * rowSum;
    }
    const Plane plane(n, sum, sx, sy, ramp);
    double energy = 0;
    for (int y = 0; y < n; ++y) {
        const float base = plane.base(ramp, y);
        for (int x = 0; x < n; ++x) {
            float& v = p[y * n + x];
            v = (v - base - static_cast<float>(plane.bx * ramp[x])) * window[y * n + x];
            energy += v * v;
        }
    }
    return energy;
}

// Loads the N x N patch of a 16-bit image at `corner` into `out`, levelled and tapered, and
// returns its energy. The sums of the plane are taken in integers, exactly, column by column;
// the levelling and the taper four values at a time.
template <int N>
double loadLevelled(const cv::Mat& image16, cv::Point corner, const double* ramp, const float* window, float* out) {
    static_assert(N % 4 == 0);
    std::int32_t colSum[N] = {}, colY[N] = {};
    for (int y = 0; y < N; ++y) {
        const auto* src = image16.ptr<std::uint16_t>(corner.y + y) + corner.x;
        for (int x = 0; x < N; ++x) {
            colSum[x] += src[x];
            colY[x] += y * src[x];
        }
    }
    // Centred coordinates are i - (N - 1) / 2.
    double sum = 0, sx = 0, sy = 0;
    for (int x = 0; x < N; ++x) {
        sum += colSum[x];
        sx += ramp[x] * colSum[x];
        sy += colY[x];
    }
    sy -= (N - 1) / 2.0 * sum;
    const Plane plane(N, sum, sx, sy, ramp);
    cv::v_float32x4 slope[N / 4], energy[N / 4];
    for (int k = 0; k < N / 4; ++k) {
        const int x = 4 * k;
        slope[k] = cv::v_float32x4(static_cast<float>(plane.bx * ramp[x]), static_cast<float>(plane.bx * ramp[x + 1]),
                                   static_cast<float>(plane.bx * ramp[x + 2]), static_cast<float>(plane.bx * ramp[x + 3]));
        energy[k] = cv::v_setzero_f32();
    }
    for (int y = 0; y < N; ++y) {
        const auto* src = image16.ptr<std::uint16_t>(corner.y + y) + corner.x;
        const cv::v_float32x4 base = cv::v_setall_f32(plane.base(ramp, y));
        for (int k = 0; k < N / 4; ++k) {
            const cv::v_float32x4 v = cv::v_cvt_f32(cv::v_reinterpret_as_s32(cv::v_load_expand(src + 4 * k)));
            const cv::v_float32x4 r = (v - base - slope[k]) * cv::v_load(window + y * N + 4 * k);
            cv::v_store(out + y * N + 4 * k, r);
            energy[k] = cv::v_fma(r, r, energy[k]);
        }
    }
    double e = 0;
    for (int k = 0; k < N / 4; ++k) e += cv::v_reduce_sum(energy[k]);
    return e;
}

// The same for any patch size.
double loadLevelled(const cv::Mat& image16, cv::Point corner, int n, const double* ramp, const float* window,
                    float* out) {
    if (n == 32) return loadLevelled<32>(image16, corner, ramp, window, out);
    for (int y = 0; y < n; ++y) {
        const auto* src = image16.ptr<std::uint16_t>(corner.y + y) + corner.x;
        for (int x = 0; x < n; ++x) out[y * n + x] = src[x];
    }
    return levelAndTaper(out, n, ramp, window);
}

}  // namespace

void PatchCorrelator::Workspace::condition(int i) {
    const int n = owner_.n_;
    refEnergy_[i] = levelAndTaper(reference(i), n, owner_.ramp_.data(), owner_.window_.data());
    defEnergy_[i] = levelAndTaper(deformed(i), n, owner_.ramp_.data(), owner_.window_.data());
}

void PatchCorrelator::load(Workspace& ws, int i, const cv::Mat& ref16, const cv::Mat& def16, cv::Point corner,
                           cv::Point defCorner) const {
    ws.refEnergy_[i] = loadLevelled(ref16, corner, n_, ramp_.data(), window_.data(), ws.reference(i));
    loadDeformed(ws, i, def16, defCorner);
}

void PatchCorrelator::loadDeformed(Workspace& ws, int i, const cv::Mat& def16, cv::Point corner) const {
    ws.defEnergy_[i] = loadLevelled(def16, corner, n_, ramp_.data(), window_.data(), ws.deformed(i));
}

void PatchCorrelator::measure(Workspace& ws, int count, PatchShift* out) const {
    fftwf_execute_dft_r2c(plans_->forward, ws.ref_, static_cast<fftwf_complex*>(ws.refSpectrum_));
    fftwf_execute_dft_r2c(plans_->forward, ws.def_, static_cast<fftwf_complex*>(ws.defSpectrum_));
    correlate(ws, count, out);
}

PatchShift PatchCorrelator::measureSelf(Workspace& ws, const cv::Mat& image16, cv::Point corner) const {
    PatchShift s;
    s.peak = loadLevelled(image16, corner, n_, ramp_.data(), window_.data(), ws.reference(0)) > 0 ? 1.0 : 0.0;
    return s;
}

void PatchCorrelator::remeasure(Workspace& ws, int count, PatchShift* out, const std::vector<char>* which) const {
    if (!which) {
        fftwf_execute_dft_r2c(plans_->forward, ws.def_, static_cast<fftwf_complex*>(ws.defSpectrum_));
        correlate(ws, count, out);
        return;
    }
    // Usually a few patches of the batch: each is transformed alone.
    const std::size_t spec = spectrumSize(n_);
    auto* fd = static_cast<fftwf_complex*>(ws.defSpectrum_);
    for (int i = 0; i < count; ++i) {
        if (!(*which)[i]) continue;
        fftwf_execute_dft_r2c(plans_->forwardOne, ws.deformed(i), fd + spec * i);
        crossSpectrum(ws, i, 1);
        fftwf_execute_dft_c2r(plans_->inverseOne, fd + spec * i, ws.reference(i));
        out[i] = peakOf(ws, i);
    }
}

void PatchCorrelator::crossSpectrum(Workspace& ws, int first, int count) const {
    // Fr x conj(Fd), into the deformed spectrum.
    const std::size_t spec = spectrumSize(n_);
    const auto* fr = static_cast<const fftwf_complex*>(ws.refSpectrum_) + spec * first;
    auto* fd = static_cast<fftwf_complex*>(ws.defSpectrum_) + spec * first;
    const std::size_t total = spec * static_cast<std::size_t>(count);
    std::size_t k = 0;
    for (; k + 4 <= total; k += 4) {  // four at a time, real and imaginary parts apart
        cv::v_float32x4 a, b, c, d;
        cv::v_load_deinterleave(&fr[k][0], a, b);
        cv::v_load_deinterleave(&fd[k][0], c, d);
        cv::v_store_interleave(&fd[k][0], a * c + b * d, b * c - a * d);
    }
    for (; k < total; ++k) {
        const float a = fr[k][0], b = fr[k][1], c = fd[k][0], d = fd[k][1];
        fd[k][0] = a * c + b * d;
        fd[k][1] = b * c - a * d;
    }
}

PatchShift PatchCorrelator::peakOf(const Workspace& ws, int i) const {
    // The inverse is unnormalised (N^2 times the correlation); the peak's height is scaled back
    // by N^2 and the patches' energies.
    double peak = 0, second = 0;
    PatchShift s = correlation_peak(ws.ref_ + static_cast<std::size_t>(i) * n_ * n_, n_, peak, second);
    const double norm = static_cast<double>(n_) * n_ * std::sqrt(ws.refEnergy_[i] * ws.defEnergy_[i]);
    s.peak = norm > 0 ? peak / norm : 0.0;
    s.second = norm > 0 ? second / norm : 0.0;
    return s;
}

void PatchCorrelator::correlate(Workspace& ws, int count, PatchShift* out) const {
    crossSpectrum(ws, 0, count);
    fftwf_execute_dft_c2r(plans_->inverse, static_cast<fftwf_complex*>(ws.defSpectrum_), ws.ref_);
    for (int i = 0; i < count; ++i) out[i] = peakOf(ws, i);
}

namespace {

// Room for the row maxima of one thread's peak searches.
template <class T>
std::vector<T>& scratchRows(int n) {
    thread_local std::vector<T> rows;
    if (static_cast<int>(rows.size()) < n) rows.resize(n);
    return rows;
}

template <class T>
PatchShift peakOfCorrelation(const T* corr, int n, double& peakValue, double& secondValue) {
    const int h = n / 2;
    // FFT index of the cell that holds the centred index i: centred 0 .. h-1 are FFT n-h .. n-1,
    // centred h .. n-1 are FFT 0 .. n-h-1.
    auto fftIndex = [n, h](int i) { return i < h ? i - h + n : i - h; };
    // The largest value of each row (rows as they lie), so that rows without a candidate are
    // passed over below.
    std::vector<T>& rowMax = scratchRows<T>(n);
    for (int r = 0; r < n; ++r) {
        const T* row = corr + r * n;
        if constexpr (std::is_same_v<T, float>) {
            if (n % 4 == 0) {  // four at a time
                cv::v_float32x4 m = cv::v_load(row);
                for (int c = 4; c < n; c += 4) m = cv::v_max(m, cv::v_load(row + c));
                rowMax[r] = cv::v_reduce_max(m);
                continue;
            }
        }
        T m = row[0];
        for (int c = 1; c < n; ++c) m = row[c] > m ? row[c] : m;
        rowMax[r] = m;
    }
    // The first largest value in row-by-row order of the centred lags.
    int bestR = 0, bestC = 0;
    T best = rowMax[fftIndex(0)];
    for (int r = 1; r < n; ++r)
        if (rowMax[fftIndex(r)] > best) {
            best = rowMax[fftIndex(r)];
            bestR = r;
        }
    {
        const T* row = corr + fftIndex(bestR) * n;
        while (bestC < n - 1 && row[fftIndex(bestC)] != best) ++bestC;
    }
    auto at = [&](int r, int c) { return static_cast<double>(corr[fftIndex(r) * n + fftIndex(c)]); };
    auto vertex = [](double left, double middle, double right) {
        // A correlation peak of smooth texture is close to a Gaussian: the parabola through the
        // logarithms finds its centre without pulling it towards the whole pixel.
        if (left > 0 && middle > 0 && right > 0) {
            const double l = std::log(left), m = std::log(middle), r = std::log(right);
            const double denom = l - 2 * m + r;
            if (denom < 0) return (l - r) / (2 * denom);
        }
        const double denom = left - 2 * middle + right;
        return denom == 0 ? 0.0 : (left - right) / (2 * denom);
    };
    peakValue = best;
    // The highest other peak: a local maximum (the lags wrapping round) more than two cells from
    // the peak, so that the flank of a broad peak does not count as a second one. The lags wrap
    // in FFT order as they do centred: the search runs on the cells as they lie.
    const int pr = fftIndex(bestR), pc = fftIndex(bestC);
    auto far = [n](int a, int b) {
        const int d = std::abs(a - b);
        return std::min(d, n - d) > 2;
    };
    T second = 0;
    for (int r = 0; r < n; ++r) {
        if (rowMax[r] <= second) continue;  // no value of this row can be higher
        const T* row = corr + r * n;
        const T* up = corr + (r == 0 ? n - 1 : r - 1) * n;
        const T* down = corr + (r == n - 1 ? 0 : r + 1) * n;
        const bool rowFar = far(r, pr);
        for (int c = 0; c < n; ++c) {
            const T v = row[c];
            if (v <= second || (!rowFar && !far(c, pc))) continue;
            if (v >= up[c] && v >= down[c] && v >= row[c == 0 ? n - 1 : c - 1] && v >= row[c == n - 1 ? 0 : c + 1])
                second = v;
        }
    }
    secondValue = second;
    PatchShift s;
    s.dx = bestC - h;
    s.dy = bestR - h;
    if (bestC > 0 && bestC < n - 1) s.dx += vertex(at(bestR, bestC - 1), best, at(bestR, bestC + 1));
    if (bestR > 0 && bestR < n - 1) s.dy += vertex(at(bestR - 1, bestC), best, at(bestR + 1, bestC));
    return s;
}

}  // namespace

PatchShift correlation_peak(const double* corr, int n) {
    double peak = 0, second = 0;
    return peakOfCorrelation(corr, n, peak, second);
}

PatchShift correlation_peak(const double* corr, int n, double& peakValue, double& secondValue) {
    return peakOfCorrelation(corr, n, peakValue, secondValue);
}

PatchShift correlation_peak(const float* corr, int n, double& peakValue, double& secondValue) {
    return peakOfCorrelation(corr, n, peakValue, secondValue);
}

}  // namespace pel
