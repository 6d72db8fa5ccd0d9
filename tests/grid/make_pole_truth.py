#!/usr/bin/python3
"""Where the Sun's poles appear on the sky, as sunpy and astropy compute it, for the grid tests.

For each date: P and B0 as sunpy gives them, and the north and south poles of the rotation axis
as offsets from the disk centre on the sky, east and north, in units of the Sun's apparent
radius. Celestial north is that of the true equator of date (astropy's TETE frame), the frame
the position angle P refers to. A picture shown north up, east left puts a point of offsets
(e, n) at x = xc - e * r, y = yc - n * r (y downwards).

Writes pole_truth.h beside this script. Run from this folder: /usr/bin/python3 make_pole_truth.py
(no network needed: the earth orientation tables shipped with astropy do).
"""
import warnings

warnings.filterwarnings("ignore")
from astropy.utils import iers  # noqa: E402

iers.conf.auto_download = False
iers.conf.iers_degraded_accuracy = "ignore"

import numpy as np  # noqa: E402
import astropy.units as u  # noqa: E402
from astropy.coordinates import SkyCoord, TETE  # noqa: E402
from sunpy.coordinates import frames, sun  # noqa: E402

# Both signs of P, from about -26 to +26 degrees, and both signs of B0.
DATES = ["2024-03-31T00:00:00", "2026-03-06T09:30:12.500", "2024-07-09T00:00:00", "2026-09-08T14:15:05",
         "1992-10-13T00:00:00"]


def offsets(t, lat_deg, lon_deg=0):
    frame = TETE(obstime=t)
    point = SkyCoord(lon_deg * u.deg, lat_deg * u.deg, frame=frames.HeliographicStonyhurst, obstime=t,
                     observer="earth").transform_to(frame)
    centre = SkyCoord(0 * u.deg, 0 * u.deg, 0 * u.km, frame=frames.HeliographicStonyhurst,
                      obstime=t).transform_to(frame)
    pa = centre.position_angle(point).to(u.rad).value
    sep = (centre.separation(point) / sun.angular_radius(t)).decompose().value
    return sep * np.sin(pa), sep * np.cos(pa)


def main():
    rows = []
    for t in DATES:
        ne, nn = offsets(t, 90)
        se, sn = offsets(t, -90)
        rows.append('    {"%s", %.4f, %.4f, %.6f, %.6f, %.6f, %.6f},' % (t, sun.P(t).deg, sun.B0(t).deg, ne, nn, se, sn))

    with open("pole_truth.h", "w") as out:
        out.write("// Written by make_pole_truth.py (sunpy %s, astropy %s): do not edit.\n" %
                  (__import__("sunpy").__version__, __import__("astropy").__version__))
        out.write("#pragma once\n\nnamespace pel::grid::truth {\n\n")
        out.write("// The poles on the sky: offsets from the disk centre, east and north, in apparent radii.\n")
        out.write("struct PoleTruth {\n    const char* date;\n    double p, b0;\n"
                  "    double northEast, northNorth, southEast, southNorth;\n};\n\n")
        out.write("inline constexpr PoleTruth kPoles[] = {\n" + "\n".join(rows) + "\n};\n\n}  // namespace pel::grid::truth\n")


if __name__ == "__main__":
    main()
