#include "stack/patch_shift.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

namespace pel {

struct PatchCorrelator::Plans {
    fftw_plan forward = nullptr;
    fftw_plan inverse = nullptr;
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
    void* p = fftw_malloc(count * sizeof(T));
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
        double* in = allocate<double>(real);
        fftw_complex* out = allocate<fftw_complex>(spectra);
        int dims[2] = {n, n};
        const int realDist = n * n, specDist = static_cast<int>(spectrumSize(n));
        plans_->forward = fftw_plan_many_dft_r2c(2, dims, batch, in, nullptr, 1, realDist, out, nullptr, 1, specDist,
                                                 kPlanFlags);
        plans_->inverse = fftw_plan_many_dft_c2r(2, dims, batch, out, nullptr, 1, specDist, in, nullptr, 1, realDist,
                                                 kPlanFlags);
        fftw_free(in);
        fftw_free(out);
        if (!plans_->forward || !plans_->inverse) {
            if (plans_->forward) fftw_destroy_plan(plans_->forward);
            if (plans_->inverse) fftw_destroy_plan(plans_->inverse);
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
        for (int x = 0; x < n; ++x) window_[y * n + x] = w[y] * w[x];
}

PatchCorrelator::~PatchCorrelator() {
    if (!plans_) return;
    std::lock_guard lock(plannerMutex);
    if (plans_->forward) fftw_destroy_plan(plans_->forward);
    if (plans_->inverse) fftw_destroy_plan(plans_->inverse);
    plans_->forward = plans_->inverse = nullptr;
}

PatchCorrelator::Workspace::Workspace(const PatchCorrelator& owner)
    : owner_(owner), ref_(nullptr), def_(nullptr), refSpectrum_(nullptr), defSpectrum_(nullptr),
      refEnergy_(owner.batch_, 0.0), defEnergy_(owner.batch_, 0.0) {
    const std::size_t real = static_cast<std::size_t>(owner.n_) * owner.n_ * owner.batch_;
    const std::size_t spectra = spectrumSize(owner.n_) * owner.batch_;
    try {
        ref_ = allocate<double>(real);
        def_ = allocate<double>(real);
        refSpectrum_ = allocate<fftw_complex>(spectra);
        defSpectrum_ = allocate<fftw_complex>(spectra);
    } catch (...) {
        fftw_free(ref_);
        fftw_free(def_);
        fftw_free(refSpectrum_);
        throw;
    }
}

PatchCorrelator::Workspace::~Workspace() {
    fftw_free(ref_);
    fftw_free(def_);
    fftw_free(refSpectrum_);
    fftw_free(defSpectrum_);
}

namespace {

// Removes the plane that fits the patch best (least squares), tapers it, and returns its energy.
double levelAndTaper(double* p, int n, const double* ramp, const double* window) {
    // On a square grid of centred coordinates the mean and the two slopes are independent sums.
    double sum = 0, sx = 0, sy = 0, ramp2 = 0;
    for (int y = 0; y < n; ++y) {
        const double* row = p + y * n;
        double rowSum = 0, rowX = 0;
        for (int x = 0; x < n; ++x) {
            rowSum += row[x];
            rowX += ramp[x] * row[x];
        }
        sum += rowSum;
        sx += rowX;
        sy += ramp[y] * rowSum;
        ramp2 += ramp[y] * ramp[y];
    }
    const double mean = sum / (n * n), bx = sx / (n * ramp2), by = sy / (n * ramp2);
    double energy = 0;
    for (int y = 0; y < n; ++y) {
        double* row = p + y * n;
        const double* w = window + y * n;
        const double base = mean + by * ramp[y];
        for (int x = 0; x < n; ++x) {
            row[x] = (row[x] - base - bx * ramp[x]) * w[x];
            energy += row[x] * row[x];
        }
    }
    return energy;
}

}  // namespace

void PatchCorrelator::Workspace::condition(int i) {
    const int n = owner_.n_;
    refEnergy_[i] = levelAndTaper(reference(i), n, owner_.ramp_.data(), owner_.window_.data());
    defEnergy_[i] = levelAndTaper(deformed(i), n, owner_.ramp_.data(), owner_.window_.data());
}

void PatchCorrelator::load(Workspace& ws, int i, const cv::Mat& ref16, const cv::Mat& def16, cv::Point corner,
                           cv::Point defCorner) const {
    double* r = ws.reference(i);
    for (int y = 0; y < n_; ++y) {
        const auto* rs = ref16.ptr<std::uint16_t>(corner.y + y) + corner.x;
        for (int x = 0; x < n_; ++x) r[x] = rs[x];
        r += n_;
    }
    ws.refEnergy_[i] = levelAndTaper(ws.reference(i), n_, ramp_.data(), window_.data());
    loadDeformed(ws, i, def16, defCorner);
}

void PatchCorrelator::loadDeformed(Workspace& ws, int i, const cv::Mat& def16, cv::Point corner) const {
    double* d = ws.deformed(i);
    for (int y = 0; y < n_; ++y) {
        const auto* ds = def16.ptr<std::uint16_t>(corner.y + y) + corner.x;
        for (int x = 0; x < n_; ++x) d[x] = ds[x];
        d += n_;
    }
    ws.defEnergy_[i] = levelAndTaper(ws.deformed(i), n_, ramp_.data(), window_.data());
}

void PatchCorrelator::measure(Workspace& ws, int count, PatchShift* out, bool same) const {
    auto* fr = static_cast<fftw_complex*>(ws.refSpectrum_);
    auto* fd = static_cast<fftw_complex*>(ws.defSpectrum_);
    fftw_execute_dft_r2c(plans_->forward, ws.ref_, fr);
    if (same)
        std::memcpy(fd, fr, spectrumSize(n_) * static_cast<std::size_t>(count) * sizeof(fftw_complex));
    else
        fftw_execute_dft_r2c(plans_->forward, ws.def_, fd);
    correlate(ws, count, out);
}

void PatchCorrelator::remeasure(Workspace& ws, int count, PatchShift* out, const std::vector<char>* which) const {
    fftw_execute_dft_r2c(plans_->forward, ws.def_, static_cast<fftw_complex*>(ws.defSpectrum_));
    correlate(ws, count, out, which);
}

void PatchCorrelator::correlate(Workspace& ws, int count, PatchShift* out, const std::vector<char>* which) const {
    const auto* fr = static_cast<const fftw_complex*>(ws.refSpectrum_);
    auto* fd = static_cast<fftw_complex*>(ws.defSpectrum_);
    // Fr x conj(Fd), into the deformed spectrum.
    const std::size_t total = spectrumSize(n_) * static_cast<std::size_t>(count);
    for (std::size_t k = 0; k < total; ++k) {
        const double a = fr[k][0], b = fr[k][1], c = fd[k][0], d = fd[k][1];
        fd[k][0] = a * c + b * d;
        fd[k][1] = b * c - a * d;
    }
    // The inverse is unnormalised (N^2 times the correlation); the peak's height is scaled back
    // by N^2 and the patches' energies.
    fftw_execute_dft_c2r(plans_->inverse, fd, ws.ref_);
    for (int i = 0; i < count; ++i) {
        if (which && !(*which)[i]) continue;
        double peak = 0, second = 0;
        out[i] = correlation_peak(ws.reference(i), n_, peak, second);
        const double norm = static_cast<double>(n_) * n_ * std::sqrt(ws.refEnergy_[i] * ws.defEnergy_[i]);
        out[i].peak = norm > 0 ? peak / norm : 0.0;
        out[i].second = norm > 0 ? second / norm : 0.0;
    }
}

PatchShift correlation_peak(const double* corr, int n) {
    double peak = 0, second = 0;
    return correlation_peak(corr, n, peak, second);
}

PatchShift correlation_peak(const double* corr, int n, double& peakValue, double& secondValue) {
    const int h = n / 2;
    // FFT index of the cell that holds the centred index i: centred 0 .. h-1 are FFT n-h .. n-1,
    // centred h .. n-1 are FFT 0 .. n-h-1. Rows and columns are scanned in centred order.
    auto fftIndex = [n, h](int i) { return i < h ? i - h + n : i - h; };
    int bestR = 0, bestC = 0;
    double best = corr[fftIndex(0) * n + fftIndex(0)];
    for (int r = 0; r < n; ++r) {
        const double* row = corr + fftIndex(r) * n;
        const double* lowHalf = row + (n - h);  // centred columns 0 .. h-1
        for (int c = 0; c < h; ++c)
            if (lowHalf[c] > best) {
                best = lowHalf[c];
                bestR = r;
                bestC = c;
            }
        for (int c = h; c < n; ++c)
            if (row[c - h] > best) {
                best = row[c - h];
                bestR = r;
                bestC = c;
            }
    }
    auto at = [&](int r, int c) { return corr[fftIndex(r) * n + fftIndex(c)]; };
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
    secondValue = 0;
    for (int r = 0; r < n; ++r) {
        const double* row = corr + r * n;
        const double* up = corr + (r == 0 ? n - 1 : r - 1) * n;
        const double* down = corr + (r == n - 1 ? 0 : r + 1) * n;
        const bool rowFar = far(r, pr);
        for (int c = 0; c < n; ++c) {
            const double v = row[c];
            if (v <= secondValue || (!rowFar && !far(c, pc))) continue;
            if (v >= up[c] && v >= down[c] && v >= row[c == 0 ? n - 1 : c - 1] && v >= row[c == n - 1 ? 0 : c + 1])
                secondValue = v;
        }
    }
    PatchShift s;
    s.dx = bestC - h;
    s.dy = bestR - h;
    if (bestC > 0 && bestC < n - 1) s.dx += vertex(at(bestR, bestC - 1), best, at(bestR, bestC + 1));
    if (bestR > 0 && bestR < n - 1) s.dy += vertex(at(bestR - 1, bestC), best, at(bestR + 1, bestC));
    return s;
}

}  // namespace pel
