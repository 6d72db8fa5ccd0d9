/*
 * Reads both images, measures their displacement on the stacking run's patch grid, prints each
 * measured patch and a summary, and only then interpolates the field, so the patch lines appear
 * even when interpolation fails. The size check comes before any measuring, and the maps and
 * corrected image are written only after the field exists.
 */
#include "stack/distortion_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "stack/stack_run.h"

namespace pel {

namespace {

std::string decimal(double v) {
    // The comparison also holds for -0.0, which this assignment turns into +0.
    if (v == 0) v = 0;  // no "-0"
    char buf[512];
    // Fixed format with no precision gives the shortest digits that read back exactly; 512
    // characters hold even the largest double written out in full.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc()) return toText(v);
    return std::string(buf, res.ptr);
}

}  // namespace

// Lengths are sorted to take the median; with no samples the zeros stand. Example: lengths 1, 2,
// 3, 4 give median (2 + 3) / 2 = 2.5 and largest 4.
DistortionSummary summarize_distortion(const DistortionMeasurement& m) {
    DistortionSummary s;
    s.measured = static_cast<int>(m.samples.size());
    s.skipped = m.skipped();
    std::vector<double> len;
    len.reserve(m.samples.size());
    for (const auto& p : m.samples) len.push_back(std::hypot(p.dx, p.dy));
    if (len.empty()) return s;
    std::sort(len.begin(), len.end());
    const std::size_t n = len.size();
    s.median = n % 2 ? len[n / 2] : (len[n / 2 - 1] + len[n / 2]) / 2;
    s.largest = len.back();
    return s;
}

std::string distortion_line(const DistortionSample& s) {
    return std::to_string(s.x) + " " + std::to_string(s.y) + " " + decimal(s.dx) + " " + decimal(s.dy);
}

int report_distortion(const std::string& reference_name, const std::string& deformed_name,
                      std::optional<double> threshold, const std::optional<std::string>& maps_dir) {
    cv::Mat ref, def;
    try {
        // Only the reference reports its sample size, and only it sets the default threshold.
        int bits = 16;
        ref = read_plane_u16(reference_name, &bits);
        def = read_plane_u16(deformed_name);
        if (!threshold) threshold = stack_threshold(reference_name, bits);
    } catch (const IoError& e) {
        print(e.what());
        return 1;
    }
    // A field is measured between two images of one size, as in a stacking run: say so before
    // anything is measured or written.
    if (def.size() != ref.size()) {
        print(deformed_name, ": size", std::to_string(def.cols) + " x " + std::to_string(def.rows),
              "differs from the reference's", std::to_string(ref.cols) + " x " + std::to_string(ref.rows));
        return 1;
    }
    const DistortionMeasurement m = measure_distortion(ref, def, kPatchSize, kStepSize, *threshold);
    for (const auto& s : m.samples) printText(distortion_line(s) + "\n");
    const DistortionSummary sum = summarize_distortion(m);
    print("patches measured", sum.measured, "skipped", sum.skipped, "median", sum.median, "max", sum.largest);

    DisplacementField field;
    try {
        field = interpolate_field(m, ref.size());
    } catch (const DistortionError& e) {
        print(deformed_name, ":", e.what());
        return 1;
    }
    if (maps_dir) {
        std::error_code ec;
        // A failure to create the directory is kept in ec rather than thrown.
        std::filesystem::create_directories(*maps_dir, ec);
        // FITS keeps the bottom row first, so that the maps lie the right way up in any viewer.
        cv::Mat map32;
        // Each map is narrowed to 32-bit float, then mirrored top to bottom.
        field.dx_map.convertTo(map32, CV_32F);
        cv::flip(map32, map32, 0);
        save_fits_image(join_path(*maps_dir, "dx_map.fits"), map32, {}, 32);
        field.dy_map.convertTo(map32, CV_32F);
        cv::flip(map32, map32, 0);
        save_fits_image(join_path(*maps_dir, "dy_map.fits"), map32, {}, 32);
        // The deformed image, resampled through the measured field.
        save_png_image(join_path(*maps_dir, "corrected.png"), correct_image(def, field.dx_map, field.dy_map));
        print("maps written to", *maps_dir);
    }
    return 0;
}

}  // namespace pel
