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


def line_flat(img, mask, axis):
    # axis 1: medians per row; axis 0: per column
    out = np.where(mask, 0.0, img)
    n = img.shape[0] if axis == 1 else img.shape[1]
    flats = np.ones(n)
    for i in range(n):
        line = img[i] if axis == 1 else img[:, i]
        m = mask[i] if axis == 1 else mask[:, i]
        vals = line[m & (line != 0)]
        med = np.median(vals) if vals.size else 1
        med = np.floor(min(med, 65535))
        flats[i] = med if med >= 1 else 1
    f = flats[:, None] if axis == 1 else flats[None, :]
    ratio = img / f
    scaled = np.where(ratio > 2, 0, ratio * 37267)
    res = np.where(mask, scaled, img)
    return np.clip(np.floor(res), 0, 65535)

def helium(p, cont=None):
    img = read(p)
    sh = np.clip(np.floor(img - img.min() + 100), 0, 65535)
    upper = np.trunc(np.percentile(sh, 99.99))
    st = np.minimum(sh, upper) * 65535.0 / upper
    h, w = st.shape
    R = int(fits.getheader(p)['SOLAR_R'])
    yy, xx = np.mgrid[0:h, 0:w]
    d2 = (yy - h // 2) ** 2 + (xx - w // 2) ** 2
    corr = line_flat(st, d2 < R * R, 1)
    s = corr.copy()
    if cont is not None:
        c = read(cont)
        s = np.clip(np.floor(corr + 0.8 * np.where(c > 0, c - 32767, 0)), 0, 65535)
    norm = np.floor(s / s.max() * 65535.0)
    r = R - 16.0
    m = np.clip((r + 15 - np.sqrt(d2)) / 15, 0, 1)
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
    img[40, 50] = 60000  # a hot pixel: its ratio is rejected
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
