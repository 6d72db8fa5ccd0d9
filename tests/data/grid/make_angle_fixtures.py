#!/usr/bin/python3
"""Reference values of the solar orientation angles P, B0 and L0 for the grid tests.

Writes angles.csv beside this script: for each date, the angles from an independent Python
evaluation of Meeus's method with Carrington's elements (the method the program uses, UTC taken
as the time scale), and the angles from sunpy's ephemeris (python3-sunpy from Debian), which uses
astropy's full solar position with light-time and the real time scales.

Run: /usr/bin/python3 tests/data/grid/make_angle_fixtures.py
"""
import csv
import math
import os
import warnings

from astropy.utils import iers
iers.conf.auto_download = False           # no network: the bundled IERS table is enough here
iers.conf.iers_degraded_accuracy = "ignore"
warnings.simplefilter("ignore")

from astropy.time import Time             # noqa: E402
from sunpy.coordinates import sun         # noqa: E402


def meeus(jd):
    """P, B0, L0 in degrees by Meeus's low-accuracy method, evaluated in double precision."""
    rad = math.radians
    theta = (jd - 2398220.0) * 360.0 / 25.38
    inc = 7.25
    k = 73.6667 + 1.3958333 * (jd - 2396758.0) / 36525.0
    t = (jd - 2451545.0) / 36525.0
    mean_l = 280.46645 + t * (36000.76983 + t * 0.0003032)
    mean_m = 357.5291 + t * (35999.0503 + t * (-0.0001559 + t * -0.00000048))
    c = ((1.9146 + t * (-0.004817 + t * -0.000014)) * math.sin(rad(mean_m))
         + (0.019993 - 0.000101 * t) * math.sin(rad(2 * mean_m))
         + 0.00029 * math.sin(rad(3 * mean_m)))
    lam = mean_l + c - 0.00569 - 0.00478 * math.sin(rad(125.04 - 1934.136 * t))
    lam2 = lam + 0.004419
    eps = 23.440144
    x = math.degrees(math.atan(-math.cos(rad(lam2)) * math.tan(rad(eps))))
    y = math.degrees(math.atan(-math.cos(rad(lam - k)) * math.tan(rad(inc))))
    p = x + y
    b0 = math.degrees(math.asin(math.sin(rad(lam - k)) * math.sin(rad(inc))))
    eta = math.degrees(math.atan2(-math.sin(rad(lam - k)) * math.cos(rad(inc)), -math.cos(rad(lam - k))))
    frac = theta / 360.0 - math.floor(theta / 360.0)
    l0 = (eta - 360.0 * frac) % 360.0
    return p, b0, l0


def dates():
    """A few dozen instants from 1990 to 2050: the four dates of the program's own table, then
    steps of 659 days and 7 h 13 min so that every season and hour is met."""
    out = ["1992-10-13T00:00:00", "2024-01-01T00:00:00", "2024-03-31T00:00:00", "2024-07-09T00:00:00"]
    start = Time("1990-01-03T05:00:00", scale="utc")
    for i in range(34):
        t = start + (i * (659 + (7 * 60 + 13) / 1440.0))
        out.append(t.strftime("%Y-%m-%dT%H:%M:%S"))
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    rows = []
    for d in dates():
        t = Time(d, scale="utc")
        p, b0, l0 = meeus(t.jd)  # astropy's UTC Julian date, as the program takes it
        rows.append([d, "%.17g" % t.jd, "%.12f" % p, "%.12f" % b0, "%.12f" % l0,
                     "%.6f" % sun.P(t).deg, "%.6f" % sun.B0(t).deg, "%.6f" % sun.L0(t).deg])
    with open(os.path.join(here, "angles.csv"), "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["date", "jd", "p", "b0", "l0", "sunpy_p", "sunpy_b0", "sunpy_l0"])
        w.writerows(rows)


if __name__ == "__main__":
    main()
