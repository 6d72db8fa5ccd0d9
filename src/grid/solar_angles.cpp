#include "grid/solar_angles.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace pel::grid {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

double sind(double a) { return std::sin(a * kDeg); }
double cosd(double a) { return std::cos(a * kDeg); }
double tand(double a) { return std::tan(a * kDeg); }
double atand(double v) { return std::atan(v) / kDeg; }
double asind(double v) { return std::asin(v) / kDeg; }
double atan2d(double y, double x) { return std::atan2(y, x) / kDeg; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `n` digits at `pos` as a number, or -1.
int digits(const std::string& s, std::size_t pos, std::size_t n) {
    if (pos + n > s.size()) return -1;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (!isDigit(s[i])) return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian), exact for any year.
long long daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

[[noreturn]] void bad(const std::string& text) { throw DateError("not a date: \"" + text + "\""); }

}  // namespace

ObsDate parse_obs_date(const std::string& text) {
    ObsDate d;
    const std::string& s = text;
    d.year = digits(s, 0, 4);
    d.month = digits(s, 5, 2);
    d.day = digits(s, 8, 2);
    if (d.year < 0 || d.month < 1 || d.month > 12 || d.day < 1 || s[4] != '-' || s[7] != '-' ||
        d.day > daysInMonth(d.year, d.month))
        bad(text);
    if (s.size() == 10) return d;  // the date alone: midnight
    if (s[10] != 'T' && s[10] != ' ') bad(text);
    d.hour = digits(s, 11, 2);
    d.minute = digits(s, 14, 2);
    if (d.hour < 0 || d.hour > 23 || d.minute < 0 || d.minute > 59 || s.size() < 16 || s[13] != ':') bad(text);
    if (s.size() == 16) return d;  // hours and minutes
    if (s[16] != ':') bad(text);
    const int whole = digits(s, 17, 2);
    if (whole < 0 || whole > 60) bad(text);
    d.second = whole;
    if (s.size() == 19) return d;
    // A decimal fraction of the second: a point and at least one digit, nothing after.
    if (s[19] != '.' || s.size() == 20) bad(text);
    double scale = 0.1;
    for (std::size_t i = 20; i < s.size(); ++i) {
        if (!isDigit(s[i])) bad(text);
        d.second += (s[i] - '0') * scale;
        scale /= 10;
    }
    return d;
}

double julian_date(const ObsDate& d) {
    // 1970-01-01T00:00 is JD 2440587.5.
    const double dayFraction = (d.hour * 3600.0 + d.minute * 60.0 + d.second) / 86400.0;
    return 2440587.5 + static_cast<double>(daysFromCivil(d.year, d.month, d.day)) + dayFraction;
}

SolarAngles solar_angles(double jd) {
    // Carrington's elements of the solar rotation: sidereal period 25.38 days from the
    // meridian of 1853-11-09, inclination of the solar equator and longitude of its node.
    const double theta = (jd - 2398220.0) * 360.0 / 25.38;
    const double inc = 7.25;
    const double node = 73.6667 + 1.3958333 * (jd - 2396758.0) / 36525.0;
    // The Sun's apparent longitude, low accuracy (about 0.01 degree).
    const double t = (jd - 2451545.0) / 36525.0;
    const double meanL = 280.46645 + t * (36000.76983 + t * 0.0003032);
    const double meanM = 357.5291 + t * (35999.0503 + t * (-0.0001559 + t * -0.00000048));
    const double centre = (1.9146 + t * (-0.004817 + t * -0.000014)) * sind(meanM) +
                          (0.019993 - 0.000101 * t) * sind(2 * meanM) + 0.00029 * sind(3 * meanM);
    const double lambda = meanL + centre - 0.00569 - 0.00478 * sind(125.04 - 1934.136 * t);
    const double lambda2 = lambda + 0.004419;
    const double eps = 23.440144;  // obliquity of the ecliptic, held fixed

    SolarAngles a;
    const double x = atand(-cosd(lambda2) * tand(eps));
    const double y = atand(-cosd(lambda - node) * tand(inc));
    a.P = x + y;
    a.B0 = asind(sind(lambda - node) * sind(inc));
    const double eta = atan2d(-sind(lambda - node) * cosd(inc), -cosd(lambda - node));
    const double turns = theta / 360.0;
    const double thetaFrac = 360.0 * (turns - std::trunc(turns));
    double l0 = std::fmod(eta - thetaFrac, 360.0);
    if (l0 < 0) l0 += 360.0;
    if (l0 >= 360.0) l0 -= 360.0;
    a.L0 = l0;
    return a;
}

double carrington_rotation(double jd) {
    // Rotation 1 began at JD 2398140.227; a synodic rotation lasts 27.2752316 days on average (the
    // true length varies by a few hours over the year with the Earth's speed on its orbit).
    const double mean = (jd - 2398140.2270) / 27.2752316;
    const double fraction = (360.0 - solar_angles(jd).L0) / 360.0;
    return std::round(mean - fraction) + fraction;
}

std::string angle_text(double degrees) {
    // to_chars rounds the exact binary value correctly (an exact tie goes to even) and ignores
    // the locale.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, degrees, std::chars_format::fixed, 2);
    std::string s(buf, res.ptr);
    while (s.size() > 1 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
    if (s == "-0.0") s = "0.0";
    return s;
}

double angle_value(const std::string& text) {
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        throw std::invalid_argument("not an angle: \"" + text + "\"");
    return v;
}

std::optional<double> parse_angle(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos || text.size() > 64) return std::nullopt;
    std::string s = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (s.front() == '+') s.erase(0, 1);
    for (char& c : s)
        if (c == ',') c = '.';
    double v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

AngleTexts angle_P_B0(const std::string& date) {
    const double jd = julian_date(parse_obs_date(date));
    const SolarAngles a = solar_angles(jd);
    AngleTexts t;
    t.P = angle_text(a.P);
    t.B0 = angle_text(a.B0);
    t.L0 = angle_text(a.L0);
    if (t.L0 == "360.0") t.L0 = "0.0";
    t.p = angle_value(t.P);
    t.b0 = angle_value(t.B0);
    t.l0 = angle_value(t.L0);
    t.rotation = static_cast<int>(std::floor(carrington_rotation(jd)));
    return t;
}

}  // namespace pel::grid
