#!/usr/bin/python3
"""Fixtures for the magnetogram tests: small polarisation series as ORVA writes them (16-bit FITS
with BZERO 32768, ORVA_XC / ORVA_YC / ORVA_R, the disk drifting a little from scan to scan), and
the magnetogram and continuum computed from them independently with numpy in float32: the
signal scaled by the intensity at the disk centre of the last scan, masked to the disk about that
centre, both in the crop's coordinates.

Right polarisation "fx_d_": two images per wing; left "fx_g_": one. A 2 x 2 patch of the disk is
black in every scan (no light: the magnetogram is 0 there).

Run from this folder: /usr/bin/python3 make_magnet_fixtures.py
"""
import numpy as np
from astropy.io import fits

H, W, R = 80, 84, 12            # rows, columns, disk radius
MARGIN = 25
rng = np.random.default_rng(17)

# Centre (column, row in stored order) of each scan, in reading order.
SCANS = [("fx_d_", "b-", 1, 41, 39), ("fx_d_", "r-", 1, 42, 40), ("fx_d_", "b-", 2, 40, 41),
         ("fx_d_", "r-", 2, 43, 39), ("fx_g_", "b-", 1, 42, 38), ("fx_g_", "r-", 1, 41, 40)]


def scan(root, wing, xc, yc):
    yy, xx = np.mgrid[0:H, 0:W]
    dx, dy = xx - xc, yy - yc
    d2 = (dx * dx + dy * dy) / float(R * R)
    disk = np.where(d2 <= 1, 30000 * (1 - 0.5 * (1 - np.sqrt(np.clip(1 - d2, 0, 1)))), 400.0)
    # A bipolar field: + to the right of the centre, - below it (disk-relative, so it moves with the disk).
    field = 0.1 * np.exp(-((dx - 5) ** 2 + dy ** 2) / 8.0) - 0.08 * np.exp(-(dx ** 2 + (dy + 5) ** 2) / 8.0)
    sign = (1 if wing == "b-" else -1) * (1 if root == "fx_d_" else -1)
    img = disk * (1 + sign * field) + rng.normal(0, 30, size=(H, W))
    img[(dy >= 2) & (dy < 4) & (dx >= -3) & (dx < -1)] = 0
    return np.clip(np.round(img), 0, 65535).astype(np.uint16)


def write_inputs():
    for i, (root, wing, k, xc, yc) in enumerate(SCANS):
        hdu = fits.PrimaryHDU(scan(root, wing, xc, yc))  # uint16: BITPIX 16, BZERO 32768
        hdu.header["ORVA_XC"] = (xc, "disk centre column")
        hdu.header["ORVA_YC"] = (yc, "disk centre row")
        hdu.header["ORVA_R"] = (R, "disk radius")
        hdu.header["DATE-OBS"] = "2026-06-14T13:%02d:00.000" % (5 + i)
        hdu.writeto("%s%s%d.fits" % (root, wing, k), overwrite=True)


def magnetogram():
    """The computation, step by step, in float32 like the program."""
    delta = None
    sums = {}
    counts = {"fx_d_": 2, "fx_g_": 1}
    for root, wing, k, _, _ in SCANS:
        with fits.open("%s%s%d.fits" % (root, wing, k)) as hdul:
            img = hdul[0].data.astype(np.float32)
            hdr = hdul[0].header
        xc, yc, r = hdr["ORVA_XC"], hdr["ORVA_YC"], hdr["ORVA_R"]
        if delta is None:
            delta = r + MARGIN
        x1, x2 = max(xc - delta, 0), min(xc + delta, hdr["NAXIS1"] - 1)
        y1, y2 = max(yc - delta, 0), min(yc + delta, hdr["NAXIS2"] - 1)
        crop = img[y1:y2, x1:x2]
        key = root + wing
        sums[key] = crop.copy() if k == 1 else sums[key] + crop
    b1 = sums["fx_d_b-"] / np.float32(counts["fx_d_"])
    r1 = sums["fx_d_r-"] / np.float32(counts["fx_d_"])
    b2 = sums["fx_g_b-"] / np.float32(counts["fx_g_"])
    r2 = sums["fx_g_r-"] / np.float32(counts["fx_g_"])
    v = (b1 - r1) - (b2 - r2)
    i = b1 + r1 + b2 + r2
    cont = i / np.float32(4.0)
    # The disk centre of the last scan read, in the crop.
    cy, cx = yc - y1, xc - x1
    ref = i[cy, cx]
    with np.errstate(divide="ignore", invalid="ignore"):
        vn = np.where(i != 0, v / i * ref, np.float32(0))
    h, w = v.shape
    yy, xx = np.mgrid[0:h, 0:w]
    inside = (xx - cx) ** 2 + (yy - cy) ** 2 <= r * r
    mag = np.where(inside, vn, np.float32(-32767)).astype(np.float32)
    assert mag.dtype == np.float32 and cont.dtype == np.float32
    assert (inside & (i == 0)).any(), "the black patch must lie in the disk"
    return mag, cont


write_inputs()
mag, cont = magnetogram()
fits.PrimaryHDU(mag).writeto("expected_mag_s.fits", overwrite=True)
fits.PrimaryHDU(cont).writeto("expected_mag_cont.fits", overwrite=True)
