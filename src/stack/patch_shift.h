#pragma once
// Displacement between small patches of two images by FFT cross-correlation, many patches at once.
//
// A patch of the Sun holds more than texture: the limb darkening, a spot or the limb itself give
// it a slope, and the raw correlation of two sloped patches peaks nearer lag 0 than the texture
// moved. Each patch is therefore levelled (its best-fitting plane removed) and tapered by a Hann
// window before it is correlated, and the peak's height, relative to the patches' energies,
// says whether the answer is clear.

#include <memory>
#include <vector>
#include <opencv2/core.hpp>

namespace pel {

// Displacement of a deformed patch against its reference patch, in pixels: the content at (x, y)
// of the reference lies at (x - dx, y - dy) in the deformed patch.
struct PatchShift {
    double dx = 0;
    double dy = 0;
    // Height of the peak as a normalised correlation (1: the patches are the same up to the
    // shift; 0 for flat patches), and of the highest other peak, more than two cells away.
    double peak = 0;
    double second = 0;
    // A clear, unambiguous peak inside the lag range: a measurement to use.
    bool clear() const;
};

// Peaks lower than this are noise, not a measurement.
constexpr double kMinPeak = 0.3;
// A second peak this close to the first makes the answer ambiguous.
constexpr double kMaxSecondPeak = 0.8;

// Peak of a circular cross-correlation c[k] = sum_n ref[(n + k) mod N] def[n] of two N x N patches,
// given row by row in FFT order (lag 0 at index 0). Lags are centred (index i holds lag i - N/2),
// the first largest value in row-by-row order wins, and each axis is refined by the vertex of
// the parabola through the peak and its two neighbours on that axis, unless the peak lies on
// the first or last index of that axis or the parabola is flat.
PatchShift correlation_peak(const double* corr, int n);
// The same, with the peak's value in `peak` and in `second` the highest local maximum (circularly)
// outside the peak's 5 x 5 neighbourhood, 0 if none is positive.
PatchShift correlation_peak(const double* corr, int n, double& peak, double& second);
PatchShift correlation_peak(const float* corr, int n, double& peak, double& second);

// Cross-correlates batches of N x N patch pairs with FFTW in single precision (its rounding lies
// far below the noise of any scan; the sums that level a patch are exact): one plan for a batch of forward
// transforms and one for the inverse, made by each correlator (a run makes one per patch size).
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
        // Real buffers of patch i (N*N values, row by row) to fill before measure().
        float* reference(int i) { return ref_ + static_cast<std::size_t>(i) * owner_.n_ * owner_.n_; }
        float* deformed(int i) { return def_ + static_cast<std::size_t>(i) * owner_.n_ * owner_.n_; }
        // Levels and tapers patch i as loaded (raw values) in reference() and deformed().
        void condition(int i);

    private:
        friend class PatchCorrelator;
        const PatchCorrelator& owner_;
        float* ref_;
        float* def_;
        void* refSpectrum_;
        void* defSpectrum_;
        std::vector<double> refEnergy_, defEnergy_;
    };

    // Displacements of the first `count` (<= batch) patch pairs loaded and conditioned in `ws`.
    // The loaded reference patches are overwritten (their spectra are kept for remeasure()).
    void measure(Workspace& ws, int count, PatchShift* out) const;
    // A patch of `image16` at `corner` against itself, without a transform: the correlation of
    // a patch with itself peaks at lag 0 with height 1 (Cauchy-Schwarz), or 0 when the levelled
    // patch is flat. Its other peaks are not looked for (`second` is 0): the texture of the Sun
    // leaves them far below. Uses patch 0 of `ws`.
    PatchShift measureSelf(Workspace& ws, const cv::Mat& image16, cv::Point corner) const;
    // The same against new deformed patches (loadDeformed()), the reference spectra of the last
    // measure() kept. With `which`, only the patches i with which[i] set get a new result.
    void remeasure(Workspace& ws, int count, PatchShift* out, const std::vector<char>* which = nullptr) const;

    // Loads and conditions patch i of `ws` from 16-bit images at the top-left corner `corner`,
    // the deformed one at `defCorner` when given (both patches must lie inside their image).
    void load(Workspace& ws, int i, const cv::Mat& ref16, const cv::Mat& def16, cv::Point corner) const {
        load(ws, i, ref16, def16, corner, corner);
    }
    void load(Workspace& ws, int i, const cv::Mat& ref16, const cv::Mat& def16, cv::Point corner,
              cv::Point defCorner) const;
    // Loads and conditions deformed patch i alone, at `corner` of `def16`.
    void loadDeformed(Workspace& ws, int i, const cv::Mat& def16, cv::Point corner) const;

private:
    struct Plans;
    void correlate(Workspace& ws, int count, PatchShift* out) const;
    void crossSpectrum(Workspace& ws, int first, int count) const;
    PatchShift peakOf(const Workspace& ws, int i) const;
    int n_;
    int batch_;
    std::unique_ptr<Plans> plans_;
    std::vector<float> window_;   // Hann taper, N x N
    std::vector<double> ramp_;    // x - (N - 1) / 2
};

}  // namespace pel
