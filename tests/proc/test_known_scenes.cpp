// Flattening and the helium correction on known scenes: a disk of known brightness, drift, limb
// darkening and plages, checked against what the scene was made of.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <opencv2/imgproc.hpp>

#include "proc/helium.h"
#include "proc/line_flatten.h"

namespace pel::proc {
namespace {

constexpr int kSize = 800, kRadius = 300, kCentre = kSize / 2;
constexpr double kLevel = 20000;

using Drift = std::function<double(int x, int y)>;

double one(int, int) { return 1; }
double columnDrift(int x, int) { return 0.7 + 0.6 * x / kSize; }
double rowDrift(int, int y) { return 0.7 + 0.6 * y / kSize; }

// A disk of radius 300 about the centre of an 800 x 800 image: kLevel * (1 - u (1 - mu)) (limb
// darkening of coefficient u, mu = sqrt(1 - (d / R)^2)) times the drift, with Gaussian noise of
// `noise` times the value; the sky at 300.
cv::Mat scene(double u, const Drift& drift, double noise, int seed = 1) {
    cv::Mat img(kSize, kSize, CV_16U);
    cv::RNG rng(static_cast<std::uint64_t>(seed));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double s = std::hypot(x - kCentre, y - kCentre) / kRadius;
            double v = 300;
            if (s < 1) v = kLevel * (1 - u * (1 - std::sqrt(1 - s * s))) * drift(x, y);
            img.at<std::uint16_t>(y, x) = cv::saturate_cast<std::uint16_t>(v * (1 + rng.gaussian(noise)));
        }
    return img;
}

// A plage: `factor` times the disk where it lies.
void addPlage(cv::Mat& img, cv::Rect where, double factor) {
    cv::Mat part = img(where);
    part.convertTo(part, CV_16U, factor);
}

// The median of the frame from 4 to 12 pixels around a rectangle: the disk around a feature.
double around(const cv::Mat& img, cv::Rect r) {
    std::vector<std::uint16_t> v;
    const cv::Rect outer(r.x - 12, r.y - 12, r.width + 24, r.height + 24), inner(r.x - 4, r.y - 4, r.width + 8, r.height + 8);
    for (int y = outer.y; y < outer.br().y; ++y)
        for (int x = outer.x; x < outer.br().x; ++x)
            if (!inner.contains({x, y})) v.push_back(img.at<std::uint16_t>(y, x));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The median of the disk within 0.9 R, leaving out a rectangle.
double diskMedian(const cv::Mat& img, cv::Rect leftOut = {}) {
    std::vector<std::uint16_t> v;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (std::hypot(x - kCentre, y - kCentre) < 0.9 * kRadius && !leftOut.contains({x, y}))
                v.push_back(img.at<std::uint16_t>(y, x));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The mean of the 7 x 7 patch at distance `r` from the centre in direction `angle` (degrees).
double patchAt(const cv::Mat& img, double r, double angle) {
    const double a = angle * CV_PI / 180;
    const int x = static_cast<int>(std::lround(kCentre + r * std::cos(a))), y = static_cast<int>(std::lround(kCentre + r * std::sin(a)));
    return cv::mean(img(cv::Rect(x - 3, y - 3, 7, 7)))[0];
}

// Plages of 1.5, 2.01 and 2.5 times the disk where they lie come out brighter than the disk
// around them, through the flattening and the helium correction alike.
TEST(KnownScenes, PlagesNeverDarkerThanTheDiskAroundThem) {
    const struct {
        cv::Rect where;
        double factor;
    } plages[] = {{{300, 350, 16, 16}, 1.5}, {{400, 300, 16, 16}, 2.01}, {{480, 420, 16, 16}, 2.5}};
    const struct {
        const char* what;
        Drift drift;
        std::function<cv::Mat(const cv::Mat&)> run;
        double contrast;  // at least this times the disk around
    } tools[] = {
        {"flatten", columnDrift, [](const cv::Mat& m) { return *flatten_disk(m); }, 1.4},
        {"helium", rowDrift, [](const cv::Mat& m) { return helium_process(m, kRadius); }, 1.0},
    };
    for (const auto& t : tools) {
        cv::Mat img = scene(0, t.drift, 0.01);
        for (const auto& p : plages) addPlage(img, p.where, p.factor);
        const cv::Mat out = t.run(img);
        for (const auto& p : plages) {
            double lowest = 0;
            cv::minMaxLoc(out(p.where), &lowest);
            const double disk = around(out, p.where);
            EXPECT_GE(lowest, disk) << t.what << " plage " << p.factor;
            EXPECT_GE(cv::mean(out(p.where))[0], t.contrast * disk) << t.what << " plage " << p.factor;
        }
    }
}

// The helium disk keeps its level when one bright patch lies on it.
TEST(KnownScenes, HeliumDiskLevelHoldsWithABrightPatch) {
    const cv::Rect patch(420, 380, 30, 30);
    cv::Mat img = scene(0, rowDrift, 0.01);
    const double plain = diskMedian(helium_process(img, kRadius), patch);
    addPlage(img, patch, 1.6);  // the brightest pixels of the disk, below saturation
    const cv::Mat out = helium_process(img, kRadius);
    EXPECT_NEAR(diskMedian(out, patch) / plain, 1.0, 0.02);
    EXPECT_GT(plain, 50000);  // the disk fills the range
    double lowest = 0;
    cv::minMaxLoc(out(patch), &lowest);
    EXPECT_GE(lowest, plain);
}

// The row drift the helium correction removes stays out of the disk's edge: top and bottom
// agree right up to the limb.
TEST(KnownScenes, HeliumEdgeOfTheDiskWithoutDrift) {
    const cv::Mat out = helium_process(scene(0, [](int, int y) { return 0.6 + 0.8 * y / kSize; }, 0.005), kRadius);
    for (const double r : {kRadius - 30.0, kRadius - 8.0}) {
        const double top = patchAt(out, r, -90), bottom = patchAt(out, r, 90);
        EXPECT_NEAR(top / bottom, 1.0, 0.02) << "at " << r << ": " << top << " / " << bottom;
    }
}

// With the limb option a limb-darkened disk comes out flat within 1 % in every direction, with a
// drift across it or not; without it the line medians leave a band.
TEST(KnownScenes, LimbOptionFlatInEveryDirection) {
    const struct {
        const char* what;
        Drift drift;
        std::function<cv::Mat(const cv::Mat&, bool)> run;
    } tools[] = {
        {"flatten", one, [](const cv::Mat& m, bool limb) { return *flatten_disk(m, limb); }},
        {"flatten, drift", columnDrift, [](const cv::Mat& m, bool limb) { return *flatten_disk(m, limb); }},
        {"helium", one, [](const cv::Mat& m, bool limb) { return helium_process(m, kRadius, {}, limb); }},
        {"helium, drift", rowDrift, [](const cv::Mat& m, bool limb) { return helium_process(m, kRadius, {}, limb); }},
    };
    for (const auto& t : tools) {
        const cv::Mat img = scene(0.6, t.drift, 0.005);
        const cv::Mat flat = t.run(img, true);
        const double level = diskMedian(flat);
        // With a drift across the disk the faint side of the limb is partly lost to Otsu's
        // threshold, which moves the measured centre a little: checked to 0.9 R there.
        const bool drift = std::string(t.what).find("drift") != std::string::npos;
        for (const double r : {0.0, 0.3, 0.6, 0.9, 0.95})
            for (int angle = 0; angle < 360; angle += 45) {
                if (drift && r > 0.9) continue;
                const double v = patchAt(flat, r * kRadius, angle);
                EXPECT_NEAR(v / level, 1.0, 0.01) << t.what << " at " << r << " R, " << angle << " degrees";
            }
        const cv::Mat banded = t.run(img, false);
        EXPECT_GT(std::abs(patchAt(banded, 0.9 * kRadius, 0) / patchAt(banded, 0.9 * kRadius, 90) - 1), 0.1) << t.what;
    }
}

}  // namespace
}  // namespace pel::proc
