#include "anim/anim_register.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "anim/anim_frames.h"
#include "anim/anim_image.h"
#include "core/errors.h"
#include "core/file_names.h"
#include "core/print.h"
#include "mosaic/mosaic_place.h"

namespace pel {

namespace {

// A disk smaller than this radius (pixels) is no disk to register on.
constexpr double kMinRadius = 8;
// Fewest limb points a circle may rest on, and the longest a point may lie off the circle before
// it is left out as a prominence or a spot (pixels; a robust spread of the points widens it).
constexpr int kMinPoints = 24;
constexpr double kMaxOffCircle = 0.75;
// Points on too short an arc fix the centre badly along the arc's middle: the mean of the unit
// vectors from the centre to the points stays below this (0 for the whole limb, 0.9 for a
// quarter of it).
constexpr double kMaxArcBias = 0.9;
// Share of the limb points a circle must keep: more are left out only where no limb is.
constexpr double kMinKept = 0.6;
// Sky outside and disk inside, this many pixels off the circle, along this share of it.
constexpr double kRingGap = 4;
constexpr double kMinParted = 0.9;
// Refits, each casting its rays from the centre found before (the rays then cross the limb
// square on).
constexpr int kFitRounds = 3;
// The middle of the disk, at most this many pixels a side, refines the disk's shift: enough
// surface to fix a shift to a tenth of a pixel.
constexpr int kRegSide = 512;
// How far phase correlation may move a shift the disk gave. The surface turns with the Sun (a
// pixel in a few minutes at the disk's centre on an 800-pixel picture) and the correlation follows
// it: it may only refine the disk's shift within what the disk itself leaves uncertain. A fitted
// limb is good to a fraction of a pixel; ORVA's logged centres are whole pixels and may be off by
// a few.
constexpr double kLimbTolerance = 0.25;
constexpr double kLoggedTolerance = 3.0;

float sample(const cv::Mat& f, double x, double y) {
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, f.cols - 1), y1 = std::min(y0 + 1, f.rows - 1);
    const float ax = static_cast<float>(x - x0), ay = static_cast<float>(y - y0);
    const float* r0 = f.ptr<float>(y0);
    const float* r1 = f.ptr<float>(y1);
    return (r0[x0] * (1 - ax) + r0[x1] * ax) * (1 - ay) + (r1[x0] * (1 - ax) + r1[x1] * ax) * ay;
}

// The limb point on the ray from `c` at angle `a`, walking inward from beyond the limb: where the
// sky below `level` gives way to the disk. Nothing when the ray starts on the disk (the picture
// cuts it) or never meets it.
std::optional<cv::Point2d> limbOnRay(const cv::Mat& f, cv::Point2d c, double a, double radius, float level) {
    const double ux = std::cos(a), uy = std::sin(a);
    constexpr double step = 0.5;
    bool skyBefore = false;
    float before = 0;
    for (double r = 1.25 * radius + 4; r >= 0.75 * radius; r -= step) {
        const double x = c.x + r * ux, y = c.y + r * uy;
        if (x < 0 || y < 0 || x > f.cols - 1 || y > f.rows - 1) {
            skyBefore = false;
            continue;
        }
        const float v = sample(f, x, y);
        if (v < level) {
            skyBefore = true;
            before = v;
            continue;
        }
        if (!skyBefore) return std::nullopt;  // on the disk from the picture's edge
        // The level is crossed between r + step and r.
        const double t = (level - before) / (v - before);
        const double at = r + step * (1 - t);
        return cv::Point2d(c.x + at * ux, c.y + at * uy);
    }
    return std::nullopt;
}

// Least-squares circle through the points (x^2 + y^2 + D x + E y + F = 0).
bool fitCircle(const std::vector<cv::Point2d>& p, cv::Point2d& centre, double& radius) {
    if (p.size() < 3) return false;
    cv::Mat a(static_cast<int>(p.size()), 3, CV_64F), b(static_cast<int>(p.size()), 1, CV_64F);
    // About their mean, for a well-conditioned system.
    cv::Point2d m(0, 0);
    for (const auto& q : p) m += q;
    m *= 1.0 / static_cast<double>(p.size());
    for (int i = 0; i < a.rows; ++i) {
        const double x = p[i].x - m.x, y = p[i].y - m.y;
        a.at<double>(i, 0) = x;
        a.at<double>(i, 1) = y;
        a.at<double>(i, 2) = 1;
        b.at<double>(i) = -(x * x + y * y);
    }
    cv::Mat s;
    if (!cv::solve(a, b, s, cv::DECOMP_SVD)) return false;
    const double d = s.at<double>(0), e = s.at<double>(1), f = s.at<double>(2);
    const double r2 = (d * d + e * e) / 4 - f;
    if (!(r2 > 0)) return false;
    centre = {m.x - d / 2, m.y - e / 2};
    radius = std::sqrt(r2);
    return true;
}

}  // namespace

std::optional<LimbFit> fit_limb(const cv::Mat& grey, const std::optional<cv::Point2d>& guess) {
    CV_Assert(grey.channels() == 1);
    cv::Mat f;
    grey.convertTo(f, CV_32F);
    double lo = 0, hi = 0;
    cv::minMaxLoc(f, &lo, &hi);
    if (!(hi > lo)) return std::nullopt;
    // The level between sky and disk: Otsu's on the picture brought to 8 bits.
    cv::Mat g8, mask;
    f.convertTo(g8, CV_8U, 255.0 / (hi - lo), -lo * 255.0 / (hi - lo));
    const double t8 = cv::threshold(g8, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    const auto level = static_cast<float>(lo + (t8 + 0.5) * (hi - lo) / 255.0);
    const cv::Moments mo = cv::moments(mask, true);
    if (mo.m00 <= 0) return std::nullopt;
    double radius = std::sqrt(mo.m00 / CV_PI);
    if (radius < kMinRadius) return std::nullopt;
    cv::Point2d centre(mo.m10 / mo.m00, mo.m01 / mo.m00);
    if (guess && guess->x >= 0 && guess->y >= 0 && guess->x < f.cols && guess->y < f.rows) centre = *guess;

    LimbFit fit;
    for (int round = 0; round < kFitRounds; ++round) {
        // A ray every two pixels of limb or so.
        const int rays = std::clamp(static_cast<int>(CV_PI * radius), 64, 1440);
        std::vector<cv::Point2d> points;
        for (int k = 0; k < rays; ++k)
            if (auto p = limbOnRay(f, centre, 2 * CV_PI * k / rays, radius, level)) points.push_back(*p);
        cv::Point2d c;
        double r = 0;
        if (static_cast<int>(points.size()) < kMinPoints || !fitCircle(points, c, r)) return std::nullopt;
        // Leave out the points far off the circle and fit again.
        std::vector<double> off;
        for (const auto& p : points) off.push_back(std::abs(cv::norm(p - c) - r));
        std::vector<double> sorted = off;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double keep = std::max(kMaxOffCircle, 3 * 1.4826 * sorted[sorted.size() / 2]);
        std::vector<cv::Point2d> kept;
        for (std::size_t i = 0; i < points.size(); ++i)
            if (off[i] <= keep) kept.push_back(points[i]);
        // A limb lies on its circle; crossings of the level by surface features (a picture inside
        // the disk) scatter far off any circle.
        if (static_cast<int>(kept.size()) < kMinPoints || kept.size() < points.size() * kMinKept ||
            !fitCircle(kept, c, r))
            return std::nullopt;
        cv::Point2d bias(0, 0);
        for (const auto& p : kept) bias += (p - c) * (1.0 / cv::norm(p - c));
        if (cv::norm(bias) / static_cast<double>(kept.size()) > kMaxArcBias) return std::nullopt;
        if (!(r >= kMinRadius) || !std::isfinite(c.x) || !std::isfinite(c.y)) return std::nullopt;
        centre = c;
        radius = r;
        fit = {c, r, static_cast<int>(kept.size())};
    }
    // The circle must part sky from disk all along the arc it rests on: outside it below the
    // level, inside above, a few pixels off.
    int outside = 0, inside = 0, counted = 0;
    const int rays = std::clamp(static_cast<int>(CV_PI * radius), 64, 1440);
    for (int k = 0; k < rays; ++k) {
        const double a = 2 * CV_PI * k / rays;
        const cv::Point2d u(std::cos(a), std::sin(a));
        const cv::Point2d po = centre + u * (radius + kRingGap), pi = centre + u * (radius - kRingGap);
        const auto in = [&](cv::Point2d p) { return p.x >= 0 && p.y >= 0 && p.x <= f.cols - 1 && p.y <= f.rows - 1; };
        if (!in(po) || !in(pi)) continue;
        ++counted;
        outside += sample(f, po.x, po.y) < level;
        inside += sample(f, pi.x, pi.y) >= level;
    }
    if (counted < kMinPoints || outside < kMinParted * counted || inside < kMinParted * counted) return std::nullopt;
    return fit;
}

namespace {

// What is measured of one image.
struct Measure {
    std::optional<LimbFit> limb;
    std::optional<cv::Point2d> logged;
    cv::Point origin;                    // where its middle patch was cut
    std::optional<cv::Point2d> refined;  // phase correlation of that patch onto the first one's
};

// The patch about `anchor` (the disk's centre, else the picture's middle), inside the picture.
cv::Rect patchAbout(cv::Point2d anchor, cv::Size size) {
    const int w = std::min(size.width, kRegSide), h = std::min(size.height, kRegSide);
    const int x = std::clamp(static_cast<int>(std::lround(anchor.x)) - w / 2, 0, size.width - w);
    const int y = std::clamp(static_cast<int>(std::lround(anchor.y)) - h / 2, 0, size.height - h);
    return {x, y, w, h};
}

Measure measure(const std::string& file, const std::string& centreFile, const cv::Mat& firstPatch, cv::Mat* patchOut) {
    Measure m;
    const cv::Mat grey = anim_grey16(anim_read(file));
    m.logged = logged_centre(centreFile, grey.rows);
    m.limb = fit_limb(grey, m.logged);
    const cv::Point2d anchor = m.limb ? m.limb->centre : m.logged ? *m.logged : cv::Point2d(grey.cols / 2.0, grey.rows / 2.0);
    const cv::Rect patch = patchAbout(anchor, grey.size());
    m.origin = patch.tl();
    if (patchOut) {
        *patchOut = grey(patch).clone();
    } else if (patch.size() == firstPatch.size()) {
        m.refined = overlap_shift(firstPatch, grey(patch));
    }
    return m;
}

}  // namespace

SeriesShifts register_series(const std::vector<std::string>& files, const std::vector<std::string>& centreFiles) {
    SeriesShifts out;
    const int n = static_cast<int>(files.size());
    out.shifts.assign(files.size(), {0, 0});
    if (n == 0) return out;
    const auto centreFile = [&](int i) { return centreFiles.size() == files.size() ? centreFiles[i] : files[i]; };
    std::vector<Measure> m(files.size());
    std::vector<std::string> errors(files.size());
    cv::Mat first;
    try {
        m[0] = measure(files[0], centreFile(0), {}, &first);
    } catch (const std::exception& e) {
        throw IoError(files[0] + ": " + e.what());
    }
    // Two images at a time on two cores, none of them kept.
    cv::parallel_for_(cv::Range(1, n), [&](const cv::Range& r) {
        for (int i = r.start; i < r.end; ++i) {
            try {
                m[i] = measure(files[i], centreFile(i), first, nullptr);
            } catch (const std::exception& e) {
                errors[i] = files[i] + ": " + e.what();
            }
        }
    });
    for (const auto& e : errors)
        if (!e.empty()) throw IoError(e);

    const bool allLimb = std::all_of(m.begin(), m.end(), [](const Measure& x) { return x.limb.has_value(); });
    const bool allLogged = std::all_of(m.begin(), m.end(), [](const Measure& x) { return x.logged.has_value(); });
    out.by = allLimb ? RegisteredBy::Limb : allLogged ? RegisteredBy::Logged : RegisteredBy::Correlation;
    switch (out.by) {
        case RegisteredBy::Limb: print(tr("Recalage sur le limbe du disque, affiné par corrélation de phase")); break;
        case RegisteredBy::Logged: print(tr("Recalage sur le centre du disque donné par ORVA, affiné par corrélation de phase")); break;
        case RegisteredBy::Correlation: print(tr("Recalage par corrélation de phase (le disque n'a pu être trouvé dans chaque image)")); break;
    }
    const auto centreOf = [&](const Measure& x) { return out.by == RegisteredBy::Limb ? x.limb->centre : *x.logged; };
    const double tolerance = out.by == RegisteredBy::Limb ? kLimbTolerance : kLoggedTolerance;
    for (int i = 1; i < n; ++i) {
        // Patch i was cut `o` further than the first: what the correlation finds includes that.
        const cv::Point2d o(m[i].origin.x - m[0].origin.x, m[i].origin.y - m[0].origin.y);
        if (out.by == RegisteredBy::Correlation) {
            if (!m[i].refined) {
                print(tr("Recalage : pas assez de structure, image laissée en place :"), short_name(files[i]));
                continue;
            }
            out.shifts[i] = *m[i].refined - o;
            continue;
        }
        const cv::Point2d disk = centreOf(m[0]) - centreOf(m[i]);
        out.shifts[i] = disk;
        // A correlation of (0, 0) says nothing sure; one far from the disk's shift followed the
        // surface (the Sun turns) or a feature, not the disk.
        if (m[i].refined && *m[i].refined != cv::Point2d(0, 0) && cv::norm(*m[i].refined - o - disk) <= tolerance)
            out.shifts[i] = *m[i].refined - o;
    }
    // To a hundredth of a pixel, a shift of -0.001 printed as 0.
    const auto hundredths = [](double v) { return std::round(v * 100) / 100 + 0.0; };
    for (int i = 0; i < n; ++i)
        print(tr("Recalage :"), short_name(files[i]), hundredths(out.shifts[i].x), hundredths(out.shifts[i].y));
    return out;
}

}  // namespace pel
