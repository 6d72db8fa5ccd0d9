#include "grid/grid_geometry.h"

#include <cmath>
#include <numbers>

namespace pel::grid {

namespace {

constexpr double kRad = std::numbers::pi / 180.0;
constexpr int kLimbPoints = 150;
constexpr int kMeridianSamples = 39;  // latitude -90..90, both ends
constexpr int kParallelSamples = 49;  // longitude -180..180 every 7.5 degrees

Polyline slice(const Polyline& p, std::size_t first, std::size_t last) {
    return Polyline(p.begin() + static_cast<std::ptrdiff_t>(first), p.begin() + static_cast<std::ptrdiff_t>(last) + 1);
}

}  // namespace

std::optional<cv::Point2d> centre_from_header(const FitsHeader& hdr, int rows) {
    const auto cx = hdr.number("CENTER_X");
    const auto cy = hdr.number("CENTER_Y");
    if (!cx || !cy) return std::nullopt;
    return cv::Point2d(*cx, rows - *cy);
}

std::optional<DiskGeometry> disk_from_header(const FitsHeader& hdr, int rows) {
    const auto c = centre_from_header(hdr, rows);
    const auto r = hdr.number("SOLAR_R");
    if (!c || !r) return std::nullopt;
    return DiskGeometry{c->x, c->y, *r};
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
    return {disk.xc + N * std::sin(p) + X * std::cos(p), disk.yc - N * std::cos(p) + X * std::sin(p)};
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

    const double h = options.textHeight + 10;
    g.labels = {{date, {50, 10}, {0, 0}},
                {"P = " + angles.P + " °", {50, 20 + h}, {0, 0}},
                {"B0 = " + angles.B0 + " °", {50, 30 + 2 * h}, {0, 0}},
                {"L0 = " + angles.L0 + " °", {50, 40 + 3 * h}, {0, 0}}};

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
            const double alpha = bd * kRad + p;
            const double c = std::cos(alpha), s = std::sin(alpha);
            const cv::Point2d p1 = kept.front(), p2 = kept.back();
            const std::string text = std::to_string(bd);
            g.ticks.push_back({p1, {p1.x - 20 * c, p1.y - 20 * s}});
            g.graduations.push_back({text, {p1.x - 50 * c, p1.y - 50 * s}, {0.5, 0.5}});
            g.ticks.push_back({p2, {p2.x + 20 * c, p2.y - 20 * s}});
            g.graduations.push_back({text, {p2.x + 50 * c, p2.y - 50 * s}, {0.5, 0.5}});
        }
        g.parallels.push_back(std::move(kept));
    }
    return g;
}

std::optional<GridOverlay> grid_for_header(const FitsHeader& hdr, int rows, const std::string& date,
                                           const GridOptions& options) {
    const auto disk = disk_from_header(hdr, rows);
    if (!disk) return std::nullopt;
    try {
        return grid_overlay(*disk, date, angle_P_B0(date), options);
    } catch (const DateError&) {
        return std::nullopt;
    }
}

}  // namespace pel::grid
