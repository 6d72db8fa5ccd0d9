#pragma once
// Measuring and correcting the local distortion between two images of the Sun.
//
// Successive scans of a spectroheliograph never superpose exactly: scan speed, seeing and guiding
// deform each image locally. The displacement of a deformed image against a reference is measured
// on a grid of small patches by FFT cross-correlation, the scattered measurements are interpolated
// into a field for every pixel (Delaunay triangulation and Clough–Tocher cubic, 0 outside the
// hull of the measured patch centres), and the deformed image is resampled through that field.
//
// Sign convention: a displacement (dx, dy) at a pixel means that the content found at (x, y) in
// the reference lies at (x - dx, y - dy) in the deformed image.

#include <QFuture>
#include <opencv2/core.hpp>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "stack/patch_shift.h"

namespace pel {

class CloughTocher;
struct Triangulation;

// Parameters of the stacking run: 32-pixel patches every 10 pixels; a patch is measured only
// when it lies wholly on the bright disk (smallest 16-bit value at least 1000).
constexpr int kPatchSize = 32;
constexpr int kStepSize = 10;
constexpr int kIntensityThreshold = 1000;

// The distortion could not be measured: too few patches qualified (fewer than three measured
// centres, or all on one line), so no field can be interpolated.
class DistortionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a PNG or JPEG image as one plane of unsigned 16-bit values (8-bit values are kept as
// they are). Throws IoError when the file cannot be read or has more than one plane. The stored
// sample size (8 or 16) goes to `bits` when given.
cv::Mat read_plane_u16(const std::string& file_name, int* bits = nullptr);

// Displacement of one N x N patch pair (any single-plane numeric type, taken as double; no window,
// no mean removal): peak of the circular FFT cross-correlation, centred lags, first maximum in
// row order, parabola refinement per axis. Two flat patches give (-N/2, -N/2).
PatchShift cross_correlation_shift_fft(const cv::Mat& patch_ref, const cv::Mat& patch_def);

// One measured patch: its centre (corner + patch_size / 2) and its displacement.
struct DistortionSample {
    int x = 0;
    int y = 0;
    double dx = 0;
    double dy = 0;
};

struct DistortionMeasurement {
    std::vector<DistortionSample> samples;  // in grid order: row by row of corners
    int corners = 0;                        // grid corners visited
    int skipped() const { return corners - static_cast<int>(samples.size()); }
};

// The Delaunay triangulation of measured patch centres, and the Clough–Tocher geometry built on
// it. In a stacking run every image is measured on the patches that are bright in the reference,
// so all fields of a series share one triangulation, and triangulating tens of thousands of
// centres (qhull, one core) takes longer than everything else of a pair: the run owns one
// SeriesTriangulation, starts it on another thread from the reference alone, and passes it to
// every measurement and correction. A single pair makes its own.
class SeriesTriangulation {
public:
    SeriesTriangulation();
    // Waits for a triangulation under way.
    ~SeriesTriangulation();
    SeriesTriangulation(const SeriesTriangulation&) = delete;
    SeriesTriangulation& operator=(const SeriesTriangulation&) = delete;

    // Starts triangulating the points on another thread and returns at once; nothing happens
    // when they are the set held or being triangulated already.
    void prepare(std::vector<double> x, std::vector<double> y);
    // The measured centres of `m`.
    void prepare(const DistortionMeasurement& m);
    // The centres of the patches that measure_distortion() measures on images of the
    // reference's size, before any of them is measured.
    void prepare(const cv::Mat& reference, int patch_size, int step_size, double intensity_threshold);
    // A triangulation is being made on the other thread (measuring then leaves it one core).
    bool busy() const;
    // Whether correcting `m` would still wait for its triangulation.
    bool ready(const DistortionMeasurement& m) const;

    // The triangulation of the points: the one held or under way (waited for), else made here.
    // Throws DistortionError when none exists.
    std::shared_ptr<const Triangulation> of(const std::vector<double>& x, const std::vector<double>& y);
    // An interpolant on a triangulation of `of()`: the one kept when it is on the same one, so
    // that a series sets up its geometry once. Given back after use; never shared by two callers.
    std::unique_ptr<CloughTocher> takeInterpolant(const std::shared_ptr<const Triangulation>& tri);
    void giveBack(std::unique_ptr<CloughTocher> ct);

private:
    struct Made {
        std::shared_ptr<const Triangulation> tri;
        std::exception_ptr error;
    };
    mutable std::mutex mutex_;
    std::vector<double> x_, y_;
    QFuture<Made> made_;
    std::unique_ptr<CloughTocher> kept_;
};

// Measures the patches of a pair of CV_16U single-plane images. Corners (x, y) run over
// multiples of step_size below the reference's width and height, row by row. A corner is skipped
// when its patch passes the reference's border, when the deformed image is too small to hold it,
// or when the smallest reference value in it is below intensity_threshold. Uses both cores, or
// this thread alone while `beside` is triangulating on the other.
DistortionMeasurement measure_distortion(const cv::Mat& reference, const cv::Mat& deformed, int patch_size,
                                         int step_size, double intensity_threshold,
                                         const SeriesTriangulation* beside = nullptr);

// The two maps of a displacement field, CV_64F, one value per pixel of the reference.
struct DisplacementField {
    cv::Mat dx_map;
    cv::Mat dy_map;
};

// Interpolates the measured dx and dy over an image of `size` (one triangulation for both).
// Throws DistortionError when no triangulation exists.
DisplacementField interpolate_field(const DistortionMeasurement& m, cv::Size size);
// The same into `field`, reusing its maps' memory when they have the size already, and the
// triangulation of `tri` (a series).
void interpolate_field(const DistortionMeasurement& m, cv::Size size, DisplacementField& field,
                       SeriesTriangulation& tri);

// Clough–Tocher interpolation of scattered values over every pixel (column x, row y) of an image
// of `image_shape`; 0 outside the convex hull of the points. Returns CV_64F. Throws
// DistortionError when no triangulation exists (fewer than three points, or all on one line).
cv::Mat interpolate_displacement(const std::vector<double>& x_values, const std::vector<double>& y_values,
                                 const std::vector<double>& displacement_values, cv::Size image_shape);

// Measures the field of `deformed` against `reference` (both CV_16U, one plane).
DisplacementField find_distorsion(const cv::Mat& reference, const cv::Mat& deformed, int patch_size, int step_size,
                                  double intensity_threshold);
// The same into `field` (its maps reused in a series), returning the measured patches. The
// measured centres are triangulated on another core while the patches are correlated.
DistortionMeasurement find_distorsion(const cv::Mat& reference, const cv::Mat& deformed, int patch_size,
                                      int step_size, double intensity_threshold, DisplacementField& field);

// The same, reading both files with read_plane_u16. Throws IoError or DistortionError.
DisplacementField find_distorsion(const std::string& reference_name, const std::string& deformed_name,
                                  int patch_size, int step_size, double intensity_threshold);

// Measures `deformed` against `reference` like find_distorsion() and resamples each of `images`
// (the deformed image and its companions, CV_16U or CV_8U of the reference's size) through the
// field as correct_image() does, row by row without holding the field maps; `corrected` receives
// one CV_16U image per entry (buffers reused). Returns the measured patches. Throws
// DistortionError when no field can be interpolated.
DistortionMeasurement measure_and_correct(const cv::Mat& reference, const cv::Mat& deformed, int patch_size,
                                          int step_size, double intensity_threshold,
                                          const std::vector<cv::Mat>& images, std::vector<cv::Mat>& corrected);

// The same with the triangulation of a series.
DistortionMeasurement measure_and_correct(const cv::Mat& reference, const cv::Mat& deformed, int patch_size,
                                          int step_size, double intensity_threshold,
                                          const std::vector<cv::Mat>& images, std::vector<cv::Mat>& corrected,
                                          SeriesTriangulation& tri);

// The second half of measure_and_correct(), for a series: resamples `images` (of `size`) through
// the field of `m`, with the triangulation of `tri` (prepared from `m` or the reference
// beforehand, or made here). Throws DistortionError when no field can be interpolated. A field
// whose measured shifts are all negligible (an image measured against itself) moves no pixel:
// such images are copied as they are, without waiting for the triangulation.
void correct_measured(const DistortionMeasurement& m, cv::Size size, const std::vector<cv::Mat>& images,
                      std::vector<cv::Mat>& corrected, SeriesTriangulation& tri);

// Resamples a CV_16U or CV_8U single-plane image through the field: output pixel (x, y) is the
// bilinear value of the input at (x - dx, y - dy), the input extended by repeating its border,
// rounded to the nearest integer (halves upward). Returns CV_16U of the input's size. Throws
// std::invalid_argument when the maps are not CV_64F of the image's size.
cv::Mat correct_image(const cv::Mat& image, const cv::Mat& dx_map, const cv::Mat& dy_map);
// The same into `out` (reused when it has the size and type already; must not be `image`).
void correct_image(const cv::Mat& image, const cv::Mat& dx_map, const cv::Mat& dy_map, cv::Mat& out);

// The same, reading the file with read_plane_u16.
cv::Mat correct_image_png(const std::string& input_name, const cv::Mat& dx_map, const cv::Mat& dy_map);

}  // namespace pel
