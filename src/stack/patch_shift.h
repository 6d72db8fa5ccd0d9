#pragma once
// Displacement between small patches of two images by FFT cross-correlation, many patches at once.

#include <memory>
#include <opencv2/core.hpp>

namespace pel {

// Displacement of a deformed patch against its reference patch, in pixels: the content at (x, y)
// of the reference lies at (x - dx, y - dy) in the deformed patch.
struct PatchShift {
    double dx = 0;
    double dy = 0;
};

// Peak of a circular cross-correlation c[k] = sum_n ref[(n + k) mod N] def[n] of two N x N patches,
// given row by row in FFT order (lag 0 at index 0). Lags are centred (index i holds lag i - N/2),
// the first largest value in row-by-row order wins, and each axis is refined by the vertex of
// the parabola through the peak and its two neighbours on that axis, unless the peak lies on
// the first or last index of that axis or the parabola is flat.
PatchShift correlation_peak(const double* corr, int n);

// Cross-correlates batches of N x N patch pairs with FFTW: one plan for a batch of forward
// transforms and one for the inverse, made once per (N, batch) and shared by all correlators.
// measure() may run on several threads at once, each with its own Workspace.
class PatchCorrelator {
public:
    PatchCorrelator(int n, int batch);
    ~PatchCorrelator();
    PatchCorrelator(const PatchCorrelator&) = delete;
    PatchCorrelator& operator=(const PatchCorrelator&) = delete;

    int size() const { return n_; }
    int batch() const { return batch_; }

    // Buffers for one thread: the patches of a batch and their spectra.
    class Workspace {
    public:
        explicit Workspace(const PatchCorrelator& owner);
        ~Workspace();
        Workspace(const Workspace&) = delete;
        Workspace& operator=(const Workspace&) = delete;
        // Real buffers of patch i (N*N doubles, row by row) to fill before measure().
        double* reference(int i) { return ref_ + static_cast<std::size_t>(i) * owner_.n_ * owner_.n_; }
        double* deformed(int i) { return def_ + static_cast<std::size_t>(i) * owner_.n_ * owner_.n_; }

    private:
        friend class PatchCorrelator;
        const PatchCorrelator& owner_;
        double* ref_;
        double* def_;
        void* refSpectrum_;
        void* defSpectrum_;
    };

    // Displacements of the first `count` (<= batch) patch pairs loaded in `ws`. The loaded
    // patches are overwritten. With `same`, the deformed patches are the reference patches (an
    // image against itself): their spectrum, bit for bit the same, is not computed twice.
    void measure(Workspace& ws, int count, PatchShift* out, bool same = false) const;

    // Loads patch i of `ws` from 16-bit images at the top-left corner `corner` (both patches
    // must lie inside their image).
    void load(Workspace& ws, int i, const cv::Mat& ref16, const cv::Mat& def16, cv::Point corner) const;

private:
    struct Plans;
    int n_;
    int batch_;
    const Plans* plans_;
};

}  // namespace pel
