#pragma once
// A known Sun for the stacking tests: a textured, limb-darkened 16-bit disk with spots, drawn as
// a continuous function so that every frame of a series is the scene moved by an exactly known
// displacement (no resampling in the fixture), with photon and read noise added afterwards.
//
// Frame k is scene(q + D_k(q)) at pixel q. The stacking convention names the displacement d at a
// reference pixel x the one for which frame(x - d) = scene(x): d = D(x - d), solved by iteration.

#include <cmath>
#include <cstdint>
#include <functional>
#include <opencv2/core.hpp>
#include <vector>

namespace pel::testing {

class KnownSun {
public:
    static constexpr int kSize = 800;
    static constexpr double kCx = 399.6, kCy = 400.3, kRadius = 330;
    static constexpr double kCentre = 40000;   // disk centre, before the texture
    static constexpr double kSky = 300;        // below the measuring threshold
    static constexpr double kLimbSigma = 1.5;  // the limb's edge, pixels
    static constexpr double kCell = 3;         // one granule per cell of this side

    explicit KnownSun(std::uint64_t seed = 7) {
        cv::RNG rng(seed);
        cells_ = static_cast<int>(kSize / kCell) + 8;
        granules_.resize(static_cast<std::size_t>(cells_) * cells_);
        // Amplitude for a texture of 4 % RMS: density 1/9 of blobs exp(-r^2 / 2), integral of the
        // square pi, so the variance is a^2 pi / 9.
        const double a = 0.04 / std::sqrt(M_PI / (kCell * kCell));
        for (int j = 0; j < cells_; ++j)
            for (int i = 0; i < cells_; ++i) {
                Granule& g = granules_[static_cast<std::size_t>(j) * cells_ + i];
                g.x = (i - 4 + 0.5) * kCell + rng.uniform(-1.2, 1.2);
                g.y = (j - 4 + 0.5) * kCell + rng.uniform(-1.2, 1.2);
                g.a = rng.gaussian(a);
            }
    }

    // The scene at (x, y), continuous.
    double at(double x, double y) const {
        const double r = std::hypot(x - kCx, y - kCy);
        const double mu = r < kRadius ? std::sqrt(1 - (r / kRadius) * (r / kRadius)) : 0.0;
        const double edge = 0.5 * std::erfc((r - kRadius) / (std::sqrt(2.0) * kLimbSigma));
        double disk = kCentre * (0.4 + 0.6 * mu) * edge;
        if (r < kRadius + 6) disk *= (1 + texture(x, y)) * spots(x, y);
        // Two prominences just off the limb.
        for (const double angle : {0.7, 3.9}) {
            const double px = kCx + (kRadius + 12) * std::cos(angle), py = kCy + (kRadius + 12) * std::sin(angle);
            disk += 2500 * std::exp(-((x - px) * (x - px) + (y - py) * (y - py)) / (2 * 36.0));
        }
        return kSky + disk;
    }

    // A frame: the scene at q + D(q), with noise (seed < 0: none). CV_16U.
    cv::Mat frame(const std::function<cv::Point2d(double, double)>& D, int noiseSeed) const {
        cv::Mat out(kSize, kSize, CV_16U);
        cv::parallel_for_(cv::Range(0, kSize), [&](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                // a generator per row: the same noise however the rows are shared out
                cv::RNG rng(static_cast<std::uint64_t>(noiseSeed + 1) * 7919 + y);
                for (int x = 0; x < kSize; ++x) {
                    const cv::Point2d d = D(x, y);
                    double v = at(x + d.x, y + d.y);
                    if (noiseSeed >= 0) v += rng.gaussian(std::sqrt(v + 400));  // photons and 20 of read noise
                    out.at<std::uint16_t>(y, x) = cv::saturate_cast<std::uint16_t>(v);
                }
            }
        });
        return out;
    }

    // The displacement measured at reference pixel (x, y) for a frame drawn with D.
    static cv::Point2d truth(const std::function<cv::Point2d(double, double)>& D, double x, double y) {
        cv::Point2d d(0, 0);
        for (int k = 0; k < 12; ++k) d = D(x - d.x, y - d.y);  // the fields shrink an error 10-fold a turn
        return d;
    }

    // Both maps of the true field, CV_64F.
    static void truthMaps(const std::function<cv::Point2d(double, double)>& D, cv::Mat& dx, cv::Mat& dy) {
        dx.create(kSize, kSize, CV_64F);
        dy.create(kSize, kSize, CV_64F);
        cv::parallel_for_(cv::Range(0, kSize), [&](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y)
                for (int x = 0; x < kSize; ++x) {
                    const cv::Point2d d = truth(D, x, y);
                    dx.at<double>(y, x) = d.x;
                    dy.at<double>(y, x) = d.y;
                }
        });
    }

    static double radius(double x, double y) { return std::hypot(x - kCx, y - kCy); }

private:
    struct Granule {
        double x, y, a;
    };

    double texture(double x, double y) const {
        const int ci = static_cast<int>(std::floor(x / kCell)) + 4, cj = static_cast<int>(std::floor(y / kCell)) + 4;
        double t = 0;
        for (int j = cj - 2; j <= cj + 2; ++j)
            for (int i = ci - 2; i <= ci + 2; ++i) {
                if (i < 0 || j < 0 || i >= cells_ || j >= cells_) continue;
                const Granule& g = granules_[static_cast<std::size_t>(j) * cells_ + i];
                const double dx = x - g.x, dy = y - g.y;
                t += g.a * std::exp(-0.5 * (dx * dx + dy * dy));
            }
        return t;
    }

    static double spots(double x, double y) {
        double f = 1;
        const double spot[3][3] = {{300, 350, 7}, {480, 470, 5}, {420, 230, 9}};
        for (const auto& s : spot) {
            const double r2 = (x - s[0]) * (x - s[0]) + (y - s[1]) * (y - s[1]);
            f *= 1 - 0.65 * std::exp(-r2 / (2 * s[2] * s[2])) - 0.25 * std::exp(-r2 / (2 * 9 * s[2] * s[2]));
        }
        return f;
    }

    int cells_ = 0;
    std::vector<Granule> granules_;
};

}  // namespace pel::testing
