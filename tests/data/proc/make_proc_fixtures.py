#!/usr/bin/python3
"""Fixtures for the processing tests: small helium-line and drifting disks, and the results of
the helium correction and the column flattening computed independently with numpy (median,
percentile) from the written inputs, in float64 throughout, as the processing is defined.

Run from this folder: /usr/bin/python3 make_proc_fixtures.py
"""
import numpy as np
from astropy.io import fits

H, W, R = 100, 120, 45


def write(path, picture, header=None):
    # FITS stores the bottom row first.
    fits.PrimaryHDU(picture[::-1].astype(np.uint16), header=header).writeto(path, overwrite=True)


def read(p):
    return fits.getdata(p).astype(np.float64)[::-1]


def line_flats(img, mask, axis):
    # axis 1: medians per row; axis 0: per column; NaN for a line without disk values
    n = img.shape[0] if axis == 1 else img.shape[1]
    flats = np.full(n, np.nan)
    for i in range(n):
        line = img[i] if axis == 1 else img[:, i]
        m = mask[i] if axis == 1 else mask[:, i]
        vals = line[m & (line != 0)]
        if vals.size:
            med = np.floor(min(np.median(vals), 65535))
            flats[i] = med if med >= 1 else 1
    return flats


def apply_flats(img, flats, mask, axis):
    flats = np.where(np.isnan(flats), 1, flats)
    f = flats[:, None] if axis == 1 else flats[None, :]
    # bright features saturate at the top of the range
    res = np.where(mask, img / f * 37267, img)
    return np.clip(np.floor(res), 0, 65535)


def line_flat(img, mask, axis):
    return apply_flats(img, line_flats(img, mask, axis), mask, axis)


def nearest_filled(flats):
    out = flats.copy()
    known = np.flatnonzero(~np.isnan(flats))
    for i in np.flatnonzero(np.isnan(flats)):
        if known.size:
            dist = np.abs(known - i)
            best = known[dist == dist.min()]
            out[i] = flats[best.min()]  # the line before wins a tie
    return out


def helium(p, cont=None):
    img = read(p)
    sh = np.clip(np.floor(img - img.min() + 100), 0, 65535)
    upper = np.trunc(np.percentile(sh, 99.99))
    st = np.minimum(sh, upper) * 65535.0 / upper
    h, w = st.shape
    R = int(fits.getheader(p)['SOLAR_R'])
    yy, xx = np.mgrid[0:h, 0:w]
    d2 = (yy - h // 2) ** 2 + (xx - w // 2) ** 2
    disk = d2 < R * R
    # each row's correction reaches over the fade beyond the limb
    reach = d2 < (R + 15) ** 2
    s = apply_flats(st, nearest_filled(line_flats(st, disk, 1)), reach, 1)
    if cont is not None:
        c = read(cont)
        s = np.clip(np.floor(s + 0.8 * np.where(c > 0, c - 32767, 0)), 0, 65535)
    level = np.percentile(s[disk], 99.5)
    norm = np.clip(np.floor(s / level * 65535.0), 0, 65535)
    m = np.clip((R + 15 - np.sqrt(d2)) / 15, 0, 1)
    return np.clip(np.floor(m * norm + (1 - m) * st), 0, 65535)

def otsu(v):
    hist = np.bincount(v.ravel(), minlength=256).astype(np.float64)
    p = hist / hist.sum()
    best, bt = -1, 0
    omega = np.cumsum(p); mu = np.cumsum(p * np.arange(256)); mut = mu[-1]
    for t in range(256):
        q1 = omega[t]; q2 = 1 - q1
        if q1 < 1e-7 or q2 < 1e-7: continue
        m1 = mu[t] / q1; m2 = (mut - mu[t]) / q2
        sb = q1 * q2 * (m1 - m2) ** 2
        if sb > best: best, bt = sb, t
    return bt


def main():
    rng = np.random.default_rng(20260614)
    yy, xx = np.mgrid[0:H, 0:W]
    d = np.hypot(yy - H // 2, xx - W // 2)
    disk = np.where(d < R, 1.0 - 0.3 * (d / R) ** 2, 0.02)
    drift_rows = (0.7 + 0.5 * yy / H)
    img = np.floor(np.clip(disk * drift_rows * 30000 + 1500 + rng.normal(0, 300, (H, W)), 0, 65535))
    img[40, 50] = 60000  # a hot pixel: it saturates
    hdr = fits.Header()
    hdr['SOLAR_R'] = R
    write('he_disk.fits', img, hdr)
    cont = np.floor(np.clip(disk * 12000 + 30000 + rng.normal(0, 200, (H, W)), 0, 65535))
    cont[:, :3] = 0  # no continuum there: nothing added
    write('Complements/he_sum.fits', cont)
    write('he_expected.fits', helium('he_disk.fits'))
    write('he_expected_continuum.fits', helium('he_disk.fits', 'Complements/he_sum.fits'))

    drift_cols = 0.6 + 0.6 * np.sin(xx * 0.03) ** 2
    flat_in = np.floor(np.clip(disk * drift_cols * 40000 + 800 + rng.normal(0, 300, (H, W)), 0, 65535))
    write('drift_disk.fits', flat_in)
    v = (flat_in // 256).astype(np.uint8)
    write('drift_expected.fits', line_flat(flat_in, v > otsu(v), 0))


if __name__ == '__main__':
    main()
