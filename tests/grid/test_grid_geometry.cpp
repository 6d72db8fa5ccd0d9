// The heliographic grid: which parts of the meridians and parallels are kept for B0 = 0, > 0 and
// < 0, the turn by P, the labels and graduations, and the disk read from ORVA's keywords.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "grid/grid_geometry.h"

using namespace pel::grid;

namespace {

constexpr double kRad = std::numbers::pi / 180.0;
const DiskGeometry kDisk{400, 300, 250};

AngleTexts angles(double p, double b0) {
    AngleTexts a;
    a.P = angle_text(p);
    a.B0 = angle_text(b0);
    a.L0 = "120.5";
    a.p = p;
    a.b0 = b0;
    a.l0 = 120.5;
    return a;
}

double radius(const cv::Point2d& q) { return std::hypot(q.x - kDisk.xc, q.y - kDisk.yc); }

// Where a pole of the sphere lands: north for +1, south for -1.
cv::Point2d pole(int sign, double pDeg, double b0Deg) { return project(kDisk, sign * 90 * kRad, 0, pDeg * kRad, b0Deg * kRad); }

void expectNear(const cv::Point2d& a, const cv::Point2d& b, double tol = 1e-6) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

}  // namespace

TEST(GridGeometry, DiskFromOrvaKeywords) {
    pel::FitsHeader hdr;
    hdr.setNumber("CENTER_X", 510.5);
    hdr.setInteger("CENTER_Y", 480);
    EXPECT_FALSE(disk_from_header(hdr, 1000));  // no SOLAR_R
    const auto c = centre_from_header(hdr, 1000);
    ASSERT_TRUE(c);
    expectNear(*c, {510.5, 520});  // CENTER_Y counts from the bottom of the picture
    hdr.setInteger("SOLAR_R", 420);
    const auto d = disk_from_header(hdr, 1000);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->r, 420);
    EXPECT_EQ(d->yc, 520);
    hdr.remove("CENTER_X");
    EXPECT_FALSE(disk_from_header(hdr, 1000));
    EXPECT_FALSE(centre_from_header(hdr, 1000));
}

TEST(GridGeometry, FaceOnSunWithAxisUp) {
    // B0 = 0 and P = 0: the near-side meridians run pole to pole, the central one is the
    // vertical diameter, the equator the horizontal one; far-side meridians shrink to a point.
    const GridOverlay g = grid_overlay(kDisk, "2024-06-07", angles(0, 0), {});
    ASSERT_EQ(g.limb.size(), 150u);
    expectNear(g.limb.front(), g.limb.back());
    for (const auto& q : g.limb) EXPECT_NEAR(radius(q), kDisk.r, 1e-9);

    ASSERT_EQ(g.meridians.size(), 37u);
    for (int i = 0; i < 37; ++i) {
        const int l = -180 + 10 * i;
        SCOPED_TRACE(l);
        if (std::abs(l) < 90) {
            ASSERT_EQ(g.meridians[i].size(), 39u);
            expectNear(g.meridians[i].front(), {kDisk.xc, kDisk.yc + kDisk.r});
            expectNear(g.meridians[i].back(), {kDisk.xc, kDisk.yc - kDisk.r});
        } else if (std::abs(l) > 90) {
            EXPECT_EQ(g.meridians[i].size(), 1u);
        }
    }
    for (const auto& q : g.meridians[18]) EXPECT_NEAR(q.x, kDisk.xc, 1e-9);

    ASSERT_EQ(g.parallels.size(), 19u);
    const auto& equator = g.parallels[9];
    ASSERT_EQ(equator.size(), 25u);  // -90 to 90 degrees of longitude
    expectNear(equator.front(), {kDisk.xc - kDisk.r, kDisk.yc});
    expectNear(equator.back(), {kDisk.xc + kDisk.r, kDisk.yc});
    for (const auto& q : equator) EXPECT_NEAR(q.y, kDisk.yc, 1e-9);
    // Every kept point of every line lies on the disk.
    for (const auto* lines : {&g.meridians, &g.parallels})
        for (const auto& line : *lines)
            for (const auto& q : line) EXPECT_LE(radius(q), kDisk.r + 1e-6);
}

TEST(GridGeometry, TiltedAxisKeepsTheHalfTowardsTheVisiblePole) {
    // B0 > 0: the north pole lies inside the limb and every meridian runs from the limb to it;
    // B0 < 0: from the south pole to the limb.
    struct Case {
        double b0;
        int visiblePole;
    };
    for (const Case c : {Case{6.5, +1}, Case{-6.5, -1}}) {
        SCOPED_TRACE(c.b0);
        const GridOverlay g = grid_overlay(kDisk, "d", angles(0, c.b0), {});
        const cv::Point2d inside = pole(c.visiblePole, 0, c.b0);
        EXPECT_NEAR(radius(inside), kDisk.r * std::cos(c.b0 * kRad), 1e-9);
        int lines = 0;
        for (const auto& m : g.meridians) {
            if (m.size() < 2) continue;
            ++lines;
            const cv::Point2d atPole = c.visiblePole > 0 ? m.back() : m.front();
            const cv::Point2d atLimb = c.visiblePole > 0 ? m.front() : m.back();
            expectNear(atPole, inside);
            // The other end lies next to the limb: within a sample and a half of it.
            EXPECT_NEAR(radius(atLimb), kDisk.r, kDisk.r * (1 - std::cos(1.5 * 180.0 / 38 * kRad)) + 1e-6);
        }
        EXPECT_GE(lines, 17);  // the near side, and the far side's short arcs around the pole
        // The parallel at 80 degrees towards the visible pole is mostly in view, the one towards
        // the hidden pole mostly not.
        const auto& nearVisible = g.parallels[c.visiblePole > 0 ? 17 : 1];
        const auto& nearHidden = g.parallels[c.visiblePole > 0 ? 1 : 17];
        EXPECT_GT(nearVisible.size(), 25u);
        EXPECT_LT(nearHidden.size(), 25u);
    }
}

TEST(GridGeometry, TurnByPAndTheImageAlreadyTurned) {
    const AngleTexts a = angles(20, 0);
    const GridOverlay turned = grid_overlay(kDisk, "d", a, {});
    expectNear(turned.meridians[18].back(), {kDisk.xc + kDisk.r * std::sin(20 * kRad), kDisk.yc - kDisk.r * std::cos(20 * kRad)});

    GridOptions done;
    done.pDone = true;
    const GridOverlay upright = grid_overlay(kDisk, "d", a, done);
    for (const auto& q : upright.meridians[18]) EXPECT_NEAR(q.x, kDisk.xc, 1e-9);
    EXPECT_EQ(upright.labels[1].text, "P = 20.0 °");  // the label keeps the date's P
}

TEST(GridGeometry, LabelsAndGraduations) {
    GridOptions o;
    o.textHeight = 12;
    const GridOverlay plain = grid_overlay(kDisk, "2024-01-01T10:20:30", angles(2.31, -2.94), o);
    const std::pair<const char*, cv::Point2d> labels[] = {{"2024-01-01T10:20:30", {50, 10}},
                                                          {"P = 2.31 °", {50, 42}},
                                                          {"B0 = -2.94 °", {50, 74}},
                                                          {"L0 = 120.5 °", {50, 106}}};
    ASSERT_EQ(plain.labels.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(plain.labels[i].text, labels[i].first);
        expectNear(plain.labels[i].pos, labels[i].second);
        expectNear(plain.labels[i].anchor, {0, 0});
    }
    EXPECT_TRUE(plain.ticks.empty());
    EXPECT_TRUE(plain.graduations.empty());

    o.graduations = true;
    const GridOverlay g = grid_overlay(kDisk, "d", angles(0, 0), o);
    // Seventeen parallels from -80 to 80, a tick and a text at each end.
    ASSERT_EQ(g.ticks.size(), 34u);
    ASSERT_EQ(g.graduations.size(), 34u);
    EXPECT_EQ(g.graduations.front().text, "-80");
    EXPECT_EQ(g.graduations[16].text, "0");
    EXPECT_EQ(g.graduations.back().text, "80");
    // The equator's ticks point straight out from both ends, texts 50 pixels out, centred.
    expectNear(g.ticks[16][0], {kDisk.xc - kDisk.r, kDisk.yc});
    expectNear(g.ticks[16][1], {kDisk.xc - kDisk.r - 20, kDisk.yc});
    expectNear(g.ticks[17][1], {kDisk.xc + kDisk.r + 20, kDisk.yc});
    expectNear(g.graduations[17].pos, {kDisk.xc + kDisk.r + 50, kDisk.yc});
    expectNear(g.graduations[17].anchor, {0.5, 0.5});
}

TEST(GridGeometry, ColourChoices) {
    const std::tuple<int, Rgba, Rgba> cases[] = {
        {0, {250, 250, 0, 96}, {250, 250, 0, 128}},
        {1, {0, 0, 0, 96}, {250, 250, 250, 128}},
        {2, {250, 250, 250, 96}, {250, 250, 250, 128}},
        {7, {250, 250, 0, 96}, {250, 250, 0, 128}},
    };
    for (const auto& [i, line, text] : cases) {
        EXPECT_EQ(grid_colours(i).line, line) << i;
        EXPECT_EQ(grid_colours(i).text, text) << i;
    }
}

TEST(GridGeometry, DrawFromTheHeaderAndTheDateField) {
    pel::FitsHeader hdr;
    hdr.setInteger("CENTER_X", 400);
    hdr.setInteger("CENTER_Y", 300);
    hdr.setInteger("SOLAR_R", 250);
    const auto g = grid_for_header(hdr, 600, "2024-03-31 00:00:00", {});
    ASSERT_TRUE(g);
    EXPECT_EQ(g->labels[0].text, "2024-03-31 00:00:00");
    EXPECT_EQ(g->labels[1].text, "P = -26.11 °");
    EXPECT_EQ(g->labels[2].text, "B0 = -6.59 °");
    EXPECT_EQ(g->labels[3].text, "L0 = 121.94 °");
    expectNear(g->meridians[18].front(), pole(-1, -26.11, -6.59));  // B0 < 0: from the south pole
    EXPECT_FALSE(grid_for_header(hdr, 600, "31/03/2024", {}));
    hdr.remove("SOLAR_R");
    EXPECT_FALSE(grid_for_header(hdr, 600, "2024-03-31", {}));
}
