#include "demo/demo_grid.h"

#include <opencv2/core.hpp>

#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "demo/demo_data.h"
#include "demo/sun_model.h"

namespace pel::demo {

namespace {

constexpr std::uint64_t kSeed = 20260617;
constexpr double kFull = 52000;  // 16-bit value of the undisturbed disk centre

struct GridDay {
    const char* name;   // file name, after ORVA's scan name
    const char* date;   // DATE-OBS, UTC
    int size;           // square image side
    double radius;
    cv::Point2d centre; // picture pixels, y from the top row
};

// One FITS disk as ORVA writes it: stored bottom row first, the centre row counted from the
// bottom of the picture.
void writeDisk(const std::string& d, const GridDay& day, std::uint64_t seed) {
    const SunModel sun(day.radius, seed);
    const cv::Mat u16 = to_u16_scaled(sun.render({day.size, day.size}, day.centre), kFull);
    const int cx = cvRound(day.centre.x);
    const int cy = day.size - 1 - cvRound(day.centre.y);
    const int r = static_cast<int>(day.radius);
    FitsHeader hdr;
    hdr.setText("DATE-OBS", day.date, "start of the scan, UTC");
    hdr.setInteger("CENTER_X", cx, "disk centre column");
    hdr.setInteger("CENTER_Y", cy, "disk centre row, from the bottom");
    hdr.setInteger("SOLAR_R", r, "disk radius");
    hdr.setInteger("ORVA_XC", cx);
    hdr.setInteger("ORVA_YC", cy);
    hdr.setInteger("ORVA_R", r);
    hdr.setInteger("ORVA_Y1", 0);
    hdr.setInteger("ORVA_Y2", day.size - 1);
    hdr.setInteger("ORVA_X1", 0);
    hdr.setInteger("ORVA_X2", day.size - 1);
    cv::Mat stored;
    cv::flip(u16, stored, 0);
    save_fits_image(join_path(d, day.name), stored, hdr, 16);
}

}  // namespace

std::string write_grid_demo(const std::string& dir) {
    const std::string d = make_demo_dir(dir, "grid");
    const GridDay days[] = {
        {"_sun_110237_recon.fits", "2026-06-14T11:02:37.120", 1000, 420, {506, 496}},
        {"_sun_0306_093012_recon.fits", "2026-03-06T09:30:12.500", 800, 330, {402, 397}},
        {"_sun_0908_141505_recon.fits", "2026-09-08T14:15:05", 800, 330, {398, 404}},
    };
    std::uint64_t seed = kSeed;
    for (const auto& day : days) writeDisk(d, day, seed++);
    print("demo :", d);
    return d;
}

}  // namespace pel::demo
