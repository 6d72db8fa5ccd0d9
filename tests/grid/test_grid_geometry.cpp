// The heliographic grid: the poles where sunpy puts them on the sky (make_pole_truth.py), on the
// picture as opened, turned upright and flipped; which parts of the meridians and parallels are
// kept for B0 = 0, > 0 and < 0; the labels and radial graduations; the disk read from ORVA's
// keywords, and the pictures without a disk that get no grid.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <opencv2/imgproc.hpp>

#include "grid/grid_geometry.h"
#include "grid/img_rotate.h"
#include "heliographic_truth.h"
#include "pole_truth.h"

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
    a.rotation = 2300;
    return a;
}

// ORVA's keywords of a disk of radius 250 off the centre of a 700 x 640 picture.
pel::FitsHeader offCentreDisk() {
    pel::FitsHeader hdr;
    hdr.setInteger("CENTER_X", 380);
    hdr.setInteger("CENTER_Y", 300);
    hdr.setInteger("SOLAR_R", 250);
    return hdr;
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
    // CENTER_Y counts stored rows from 0, the first the bottom of the picture: picture row
    // 999 - 480 = 519, whose middle lies at 519.5 (pixel j covers [j, j + 1)).
    expectNear(*c, {511, 519.5});
    hdr.setInteger("SOLAR_R", 420);
    const auto d = disk_from_header(hdr, 1000);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->r, 420);
    EXPECT_EQ(d->yc, 519.5);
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

// The poles of the rotation axis on a picture shown north up, east left, where sunpy puts them
// on the sky for dates of both signs of P and B0: the projection (both poles) and the point the
// near-side meridians run to (the visible pole), within half a pixel on a disk of radius 400.
TEST(GridGeometry, PolesWhereSunpyPutsThem) {
    const DiskGeometry disk{500.5, 500.5, 400};
    for (const auto& t : truth::kPoles) {
        SCOPED_TRACE(t.date);
        const AngleTexts a = angle_P_B0(t.date);
        EXPECT_NEAR(a.p, t.p, 0.011);
        EXPECT_NEAR(a.b0, t.b0, 0.011);
        const cv::Point2d north(disk.xc - t.northEast * disk.r, disk.yc - t.northNorth * disk.r);
        const cv::Point2d south(disk.xc - t.southEast * disk.r, disk.yc - t.southNorth * disk.r);
        expectNear(project(disk, 90 * kRad, 0, a.p * kRad, a.b0 * kRad), north, 0.5);
        expectNear(project(disk, -90 * kRad, 0, a.p * kRad, a.b0 * kRad), south, 0.5);
        const GridOverlay g = grid_overlay(disk, t.date, a, {});
        const cv::Point2d visible = a.b0 >= 0 ? north : south;
        int lines = 0;
        for (const auto& m : g.meridians) {
            if (m.size() < 2) continue;
            ++lines;
            expectNear(a.b0 >= 0 ? m.back() : m.front(), visible, 0.5);
        }
        EXPECT_GE(lines, 17);
    }
}

// A picture with a spot where sunpy puts the visible pole: turned by P with the turn button it
// comes straight above the disk centre, where the upright grid ("P done") has its pole; a picture
// flipped first (either way) turned by the same P text comes upright too, the pole straight above
// or below the centre as the flip leaves it.
TEST(GridGeometry, TurnedByPThePoleComesToTheVertical) {
    const int size = 801;
    pel::FitsHeader hdr;
    hdr.setInteger("CENTER_X", 400);
    hdr.setInteger("CENTER_Y", 400);
    hdr.setInteger("SOLAR_R", 330);
    const auto disk = disk_from_header(hdr, size);
    ASSERT_TRUE(disk);
    for (const auto& t : truth::kPoles) {
        const AngleTexts a = angle_P_B0(t.date);
        const double e = a.b0 >= 0 ? t.northEast : t.southEast, n = a.b0 >= 0 ? t.northNorth : t.southNorth;
        const cv::Point2d pole(disk->xc - e * disk->r, disk->yc - n * disk->r);
        GridOptions upright;
        upright.pDone = true;
        const GridOverlay g = grid_for_header(hdr, {size, size}, t.date, a.P, upright);
        const cv::Point2d gridPole = a.b0 >= 0 ? g.meridians[18].back() : g.meridians[18].front();
        const double poleDist = std::hypot(pole.x - disk->xc, pole.y - disk->yc);
        expectNear(gridPole, {disk->xc, disk->yc + (a.b0 >= 0 ? -poleDist : poleDist)}, 0.5);
        for (const Mirror m : {Mirror{}, Mirror{true, false}, Mirror{false, true}, Mirror{true, true}}) {
            SCOPED_TRACE(std::string(t.date) + (m.leftRight ? " LR" : "") + (m.topBottom ? " TB" : ""));
            cv::Mat picture = cv::Mat::zeros(size, size, CV_16U);
            // A 2 x 2 spot centred on the pole (pixel centres at +0.5).
            const cv::Point corner(cvFloor(pole.x - 0.5), cvFloor(pole.y - 0.5));
            picture(cv::Rect(corner, cv::Size(2, 2))).setTo(60000);
            const cv::Point2d spotCentre(corner.x + 1.0, corner.y + 1.0);
            cv::Mat shown;
            picture.copyTo(shown);
            if (m.leftRight) cv::flip(shown, shown, 1);
            if (m.topBottom) cv::flip(shown, shown, 0);
            const cv::Mat turned = turn_by_p(shown, hdr, a.P, m);
            const cv::Moments mo = cv::moments(turned, false);
            ASSERT_GT(mo.m00, 0);
            const cv::Point2d found(mo.m10 / mo.m00 + 0.5, mo.m01 / mo.m00 + 0.5);
            // The turn keeps the spot's distance from the centre and brings it onto the vertical.
            const double dist = std::hypot(spotCentre.x - disk->xc, spotCentre.y - disk->yc);
            const double up = (a.b0 >= 0) != m.topBottom ? -1 : 1;  // the visible pole above or below
            expectNear(found, {disk->xc, disk->yc + up * dist}, 0.5);
            // The upright grid, flipped as the picture, has its pole there too.
            GridOptions mirrored = upright;
            mirrored.mirror = m;
            const GridOverlay gm = grid_for_header(hdr, {size, size}, t.date, a.P, mirrored);
            expectNear(a.b0 >= 0 ? gm.meridians[18].back() : gm.meridians[18].front(),
                       m.apply(gridPole, {size, size}), 1e-9);
        }
    }
}

// A flipped picture gets the mirrored grid: the poles where sunpy puts them, mirrored.
TEST(GridGeometry, FlippedPictureGetsTheMirroredGrid) {
    const pel::FitsHeader hdr = offCentreDisk();
    const cv::Size size(700, 640);
    const auto disk = disk_from_header(hdr, size.height);
    const auto& t = truth::kPoles[3];  // P = +22.79, B0 = +7.25: the north pole in view
    const AngleTexts a = angle_P_B0(t.date);
    const cv::Point2d north(disk->xc - t.northEast * disk->r, disk->yc - t.northNorth * disk->r);
    const GridOverlay plain = grid_for_header(hdr, size, t.date, a.P, {});
    for (const Mirror m : {Mirror{true, false}, Mirror{false, true}, Mirror{true, true}}) {
        GridOptions o;
        o.mirror = m;
        o.graduations = true;
        const GridOverlay g = grid_for_header(hdr, size, t.date, a.P, o);
        expectNear(g.meridians[18].back(), m.apply(north, size), 0.5);
        const cv::Point2d c = m.apply({disk->xc, disk->yc}, size);
        for (const auto& q : g.limb) EXPECT_NEAR(std::hypot(q.x - c.x, q.y - c.y), disk->r, 1e-9);
        for (std::size_t i = 0; i < plain.parallels.size(); ++i)
            for (std::size_t j = 0; j < plain.parallels[i].size(); ++j)
                expectNear(g.parallels[i][j], m.apply(plain.parallels[i][j], size));
        EXPECT_EQ(g.labels[0].pos, plain.labels[0].pos);  // the texts stay in the corner
    }
    // A flip on each side is a half turn: the pole mirrored through the centre.
    EXPECT_EQ(Mirror({true, true}).sense(), 1);
    EXPECT_EQ(Mirror({true, false}).sense(), -1);
}

TEST(GridGeometry, TheImageAlreadyTurned) {
    const AngleTexts a = angles(20, 0);
    // A positive P puts the north pole counter-clockwise from the top (east, left).
    const GridOverlay turned = grid_overlay(kDisk, "d", a, {});
    expectNear(turned.meridians[18].back(), {kDisk.xc - kDisk.r * std::sin(20 * kRad), kDisk.yc - kDisk.r * std::cos(20 * kRad)});

    GridOptions done;
    done.pDone = true;
    const GridOverlay upright = grid_overlay(kDisk, "d", a, done);
    for (const auto& q : upright.meridians[18]) EXPECT_NEAR(q.x, kDisk.xc, 1e-9);
    EXPECT_EQ(upright.labels[1].text, "P = 20.0 °");  // the label keeps the date's P
}

// Every graduation tick points straight out from the centre through its parallel's end, on
// both sides, whatever P and B0; its text lies further out on the same line.
TEST(GridGeometry, GraduationsRadialAtBothEnds) {
    GridOptions o;
    o.graduations = true;
    for (const auto& [p, b0] : {std::pair{22.79, 7.25}, std::pair{-26.11, -6.59}, std::pair{0.0, 0.0}, std::pair{2.3, -2.94}}) {
        SCOPED_TRACE(p);
        const GridOverlay g = grid_overlay(kDisk, "d", angles(p, b0), o);
        ASSERT_EQ(g.ticks.size(), 34u);
        for (std::size_t i = 0; i < g.ticks.size(); ++i) {
            const auto& [from, to] = g.ticks[i];
            const double radial = std::atan2(from.y - kDisk.yc, from.x - kDisk.xc);
            const double tick = std::atan2(to.y - from.y, to.x - from.x);
            EXPECT_NEAR(std::remainder(tick - radial, 2 * std::numbers::pi) / kRad, 0, 1.0) << i;
            EXPECT_NEAR(std::hypot(to.x - from.x, to.y - from.y), 20, 1e-9);
            const cv::Point2d text = g.graduations[i].pos;
            EXPECT_NEAR(std::hypot(text.x - from.x, text.y - from.y), 50, 1e-9);
            EXPECT_GT(radius(text), radius(from));  // outside the disk
        }
        // Both ends of a parallel carry its latitude.
        for (std::size_t i = 0; i + 1 < g.graduations.size(); i += 2)
            EXPECT_EQ(g.graduations[i].text, g.graduations[i + 1].text);
    }
}

TEST(GridGeometry, LabelsAndGraduations) {
    GridOptions o;
    o.textHeight = 12;
    const GridOverlay plain = grid_overlay(kDisk, "2024-01-01T10:20:30", angles(2.31, -2.94), o);
    const std::pair<const char*, cv::Point2d> labels[] = {{"2024-01-01T10:20:30", {50, 10}},
                                                          {"P = 2.31 °", {50, 42}},
                                                          {"B0 = -2.94 °", {50, 74}},
                                                          {"L0 = 120.5 ° (CR 2300)", {50, 106}}};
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

TEST(GridGeometry, DrawFromTheHeaderTheDateAndThePField) {
    pel::FitsHeader hdr;
    hdr.setInteger("CENTER_X", 400);
    hdr.setInteger("CENTER_Y", 300);
    hdr.setInteger("SOLAR_R", 250);
    const cv::Size size(800, 600);
    const auto disk = disk_from_header(hdr, 600);
    const auto g = grid_for_header(hdr, size, "2024-03-31 00:00:00", "-26.11", {});
    EXPECT_EQ(g.labels[0].text, "2024-03-31 00:00:00");
    EXPECT_EQ(g.labels[1].text, "P = -26.11 °");
    EXPECT_EQ(g.labels[2].text, "B0 = -6.59 °");
    EXPECT_EQ(g.labels[3].text, "L0 = 121.94 ° (CR 2282)");
    // B0 < 0: the meridians run from the south pole.
    expectNear(g.meridians[18].front(), project(*disk, -90 * kRad, 0, -26.11 * kRad, -6.59 * kRad));

    // The P drawn is the P field's, decimal comma included, and the label says so.
    const auto zero = grid_for_header(hdr, size, "2024-03-31", "0", {});
    EXPECT_EQ(zero.labels[1].text, "P = 0.0 °");
    EXPECT_NEAR(zero.meridians[18].front().x, disk->xc, 1e-9);
    const auto comma = grid_for_header(hdr, size, "2024-03-31", " 12,5 ", {});
    EXPECT_EQ(comma.labels[1].text, "P = 12.5 °");
    expectNear(comma.meridians[18].front(), project(*disk, -90 * kRad, 0, 12.5 * kRad, -6.59 * kRad));

    // Each refusal is one line naming what is wrong.
    const auto refusal = [&](const pel::FitsHeader& h, const std::string& date, const std::string& p) {
        try {
            grid_for_header(h, size, date, p, {});
        } catch (const GridError& e) {
            return std::string(e.what());
        }
        return std::string("drawn");
    };
    EXPECT_EQ(refusal(hdr, "31/03/2024", "1"), "Date non comprise : \"31/03/2024\"");
    EXPECT_EQ(refusal(hdr, "2024-03-31", "abc"), "Angle P non valable (nombre attendu) : \"abc\"");
    EXPECT_EQ(refusal(hdr, "2024-03-31", ""), "Angle P non valable (nombre attendu) : \"\"");
    pel::FitsHeader far = hdr;
    far.setInteger("CENTER_X", 50000);
    EXPECT_EQ(refusal(far, "2024-03-31", "1"), "Pas de disque dans l'image : CENTER_X 50000 CENTER_Y 300 SOLAR_R 250 (800x600)");
    hdr.remove("SOLAR_R");
    EXPECT_EQ(refusal(hdr, "2024-03-31", "1"), "Mots clefs manquants dans entête fits");
}

// A grid only where there is a limb to draw it against.
TEST(GridGeometry, DiskMeetsTheImage) {
    const cv::Size size(1000, 1000);
    const std::pair<DiskGeometry, bool> cases[] = {
        {{500, 500, 420}, true},
        {{500, 1500, 420}, false},      // below the picture
        {{500, 1300, 420}, true},       // a strip's disk: the centre off the picture, the limb on it
        {{50000, 500, 420}, false},
        {{500, 500, 0}, false},
        {{500, 500, -5}, false},
        {{500, 500, 1e9}, false},       // the picture inside the disk: no limb
        {{500, 500, NAN}, false},
        {{500, 500, INFINITY}, false},
    };
    for (const auto& [disk, meets] : cases)
        EXPECT_EQ(disk_meets_image(disk, size), meets) << disk.xc << " " << disk.yc << " " << disk.r;
}

// The pointer's heliographic coordinates: points of known Stonyhurst latitude and longitude put
// where sunpy puts them on the sky (make_heliographic_truth.py) read back within 0.4 degree, on the
// picture as opened, flipped, and turned upright; nothing off the disk. The grid projects the
// sphere as seen from afar, sunpy from the Earth's distance: towards the limb the two part by up
// to a third of a degree (a pixel or two on a disk of radius 1000).
TEST(GridGeometry, HeliographicCoordinatesWhereSunpyPutsThem) {
    const pel::FitsHeader hdr = offCentreDisk();
    const cv::Size size(700, 640);
    const auto disk = disk_from_header(hdr, size.height);
    ASSERT_TRUE(disk);
    for (const auto& t : truth::kPoints) {
        SCOPED_TRACE(std::string(t.date) + " " + std::to_string(t.lat) + " " + std::to_string(t.lon));
        const AngleTexts a = angle_P_B0(t.date);
        const cv::Point2d onSky(disk->xc - t.east * disk->r, disk->yc - t.north * disk->r);
        for (const Mirror m : {Mirror{}, Mirror{true, false}, Mirror{false, true}, Mirror{true, true}}) {
            GridOptions o;
            o.mirror = m;
            const GridFrame f = grid_for_header(hdr, size, t.date, a.P, o).frame;
            const auto h = heliographic_at(f, m.apply(onSky, size));
            ASSERT_TRUE(h);
            EXPECT_NEAR(h->lat, t.lat, 0.4);
            EXPECT_NEAR(h->lon, t.lon, 0.4);
            EXPECT_NEAR(std::remainder(h->carrington - t.carrington, 360.0), 0.0, 0.4);
        }
        // Turned upright by P about the centre (clockwise for a positive P), read with P done.
        const double p = a.p * kRad;
        const cv::Point2d d = onSky - cv::Point2d(disk->xc, disk->yc);
        const cv::Point2d upright(disk->xc + d.x * std::cos(p) - d.y * std::sin(p),
                                  disk->yc + d.x * std::sin(p) + d.y * std::cos(p));
        GridOptions done;
        done.pDone = true;
        const auto h = heliographic_at(grid_for_header(hdr, size, t.date, a.P, done).frame, upright);
        ASSERT_TRUE(h);
        EXPECT_NEAR(h->lat, t.lat, 0.4);
        EXPECT_NEAR(h->lon, t.lon, 0.4);
    }
    const GridFrame f = grid_for_header(hdr, size, "2026-09-08", "22.79", {}).frame;
    EXPECT_FALSE(heliographic_at(f, {disk->xc + 251, disk->yc}));
    EXPECT_FALSE(heliographic_at(f, {5, 5}));
    EXPECT_TRUE(heliographic_at(f, {disk->xc + 249, disk->yc}));
    EXPECT_EQ(heliographic_text({20.04, -0.04, 359.96}), "lat : 20.0° , lon : 0.0° , Carrington : 360.0°");
}
