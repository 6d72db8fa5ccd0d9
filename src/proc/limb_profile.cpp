/*
 * Measures and divides out the disk's radial brightness profile. disk_geometry turns a mask into a
 * centre and an equal-area radius. LimbProfile::fit sorts masked non-zero pixels into one-pixel
 * rings, takes each ring's median, fits a cubic in mu to them by weighted least squares and scales
 * it to 1 at the centre. even_limb fits on one mask and divides the pixels of another, using the
 * same geometry for both.
 */
#include "proc/limb_profile.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace pel::proc {

namespace {

constexpr int kMinRings = 8;
constexpr int kOuterRingsSkipped = 2;
constexpr double kLowestProfile = 0.05;

// Zero at and beyond R, so the profile there is the cubic's constant term. Example: d = 0.6R gives
// s = 0.6 and mu = 0.8.
double mu(double d, double radius) {
    const double s = d / radius;
    return s < 1 ? std::sqrt(1 - s * s) : 0.0;
}

double cubic(const std::array<double, 4>& c, double x) { return c[0] + x * (c[1] + x * (c[2] + x * c[3])); }

// The values of one ring of one pixel's width, by ring index floor(d).
template <class T>
std::vector<std::vector<float>> rings(const cv::Mat& image, const cv::Mat& mask, const DiskGeometry& disk, int count) {
    std::vector<std::vector<float>> out(static_cast<std::size_t>(count));
    const double reach = count;
    for (int y = 0; y < image.rows; ++y) {
        const double dy = y - disk.centre.y;
        // A row farther than `count` from the centre cannot hold a pixel of any ring that is kept.
        if (std::abs(dy) >= reach) continue;
        const T* s = image.ptr<T>(y);
        const std::uint8_t* m = mask.ptr<std::uint8_t>(y);
        for (int x = 0; x < image.cols; ++x) {
            // Written as !(value > 0) so that NaN and negative values are dropped too.
            if (!m[x] || !(s[x] > 0)) continue;
            const double d = std::hypot(x - disk.centre.x, dy);
            // Since d >= 0, the cast takes the floor, and d < reach keeps the index below count.
            if (d < reach) out[static_cast<std::size_t>(d)].push_back(static_cast<float>(s[x]));
        }
    }
    return out;
}

}  // namespace

DiskGeometry disk_geometry(const cv::Mat& mask) {
    const cv::Moments m = cv::moments(mask, true);
    if (m.m00 <= 0) return {};
    return {{m.m10 / m.m00, m.m01 / m.m00}, std::sqrt(m.m00 / CV_PI)};
}

LimbProfile LimbProfile::fit(const cv::Mat& image, const cv::Mat& mask, const DiskGeometry& disk) {
    CV_Assert(image.channels() == 1 && mask.type() == CV_8U && mask.size() == image.size());
    LimbProfile p;
    p.disk_ = disk;
    // Example: a radius of 300.7 gives 300 - 2 = 298 rings, covering d < 298.
    const int count = static_cast<int>(std::floor(disk.radius)) - kOuterRingsSkipped;
    if (count < kMinRings) return p;
    cv::Mat values = image;
    // 16-bit and float images are read as they are; every other depth is read as float.
    if (image.depth() != CV_16U && image.depth() != CV_32F) image.convertTo(values, CV_32F);
    auto ringValues = values.depth() == CV_16U ? rings<std::uint16_t>(values, mask, disk, count)
                                               : rings<float>(values, mask, disk, count);
    // Weighted least squares on the ring medians, each weighing as many pixels as it holds.
    cv::Mat a(0, 4, CV_64F), b(0, 1, CV_64F);
    for (int k = 0; k < count; ++k) {
        auto& v = ringValues[static_cast<std::size_t>(k)];
        if (v.empty()) continue;
        const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
        std::nth_element(v.begin(), mid, v.end());
        // Both sides are scaled by sqrt(n), so each squared residual counts n times.
        const double w = std::sqrt(static_cast<double>(v.size()));
        // Ring k is sampled at its middle, k + 0.5.
        const double x = mu(k + 0.5, disk.radius);
        const double row[4] = {w, w * x, w * x * x, w * x * x * x};
        a.push_back(cv::Mat(1, 4, CV_64F, const_cast<double*>(row)));
        b.push_back(w * static_cast<double>(*mid));
    }
    // Empty rings add no row, so fewer than 8 filled rings also leave the profile flat.
    if (a.rows < kMinRings) return p;
    cv::Mat c;
    if (!cv::solve(a, b, c, cv::DECOMP_SVD)) return p;
    const std::array<double, 4> coef{c.at<double>(0), c.at<double>(1), c.at<double>(2), c.at<double>(3)};
    const double centre = cubic(coef, 1.0);
    // A zero, negative or NaN centre value cannot scale the cubic, so the flat profile is kept.
    if (!(centre > 0)) return p;
    for (int i = 0; i < 4; ++i) p.coef_[static_cast<std::size_t>(i)] = coef[static_cast<std::size_t>(i)] / centre;
    return p;
}

double LimbProfile::at(double d) const {
    if (!(disk_.radius > 0)) return 1;
    return std::max(kLowestProfile, cubic(coef_, mu(d, disk_.radius)));
}

cv::Mat even_limb(const cv::Mat& image, const cv::Mat& fit, const cv::Mat& apply, const DiskGeometry& disk) {
    CV_Assert(image.channels() == 1 && apply.type() == CV_8U && apply.size() == image.size());
    const LimbProfile profile = LimbProfile::fit(image, fit, disk);
    cv::Mat out;
    // Pixels outside `apply` keep this converted value.
    image.convertTo(out, CV_32F);
    cv::parallel_for_(cv::Range(0, out.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            float* v = out.ptr<float>(y);
            const std::uint8_t* m = apply.ptr<std::uint8_t>(y);
            for (int x = 0; x < out.cols; ++x)
                if (m[x]) v[x] = static_cast<float>(v[x] / profile.at(std::hypot(x - disk.centre.x, y - disk.centre.y)));
        }
    });
    return out;
}

}  // namespace pel::proc
