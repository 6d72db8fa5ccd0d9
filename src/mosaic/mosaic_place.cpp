#include "mosaic/mosaic_place.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace pel {

namespace {

// Phase correlation peaks of textured solar overlaps reach 0.1 and more; a featureless overlap
// (a flat disk, the sky) stays far below.
constexpr double kMinResponse = 0.03;
// Refinement rounds: each round measures what is left after moving by the estimate so far, where
// the peak's centroid is least biased.
constexpr int kRefineRounds = 1;
// A first estimate below this (pixels, on both axes) means the patches are in place.
constexpr double kInPlace = 0.02;
// A shift is taken only when it leaves at most this share of the difference between the patches.
constexpr double kMinGain = 0.75;

// The patches of one measurement and the arrays it works in, made once: each fresh array of a few
// hundred kilobytes costs more in page faults than the filter that fills it.
struct Patches {
    cv::Mat a, b, window;
    cv::Mat ca, cb, moved;

    // OpenCV's phase correlation applies the window in place when the patch needs no padding: it
    // is given copies.
    cv::Point2d correlate(const cv::Mat& moving, double* response = nullptr) {
        a.copyTo(ca);
        moving.copyTo(cb);
        return cv::phaseCorrelate(ca, cb, window, response);
    }
    // b moved by `by`, edges mirrored; valid until the next call.
    const cv::Mat& shifted(cv::Point2d by) {
        const cv::Matx23d m(1, 0, by.x, 0, 1, by.y);
        cv::warpAffine(b, moved, m, b.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
        return moved;
    }
};

}  // namespace

bool StripPlace::identity() const {
    return scale == 1 && targetX == centreX && dx == 0 && dy == 0;
}

cv::Matx23d StripPlace::matrix() const {
    return {scale, 0, targetX - scale * centreX + dx, 0, scale, centreY - scale * centreY + dy};
}

StripPlace place_strip(double cx, double cy, double r, int y1, int y2, double x0, double r0, int rows, double dx,
                       double dy) {
    StripPlace p;
    p.centreX = cx;
    p.centreY = cy;
    p.targetX = x0;
    p.scale = r > 0 && r0 > 0 ? r0 / r : 1;
    p.dx = dx;
    p.dy = dy;
    if (p.scale == 1 && dy == 0) {
        p.y1 = y1;
        p.y2 = y2;
    } else {
        // Rows whose samples come wholly from inside the band, a hair of slack for rounding.
        const double a = cy + (y1 - cy) * p.scale + dy, b = cy + (y2 - 1 - cy) * p.scale + dy;
        p.y1 = static_cast<int>(std::ceil(a - 1e-6));
        p.y2 = static_cast<int>(std::floor(b + 1e-6)) + 1;
    }
    p.y1 = std::clamp(p.y1, 0, rows);
    p.y2 = std::clamp(p.y2, p.y1, rows);
    return p;
}

cv::Mat placed_plane(const cv::Mat& plane, const StripPlace& place) {
    if (place.identity()) return plane;
    cv::Mat src;
    plane.convertTo(src, CV_64F);
    cv::Mat out;
    cv::warpAffine(src, out, place.matrix(), plane.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
    return out;
}

std::optional<cv::Point2d> overlap_shift(const cv::Mat& fixed, const cv::Mat& moving) {
    if (fixed.size() != moving.size() || fixed.rows < 8 || fixed.cols < 8) return std::nullopt;
    // Single precision is plenty for a shift and halves the cost of the transforms.
    // (Patches already in single precision are only read here: they are taken as they are.)
    Patches p;
    if (fixed.type() == CV_32F) p.a = fixed;
    else fixed.convertTo(p.a, CV_32F);
    if (moving.type() == CV_32F) p.b = moving;
    else moving.convertTo(p.b, CV_32F);
    const cv::Mat &a = p.a, &b = p.b;
    // A featureless patch (one value, the sky) correlates with itself anywhere.
    for (const cv::Mat* m : {&a, &b}) {
        cv::Scalar mean, sd;
        cv::meanStdDev(*m, mean, sd);
        if (!(sd[0] > 1e-3 * std::abs(mean[0]) + 1e-9)) return std::nullopt;
    }
    cv::createHanningWindow(p.window, a.size(), CV_32F);
    double response = 0;
    // moving ≈ fixed moved by `s`: moving back by -s carries it onto fixed.
    cv::Point2d s = p.correlate(b, &response);
    if (!(response >= kMinResponse)) return std::nullopt;
    // Strips already in place (the usual case) are not measured any further.
    if (std::abs(s.x) < kInPlace && std::abs(s.y) < kInPlace) return cv::Point2d(0, 0);
    for (int i = 0; i < kRefineRounds; ++i) {
        const cv::Point2d left = p.correlate(p.shifted(-s));
        s += left;
        if (std::abs(left.x) < 1e-3 && std::abs(left.y) < 1e-3) break;
    }
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || std::abs(s.x) > a.cols / 4.0 || std::abs(s.y) > a.rows / 4.0)
        return std::nullopt;
    // The peak's centroid leans towards whole pixels: the last fraction from the least squared
    // difference, a parabola through three moves along each axis, at finer and finer steps.
    const int mx0 = std::min(a.cols / 4, static_cast<int>(std::ceil(std::abs(s.x))) + 3);
    const int my0 = std::min(a.rows / 4, static_cast<int>(std::ceil(std::abs(s.y))) + 3);
    const cv::Rect core(mx0, my0, a.cols - 2 * mx0, a.rows - 2 * my0);
    auto cost = [&](cv::Point2d at) {
        const double d = cv::norm(a(core), p.shifted(-at)(core), cv::NORM_L2);
        return d * d;
    };
    for (const double step : {0.5, 0.25, 0.125}) {
        for (int axis = 0; axis < 2; ++axis) {
            const cv::Point2d e = axis == 0 ? cv::Point2d(step, 0) : cv::Point2d(0, step);
            const double c0 = cost(s - e), c1 = cost(s), c2 = cost(s + e);
            const double curve = c0 - 2 * c1 + c2;
            if (curve > 0) s += e * std::clamp(0.5 * (c0 - c2) / curve, -1.0, 1.0);
        }
    }
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || std::abs(s.x) > a.cols / 4.0 || std::abs(s.y) > a.rows / 4.0)
        return std::nullopt;
    // A peak from the limb alone can be off along it: the shift must bring the patches together
    // clearly better than they were, away from the borders the move fills in.
    const int mx = std::min(a.cols / 4, static_cast<int>(std::ceil(std::abs(s.x))) + 2);
    const int my = std::min(a.rows / 4, static_cast<int>(std::ceil(std::abs(s.y))) + 2);
    const cv::Rect inner(mx, my, a.cols - 2 * mx, a.rows - 2 * my);
    const double before = cv::norm(a(inner), b(inner), cv::NORM_L1);
    const double after = cv::norm(a(inner), p.shifted(-s)(inner), cv::NORM_L1);
    if (!(after < kMinGain * before)) return cv::Point2d(0, 0);
    return -s;
}

}  // namespace pel
