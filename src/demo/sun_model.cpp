/*
 * Draws a reproducible synthetic Sun. The constructor takes every random choice from one seeded
 * stream: two noise tiles, the active regions, the filament paths and the prominences. render()
 * lays these out around any centre and rotation. It builds a feature layer, shades the
 * limb-darkened disk pixel by pixel with the tiles sampled in shifted surface coordinates, then
 * adds blurred arches beyond the limb. field() reuses the same regions for a bipolar map, and the
 * free functions add seeing displacement and convert to 16-bit.
 */
#include "demo/sun_model.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace pel::demo {

namespace {

// Produces Gaussian noise smoothed over about `sigma` pixels, then renormalised to mean 0 and
// standard deviation 1, so a look's granulation and network amplitudes mean the same whatever the
// blur. With sigma 0 the blur is skipped; the 1e-9 floor avoids a division by zero on a constant
// image.
cv::Mat smoothNoise(cv::Size size, double sigma, cv::RNG& rng) {
    cv::Mat n(size, CV_32F);
    rng.fill(n, cv::RNG::NORMAL, 0.0, 1.0);
    if (sigma > 0) cv::GaussianBlur(n, n, cv::Size(), sigma, sigma, cv::BORDER_REFLECT);
    cv::Scalar mean, sd;
    cv::meanStdDev(n, mean, sd);
    n = (n - mean[0]) / std::max(sd[0], 1e-9);
    return n;
}

float sampleTile(const cv::Mat& tile, double x, double y) {
    // Bilinear sample with wrap-around (the tile covers the whole disk anyway).
    const int w = tile.cols, h = tile.rows;
    // Both coordinates are brought into [0, w) and [0, h), negatives shifted up, so any coordinate
    // reads the tile. For example, w = 100 and x = -0.25 give 99.75: x0 = 99, x1 wraps to 0, and
    // fx = 0.75.
    x = std::fmod(x, w);
    if (x < 0) x += w;
    y = std::fmod(y, h);
    if (y < 0) y += h;
    int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    int x1 = (x0 + 1) % w, y1 = (y0 + 1) % h;
    float fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
    const float a = tile.at<float>(y0, x0), b = tile.at<float>(y0, x1);
    const float c = tile.at<float>(y1, x0), d = tile.at<float>(y1, x1);
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

}  // namespace

// All draws come from one generator in a fixed order, so the same radius and seed always give the
// same model. Adding, removing or reordering a draw changes every feature drawn after it.
SunModel::SunModel(double radius, std::uint64_t seed) : radius_(radius), seed_(seed) {
    cv::RNG rng(seed);
    // The tile side is 2r + 64, and render samples it at dx + tileHalf with |dx| about r, so the
    // disk fits inside one tile; r = 100 gives 264.
    const int tile = static_cast<int>(2 * radius) + 64;
    fine_ = smoothNoise({tile, tile}, 1.2, rng);
    // The coarse texture's blur grows with the disk; for example, r = 400 gives a sigma of 10
    // pixels.
    coarse_ = smoothNoise({tile, tile}, radius / 40.0, rng);

    // The integer form of uniform excludes its upper bound and gives 0, 1 or 2, so there are 4 to
    // 6 regions.
    const int nRegions = 4 + static_cast<int>(rng.uniform(0, 3));
    for (int i = 0; i < nRegions; ++i) {
        double v = rng.uniform(-0.55, 0.55);
        double u = rng.uniform(-0.75, 0.75);
        // Positions far from the centre pull u in by 0.7, keeping regions well inside the limb.
        // For example, u = 0.7 and v = 0.5 give 0.74 > 0.7, so u becomes 0.49.
        if (u * u + v * v > 0.7) u *= 0.7;
        // Each region gets a size of 0.06 to 0.13 radius, a tilt within ±0.6 rad, and a spot in
        // about 70% of cases.
        regions_.push_back({u, v, rng.uniform(0.06, 0.13), rng.uniform(-0.6, 0.6), rng.uniform(0.0, 1.0) < 0.7});
    }
    const int nFil = 3;
    for (int i = 0; i < nFil; ++i) {
        std::vector<cv::Point2d> pts;
        double u = rng.uniform(-0.6, 0.6), v = rng.uniform(-0.6, 0.6);
        double a = rng.uniform(0.0, CV_PI);
        // Each filament is a random walk of 8 points spaced 0.035 radius apart. Its heading turns
        // by up to ±0.35 rad at each step.
        for (int k = 0; k < 8; ++k) {
            pts.push_back({u, v});
            a += rng.uniform(-0.35, 0.35);
            u += 0.035 * std::cos(a);
            v += 0.035 * std::sin(a);
        }
        filaments_.push_back(pts);
    }
    const int nProm = 6;
    // Heights are 4 to 12% of the radius and widths 2 to 7%, in pixels for this radius.
    for (int i = 0; i < nProm; ++i)
        prominences_.push_back({rng.uniform(0.0, 2 * CV_PI), rng.uniform(radius * 0.04, radius * 0.12),
                                rng.uniform(radius * 0.02, radius * 0.07), rng.uniform(0.5, 1.0)});
}

// The result is float, with the sky level outside the disk; it is clamped at 0 only, so plages and
// prominences may exceed 1.
cv::Mat SunModel::render(cv::Size size, cv::Point2d centre, const SunLook& look) const {
    const double r = radius_;
    // Feature layer (plages, spots, filaments) in surface coordinates relative to the centre.
    cv::Mat features = cv::Mat::zeros(size, CV_32F);
    const double shift = look.rotation;
    for (const auto& reg : regions_) {
        // Rotation moves a region by rotation·sqrt(1 − v²), less towards the poles; at v = 0.6 the
        // region moves by 0.8 of the rotation.
        cv::Point2d c(centre.x + reg.u * r + shift * std::sqrt(std::max(0.0, 1 - reg.v * reg.v)),
                      centre.y + reg.v * r);
        const double s = reg.size * r;
        cv::Mat blob = cv::Mat::zeros(size, CV_32F);
        // A generator seeded from seed_ and the region's position gives each plage the same shape
        // in every render, whatever the centre or rotation.
        cv::RNG rng(seed_ ^ static_cast<std::uint64_t>(std::llround((reg.u + 2) * 1000 + reg.v * 1e6)));
        // Each plage is 14 discs scattered with a spread of 0.6 s across and 0.35 s down, with
        // radii of 0.15 to 0.35 s, then blurred by s/4.
        for (int k = 0; k < 14; ++k) {
            cv::Point p(cvRound(c.x + rng.gaussian(s * 0.6)), cvRound(c.y + rng.gaussian(s * 0.35)));
            cv::circle(blob, p, std::max(2, cvRound(s * rng.uniform(0.15, 0.35))), cv::Scalar(1.0), cv::FILLED,
                       cv::LINE_AA);
        }
        cv::GaussianBlur(blob, blob, cv::Size(), s * 0.25);
        features += blob * look.plage;
        if (reg.spot) {
            cv::Mat spot = cv::Mat::zeros(size, CV_32F);
            // The umbra (value 1) and penumbra (value 0.45) sit 0.3 s left of the region centre.
            // Taking their maximum keeps the umbra from stacking on the penumbra before look.spot
            // scales the darkening.
            cv::Point p(cvRound(c.x - s * 0.3), cvRound(c.y));
            cv::circle(spot, p, std::max(2, cvRound(s * 0.16)), cv::Scalar(1.0), cv::FILLED, cv::LINE_AA);
            cv::Mat pen = cv::Mat::zeros(size, CV_32F);
            cv::circle(pen, p, std::max(3, cvRound(s * 0.30)), cv::Scalar(0.45), cv::FILLED, cv::LINE_AA);
            cv::GaussianBlur(spot, spot, cv::Size(), 1.5);
            cv::GaussianBlur(pen, pen, cv::Size(), 2.0);
            features -= cv::max(spot, pen) * look.spot;
        }
    }
    for (const auto& fil : filaments_) {
        cv::Mat line = cv::Mat::zeros(size, CV_32F);
        std::vector<cv::Point> pts;
        for (const auto& p : fil)
            pts.emplace_back(cvRound(centre.x + p.x * r + shift), cvRound(centre.y + p.y * r));
        // The line width is 0.008 r but never below 2 pixels.
        cv::polylines(line, pts, false, cv::Scalar(1.0), std::max(2, cvRound(r * 0.008)), cv::LINE_AA);
        cv::GaussianBlur(line, line, cv::Size(), 1.5);
        features -= line * look.filament;
    }

    cv::Mat out(size, CV_32F);
    // Adding half the tile side puts the disk centre at the tile's middle.
    const double tileHalf = fine_.cols / 2.0;
    // Each worker writes only its own rows of `out` and reads the shared inputs without changing
    // them.
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            float* o = out.ptr<float>(y);
            const float* f = features.ptr<float>(y);
            for (int x = 0; x < size.width; ++x) {
                const double dx = x - centre.x, dy = y - centre.y;
                const double d = std::sqrt(dx * dx + dy * dy);
                double v = look.sky;
                // Using r + 1 also shades the one-pixel ring where the limb is anti-aliased.
                if (d < r + 1) {
                    // mu is 1 at the centre and falls to 0 at d = r; the min keeps it 0 in the
                    // ring beyond.
                    const double mu = std::sqrt(std::max(0.0, 1 - std::min(1.0, (d * d) / (r * r))));
                    // With the default 0.55, the limb (mu = 0) is 0.45 of the centre brightness.
                    const double ld = 1 - look.limbDarkening * (1 - mu);
                    const double rot = shift * std::sqrt(std::max(0.0, 1 - (dy * dy) / (r * r)));
                    const double tx = dx - rot + tileHalf, ty = dy + tileHalf;
                    const double tex = look.granulation * sampleTile(fine_, tx, ty) +
                                       look.network * sampleTile(coarse_, tx, ty);
                    // Texture and features scale the limb-darkened intensity, so they fade towards
                    // the limb with it.
                    double disk = ld * (1 + tex + f[x]);
                    // For example, d = r mixes disk and sky half and half; edge is 1 inside r −
                    // 0.5 and 0 beyond r + 0.5.
                    const double edge = std::clamp(r + 0.5 - d, 0.0, 1.0);  // anti-aliased limb
                    v = edge * disk + (1 - edge) * look.sky;
                }
                // Deep spots and filaments could go below zero, so values are clamped at 0.
                o[x] = static_cast<float>(std::max(0.0, v));
            }
        }
    });

    // Prominences: soft arches just beyond the limb.
    if (look.prominence > 0) {
        cv::Mat prom = cv::Mat::zeros(size, CV_32F);
        for (const auto& p : prominences_) {
            const cv::Point2d dir(std::cos(p.angle), std::sin(p.angle));
            const cv::Point2d tang(-dir.y, dir.x);
            std::vector<cv::Point> arch;
            for (int k = 0; k <= 12; ++k) {
                // Thirteen points run with t from −1 to 1 in sixths, and the height follows h(1 −
                // t²): the feet are on the limb and the top at t = 0; t = 0.5 gives 0.75 of the
                // height.
                const double t = -1 + k / 6.0;
                const double h = p.height * (1 - t * t);
                cv::Point2d q = centre + dir * (r + h) + tang * (t * p.width);
                arch.emplace_back(cvRound(q.x), cvRound(q.y));
            }
            cv::polylines(prom, arch, false, cv::Scalar(p.strength), std::max(2, cvRound(r * 0.02)), cv::LINE_AA);
            // Knots of brighter matter along the arch and at its feet.
            for (int k = 0; k <= 12; k += 3)
                cv::circle(prom, arch[k], std::max(2, cvRound(r * 0.018)), cv::Scalar(p.strength * 1.3), cv::FILLED,
                           cv::LINE_AA);
        }
        // The blur is at least 1.5 pixels and grows with the radius.
        cv::GaussianBlur(prom, prom, cv::Size(), std::max(1.5, r * 0.01));
        // This mask keeps prominences only where d > r, so the blur never brightens the disk.
        cv::Mat outside(size, CV_32F);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const double d = std::hypot(x - centre.x, y - centre.y);
                outside.at<float>(y, x) = d > r ? 1.f : 0.f;
            }
        out += prom.mul(outside) * look.prominence;
    }
    return out;
}

// Uses the same regions as render but without the rotation shift. Each region becomes two opposite
// poles, s/2 apart along its tilt, with radius 0.3 s; the sum is clamped to −1..1 where poles
// overlap.
cv::Mat SunModel::field(cv::Size size, cv::Point2d centre) const {
    cv::Mat f = cv::Mat::zeros(size, CV_32F);
    for (const auto& reg : regions_) {
        const double s = reg.size * radius_;
        cv::Point2d c(centre.x + reg.u * radius_, centre.y + reg.v * radius_);
        cv::Point2d d(std::cos(reg.tilt) * s * 0.5, std::sin(reg.tilt) * s * 0.5);
        const double sign = reg.v > 0 ? 1 : -1;  // opposite leading polarities in the two hemispheres
        cv::Mat pole = cv::Mat::zeros(size, CV_32F);
        cv::circle(pole, c - d, cvRound(s * 0.3), cv::Scalar(sign), cv::FILLED, cv::LINE_AA);
        cv::circle(pole, c + d, cvRound(s * 0.3), cv::Scalar(-sign), cv::FILLED, cv::LINE_AA);
        cv::GaussianBlur(pole, pole, cv::Size(), s * 0.15);
        f += pole;
    }
    return cv::min(cv::max(f, -1.0), 1.0);
}

cv::Mat seeing_field(cv::Size size, double amplitude, double scale, std::uint64_t seed) {
    cv::RNG rng(seed);
    // The coarse grid has about one vector per `scale` pixels, plus 2 for the edges. For example,
    // 1000×800 at scale 50 gives 22×18; cubic resizing and a blur of scale/4 then smooth it.
    const cv::Size small(std::max(2, cvRound(size.width / scale)) + 2, std::max(2, cvRound(size.height / scale)) + 2);
    cv::Mat fx(small, CV_32F), fy(small, CV_32F);
    rng.fill(fx, cv::RNG::NORMAL, 0.0, amplitude / 1.5);
    rng.fill(fy, cv::RNG::NORMAL, 0.0, amplitude / 1.5);
    cv::Mat bx, by;
    cv::resize(fx, bx, size, 0, 0, cv::INTER_CUBIC);
    cv::resize(fy, by, size, 0, 0, cv::INTER_CUBIC);
    cv::GaussianBlur(bx, bx, cv::Size(), scale / 4);
    cv::GaussianBlur(by, by, cv::Size(), scale / 4);
    cv::Mat out;
    cv::merge(std::vector<cv::Mat>{bx, by}, out);
    return out;
}

// remap takes output (x, y) from input (x − dx, y − dy), which moves content by +d. The field must
// be CV_32FC2 of the image's size, and edges repeat the nearest pixel.
cv::Mat apply_displacement(const cv::Mat& image, const cv::Mat& field) {
    cv::Mat mapx(image.size(), CV_32F), mapy(image.size(), CV_32F);
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) {
            const cv::Vec2f d = field.at<cv::Vec2f>(y, x);
            mapx.at<float>(y, x) = x - d[0];
            mapy.at<float>(y, x) = y - d[1];
        }
    cv::Mat out;
    cv::remap(image, out, mapx, mapy, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

cv::Mat to_u16_scaled(const cv::Mat& image, double full) {
    cv::Mat out;
    // For example, full = 40000 turns 1.3 into 52000; anything above 65535/full clips.
    image.convertTo(out, CV_16U, full);  // rounds and saturates
    return out;
}

}  // namespace pel::demo
