#pragma once
// The angles that orient the solar disk as seen from the Earth at an instant of observation:
// P, the position angle of the Sun's rotation axis (eastward from the north point of the disk),
// B0, the heliographic latitude of the disk centre, and L0, the Carrington longitude of the disk
// centre. Meeus's method (ephemeris for physical observations of the Sun) with Carrington's
// elements of the solar rotation and the low-accuracy solar coordinates; UTC is taken as the time
// scale (no conversion to terrestrial time), which the 0.01-degree texts do not feel for P and B0.

#include <optional>
#include <stdexcept>
#include <string>

namespace pel::grid {

// A date that is not in one of the accepted forms (see parse_obs_date). The message quotes it.
class DateError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A civil date and time, UTC.
struct ObsDate {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0;
    double second = 0;  // 0 <= second < 61 (a leap second is accepted)
};

// Reads the observation date of FITS DATE-OBS: "YYYY-MM-DDThh:mm:ss" with or without a decimal
// fraction of the second ("...:ss.fff"), a blank in place of the T, the time shortened to "hh:mm",
// or the date alone (midnight). Fields have exactly these widths (the year four digits); the day
// must exist in its month. Throws DateError for anything else.
ObsDate parse_obs_date(const std::string& text);

// Julian date of a UTC date and time (proleptic Gregorian calendar).
double julian_date(const ObsDate& d);

// The three angles in degrees: P and B0 signed, L0 in [0, 360).
struct SolarAngles {
    double P = 0, B0 = 0, L0 = 0;
};

// The angles at Julian date `jd`, in full double precision.
SolarAngles solar_angles(double jd);

// The Carrington rotation number at Julian date `jd`, with its fraction: rotation N starts when
// the central meridian's Carrington longitude L0 comes back to 0 (360), the first on 1853-11-09,
// so the number is N + (360 - L0) / 360. N is the whole number nearest the mean synodic count of
// rotations since then that agrees with that fraction, so it turns over exactly when L0 wraps.
double carrington_rotation(double jd);

// An angle as the program writes it: rounded to two decimals (an exact tie to the even
// neighbour), in the shortest form that reads back to that value with at least one digit after
// the point: 2.3, -2.94, 227.47, 5.0. A value that rounds to zero is written "0.0" (never "-0.0").
std::string angle_text(double degrees);

// The value an angle text stands for (the drawing uses the rounded angles).
double angle_value(const std::string& text);

// An angle as a user types it (degrees): blanks around it, a leading '+' and a decimal comma
// allowed, whatever the locale. nullopt for anything that is not a finite number.
std::optional<double> parse_angle(const std::string& text);

// The angles of a date as texts and as the values those texts stand for. L0 that rounds up to
// 360 is written 0.0: the same meridian, and the text stays in [0, 360).
struct AngleTexts {
    std::string P, B0, L0;
    double p = 0, b0 = 0, l0 = 0;  // the values of the texts
    int rotation = 0;              // the Carrington rotation under way (whole part)
};

// P, B0, L0 and the Carrington rotation of the date (any form parse_obs_date accepts). Throws
// DateError.
AngleTexts angle_P_B0(const std::string& date);

}  // namespace pel::grid
