#!/usr/bin/python3
"""Writes small FITS files with astropy, one per sample type, for the image reader's tests.

Every file holds a 3 x 4 image (rows x columns, in FITS storage order: row 0 is the first stored
row, the bottom of the picture) whose values are given below, so the C++ tests can check the
physical values, the signed shift and the row reversal against an independent writer.
Run from this folder: /usr/bin/python3 make_fits_fixtures.py
"""
import numpy as np
from astropy.io import fits

base = np.array([[0, 1, 2, 3], [10, 11, 12, 13], [20, 21, 22, 23]])


def write(name, data, **keys):
    hdu = fits.PrimaryHDU(data)
    for k, v in keys.items():
        hdu.header[k] = v
    hdu.writeto(name, overwrite=True)


write("u8.fits", base.astype(np.uint8), SOLAR_R=412)
write("u16.fits", (base * 2000).astype(np.uint16))  # astropy stores BITPIX 16 + BZERO 32768
write("i16_signed.fits", (base * 10 - 100).astype(np.int16))  # smallest value -100
write("i32.fits", (base * 100000).astype(np.int32))
write("i64.fits", (base * 10**10).astype(np.int64))
write("f32_negative.fits", (base - 5.5).astype(np.float32))
write("f64.fits", (base / 4.0).astype(np.float64), **{"DATE-OBS": "2026-06-14T11:02:37.120"})

# Scaled integers: physical = BZERO + BSCALE * stored
hdu = fits.PrimaryHDU(base.astype(np.int16))
hdu.header["BSCALE"] = 0.5
hdu.header["BZERO"] = 100.0
hdu.writeto("scaled.fits", overwrite=True)
