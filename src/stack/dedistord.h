#pragma once
// Measuring and correcting the local distortion between two images of the Sun.
//
// Successive scans of a spectroheliograph never superpose exactly: scan speed, seeing and guiding
// deform each image locally. The displacement of a deformed image against a reference is measured
// on a grid of small patches by FFT cross-correlation, the scattered measurements are interpolated
// into a field for every pixel (Clough–Tocher cubic over the grid of patch centres, extended
// smoothly beyond the measured grid), and the deformed image is resampled through that field.
//
// Sign convention: a displacement (dx, dy) at a pixel means that the content found at (x, y) in
// the reference lies at (x - dx, y - dy) in the deformed image.

#include <opencv2/core.hpp>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "stack/grid_field.h"
#include "stack/patch_shift.h"

namespace pel {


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

// Displacement of one N x N patch pair (any single-plane numeric type, taken as double; each
// levelled and tapered): peak of the circular FFT cross-correlation, centred lags, first maximum
// in row order, parabola refinement per axis. Two flat patches give (-N/2, -N/2) with a peak of 0.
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
    int patch = kPatchSize;                 // the grid the samples lie on
    int step = kStepSize;
    int rejected = 0;                       // measured, but not clearly (counted in skipped())
    int skipped() const { return corners - static_cast<int>(samples.size()); }
};

// What a series keeps from pair to pair: the field's grid, its triangulation and the
// Clough–Tocher geometry on it, which depend only on the images' size, set up once.
class SeriesGrid {
public:
    SeriesGrid();
    ~SeriesGrid();
    SeriesGrid(const SeriesGrid&) = delete;
    SeriesGrid& operator=(const SeriesGrid&) = delete;
    // The field of `grid`, kept while the grid stays the same.
    GridField& field(const PatchGrid& grid);

private:
    std::unique_ptr<GridField> field_;
};

// Measures the patches of a pair of CV_16U single-plane images. Corners (x, y) run over
// multiples of step_size below the reference's width and height, row by row. A corner is skipped
// when its patch passes the reference's border, when the deformed image is too small to hold it,
// or when the smallest reference value in it is below intensity_threshold. Each patch is measured
// twice: the second time the deformed patch is cut where the first measurement found its content,
// so that the taper of the patches does not pull the result towards zero. A patch whose peak is
// weak or ambiguous, or whose result differs by more than a pixel from the median of its
// neighbours, is rejected (counted in `rejected` and skipped). An image measured against itself
// (the same pixels, as the first image of a series is) is not correlated: each patch stays in
// place, unless it is flat once levelled.
DistortionMeasurement measure_distortion(const cv::Mat& reference, const cv::Mat& deformed, int patch_size,
                                         int step_size, double intensity_threshold);

// The two maps of a displacement field, CV_64F, one value per pixel of the reference.
struct DisplacementField {
    cv::Mat dx_map;
    cv::Mat dy_map;
};

// The field of a measurement over an image of `size`: the measured dx and dy on the grid of
// patch centres, the grid's other nodes filled by a smooth extension of the measured ones
// (extend_unmeasured), Clough–Tocher between the nodes, and beyond the outer nodes the value of
// the nearest point of the grid. The limb and the sky around it thus move with the disk's edge.
// Throws DistortionError when fewer than three patches were measured or all on one line.
DisplacementField interpolate_field(const DistortionMeasurement& m, cv::Size size);
// The same into `field`, reusing its maps' memory when they have the size already, and the
// grid of `series`.
void interpolate_field(const DistortionMeasurement& m, cv::Size size, DisplacementField& field,
                       SeriesGrid& series);

// Clough–Tocher interpolation of scattered values over every pixel (column x, row y) of an image
// of `image_shape` (Delaunay triangulation, gradients of least curvature); 0 outside the convex
// hull of the points. Returns CV_64F. Throws
// DistortionError when no triangulation exists (fewer than three points, or all on one line).
cv::Mat interpolate_displacement(const std::vector<double>& x_values, const std::vector<double>& y_values,
                                 const std::vector<double>& displacement_values, cv::Size image_shape);

// Measures the field of `deformed` against `reference` (both CV_16U, one plane).
DisplacementField find_distorsion(const cv::Mat& reference, const cv::Mat& deformed, int patch_size, int step_size,
                                  double intensity_threshold);
// The same into `field` (its maps reused in a series), returning the measured patches.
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

// The same with the grid of a series.
DistortionMeasurement measure_and_correct(const cv::Mat& reference, const cv::Mat& deformed, int patch_size,
                                          int step_size, double intensity_threshold,
                                          const std::vector<cv::Mat>& images, std::vector<cv::Mat>& corrected,
                                          SeriesGrid& series);

// The second half of measure_and_correct(), for a series: resamples `images` (of `size`) through
// the field of `m`. Throws DistortionError when no field can be interpolated. A field whose
// measured shifts are all negligible (an image measured against itself) moves no pixel: such
// images are copied as they are.
void correct_measured(const DistortionMeasurement& m, cv::Size size, const std::vector<cv::Mat>& images,
                      std::vector<cv::Mat>& corrected, SeriesGrid& series);

// Resamples a CV_16U or CV_8U single-plane image through the field: output pixel (x, y) is the
// value of the input at (x - dx, y - dy) by cubic convolution (Keys, a = -1/2: sharp, and exact
// on linear ramps), the input extended by repeating its border, rounded to the nearest integer
// (halves upward) and kept within 0..65535. Returns CV_16U of the input's size. Throws
// std::invalid_argument when the maps are not CV_64F of the image's size.
cv::Mat correct_image(const cv::Mat& image, const cv::Mat& dx_map, const cv::Mat& dy_map);
// The same into `out` (reused when it has the size and type already; must not be `image`).
void correct_image(const cv::Mat& image, const cv::Mat& dx_map, const cv::Mat& dy_map, cv::Mat& out);

// The same, reading the file with read_plane_u16.
cv::Mat correct_image_png(const std::string& input_name, const cv::Mat& dx_map, const cv::Mat& dy_map);

}  // namespace pel
