// The demo scan: a SER recording of a spectroheliograph sweep across the Sun and ORVA's raw image
// made from it.
//
// Each frame is the spectrum seen through the slit at one position of the sweep: x runs along the
// slit (a chord of the disk), y along wavelength. The continuum follows the limb darkening along
// the chord; a deep absorption line crosses every frame, curved by the spectrograph (the "smile")
// and shifted a little by the solar rotation, and its core carries the chromosphere (plages,
// filaments, prominences off the limb) drawn by the demo Sun.

#include "demo/demo_data.h"
#include "demo/demo_ser.h"

#include <cmath>
#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "demo/sun_model.h"
#include "ser/ser_recording.h"
#include "ser/serfile.h"

namespace pel::demo {

namespace {

constexpr int kFrames = 400;      // slit positions of the sweep
constexpr int kSlit = 1000;       // pixels along the slit
constexpr int kSpectrum = 200;    // pixels along wavelength
constexpr double kRadius = 440;   // disk radius along the slit, in pixels
constexpr double kLineRow = 104;  // wavelength row of the line at the slit's centre
constexpr double kSmile = 14;     // rows the line bends by at the ends of the slit
constexpr double kFull = 47000;   // 16-bit continuum at disk centre
constexpr int kLutScale = 32;     // line profile table: 1/32 pixel steps
constexpr std::uint64_t kSeed = 20260614;

// Line shape normalised to 1 at its centre: Gaussian core and Lorentzian wings.
double lineShape(double dy, double sigma, double wing) {
    return 0.82 * std::exp(-0.5 * dy * dy / (sigma * sigma)) + 0.18 / (1 + (dy / wing) * (dy / wing));
}

}  // namespace

std::string write_demo_ser(const std::string& dir) {
    const std::string d = make_demo_dir(dir, "ser");
    const std::string comp = make_demo_dir(d, "Complements");
    const std::string serPath = join_path(d, "sun_101500.ser");

    // The chromosphere as the line core sees it, in scan geometry: row = slit pixel, column = frame.
    SunModel sun(kRadius, kSeed + 21);
    SunLook look;
    look.limbDarkening = 0.3;
    look.plage = 0.45;
    look.filament = 0.5;
    look.prominence = 0.25;
    const cv::Mat square = sun.render({kSlit, kSlit}, {kSlit / 2.0, kSlit / 2.0}, look);
    cv::Mat chromo;
    cv::resize(square.t(), chromo, cv::Size(kFrames, kSlit), 0, 0, cv::INTER_AREA);
    const double frameRadius = kRadius * kFrames / kSlit;  // the disk is squashed along the sweep

    std::vector<float> mainLine(2 * kSpectrum * kLutScale + 1), weakLine(mainLine.size());
    for (std::size_t i = 0; i < mainLine.size(); ++i) {
        const double dy = (static_cast<double>(i) - kSpectrum * kLutScale) / kLutScale;
        mainLine[i] = static_cast<float>(lineShape(dy, 3.2, 7.0));
        weakLine[i] = static_cast<float>(lineShape(dy, 1.8, 3.0));
    }
    auto lut = [&](const std::vector<float>& t, double dy) {
        const long i = std::lround(dy * kLutScale) + kSpectrum * kLutScale;
        return t[static_cast<std::size_t>(std::clamp<long>(i, 0, static_cast<long>(t.size()) - 1))];
    };

    ser::SerHeader hdr{{"FileID", std::string("LUCAM-RECORDER")},
                       {"LuID", std::uint64_t{0}},
                       {"ColorID", std::uint64_t{0}},
                       {"LittleEndian", std::uint64_t{0}},
                       {"ImageWidth", std::uint64_t{kSlit}},
                       {"ImageHeight", std::uint64_t{kSpectrum}},
                       {"PixelDepthPerPlane", std::uint64_t{16}},
                       {"Observer", std::string("Pelorin demo")},
                       {"Instrument", std::string("Spectroheliograph H-alpha")},
                       {"Telescope", std::string("Refractor 80/480")}};
    const double startUnix = 1781432100.0;  // 2026-06-14 10:15:00 UTC
    const std::uint64_t start = ser::ser_ticks_from_unix(startUnix);
    hdr["DateTimeUTC"] = start;
    hdr["DateTime"] = start + 2ull * 3600 * 10000000;  // local summer time, two hours ahead

    cv::Mat raw(kSlit, kFrames, CV_16U);
    std::vector<double> lineRow(kSlit);
    write_replacing(serPath, [&](const std::string& tmp) {
        ser::Serfile ser(tmp, true, hdr);
        ser.createNewHeader(hdr);
        cv::RNG rng(kSeed + 22);
        std::vector<std::uint64_t> stamps;
        cv::Mat frame(kSpectrum, kSlit, CV_16U);
        cv::Mat noise(kSpectrum, kSlit, CV_32F);
        for (int f = 0; f < kFrames; ++f) {
            const double v = (f - kFrames / 2.0) / frameRadius;
            rng.fill(noise, cv::RNG::NORMAL, 0.0, 1.0);
            for (int x = 0; x < kSlit; ++x) {
                const double u = (x - kSlit / 2.0) / kRadius;
                const double r2 = u * u + v * v;
                const double mu = r2 < 1 ? std::sqrt(1 - r2) : 0;
                const double cont = r2 < 1 ? 1 - 0.62 * (1 - mu) : 0.02 + 0.01 * std::exp(-(std::sqrt(r2) - 1) * 20);
                // The line core: the chromosphere, at about a fifth of the continuum on the disk.
                const double core = 0.21 * chromo.at<float>(x, f);
                const double depth = 1 - core / cont;
                const double s = (x - kSlit / 2.0) / (kSlit / 2.0);
                // Smile of the spectrograph, solar rotation (a blueshift on the east limb, a
                // redshift on the west) and a slow drift of the sweep.
                const double centre = kLineRow + kSmile * s * s + 1.4 * u * std::sqrt(std::max(0.0, 1 - v * v)) +
                                      0.4 * std::sin(f / 45.0);
                lineRow[static_cast<std::size_t>(x)] = centre;
                for (int y = 0; y < kSpectrum; ++y) {
                    const double slope = 0.93 + 0.12 * y / kSpectrum;
                    double value = cont * slope * (1 - depth * lut(mainLine, y - centre)) *
                                   (1 - 0.35 * lut(weakLine, y - (centre - 62)));
                    value *= kFull;
                    value += noise.at<float>(y, x) * (4 + 0.004 * value);
                    frame.at<std::uint16_t>(y, x) = cv::saturate_cast<std::uint16_t>(value);
                }
            }
            ser.addFrame(frame);
            // ORVA's raw image: the line centre of every frame, interpolated between rows.
            for (int x = 0; x < kSlit; ++x) {
                const double c = lineRow[static_cast<std::size_t>(x)];
                const int y0 = std::clamp(static_cast<int>(std::floor(c)), 0, kSpectrum - 2);
                const double t = c - y0;
                raw.at<std::uint16_t>(x, f) = cv::saturate_cast<std::uint16_t>(
                    (1 - t) * frame.at<std::uint16_t>(y0, x) + t * frame.at<std::uint16_t>(y0 + 1, x));
            }
            // 25 frames a second, with the small jitter of a real capture clock.
            stamps.push_back(start + static_cast<std::uint64_t>(f) * 400000 + static_cast<std::uint64_t>(rng.uniform(0, 2000)));
        }
        ser.writeTrailer(stamps);
        return true;
    });
    write_image(join_path(comp, ser::raw_image_name(serPath)), raw);
    print("demo :", d);
    return serPath;
}

}  // namespace pel::demo
