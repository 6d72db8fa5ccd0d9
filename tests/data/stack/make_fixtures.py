#!/usr/bin/python3
"""Writes the reference fixtures of the Clough-Tocher interpolant with scipy.

Run with Debian's Python (python3-scipy): /usr/bin/python3 make_fixtures.py
Each fixture holds the scattered points and values, the Delaunay triangles scipy builds and
the interpolated value at every pixel (column x, row y) of a small image, 0 outside the hull.

- ct_grid.txt: patch centres of a distortion measurement, a regular 10-pixel grid limited to a
  disk (four cocircular points in every cell: the degenerate case), smooth values with noise;
- ct_scattered.txt: random points in general position with random values;
"""
import numpy as np
from scipy.interpolate import CloughTocher2DInterpolator
from scipy.spatial import Delaunay


def write(name, pts, vals, width, height, note):
    interp = CloughTocher2DInterpolator(pts, vals, fill_value=0.0)
    gx, gy = np.meshgrid(np.arange(width, dtype=float), np.arange(height, dtype=float))
    grid = interp(gx, gy)
    tri = Delaunay(pts)
    with open(name, "w") as f:
        f.write("# %s\n" % note)
        f.write("points %d\n" % len(pts))
        for (x, y), v in zip(pts, vals):
            f.write("%.17g %.17g %.17g\n" % (x, y, v))
        f.write("triangles %d\n" % len(tri.simplices))
        for s in tri.simplices:
            f.write("%d %d %d\n" % tuple(s))
        f.write("size %d %d\n" % (width, height))
        for row in grid:
            f.write(" ".join("%.17g" % v for v in row) + "\n")


def main():
    rng = np.random.default_rng(20260614)

    width, height = 96, 80
    pts = []
    for y in range(0, height - 31, 10):
        for x in range(0, width - 31, 10):
            cx, cy = x + 16, y + 16
            if (cx - 50) ** 2 + (cy - 40) ** 2 <= 33 ** 2:
                pts.append((cx, cy))
    pts = np.array(pts, dtype=float)
    vals = 1.5 * np.sin(pts[:, 0] / 17.0) + 0.8 * np.cos(pts[:, 1] / 11.0) + rng.normal(0, 0.3, len(pts))
    write("ct_grid.txt", pts, vals, width, height, "patch centres on a 10-pixel grid inside a disk")

    width, height = 48, 48
    pts = rng.uniform(2, 46, size=(30, 2))
    vals = rng.normal(0, 2.0, len(pts))
    write("ct_scattered.txt", pts, vals, width, height, "random points in general position")



if __name__ == "__main__":
    main()
