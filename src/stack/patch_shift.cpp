#include "stack/patch_shift.h"

#include <fftw3.h>

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>

namespace pel {

struct PatchCorrelator::Plans {
    fftw_plan forward;
    fftw_plan inverse;
};

namespace {

// FFTW's planner is not thread safe: every plan is made under this lock and kept for the life of
// the process, so that a series of images is planned once.
std::mutex plannerMutex;

// Plans chosen by FFTW's estimate, not by timing candidates: for 32 x 32 patches they run as fast
// as measured ones, cost no planning time (timing takes about 60 ms per process), and are the same
// on every run, so that a series measures to the same bits each time.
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

PatchCorrelator::PatchCorrelator(int n, int batch) : n_(n), batch_(batch) {
    if (n < 2 || batch < 1) throw std::invalid_argument("PatchCorrelator: patch size >= 2 and batch >= 1 needed");
    static std::map<std::pair<int, int>, Plans> cache;
    std::lock_guard lock(plannerMutex);
    auto it = cache.find({n, batch});
    if (it == cache.end()) {
        const std::size_t real = static_cast<std::size_t>(n) * n * batch;
        const std::size_t spectra = spectrumSize(n) * batch;
        double* in = allocate<double>(real);
        fftw_complex* out = allocate<fftw_complex>(spectra);
        int dims[2] = {n, n};
        const int realDist = n * n, specDist = static_cast<int>(spectrumSize(n));
        Plans p{};
        p.forward = fftw_plan_many_dft_r2c(2, dims, batch, in, nullptr, 1, realDist, out, nullptr, 1, specDist,
                                           kPlanFlags);
        p.inverse = fftw_plan_many_dft_c2r(2, dims, batch, out, nullptr, 1, specDist, in, nullptr, 1, realDist,
                                           kPlanFlags);
        fftw_free(in);
        fftw_free(out);
        if (!p.forward || !p.inverse) throw std::runtime_error("FFTW could not plan the patch transforms");
        it = cache.emplace(std::make_pair(n, batch), p).first;
    }
    plans_ = &it->second;
}

PatchCorrelator::~PatchCorrelator() = default;

PatchCorrelator::Workspace::Workspace(const PatchCorrelator& owner)
    : owner_(owner), ref_(nullptr), def_(nullptr), refSpectrum_(nullptr), defSpectrum_(nullptr) {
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

void PatchCorrelator::load(Workspace& ws, int i, const cv::Mat& ref16, const cv::Mat& def16, cv::Point corner) const {
    double* r = ws.reference(i);
    double* d = ws.deformed(i);
    for (int y = 0; y < n_; ++y) {
        const auto* rs = ref16.ptr<std::uint16_t>(corner.y + y) + corner.x;
        const auto* ds = def16.ptr<std::uint16_t>(corner.y + y) + corner.x;
        for (int x = 0; x < n_; ++x) {
            r[x] = rs[x];
            d[x] = ds[x];
        }
        r += n_;
        d += n_;
    }
}

void PatchCorrelator::measure(Workspace& ws, int count, PatchShift* out, bool same) const {
    auto* fr = static_cast<fftw_complex*>(ws.refSpectrum_);
    auto* fd = static_cast<fftw_complex*>(ws.defSpectrum_);
    fftw_execute_dft_r2c(plans_->forward, ws.ref_, fr);
    if (same)
        std::memcpy(fd, fr, spectrumSize(n_) * static_cast<std::size_t>(count) * sizeof(fftw_complex));
    else
        fftw_execute_dft_r2c(plans_->forward, ws.def_, fd);
    // Fr x conj(Fd), into the deformed spectrum.
    const std::size_t total = spectrumSize(n_) * static_cast<std::size_t>(count);
    for (std::size_t k = 0; k < total; ++k) {
        const double a = fr[k][0], b = fr[k][1], c = fd[k][0], d = fd[k][1];
        fd[k][0] = a * c + b * d;
        fd[k][1] = b * c - a * d;
    }
    // The inverse is unnormalised (N^2 times the correlation): a power-of-two scale for the usual
    // sizes, which moves neither the peak nor the parabola's vertex.
    fftw_execute_dft_c2r(plans_->inverse, fd, ws.ref_);
    for (int i = 0; i < count; ++i) out[i] = correlation_peak(ws.reference(i), n_);
}

PatchShift correlation_peak(const double* corr, int n) {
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
        const double denom = left - 2 * middle + right;
        return denom == 0 ? 0.0 : (left - right) / (2 * denom);
    };
    PatchShift s;
    s.dx = bestC - h;
    s.dy = bestR - h;
    if (bestC > 0 && bestC < n - 1) s.dx += vertex(at(bestR, bestC - 1), best, at(bestR, bestC + 1));
    if (bestR > 0 && bestR < n - 1) s.dy += vertex(at(bestR - 1, bestC), best, at(bestR + 1, bestC));
    return s;
}

}  // namespace pel
