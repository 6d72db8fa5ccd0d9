#!/usr/bin/python3
"""Writes small TIFF files with Pillow and ImageMagick for the TIFF reader's tests.

Every picture holds the values of the formulas below (row r, column c, plane k in red, green,
blue order), at odd sizes: 8- and 16-bit grey and RGB, 32-bit float grey, with each compression
(none, LZW, Deflate, PackBits), in strips and in tiles, planes interleaved and separate, little-
and big-endian. The script checks that Pillow reads back the formulas from every file it can
decode, so that the C++ tests, comparing with the formulas, read what Pillow reads. It also writes
the files the reader must refuse: a palette, a CMYK image, two pages.
Run from this folder: /usr/bin/python3 make_tiff_fixtures.py
"""
import subprocess

import numpy as np
from PIL import Image

ROWS, COLS = 7, 13


def v8(r, c, k):
    return (r * 37 + c * 11 + k * 71) % 256


def v16(r, c, k):
    return (r * 4099 + c * 257 + k * 10007) % 65536


def vf(r, c):
    return (r * 13 + c) * 0.25 - 3.5


def planes(fn, n, dtype):
    r, c = np.mgrid[0:ROWS, 0:COLS]
    return np.stack([fn(r, c, k) for k in range(n)], axis=-1).astype(dtype)


grey8 = planes(v8, 1, np.uint8)[..., 0]
grey16 = planes(v16, 1, np.uint16)[..., 0]
rgb8 = planes(v8, 3, np.uint8)
rgb16 = planes(v16, 3, np.uint16)
r_, c_ = np.mgrid[0:ROWS, 0:COLS]
greyf = vf(r_, c_).astype(np.float32)

written = {}  # file -> the array Pillow must read from it (None: Pillow cannot decode it)

# Pillow: each compression on 8-bit grey and colour; 16-bit grey; float grey.
for comp in ("raw", "tiff_lzw", "tiff_adobe_deflate", "packbits"):
    Image.fromarray(grey8, "L").save(f"pil_grey8_{comp}.tif", compression=comp)
    written[f"pil_grey8_{comp}.tif"] = grey8
    Image.fromarray(rgb8, "RGB").save(f"pil_rgb8_{comp}.tif", compression=comp)
    written[f"pil_rgb8_{comp}.tif"] = rgb8
    Image.fromarray(grey16.astype(np.int32), "I").convert("I;16").save(f"pil_grey16_{comp}.tif", compression=comp)
    written[f"pil_grey16_{comp}.tif"] = grey16
Image.fromarray(greyf, "F").save("pil_float_deflate.tif", compression="tiff_adobe_deflate")
written["pil_float_deflate.tif"] = greyf


def magick(name, raw, kind, depth, *extra):
    subprocess.run(["/usr/bin/convert", "-size", f"{COLS}x{ROWS}", "-depth", str(depth), "-endian", "MSB",
                    f"{kind}:-", *extra, name], input=raw, check=True)


# ImageMagick: 16-bit grey and colour with each compression, both byte orders, strips and tiles,
# interleaved and separate planes.
for comp, tag in (("None", "none"), ("LZW", "lzw"), ("Zip", "deflate"), ("RLE", "packbits")):
    for endian in ("LSB", "MSB"):
        magick(f"im_rgb16_{tag}_{endian.lower()}.tif", rgb16.astype(">u2").tobytes(), "rgb", 16,
               "-compress", comp, "-define", f"tiff:endian={endian.lower()}")
        written[f"im_rgb16_{tag}_{endian.lower()}.tif"] = None  # Pillow reads 16-bit RGB as 8-bit
        magick(f"im_grey16_{tag}_{endian.lower()}.tif", grey16.astype(">u2").tobytes(), "gray", 16,
               "-compress", comp, "-define", f"tiff:endian={endian.lower()}")
        written[f"im_grey16_{tag}_{endian.lower()}.tif"] = grey16
magick("im_rgb16_tiled.tif", rgb16.astype(">u2").tobytes(), "rgb", 16, "-compress", "Zip",
       "-define", "tiff:tile-geometry=8x8")
written["im_rgb16_tiled.tif"] = None
magick("im_grey8_tiled.tif", grey8.tobytes(), "gray", 8, "-compress", "LZW", "-define", "tiff:tile-geometry=16x16")
written["im_grey8_tiled.tif"] = grey8
magick("im_rgb8_planes.tif", rgb8.tobytes(), "rgb", 8, "-interlace", "plane", "-compress", "Zip")
written["im_rgb8_planes.tif"] = rgb8

for name, want in written.items():
    if want is None:
        continue
    got = np.asarray(Image.open(name))
    if got.dtype.byteorder == ">":
        got = got.astype(got.dtype.newbyteorder("="))
    assert got.shape == want.shape and np.array_equal(got, want), name

# Refused: a palette, a CMYK image, two pages.
p = Image.fromarray((np.add.outer(np.arange(ROWS), np.arange(COLS)) % 16).astype(np.uint8), "P")
p.putpalette([x for i in range(16) for x in (16 * i, 255 - 16 * i, 7 * i)])
p.save("palette.tif")
Image.fromarray(planes(v8, 4, np.uint8), "CMYK").save("cmyk.tif")
Image.fromarray(grey8, "L").save("two_pages.tif", save_all=True, append_images=[Image.fromarray(grey8, "L")])
