#!/usr/bin/python3
"""Carrington rotation numbers and heliographic coordinates of points on the disk, as sunpy and
astropy compute them, for the grid tests.

Rotations: for each date, sunpy's fractional Carrington rotation number (the whole part is the
rotation under way; dates a few hours either side of the start of a rotation are included).
Points: for each date, points of known Stonyhurst latitude and longitude (longitude from the
central meridian, positive west), their offsets from the disk centre on the sky, east and north,
in apparent radii (celestial north of the true equator of date, as make_pole_truth.py), and the
Carrington longitude sunpy gives them.

Writes heliographic_truth.h beside this script. Run from this folder:
/usr/bin/python3 make_heliographic_truth.py (no network needed).
"""
import warnings

warnings.filterwarnings("ignore")
from astropy.utils import iers  # noqa: E402

iers.conf.auto_download = False
iers.conf.iers_degraded_accuracy = "ignore"

import astropy.units as u  # noqa: E402
from astropy.coordinates import SkyCoord  # noqa: E402
from sunpy.coordinates import frames, sun  # noqa: E402

from make_pole_truth import offsets  # noqa: E402

ROTATION_DATES = ["1992-10-13T00:00:00", "2024-01-01T00:00:00", "2024-03-31T00:00:00", "2026-09-08T14:15:05",
                  "1853-12-01T00:00:00"]
# The start of rotation 2300 and 2301, and half a day either side.
for n in (2300, 2301):
    start = sun.carrington_rotation_time(n)
    for hours in (-12, 12):
        ROTATION_DATES.append((start + hours * u.hour).strftime("%Y-%m-%dT%H:%M:%S"))

POINT_DATES = ["2026-09-08T14:15:05", "2024-03-31T00:00:00"]
POINTS = [(0, 0), (20, -30), (-35, 45), (60, 10), (-10, -70), (45, 60)]


def carrington(t, lat, lon):
    c = SkyCoord(lon * u.deg, lat * u.deg, frame=frames.HeliographicStonyhurst, obstime=t, observer="earth")
    return c.transform_to(frames.HeliographicCarrington(obstime=t, observer="earth")).lon.wrap_at(360 * u.deg).deg


rotations = ['    {"%s", %.5f},' % (t, sun.carrington_rotation_number(t)) for t in ROTATION_DATES]
points = []
for t in POINT_DATES:
    for lat, lon in POINTS:
        e, n = offsets(t, lat, lon)
        points.append('    {"%s", %d, %d, %.6f, %.6f, %.4f},' % (t, lat, lon, e, n, carrington(t, lat, lon)))

with open("heliographic_truth.h", "w") as out:
    out.write("// Written by make_heliographic_truth.py (sunpy %s, astropy %s): do not edit.\n" %
              (__import__("sunpy").__version__, __import__("astropy").__version__))
    out.write("#pragma once\n\nnamespace pel::grid::truth {\n\n")
    out.write("// The fractional Carrington rotation number of a date.\n")
    out.write("struct RotationTruth {\n    const char* date;\n    double rotation;\n};\n\n")
    out.write("inline constexpr RotationTruth kRotations[] = {\n" + "\n".join(rotations) + "\n};\n\n")
    out.write("// A point of the disk: Stonyhurst latitude and longitude (degrees, west positive), its offsets\n"
              "// from the disk centre on the sky, east and north, in apparent radii, its Carrington longitude.\n")
    out.write("struct PointTruth {\n    const char* date;\n    int lat, lon;\n    double east, north, carrington;\n};\n\n")
    out.write("inline constexpr PointTruth kPoints[] = {\n" + "\n".join(points) + "\n};\n\n}  // namespace pel::grid::truth\n")
