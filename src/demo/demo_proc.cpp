#include "demo/demo_proc.h"

#include <cmath>
#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "demo/demo_data.h"
#include "demo/sun_model.h"

namespace pel::demo {

namespace {

constexpr std::uint64_t kSeed = 20260615;

// A scan as the camera records it: the disk, light scattered just off the limb and read noise, so
// that the sky spreads over a few levels as it does in real images.
cv::Mat observed(const SunModel& sun, cv::Size size, cv::Point2d centre, const SunLook& look, std::uint64_t seed) {
    cv::Mat img = sun.render(size, centre, look);
    for (int y = 0; y < img.rows; ++y) {
        float* p = img.ptr<float>(y);
        for (int x = 0; x < img.cols; ++x) {
            const double off = std::hypot(x - centre.x, y - centre.y) - sun.radius();
            if (off > 0) p[x] += static_cast<float>(0.03 * std::exp(-off / 35.0));
        }
    }
    cv::Mat noise(img.size(), CV_32F);
    cv::RNG(seed).fill(noise, cv::RNG::NORMAL, 0.0, 0.006);
    img += noise;
    cv::max(img, 0, img);
    return img;
}

}  // namespace

void write_processing_demo(const std::string& dir) {
    const std::string d = make_demo_dir(dir, "processing");

    const int size = 1000;
    const double radius = 430;
    const cv::Point2d centre(size / 2.0, size / 2.0);
    // Disk centres at 8-bit levels of about 75, 150 and 235: the automatic colour choice takes
    // calcium, H-alpha and pale for them.
    const struct {
        const char* ser;
        double full;
        double limb;
        int hour;
    } disks[] = {{"ca_083000", 75 * 256, 0.35, 8}, {"ha_090000", 150 * 256, 0.25, 9}, {"wl_093000", 235 * 256, 0.15, 9}};
    int i = 0;
    for (const auto& k : disks) {
        SunModel sun(radius, kSeed + static_cast<std::uint64_t>(i));
        SunLook look;
        look.limbDarkening = k.limb;
        look.plage = 0.12;
        const cv::Mat img = observed(sun, {size, size}, centre, look, kSeed + 10 + static_cast<std::uint64_t>(i));
        const std::string base = join_path(d, std::string("_") + k.ser);
        write_image(base + "_disk.png", to_u16_scaled(img, k.full));
        char utc[64];
        std::snprintf(utc, sizeof utc, "2026-06-15T%02d:%02d:00.000", k.hour, i == 1 ? 0 : 30);
        write_orva_log(base + "_log.txt", std::string(k.ser) + ".ser", size / 2, size / 2, static_cast<int>(radius), 40,
                       size - 40, 40, size - 40, utc);
        ++i;
    }

    // A wider than high scan whose brightness drifts across the columns (the slit's transmission
    // changing during the scan), centred, with its radius in the header.
    const cv::Size wide(1200, 900);
    const double r = 400;
    SunModel sun(r, kSeed + 5);
    SunLook look;
    look.limbDarkening = 0.3;
    cv::Mat img = observed(sun, wide, {wide.width / 2.0, wide.height / 2.0}, look, kSeed + 20);
    for (int x = 0; x < img.cols; ++x) img.col(x) *= 0.7 + 0.5 * std::pow(std::sin(x * 0.004), 2);
    FitsHeader hdr;
    hdr.setInteger("CENTER_X", wide.width / 2);
    hdr.setInteger("CENTER_Y", wide.height / 2);
    hdr.setInteger("SOLAR_R", static_cast<int>(r));
    hdr.setText("DATE-OBS", "2026-06-15T10:00:00.000");
    cv::Mat stored;
    cv::flip(to_u16_scaled(img, 42000), stored, 0);  // FITS keeps the bottom row first
    save_fits_image(join_path(d, "_drift_100000_disk.fits"), stored, hdr, 16);
    print("demo :", d);
}

}  // namespace pel::demo
