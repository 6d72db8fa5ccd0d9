// The stacking run against a known scene: a textured limb-darkened disk moved by known shifts and
// by known smooth warps, with noise. The stack must come closer to the scene than any one frame,
// keep its fine detail and its limb.
#include <gtest/gtest.h>

#include <iostream>
#include <opencv2/imgproc.hpp>

#include "common/print_capture.h"
#include "common/temp_dir.h"
#include "core/image_io.h"
#include "known_scene.h"
#include "stack/dedistord.h"
#include "stack/stack_run.h"

namespace {

using pel::testing::KnownSun;
using Field = std::function<cv::Point2d(double, double)>;

constexpr int kFrames = 8;

std::vector<Field> shifts() {
    const cv::Point2d s[kFrames - 1] = {{3, 2}, {-2.5, 1.2}, {0.7, -3}, {-1.3, -2.1}, {2.2, 2.8}, {-3, 0.4}, {1.6, -1.1}};
    std::vector<Field> f{[](double, double) { return cv::Point2d(0, 0); }};
    for (const auto& d : s) f.push_back([d](double, double) { return d; });
    return f;
}

// Smooth seeing: waves of 250 to 400 pixels, up to about 2.5 pixels, on a small drift.
std::vector<Field> warps() {
    std::vector<Field> f{[](double, double) { return cv::Point2d(0, 0); }};
    for (int k = 1; k < kFrames; ++k) {
        const double theta = 0.9 * k, len = 250 + 25 * k, ax = 1.2 + 0.15 * k, ay = 2.0 - 0.12 * k;
        const double bx = 0.3 * std::sin(k), by = -0.4 * std::cos(2 * k), phase = 0.7 * k;
        f.push_back([=](double x, double y) {
            const double u = 2 * M_PI * (x * std::cos(theta) + y * std::sin(theta)) / len + phase;
            const double v = 2 * M_PI * (-x * std::sin(theta) + y * std::cos(theta)) / (1.3 * len);
            return cv::Point2d(bx + ax * std::sin(u) * std::cos(v), by + ay * std::cos(u + 0.5 * v));
        });
    }
    return f;
}

const KnownSun& sun() {
    static const KnownSun s;
    return s;
}

const cv::Mat& scene() {
    static const cv::Mat s = sun().frame([](double, double) { return cv::Point2d(0, 0); }, -1);
    return s;
}

struct Series {
    std::vector<Field> fields;
    std::vector<cv::Mat> frames;
};

const Series& series(bool warped) {
    static std::map<bool, Series> made;
    auto it = made.find(warped);
    if (it == made.end()) {
        Series s;
        s.fields = warped ? warps() : shifts();
        for (int k = 0; k < kFrames; ++k) s.frames.push_back(sun().frame(s.fields[k], 100 * warped + k));
        it = made.emplace(warped, std::move(s)).first;
    }
    return it->second;
}

cv::Mat asDouble(const cv::Mat& m) {
    cv::Mat d;
    m.convertTo(d, CV_64F);
    return d;
}

// RMS against the scene over the disk (inside 0.99 of the radius).
double rmsOnDisk(const cv::Mat& img) {
    double sum = 0;
    long n = 0;
    const cv::Mat a = asDouble(img), b = asDouble(scene());
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.cols; ++x)
            if (KnownSun::radius(x, y) < 0.99 * KnownSun::kRadius) {
                const double d = a.at<double>(y, x) - b.at<double>(y, x);
                sum += d * d;
                ++n;
            }
    return std::sqrt(sum / n);
}

// Transfer of the scene's detail at `f` cycles per pixel: the cross spectrum of the image with the
// scene over the scene's power, on an annulus of frequencies, in a window of the disk's centre
// (noise uncorrelated with the scene averages out).
double transfer(const cv::Mat& img, double f) {
    const int n = 256;
    const cv::Rect win(static_cast<int>(KnownSun::kCx) - n / 2, static_cast<int>(KnownSun::kCy) - n / 2, n, n);
    cv::Mat hann;
    cv::createHanningWindow(hann, {n, n}, CV_64F);
    auto spectrum = [&](const cv::Mat& m) {
        cv::Mat d = asDouble(m(win));
        d -= cv::mean(d)[0];
        d = d.mul(hann);
        cv::Mat s;
        cv::dft(d, s, cv::DFT_COMPLEX_OUTPUT);
        return s;
    };
    const cv::Mat a = spectrum(img), b = spectrum(scene());
    double cross = 0, power = 0;
    for (int v = 0; v < n; ++v)
        for (int u = 0; u < n; ++u) {
            const double fu = (u < n / 2 ? u : u - n) / double(n), fv = (v < n / 2 ? v : v - n) / double(n);
            if (std::fabs(std::hypot(fu, fv) - f) > 0.025) continue;
            const auto p = a.at<cv::Vec2d>(v, u), q = b.at<cv::Vec2d>(v, u);
            cross += p[0] * q[0] + p[1] * q[1];
            power += q[0] * q[0] + q[1] * q[1];
        }
    return cross / power;
}

// 10-90 % width of the limb, from the profile averaged over all directions in bins of 0.1 px,
// between the disk's level 8 pixels inside and the sky's 8 pixels outside.
double limbWidth(const cv::Mat& img) {
    const double r0 = KnownSun::kRadius - 10, bin = 0.1;
    std::vector<double> sum(200, 0), count(200, 0);
    const cv::Mat d = asDouble(img);
    for (int y = 0; y < d.rows; ++y)
        for (int x = 0; x < d.cols; ++x) {
            const int b = static_cast<int>((KnownSun::radius(x, y) - r0) / bin);
            if (b < 0 || b >= 200) continue;
            sum[b] += d.at<double>(y, x);
            ++count[b];
        }
    std::vector<double> p(200);
    for (int b = 0; b < 200; ++b) p[b] = sum[b] / count[b];
    auto level = [&](double r) { return p[static_cast<int>((r - r0) / bin)]; };
    const double hi = level(KnownSun::kRadius - 8), lo = level(KnownSun::kRadius + 8);
    auto crossing = [&](double frac) {
        const double v = lo + frac * (hi - lo);
        for (int b = 1; b < 200; ++b)
            if (p[b] < v && p[b - 1] >= v) return r0 + bin * (b - 1 + (p[b - 1] - v) / (p[b - 1] - p[b]) + 0.5);
        return 0.0;
    };
    return crossing(0.1) - crossing(0.9);
}

// The series stacked by the run, from files.
cv::Mat stacked(const std::vector<cv::Mat>& frames) {
    pel::testing::TempDir dir;
    std::vector<std::string> files;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        files.push_back(dir.file("_known_0" + std::to_string(k) + "_disk.png"));
        pel::write_image(files.back(), frames[k]);
    }
    pel::StackOptions o;
    o.workingDir = dir.path().string();
    pel::testing::PrintCapture quiet;
    const auto r = pel::run_stack(files, o);
    EXPECT_TRUE(r.ok);
    return pel::read_image(dir.file(pel::stack_root_name(files) + "_stack.png"));
}

cv::Mat plainAverage(const std::vector<cv::Mat>& frames) {
    cv::Mat sum = cv::Mat::zeros(frames[0].size(), CV_64F);
    for (const auto& f : frames) sum += asDouble(f);
    return sum / static_cast<double>(frames.size());
}

// The frames brought back by their true fields (the best any measurement could do), averaged.
cv::Mat trueFieldAverage(const Series& s) {
    std::vector<cv::Mat> back{s.frames[0]};
    for (int k = 1; k < kFrames; ++k) {
        cv::Mat dx, dy;
        KnownSun::truthMaps(s.fields[k], dx, dy);
        back.push_back(pel::correct_image(s.frames[k], dx, dy));
    }
    return plainAverage(back);
}

class KnownScene : public ::testing::TestWithParam<bool> {};

TEST_P(KnownScene, MeasuredFieldFollowsTheTruthToTheLimb) {
    const Series& s = series(GetParam());
    for (int k = 1; k < kFrames; ++k) {
        const auto m = pel::measure_distortion(s.frames[0], s.frames[k], pel::kPatchSize, pel::kStepSize,
                                               pel::kIntensityThreshold);
        double sum = 0, worst = 0;
        int n = 0;
        for (const auto& p : m.samples) {
            const cv::Point2d t = KnownSun::truth(s.fields[k], p.x, p.y);
            const double e = std::hypot(p.dx - t.x, p.dy - t.y);
            worst = std::max(worst, e);
            if (KnownSun::radius(p.x, p.y) <= 0.94 * KnownSun::kRadius) {
                sum += e * e;
                ++n;
            }
        }
        std::cout << (GetParam() ? "warps" : "shifts") << " frame " << k << ": field RMS " << std::sqrt(sum / n)
                  << " px to 0.94 R, worst " << worst << " px, " << m.samples.size() << " patches" << std::endl;
        ASSERT_GT(n, 2500) << "frame " << k;
        EXPECT_LT(std::sqrt(sum / n), 0.15) << "frame " << k;
        EXPECT_LE(worst, 1.0) << "frame " << k;
    }
}

TEST_P(KnownScene, StackComesCloserToTheSceneThanOneFrameAndKeepsDetailAndLimb) {
    const Series& s = series(GetParam());
    const cv::Mat stack = stacked(s.frames), truthAvg = trueFieldAverage(s);
    const double rmsFrame = rmsOnDisk(s.frames[0]), rmsStack = rmsOnDisk(stack), rmsTrue = rmsOnDisk(truthAvg);
    const double rmsPlain = rmsOnDisk(plainAverage(s.frames));
    std::cout << (GetParam() ? "warps" : "shifts") << ": RMS frame 0 " << rmsFrame << ", stack " << rmsStack
              << ", plain " << rmsPlain << ", true field " << rmsTrue << "\n  transfer 0.2/0.3/0.4 stack "
              << transfer(stack, 0.2) << " / " << transfer(stack, 0.3) << " / " << transfer(stack, 0.4)
              << ", true field " << transfer(truthAvg, 0.2) << " / " << transfer(truthAvg, 0.3) << " / "
              << transfer(truthAvg, 0.4) << "\n  limb 10-90 % scene " << limbWidth(scene()) << ", stack "
              << limbWidth(stack) << std::endl;
    EXPECT_LT(rmsStack, rmsFrame);
    EXPECT_LT(rmsStack, 1.5 * rmsTrue);
    EXPECT_GE(transfer(stack, 0.3), 0.9);
    EXPECT_NEAR(limbWidth(stack), limbWidth(scene()), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Series, KnownScene, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Warps" : "Shifts"; });

TEST(KnownSceneStill, ASeriesWithoutMotionStacksToThePlainAverage) {
    std::vector<cv::Mat> frames;
    for (int k = 0; k < 5; ++k) frames.push_back(sun().frame([](double, double) { return cv::Point2d(0, 0); }, 50 + k));
    const cv::Mat stack = asDouble(stacked(frames)), plain = plainAverage(frames);
    cv::Mat diff = stack - plain;
    cv::Mat disk = cv::Mat::zeros(stack.size(), CV_8U);
    cv::circle(disk, {400, 400}, static_cast<int>(0.95 * KnownSun::kRadius), 255, cv::FILLED);
    cv::Scalar mean, sd;
    cv::meanStdDev(diff, mean, sd, disk);
    // The noise of one frame is about 200 here: the stack differs from the average by a small part of it.
    EXPECT_LT(std::fabs(mean[0]), 1.0);
    EXPECT_LT(sd[0], 15.0);
}

}  // namespace
