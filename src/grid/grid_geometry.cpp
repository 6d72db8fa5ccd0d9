#include "grid/grid_geometry.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <numbers>

#include "core/print.h"
#include "grid/gong.h"
#include "grid/grid_messages.h"

namespace pel::grid {

namespace {

constexpr double kRad = std::numbers::pi / 180.0;
constexpr int kLimbPoints = 150;
constexpr int kMeridianSamples = 39;  // latitude -90..90, both ends
constexpr int kParallelSamples = 49;  // longitude -180..180 every 7.5 degrees

Polyline slice(const Polyline& p, std::size_t first, std::size_t last) {
    return Polyline(p.begin() + static_cast<std::ptrdiff_t>(first), p.begin() + static_cast<std::ptrdiff_t>(last) + 1);
}

// The direction straight out from the disk centre through `end`; for an end at the centre
// (which no parallel's end is) the direction of the latitude `alpha` turned by P.
cv::Point2d outward(const DiskGeometry& disk, const cv::Point2d& end, double alpha) {
    const cv::Point2d d(end.x - disk.xc, end.y - disk.yc);
    const double n = std::hypot(d.x, d.y);
    if (n > 1e-9 * std::max(1.0, disk.r)) return d / n;
    return {std::cos(alpha), -std::sin(alpha)};
}

void mirrorLine(Polyline& line, const Mirror& m, cv::Size size) {
    for (auto& q : line) q = m.apply(q, size);
}

}  // namespace

std::optional<cv::Point2d> centre_from_header(const FitsHeader& hdr, int rows) {
    const auto cx = hdr.number("CENTER_X");
    const auto cy = hdr.number("CENTER_Y");
    if (!cx || !cy) return std::nullopt;
    return cv::Point2d(*cx + 0.5, rows - *cy - 0.5);
}

std::optional<DiskGeometry> disk_from_header(const FitsHeader& hdr, int rows) {
    const auto c = centre_from_header(hdr, rows);
    const auto r = hdr.number("SOLAR_R");
    if (!c || !r) return std::nullopt;
    return DiskGeometry{c->x, c->y, *r};
}

bool disk_meets_image(const DiskGeometry& disk, cv::Size size) {
    if (!(disk.r > 0) || !std::isfinite(disk.r) || !std::isfinite(disk.xc) || !std::isfinite(disk.yc)) return false;
    // The limb crosses the picture when the picture's nearest point lies inside the circle and its
    // farthest corner outside.
    const double w = size.width, h = size.height;
    const double nx = std::clamp(disk.xc, 0.0, w) - disk.xc, ny = std::clamp(disk.yc, 0.0, h) - disk.yc;
    const double fx = std::max(std::abs(disk.xc), std::abs(w - disk.xc));
    const double fy = std::max(std::abs(disk.yc), std::abs(h - disk.yc));
    return std::hypot(nx, ny) <= disk.r && std::hypot(fx, fy) >= disk.r;
}

GridColours grid_colours(int index) {
    switch (index) {
    case 1: return {{0, 0, 0, 96}, {250, 250, 250, 128}};
    case 2: return {{250, 250, 250, 96}, {250, 250, 250, 128}};
    default: return {{250, 250, 0, 96}, {250, 250, 0, 128}};
    }
}

cv::Point2d project(const DiskGeometry& disk, double b, double l, double p, double b0) {
    const double X = disk.r * std::cos(b) * std::sin(l);
    const double Y = disk.r * std::cos(b) * std::cos(l);
    const double Z = disk.r * std::sin(b);
    const double N = Z * std::cos(b0) - Y * std::sin(b0);  // towards the north point of the disk
    // Turned counter-clockwise by P on the picture (y downwards).
    return {disk.xc + X * std::cos(p) - N * std::sin(p), disk.yc - N * std::cos(p) - X * std::sin(p)};
}

std::optional<Heliographic> heliographic_at(const GridFrame& f, const cv::Point2d& pt) {
    // The flips are their own inverse.
    const cv::Point2d q = f.mirror.apply(pt, f.imageSize);
    const double u = (q.x - f.disk.xc) / f.disk.r, v = (f.disk.yc - q.y) / f.disk.r;  // right, up
    // Undo the turn by P: X towards the west limb, N towards the north point of the disk.
    const double X = u * std::cos(f.p) + v * std::sin(f.p);
    const double N = v * std::cos(f.p) - u * std::sin(f.p);
    const double rho2 = X * X + N * N;
    if (!(rho2 <= 1.0)) return std::nullopt;
    const double D = std::sqrt(1.0 - rho2);  // towards the observer
    // Undo the tilt by B0.
    const double Y = D * std::cos(f.b0) - N * std::sin(f.b0);
    const double Z = D * std::sin(f.b0) + N * std::cos(f.b0);
    Heliographic h;
    h.lat = std::asin(std::clamp(Z, -1.0, 1.0)) / kRad;
    h.lon = std::atan2(X, Y) / kRad;
    h.carrington = std::fmod(f.l0 + h.lon, 360.0);
    if (h.carrington < 0) h.carrington += 360.0;
    if (h.carrington >= 360.0) h.carrington -= 360.0;
    return h;
}

std::string heliographic_text(const Heliographic& h) {
    const auto one = [](double v) {
        // Whatever the locale: a decimal point.
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
        const std::string s(buf, res.ptr);
        return s == "-0.0" ? std::string("0.0") : s;
    };
    return "lat : " + one(h.lat) + "° , lon : " + one(h.lon) + "° , Carrington : " + one(h.carrington) + "°";
}

std::size_t nearest_to_limb(const DiskGeometry& disk, const Polyline& points) {
    std::size_t best = 0;
    double bestD = INFINITY;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double dx = points[i].x - disk.xc, dy = points[i].y - disk.yc;
        const double d = std::abs(dx * dx + dy * dy - disk.r * disk.r);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

GridOverlay grid_overlay(const DiskGeometry& disk, const std::string& date, const AngleTexts& angles,
                         const GridOptions& options) {
    GridOverlay g;
    const double p = options.pDone ? 0.0 : angles.p * kRad;
    const double b0 = angles.b0 * kRad;
    g.frame = {disk, p, b0, angles.l0, options.mirror, options.imageSize};

    const double h = options.textHeight + 10;
    g.labels = {{date, {50, 10}, {0, 0}},
                {"P = " + angles.P + " °", {50, 20 + h}, {0, 0}},
                {"B0 = " + angles.B0 + " °", {50, 30 + 2 * h}, {0, 0}},
                {"L0 = " + angles.L0 + " ° (CR " + std::to_string(angles.rotation) + ")", {50, 40 + 3 * h}, {0, 0}}};

    g.limb.reserve(kLimbPoints);
    for (int i = 0; i < kLimbPoints; ++i) {
        const double a = 2 * std::numbers::pi * i / (kLimbPoints - 1);
        g.limb.emplace_back(disk.xc + disk.r * std::cos(a), disk.yc + disk.r * std::sin(a));
    }

    // Meridians: from the limb to the visible pole (the north one when B0 >= 0); a meridian that
    // meets the limb only at a pole runs pole to pole on the near side and vanishes to one point
    // on the far side.
    constexpr int last = kMeridianSamples - 1;
    for (int ld = -180; ld <= 180; ld += 10) {
        Polyline line;
        line.reserve(kMeridianSamples);
        for (int i = 0; i < kMeridianSamples; ++i)
            line.push_back(project(disk, (-90.0 + i * (180.0 / last)) * kRad, ld * kRad, p, b0));
        const std::size_t k = nearest_to_limb(disk, line);
        if (k == 0 || k == last)
            g.meridians.push_back(std::abs(ld) > 90 ? slice(line, 0, 0) : line);
        else if (angles.b0 >= 0)
            g.meridians.push_back(slice(line, k, last));
        else
            g.meridians.push_back(slice(line, 0, k - 1));
    }

    // Parallels: the arc between the two points nearest the limb, taken symmetric about the
    // central meridian.
    constexpr std::size_t lastL = kParallelSamples - 1;
    for (int bd = -90; bd <= 90; bd += 10) {
        Polyline line;
        line.reserve(kParallelSamples);
        for (std::size_t j = 0; j < kParallelSamples; ++j)
            line.push_back(project(disk, bd * kRad, (-180.0 + 7.5 * static_cast<double>(j)) * kRad, p, b0));
        std::size_t k = nearest_to_limb(disk, line);
        if (k > lastL / 2) k = lastL - k;
        Polyline kept = k != 0 ? slice(line, k, lastL - k) : line;

        if (options.graduations && kept.size() > 1 && std::abs(bd) != 90) {
            const std::string text = std::to_string(bd);
            for (const cv::Point2d& end : {kept.front(), kept.back()}) {
                const cv::Point2d u = outward(disk, end, bd * kRad + p);
                g.ticks.push_back({end, end + 20 * u});
                g.graduations.push_back({text, end + 50 * u, {0.5, 0.5}});
            }
        }
        g.parallels.push_back(std::move(kept));
    }

    // The picture's flips carry the grid with them.
    if (options.mirror.leftRight || options.mirror.topBottom) {
        const Mirror& m = options.mirror;
        const cv::Size size = options.imageSize;
        mirrorLine(g.limb, m, size);
        for (auto* lines : {&g.meridians, &g.parallels})
            for (auto& line : *lines) mirrorLine(line, m, size);
        for (auto& t : g.ticks)
            for (auto& q : t) q = m.apply(q, size);
        for (auto& t : g.graduations) t.pos = m.apply(t.pos, size);
    }
    return g;
}

double p_from_field(const std::string& pText) {
    const auto p = parse_angle(pText);
    if (!p) throw GridError(tr(kMsgAngleP) + " \"" + printable(pText, 64) + "\"");
    return *p;
}

GridOverlay grid_for_header(const FitsHeader& hdr, cv::Size size, const std::string& date, const std::string& pText,
                            const GridOptions& options) {
    const auto disk = disk_from_header(hdr, size.height);
    if (!disk) throw GridError(tr(kMissingKeywords));
    if (!disk_meets_image(*disk, size)) {
        const auto key = [&](const char* name) { return std::string(name) + " " + toText(*hdr.number(name)); };
        throw GridError(tr(kMsgNoDisk) + " " + key("CENTER_X") + " " + key("CENTER_Y") + " " + key("SOLAR_R") + " (" +
                        std::to_string(size.width) + "x" + std::to_string(size.height) + ")");
    }
    AngleTexts angles;
    try {
        angles = angle_P_B0(date);
    } catch (const DateError&) {
        throw GridError(tr(kMsgDate) + " \"" + printable(date, 64) + "\"");
    }
    // The P the user sees is the P drawn (and written in the corner).
    angles.P = angle_text(p_from_field(pText));
    angles.p = angle_value(angles.P);
    GridOptions o = options;
    if (o.imageSize.empty()) o.imageSize = size;
    return grid_overlay(*disk, date, angles, o);
}

}  // namespace pel::grid
