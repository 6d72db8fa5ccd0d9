#!/usr/bin/python3
"""Writes the reference fixtures of the Clough-Tocher interpolant with scipy.

Run with Debian's Python (python3-scipy): /usr/bin/python3 make_fixtures.py
Each fixture holds the scattered points and values, the Delaunay triangles scipy builds and
the interpolated value at every pixel (column x, row y) of a small image, 0 outside the hull.

- ct_grid.txt: patch centres of a distortion measurement, a regular 10-pixel grid limited to a
  disk (four cocircular points in every cell: the degenerate case), smooth values with noise;
- ct_scattered.txt: random points in general position with random values;
- pair_ref.fits, pair_def.fits, pair_corrected.fits, pair_patches.txt: a textured 16-bit
  reference with a dark band, the same deformed by a smooth field, and what a plain numpy/scipy
  run of the distortion measurement (FFT patch correlation, Clough-Tocher interpolation,
  bilinear resampling, rounding half up) gives for it: the measured patches and the corrected
  image. FITS files hold the rows in image order (first row first).
"""
import numpy as np
from astropy.io import fits
from scipy.interpolate import CloughTocher2DInterpolator
from scipy.ndimage import gaussian_filter, map_coordinates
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

    write_pair()


def patch_shift(a, b):
    n = a.shape[0]
    c = np.real(np.fft.ifft2(np.fft.fft2(a.astype(float)) * np.conj(np.fft.fft2(b.astype(float)))))
    c = np.fft.fftshift(c)
    r, k = np.unravel_index(np.argmax(c), c.shape)

    def vertex(left, mid, right):
        d = left - 2 * mid + right
        return 0.0 if d == 0 else (left - right) / (2 * d)

    dx = k - n // 2 + (vertex(c[r, k - 1], c[r, k], c[r, k + 1]) if 0 < k < n - 1 else 0.0)
    dy = r - n // 2 + (vertex(c[r - 1, k], c[r, k], c[r + 1, k]) if 0 < r < n - 1 else 0.0)
    return dx, dy


def write_pair():
    rng = np.random.default_rng(7)
    rows, cols, n, step, threshold = 130, 160, 32, 10, 1000
    tex = gaussian_filter(rng.uniform(0, 1, (rows, cols)), 1.3)
    tex = 3000 + (tex - tex.min()) / (tex.max() - tex.min()) * 55000
    tex[:, :25] = 400  # dark sky: these patches are not measured
    ref = np.round(tex).astype(np.uint16)
    gy, gx = np.meshgrid(np.arange(rows, dtype=float), np.arange(cols, dtype=float), indexing="ij")
    fx = 1.8 * np.sin(gx / 37.0) + 0.7 * np.cos(gy / 23.0)
    fy = -1.2 * np.cos(gx / 29.0) + 0.9 * np.sin(gy / 41.0)
    warped = map_coordinates(tex, [gy - fy, gx - fx], order=1, mode="nearest")
    de = np.round(warped).astype(np.uint16)

    xs, ys, dxs, dys = [], [], [], []
    for y in range(0, rows, step):
        for x in range(0, cols, step):
            if y + n > rows or x + n > cols:
                continue
            pr, pd = ref[y:y + n, x:x + n], de[y:y + n, x:x + n]
            if pr.min() < threshold:
                continue
            dx, dy = patch_shift(pr, pd)
            xs.append(x + n // 2)
            ys.append(y + n // 2)
            dxs.append(dx)
            dys.append(dy)
    pts = np.column_stack([xs, ys]).astype(float)
    dxm = CloughTocher2DInterpolator(pts, dxs, fill_value=0.0)(gx, gy)
    dym = CloughTocher2DInterpolator(pts, dys, fill_value=0.0)(gx, gy)
    sx, sy = np.clip(gx - dxm, -1, cols), np.clip(gy - dym, -1, rows)
    x0, y0 = np.floor(sx).astype(int), np.floor(sy).astype(int)
    ax, ay = sx - x0, sy - y0
    xa, xb = np.clip(x0, 0, cols - 1), np.clip(x0 + 1, 0, cols - 1)
    ya, yb = np.clip(y0, 0, rows - 1), np.clip(y0 + 1, 0, rows - 1)
    d = de.astype(float)
    v = (1 - ay) * ((1 - ax) * d[ya, xa] + ax * d[ya, xb]) + ay * ((1 - ax) * d[yb, xa] + ax * d[yb, xb])
    corrected = np.floor(v + 0.5).astype(np.uint16)

    for name, data in (("pair_ref.fits", ref), ("pair_def.fits", de), ("pair_corrected.fits", corrected)):
        fits.PrimaryHDU(data).writeto(name, overwrite=True)
    with open("pair_patches.txt", "w") as f:
        for row in zip(xs, ys, dxs, dys):
            f.write("%d %d %.17g %.17g\n" % row)


if __name__ == "__main__":
    main()
