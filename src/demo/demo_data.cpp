#include "demo/demo_data.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <opencv2/imgproc.hpp>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "demo/demo_grid.h"
#include "demo/demo_magnet.h"
#include "demo/demo_mosaic.h"
#include "demo/demo_ser.h"
#include "demo/demo_proc.h"
#include "demo/demo_specmap.h"
#include "demo/sun_model.h"

namespace pel::demo {

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 1000;         // disk images are 1000 x 1000: quick to write and to stack
constexpr double kRadius = 420;     // disk radius in pixels
constexpr double kFull = 52000;     // 16-bit value of the undisturbed disk centre
constexpr std::uint64_t kSeed = 20260614;

std::string utcText(int hour, int minute, int second, int millis) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "2026-06-14T%02d:%02d:%02d.%03d", hour, minute, second, millis);
    return buf;
}

// ORVA's contrast-enhanced companion.
cv::Mat claheOf(const cv::Mat& u16) {
    auto clahe = cv::createCLAHE(2.0, cv::Size(8, 8));
    cv::Mat out;
    clahe->apply(u16, out);
    return out;
}

// ORVA's prominence companion: the disk masked dark, the corona stretched.
cv::Mat protusOf(const cv::Mat& sun, cv::Point2d centre, double radius) {
    cv::Mat out(sun.size(), CV_32F);
    for (int y = 0; y < sun.rows; ++y)
        for (int x = 0; x < sun.cols; ++x) {
            const double d = std::hypot(x - centre.x, y - centre.y);
            const float v = sun.at<float>(y, x);
            out.at<float>(y, x) = d <= radius + 1 ? 0.08f : std::min(1.0f, v * 6.0f);
        }
    return to_u16_scaled(out, 60000);
}

void writeStackSeries(const std::string& dir) {
    // Six scans a minute apart, each deformed by its own seeing and blurred by a different amount,
    // so that stacking and the quality ranking have something to show.
    const std::string d = make_demo_dir(dir, "stack");
    SunModel sun(kRadius, kSeed);
    const double blur[] = {0.6, 1.8, 0.9, 2.6, 1.2, 1.5};
    for (int i = 0; i < 6; ++i) {
        const int hh = 9, mm = 15 + i, ss = 21 + 3 * i;
        char ser[64];
        std::snprintf(ser, sizeof ser, "sun_%02d%02d%02d", hh, mm, ss);
        const cv::Point2d centre(kSize / 2.0 + (i % 3) - 1, kSize / 2.0 + (i % 2));
        cv::Mat img = sun.render({kSize, kSize}, centre);
        if (i > 0) img = apply_displacement(img, seeing_field(img.size(), 2.5, 90, kSeed + 100 + i));
        cv::GaussianBlur(img, img, cv::Size(), blur[i]);
        cv::Mat noise(img.size(), CV_32F);
        cv::RNG(kSeed + 200 + i).fill(noise, cv::RNG::NORMAL, 0.0, 0.004);
        img += noise;
        const cv::Mat disk = to_u16_scaled(img, kFull);
        const std::string base = join_path(d, std::string("_") + ser);
        write_image(base + "_disk.png", disk);
        write_image(base + "_clahe.png", claheOf(disk));
        write_image(base + "_protus.png", protusOf(img, centre, kRadius));
        write_orva_log(base + "_log.txt", std::string(ser) + ".ser", cvRound(centre.x), cvRound(centre.y),
                       static_cast<int>(kRadius), 40, 960, 30, 970, utcText(hh, mm, ss, 250));
    }
    print("demo :", d);
}

void writeHelium(const std::string& dir) {
    // A disk in the helium line: low contrast, dark filaments, brightness falling across the scan.
    const std::string d = make_demo_dir(dir, "helium");
    const std::string comp = make_demo_dir(d, "Complements");
    SunModel sun(kRadius, kSeed + 11);
    SunLook look;
    look.limbDarkening = 0.15;
    look.granulation = 0.02;
    look.plage = 0.10;
    look.filament = 0.45;
    look.spot = 0.2;
    look.prominence = 0.05;
    const cv::Point2d centre(kSize / 2.0, kSize / 2.0);
    cv::Mat img = sun.render({kSize, kSize}, centre, look);
    for (int y = 0; y < img.rows; ++y) img.row(y) *= 0.75 + 0.35 * y / img.rows;  // transmission across the scan
    const cv::Mat u16 = to_u16_scaled(img, 30000);
    FitsHeader hdr;
    hdr.setInteger("CENTER_X", kSize / 2);
    hdr.setInteger("CENTER_Y", kSize / 2);
    hdr.setInteger("SOLAR_R", static_cast<int>(kRadius));
    hdr.setText("DATE-OBS", "2026-06-14T12:15:00.000");
    cv::Mat stored;
    cv::flip(u16, stored, 0);
    save_fits_image(join_path(d, "_he_121500_disk.fits"), stored, hdr, 16);
    // The continuum sum ORVA writes beside it: signed around 32767.
    SunLook cont;
    cont.plage = 0.05;
    cont.filament = 0;
    cont.prominence = 0;
    cv::Mat c = sun.render({kSize, kSize}, centre, cont);
    cv::flip(to_u16_scaled(c * 0.2 + 0.62, kFull), stored, 0);
    save_fits_image(join_path(comp, "_he_121500_sum.fits"), stored, hdr, 16);
    print("demo :", d);
}

}  // namespace

void write_anim_demo(const std::string& dir) {
    // A dated series: ten scans over about forty minutes, the surface turning slowly with the Sun,
    // unevenly spaced so that resampling in time has work to do.
    const std::string d = make_demo_dir(dir, "anim");
    SunModel sun(kRadius * 0.8, kSeed + 9);
    const int minutes[] = {0, 3, 7, 10, 14, 19, 23, 28, 33, 40};
    const int size = 800;
    for (int i = 0; i < 10; ++i) {
        SunLook look;
        look.rotation = minutes[i] * 0.35;
        const cv::Point2d centre(size / 2.0 + (i % 3), size / 2.0 - (i % 2));
        cv::Mat img = sun.render({size, size}, centre, look);
        img *= 0.95 + 0.01 * (i % 4);  // changing transparency
        const int mm = 5 + minutes[i];
        char ser[64];
        std::snprintf(ser, sizeof ser, "anim_14%02d00", mm);
        const std::string base = join_path(d, std::string("_") + ser);
        write_image(base + "_disk.png", to_u16_scaled(img, kFull));
        write_orva_log(base + "_log.txt", std::string(ser) + ".ser", cvRound(centre.x), cvRound(centre.y),
                       static_cast<int>(kRadius * 0.8), 20, size - 20, 20, size - 20, utcText(14, mm, 0, 500));
    }
    print("demo :", d);
}

std::string make_demo_dir(const std::string& base, const std::string& sub) {
    std::string d = join_path(base, sub);
    std::error_code ec;
    fs::create_directories(d, ec);
    if (ec) throw IoError("cannot create folder " + d + ": " + ec.message());
    return d;
}

void write_orva_log(const std::string& path, const std::string& serName, int cx, int cy, int radius, int y1, int y2,
                    int x1, int x2, const std::string& utc) {
    write_replacing(path, [&](const std::string& tmp) {
        std::ofstream out(tmp, std::ios::binary);
        out << "ORVA reconstruction log\n"
            << "Fichier serfile : " << serName << "\n"
            << "Date UTC : " << utc << "Z\n"
            << "Shift raie : 0\n"
            << "xcc,ycc,radius : " << cx << " " << cy << " " << radius << "\n"
            << "Coord y1,y2 x1,x2 : " << y1 << "," << y2 << " " << x1 << "," << x2 << "\n"
            << "Ratio SY/SX auto : 1.0000\n";
        return static_cast<bool>(out.flush());
    });
}

void write_demo_data(const std::string& dir) {
    // The folders the demo writes into; a folder that holds one of them without the demo's mark
    // holds someone's files of those names, which the demo must not write over.
    static const char* kParts[] = {"stack", "mosaic", "grid", "helium", "magnet", "anim", "specmap", "ser", "processing"};
    const std::string mark = join_path(dir, kDemoMark);
    std::error_code ec;
    if (fs::is_directory(dir, ec) && !fs::exists(mark, ec)) {
        std::string taken;
        for (const char* part : kParts)
            if (fs::exists(join_path(dir, part), ec)) taken += std::string(taken.empty() ? "" : ", ") + part + "/";
        if (!taken.empty())
            throw IoError("cannot write the demo data into " + dir + ": it holds " + taken +
                          " that the demo did not write; give an empty or new folder");
    }
    fs::create_directories(dir, ec);
    if (ec) throw IoError("cannot create folder " + dir + ": " + ec.message());
    write_replacing(mark, [](const std::string& tmp) {
        return static_cast<bool>(std::ofstream(tmp) << "Pelorin's demo data: pelorin-cli samples writes over this folder's files.\n");
    });
    writeStackSeries(dir);
    write_mosaic_demo(dir);
    write_grid_demo(dir);
    writeHelium(dir);
    write_magnet_demo(dir);
    write_anim_demo(dir);
    write_specmap_demo(dir);
    write_demo_ser(dir);
    write_processing_demo(dir);
}

}  // namespace pel::demo
