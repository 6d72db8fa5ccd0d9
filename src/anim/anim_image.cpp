/*
 * Reads the images of an animation series and what they carry about themselves. FITS files,
 * recognised by extension, go through read_fits_image and come out 8- or 16-bit; other files go
 * through read_image. FITS headers supply the observation time and disk centre; other images take
 * their centre from the log beside them, located by anim_log_of.
 */
#include "anim/anim_image.h"

#include <cctype>
#include <ctime>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/orva.h"
#include "grid/solar_angles.h"

namespace pel {

namespace {

// A FITS image upright, in the sample types the animation works in.
cv::Mat fitsPicture(const std::string& path) {
    cv::Mat img = read_fits_image(path).image;
    // 8- and 16-bit samples are returned unchanged; any other depth is rescaled by to_u16_scaled.
    if (img.depth() == CV_8U || img.depth() == CV_16U) return img;
    return to_u16_scaled(img, path);
}

}  // namespace

bool anim_is_fits(const std::string& path) {
    std::string ext = get_extension(path);
    // Lowercased, so "FITS" and "Fit" match too.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "fits" || ext == "fit" || ext == "fts";
}

cv::Mat anim_read(const std::string& path) { return anim_is_fits(path) ? fitsPicture(path) : read_image(path); }

cv::Mat anim_read_region(const std::string& path, const std::function<cv::Rect(int, int)>& region) {
    if (!anim_is_fits(path)) return read_image_region(path, region);
    const cv::Mat img = fitsPicture(path);
    // The callback receives rows first, then columns; the result is cut to the image, and the
    // returned view shares the whole decoded image.
    const cv::Rect r = region(img.rows, img.cols) & cv::Rect(0, 0, img.cols, img.rows);
    if (r.empty()) throw IoError(path + ": the region lies outside the image");
    return img(r);
}

std::optional<std::int64_t> fits_obs_time(const std::string& path) {
    if (!anim_is_fits(path)) return std::nullopt;
    try {
        const auto text = read_fits_image(path).header.text("DATE-OBS");
        if (!text) return std::nullopt;
        const grid::ObsDate d = grid::parse_obs_date(*text);
        std::tm tm{};
        tm.tm_year = d.year - 1900;
        tm.tm_mon = d.month - 1;
        tm.tm_mday = d.day;
        tm.tm_hour = d.hour;
        tm.tm_min = d.minute;
        tm.tm_sec = static_cast<int>(d.second);  // whole seconds, as the logs' times
        // mktime reads the fields as local civil time, with -1 letting it choose daylight saving
        // itself; fractional seconds are dropped, 12.9 becoming 12.
        tm.tm_isdst = -1;
        const std::time_t t = std::mktime(&tm);
        if (t == static_cast<std::time_t>(-1)) return std::nullopt;
        return static_cast<std::int64_t>(t);
    } catch (const std::exception&) {
        return std::nullopt;  // an unreadable file or date: no time
    }
}

std::string anim_log_of(const std::string& image) {
    const auto dot = image.find_last_of('.');
    const auto slash = image.find_last_of('/');
    // Only a dot after the last slash starts an extension: "a.b/img" has none and is passed whole.
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return get_baseline(hasExt ? image.substr(0, dot) : image) + "_log.txt";
}

std::optional<cv::Point2d> logged_centre(const std::string& path, int rows) {
    if (anim_is_fits(path)) {
        try {
            // ORVA counts CENTER_Y in stored rows, the bottom of the picture first.
            const FitsHeader hdr = read_fits_image(path).header;
            const auto cx = hdr.number("CENTER_X"), cy = hdr.number("CENTER_Y");
            // The row count is flipped from the bottom: in a 1000-row image CENTER_Y 0 becomes row
            // 999. A FITS image lacking either keyword goes on to its log; one that cannot be read
            // gets no centre.
            if (cx && cy) return cv::Point2d(*cx, rows - 1 - *cy);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    const std::string log = anim_log_of(path);
    if (!file_exist(log)) return std::nullopt;
    const LogGeometry g = decode_log(log);
    if (!g.diskRead()) return std::nullopt;
    try {
        return cv::Point2d(LogGeometry::asDouble(g.cx), LogGeometry::asDouble(g.cy));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace pel
