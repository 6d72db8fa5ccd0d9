// P, B0 and L0: the method's steps against an independent evaluation and against sunpy's
// ephemeris, the accepted date forms, the texts, and the Carrington rotation numbers.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grid/solar_angles.h"
#include "heliographic_truth.h"

using namespace pel::grid;

namespace {

struct RefRow {
    std::string date;
    double jd, p, b0, l0, sunpyP, sunpyB0, sunpyL0;
};

// angles.csv: made by tests/data/grid/make_angle_fixtures.py.
std::vector<RefRow> referenceRows() {
    std::ifstream in(std::string(PELORIN_TEST_DATA) + "/grid/angles.csv");
    std::vector<RefRow> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream s(line);
        s.imbue(std::locale::classic());
        RefRow r;
        s >> r.date >> r.jd >> r.p >> r.b0 >> r.l0 >> r.sunpyP >> r.sunpyB0 >> r.sunpyL0;
        if (s) rows.push_back(r);
    }
    return rows;
}

double wrap180(double a) { return std::remainder(a, 360.0); }

}  // namespace

TEST(SolarAngles, StepsAgreeWithIndependentEvaluation) {
    const auto rows = referenceRows();
    ASSERT_GE(rows.size(), 30u);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.date);
        const double jd = julian_date(parse_obs_date(r.date));
        EXPECT_NEAR(jd, r.jd, 1e-9);
        const SolarAngles a = solar_angles(jd);
        EXPECT_NEAR(a.P, r.p, 1e-8);
        EXPECT_NEAR(a.B0, r.b0, 1e-8);
        EXPECT_NEAR(wrap180(a.L0 - r.l0), 0.0, 1e-8);
    }
}

TEST(SolarAngles, AgreeWithSunpyEphemeris) {
    // P and B0 within 0.01 degree from 1990 to 2050. L0 here is the Carrington longitude at the
    // instant of observation without light-time: sunpy's, seen 8.3 minutes late and on the
    // terrestrial time scale, lies 0.02 to 0.09 degree lower.
    for (const auto& r : referenceRows()) {
        SCOPED_TRACE(r.date);
        const SolarAngles a = solar_angles(julian_date(parse_obs_date(r.date)));
        EXPECT_NEAR(a.P, r.sunpyP, 0.01);
        EXPECT_NEAR(a.B0, r.sunpyB0, 0.01);
        const double dl = wrap180(r.sunpyL0 - a.L0);
        EXPECT_LT(dl, 0.0);
        EXPECT_GT(dl, -0.1);
    }
}

TEST(SolarAngles, TextsOfReferenceDates) {
    // The texts as the method's steps give them, and the published table of these dates,
    // which agrees within one unit of the last digit.
    struct Case {
        const char* date;
        const char *p, *b0, *l0;
        double tableP, tableB0, tableL0;
    };
    const Case cases[] = {
        {"1992-10-13T00:00:00", "26.27", "5.99", "238.65", 26.27, 5.99, 238.66},
        {"2024-01-01T00:00:00", "2.31", "-2.94", "227.46", 2.3, -2.94, 227.47},
        {"2024-03-31T00:00:00", "-26.11", "-6.59", "121.94", -26.11, -6.59, 121.93},
        {"2024-07-09T00:00:00", "1.13", "3.75", "239.64", 1.13, 3.75, 239.63},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        const AngleTexts t = angle_P_B0(c.date);
        EXPECT_EQ(t.P, c.p);
        EXPECT_EQ(t.B0, c.b0);
        EXPECT_EQ(t.L0, c.l0);
        EXPECT_NEAR(t.p, c.tableP, 0.015);
        EXPECT_NEAR(t.b0, c.tableB0, 0.015);
        EXPECT_NEAR(t.l0, c.tableL0, 0.015);
    }
}

TEST(SolarAngles, DateForms) {
    struct Case {
        const char* text;
        double jd;  // 0: not a date
    };
    const double jan1 = 2460310.5;
    const Case cases[] = {
        {"2024-01-01", jan1},
        {"2024-01-01T00:00:00", jan1},
        {"2024-01-01T12:00", jan1 + 0.5},
        {"2024-01-01T06:00:00", jan1 + 0.25},
        {"2024-01-01 06:00:00", jan1 + 0.25},
        {"2024-01-01T06:00:00.0", jan1 + 0.25},
        {"2024-01-01T00:00:43.2", jan1 + 0.0005},
        {"2024-02-29T00:00:00", jan1 + 59},
        {"1853-11-09T00:00:00", 2398166.5},
        {"", 0},
        {"2024", 0},
        {"2024-1-01", 0},
        {"2024-13-01", 0},
        {"2023-02-29", 0},
        {"2024-04-31", 0},
        {"2024-01-01T", 0},
        {"2024-01-01T24:00:00", 0},
        {"2024-01-01T10:60", 0},
        {"2024-01-01T10:20:30.", 0},
        {"2024-01-01T10:20:30Z", 0},
        {"2024-01-01X10:20:30", 0},
        {"2024-01-01T10:20:3x", 0},
        {"2024-01-01  10:20:30", 0},
        {"le 1er janvier", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.jd == 0) {
            EXPECT_THROW(angle_P_B0(c.text), DateError);
        } else {
            EXPECT_NEAR(julian_date(parse_obs_date(c.text)), c.jd, 1e-9);
        }
    }
    // A blank for the T and the date alone give the same angles as the full form.
    const AngleTexts full = angle_P_B0("2024-07-09T00:00:00");
    for (const char* other : {"2024-07-09", "2024-07-09 00:00:00", "2024-07-09T00:00"}) {
        const AngleTexts t = angle_P_B0(other);
        EXPECT_EQ(t.P + t.B0 + t.L0, full.P + full.B0 + full.L0) << other;
    }
}

TEST(SolarAngles, AngleText) {
    std::setlocale(LC_ALL, "fr_FR.UTF-8");  // commas there must not leak into the texts
    ASSERT_NE(std::setlocale(LC_ALL, nullptr), std::string("C")) << "the fr_FR.UTF-8 locale is missing";
    const std::pair<double, const char*> cases[] = {
        {2.30636, "2.31"}, {2.3, "2.3"},       {-2.93613, "-2.94"}, {227.4646, "227.46"}, {5.0, "5.0"},
        {0.125, "0.12"},   {0.375, "0.38"},    {-0.125, "-0.12"},   {-0.001, "0.0"},      {0.004999, "0.0"},
        {26.3, "26.3"},    {-7.25, "-7.25"},   {359.994, "359.99"}, {12.995, "12.99"},    {12.9951, "13.0"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(angle_text(v), text) << v;
    std::setlocale(LC_ALL, "C");
}

TEST(SolarAngles, L0JustBelow360IsWrittenZero) {
    // At 06:33:20 on 2024-01-18 L0 is 359.998: written 0.0, the same meridian, kept in [0, 360).
    EXPECT_GT(solar_angles(julian_date(parse_obs_date("2024-01-18T06:33:20"))).L0, 359.995);
    EXPECT_EQ(angle_P_B0("2024-01-18T06:33:20").L0, "0.0");
}

TEST(SolarAngles, L0DecreasesSteadilyOverAMonthWithOneWrap) {
    int wraps = 0;
    double previous = angle_P_B0("2024-01-01").l0;
    for (int day = 2; day <= 31; ++day) {
        const std::string date = "2024-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
        const double l0 = angle_P_B0(date).l0;
        double step = l0 - previous;
        if (step > 0) {
            ++wraps;
            step -= 360;
        }
        EXPECT_NEAR(step, -13.2, 0.1) << date;
        EXPECT_GE(l0, 0.0);
        EXPECT_LT(l0, 360.0);
        previous = l0;
    }
    EXPECT_EQ(wraps, 1);
}

TEST(SolarAngles, PAndB0StayInTheirRanges) {
    double maxP = 0, maxB0 = 0;
    const double start = julian_date(parse_obs_date("2024-01-01"));
    for (int d = 0; d < 800; ++d) {
        const SolarAngles a = solar_angles(start + d);
        maxP = std::max(maxP, std::abs(a.P));
        maxB0 = std::max(maxB0, std::abs(a.B0));
    }
    EXPECT_GT(maxP, 26.0);
    EXPECT_LT(maxP, 26.4);
    EXPECT_GT(maxB0, 7.2);
    EXPECT_LE(maxB0, 7.25);
}

// The rotation number as sunpy counts it, across the start of two rotations and back to the
// first one; it turns over where L0 wraps from 0 to 360.
TEST(SolarAngles, CarringtonRotationAgreesWithSunpy) {
    for (const auto& t : truth::kRotations) {
        SCOPED_TRACE(t.date);
        const double jd = julian_date(parse_obs_date(t.date));
        EXPECT_NEAR(carrington_rotation(jd), t.rotation, 0.001);
        EXPECT_EQ(angle_P_B0(t.date).rotation, static_cast<int>(std::floor(t.rotation)));
    }
    const double jd = julian_date(parse_obs_date("2024-01-01"));
    for (double step = 0; step < 60; step += 0.25) {
        const double l0 = solar_angles(jd + step).L0;
        const double n = carrington_rotation(jd + step);
        EXPECT_NEAR(n - std::floor(n), (360 - l0) / 360, 1e-9);
        if (step > 0) {
            EXPECT_NEAR(n - carrington_rotation(jd + step - 0.25), 0.25 / 27.28, 0.0005) << step;
        }
    }
}
