#include "demo/demo_magnet.h"

#include <cmath>
#include <cstdio>
#include <opencv2/imgproc.hpp>

#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "demo/demo_data.h"
#include "demo/sun_model.h"

namespace pel::demo {

namespace {

constexpr std::uint64_t kSeed = 20260614 + 5;
constexpr double kFull = 52000;     // 16-bit value of the undisturbed disk centre in the line core
constexpr double kWing = 0.8;       // the wings of the line are a little darker than the continuum
constexpr double kDoppler = 0.03;   // wing imbalance from the solar rotation at the limb
constexpr int kDrift = 3;           // the disk wanders by up to this many pixels between scans

// Longitudinal field as a fraction of V / I: the demo's bipolar region on top of the weaker fields
// of the model Sun's own active regions, seen foreshortened (times mu) towards the limb.
cv::Mat fieldMap(const SunModel& sun, const MagnetDemoLayout& lay, cv::Size size, cv::Point2d centre) {
    cv::Mat f = sun.field(size, centre) * 0.35;
    // Each pole: a compact core (the spot's umbra for the positive one) with a few fragments of
    // flux trailing around it.
    cv::Mat poles = cv::Mat::zeros(size, CV_32F);
    cv::RNG rng(kSeed + 1);
    const std::pair<cv::Point2d, double> cores[] = {{lay.positive, 1.0}, {lay.negative, -1.0}};
    for (const auto& [at, sign] : cores) {
        cv::circle(poles, centre + at, cvRound(lay.poleRadius), cv::Scalar(sign), cv::FILLED, cv::LINE_AA);
        for (int i = 0; i < 7; ++i) {
            const cv::Point2d frag(rng.gaussian(lay.poleRadius * 1.3), rng.gaussian(lay.poleRadius * 0.9));
            cv::circle(poles, centre + at + frag, cvRound(lay.poleRadius * rng.uniform(0.2, 0.45)),
                       cv::Scalar(sign * rng.uniform(0.4, 0.8)), cv::FILLED, cv::LINE_AA);
        }
    }
    cv::GaussianBlur(poles, poles, cv::Size(), lay.poleRadius * 0.4);
    f += poles;
    f = cv::min(cv::max(f, -1.0), 1.0) * lay.poleFraction;
    const double r = lay.radius;
    for (int y = 0; y < size.height; ++y) {
        float* row = f.ptr<float>(y);
        for (int x = 0; x < size.width; ++x) {
            const double d2 = (std::pow(x - centre.x, 2) + std::pow(y - centre.y, 2)) / (r * r);
            row[x] *= static_cast<float>(d2 < 1 ? std::sqrt(1 - d2) : 0.0);
        }
    }
    return f;
}

// A sunspot at the positive pole: umbra and penumbra darkening the intensity.
void addSpot(cv::Mat& img, cv::Point2d at, double radius) {
    cv::Mat dark = cv::Mat::zeros(img.size(), CV_32F);
    cv::circle(dark, at, cvRound(radius * 0.9), cv::Scalar(0.35), cv::FILLED, cv::LINE_AA);
    cv::circle(dark, at, cvRound(radius * 0.45), cv::Scalar(0.7), cv::FILLED, cv::LINE_AA);
    cv::GaussianBlur(dark, dark, cv::Size(), 1.5);
    img = img.mul(1.0 - dark);
}

}  // namespace

MagnetDemoLayout magnet_demo_layout() { return {}; }

std::string write_magnet_demo(const std::string& dir) {
    const std::string d = make_demo_dir(dir, "magnet");
    const MagnetDemoLayout lay = magnet_demo_layout();
    const int size = lay.size;
    // The Sun is drawn once on a canvas a little larger than a scan; each scan is a window of it,
    // moved by the drift of the disk, so every file has its own centre.
    const int canvas = size + 2 * kDrift;
    const cv::Point2d mid(canvas / 2, canvas / 2);
    SunModel sun(lay.radius, kSeed);
    SunLook look;
    look.prominence = 0.05;
    cv::Mat intensity = sun.render({canvas, canvas}, mid, look);
    addSpot(intensity, mid + lay.positive, lay.poleRadius);
    const cv::Mat field = fieldMap(sun, lay, {canvas, canvas}, mid);
    // The rotation shifts the line: the blue wing is darker on the approaching (east, left) limb.
    cv::Mat tilt(canvas, canvas, CV_32F);
    for (int y = 0; y < canvas; ++y)
        for (int x = 0; x < canvas; ++x)
            tilt.at<float>(y, x) = static_cast<float>(kDoppler * std::clamp((x - mid.x) / lay.radius, -1.0, 1.0));

    struct Pol {
        const char* root;
        double sign;  // the analyser passes +V (right) or -V (left)
    };
    const Pol pols[] = {{"droite_", 1.0}, {"gauche_", -1.0}};
    int scan = 0;
    for (const auto& p : pols) {
        for (int k = 1; k <= lay.count; ++k) {
            for (const char* wing : {"b-", "r-"}) {
                const bool blue = wing[0] == 'b';
                // Stokes V changes sign from the blue to the red wing; the analyser picks I + V or I - V.
                const double v = p.sign * (blue ? 1.0 : -1.0);
                cv::Mat img = intensity.mul(1.0 + (blue ? 1.0 : -1.0) * tilt).mul(1.0 + v * field) * kWing;
                cv::Mat noise(img.size(), CV_32F);
                cv::RNG(kSeed + 31 * scan).fill(noise, cv::RNG::NORMAL, 0.0, 0.003);
                img += noise;
                const int dx = (scan * 5) % (2 * kDrift + 1) - kDrift;
                const int dy = (scan * 3 + 1) % (2 * kDrift + 1) - kDrift;
                const cv::Mat window = img(cv::Rect(kDrift - dx, kDrift - dy, size, size));
                const int cx = static_cast<int>(mid.x) - kDrift + dx;  // picture column and row of the centre
                const int cy = static_cast<int>(mid.y) - kDrift + dy;
                cv::Mat stored;
                cv::flip(to_u16_scaled(window, kFull), stored, 0);  // FITS keeps the bottom row first
                FitsHeader hdr;
                char date[64];
                std::snprintf(date, sizeof date, "2026-06-14T13:%02d:%02d.000", 5 + scan / 2, (scan % 2) * 30);
                hdr.setText("DATE-OBS", date, "start of the scan, UTC");
                hdr.setInteger("CENTER_X", cx, "disk centre column");
                hdr.setInteger("CENTER_Y", size - 1 - cy, "disk centre row");
                hdr.setInteger("SOLAR_R", lay.radius, "disk radius");
                hdr.setInteger("ORVA_XC", cx, "disk centre column");
                hdr.setInteger("ORVA_YC", size - 1 - cy, "disk centre row, from the first stored row");
                hdr.setInteger("ORVA_R", lay.radius, "disk radius");
                save_fits_image(join_path(d, std::string(p.root) + wing + std::to_string(k) + ".fits"), stored, hdr,
                                16);
                ++scan;
            }
        }
    }
    print("demo :", d);
    return d;
}

}  // namespace pel::demo
