#pragma once
// The images of an animation series as the animation reads them: ORVA's PNG (or TIFF, JPEG) disk
// images and its FITS images, and what a series learns about each image from its log or its
// FITS header (observation time, disk centre).

#include <cstdint>
#include <functional>
#include <opencv2/core.hpp>
#include <optional>
#include <string>

namespace pel {

// Whether the animation reads `path` as a FITS image (extension "fits", "fit" or "fts").
bool anim_is_fits(const std::string& path);

// An image of the series as stored, row 0 at the top of the picture: PNG, TIFF and JPEG as
// read_image gives them; FITS with its rows turned upright, 8- and 16-bit samples kept and any
// other sample type brought to 0..65535 (to_u16_scaled). Throws IoError naming the file.
cv::Mat anim_read(const std::string& path);

// The part region(rows, cols) of such an image (cut at its borders): of a PNG only the rows down
// to the region's last one are decoded. Throws as anim_read, and IoError for an empty region.
cv::Mat anim_read_region(const std::string& path, const std::function<cv::Rect(int, int)>& region);

// The observation time of a FITS image from its DATE-OBS keyword (UTC), in the seconds the logs'
// times are read in (the UTC fields taken as civil time, as get_serialtime_from_log does), so
// that logged and FITS times of one series compare. nullopt when the file is not FITS or has no
// readable DATE-OBS.
std::optional<std::int64_t> fits_obs_time(const std::string& path);

// The disk centre of an image of `rows` rows as ORVA gives it, in picture pixels (x = column,
// y = row from the top, the centre of pixel (c, j) at (c, j)): the CENTER_X / CENTER_Y keywords of
// a FITS image (counted from its bottom row), else the disk line of its log beside it (the log's
// row counted from the top, as ORVA's PNG images are). nullopt when neither gives one; a missing
// log prints nothing, a log without a readable disk line prints decode_log's line.
std::optional<cv::Point2d> logged_centre(const std::string& path, int rows);

// The log of an image: its path without extension through the base-name rule, + "_log.txt".
std::string anim_log_of(const std::string& image);

}  // namespace pel
