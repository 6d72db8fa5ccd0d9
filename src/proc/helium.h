#pragma once
// Helium line processing: the disk of a helium-line image made even row by row, optionally with a
// part of ORVA's summed continuum added back, and blended into the stretched image through a soft
// edge at the limb so that the limb and what lies beyond it stay as they were.

#include <opencv2/core.hpp>
#include <optional>
#include <string>

namespace pel::proc {

// FITS data are stretched between their 99.99th percentile and 0 after a shift to a minimum of
// 100 (a floor that keeps the darkest sky above 0 in the ratio steps).
inline constexpr double kStretchPercentile = 99.99;
inline constexpr int kFitsFloor = 100;
// ORVA's continuum sum is signed data around 32767; 0.8 of its excess is added to the disk.
inline constexpr double kContinuumWeight = 0.8;
inline constexpr int kContinuumOffset = 32767;
// The corrected disk is used fully up to the limb (R) and fades out over the next 15 pixels,
// reaching the stretched image at R + 15.
inline constexpr int kFeather = 15;
// The disk's level, which the normalisation brings to 65535: a high percentile of the disk, so
// that a few bright pixels (a flare, a plage) do not darken the whole disk.
inline constexpr double kDiskLevelPercentile = 99.5;

// Clamps `image` at `upper` in place and returns (value - lower) * 65535 / (upper - lower) as
// CV_64F (double precision, as every later step computes), negative results set to 0. One plane, any depth. Throws std::invalid_argument when upper
// is not above lower.
cv::Mat seuil_image_force(cv::Mat& image, double upper, double lower);

// A CV_64F mask of height x width whose value at column x, row y is
// (radius + feather - d) / feather clamped to 0..1, d the distance to (cx, cy): 1 up to `radius`,
// falling linearly to 0 at radius + feather.
cv::Mat create_circular_mask(int height, int width, double cx, double cy, double radius, double feather);

// mask * foreground + (1 - mask) * background in double precision, truncated and clamped to
// 0..65535. Three one-plane images of one size, any depths. Returns CV_16U.
cv::Mat blend_images(const cv::Mat& background, const cv::Mat& foreground, const cv::Mat& mask);

// The stretch before the correction. For FITS data: shift to a minimum of 100 (16-bit,
// saturating), then seuil_image_force between the 99.99th percentile (whole number) and 0, which
// gives CV_64F. Otherwise the image as unsigned 16-bit, unstretched. One plane.
cv::Mat helium_stretch(const cv::Mat& image, bool fits);

// Everything after the stretch, for a disk of radius R centred in the image: row-median
// correction (with `limb`, after dividing the disk by its own radial profile), the continuum
// added when `continuum` is not empty (CV_16U of the same size), normalisation by the disk's
// level to 0..65535 (a disk that is 0 everywhere stays black) and the blend: the corrected disk
// up to R, each row's correction fading out over the 15 pixels beyond, the stretched image from
// R + 15. Returns CV_16U.
cv::Mat helium_process(const cv::Mat& stretched, int radius, const cv::Mat& continuum = {}, bool limb = false);

// The name of the continuum sum ORVA writes beside an image: the file name up to its first dot,
// less its last 5 characters (the "_disk" of ORVA's names), + "_sum.fits".
std::string continuum_name(const std::string& image_path);

// Reads the continuum of `image_path` from `working_dir`/Complements, else `working_dir`, printing
// the first path tried. A file that cannot be read, has colour planes or another size than
// `size` does not count. When none fits, prints "Erreur ouverture fichier : " with the second path
// and returns nullopt. The image comes back as CV_16U.
std::optional<cv::Mat> read_continuum(const std::string& image_path, const std::string& working_dir, cv::Size size);

// The helium action on the image as read from `file_proc`: stretch ("fits" files), radius look-up
// (SOLAR_R of a FITS file, the ORVA log in `working_dir` for a PNG, the disk measured on the image
// by Otsu's threshold for a TIFF), optional continuum, process.
// Returns nullopt when it cannot run, the reason already printed: a colour image, a radius of 0
// ("Erreur lecture rayon du disque"), a missing continuum. A file whose extension is none of
// "fits", "png", "tif" and "tiff" has no radius: nullopt without a line.
std::optional<cv::Mat> helium_action(const cv::Mat& original, const std::string& file_proc,
                                     const std::string& working_dir, bool add_continuum, bool limb = false);

}  // namespace pel::proc
