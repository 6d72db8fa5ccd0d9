#!/usr/bin/python3
"""Writes small PNG and JPEG files with Pillow and ImageMagick for the picture reader's tests.

Every picture holds the values of the formulas below (row r, column c, plane k in red, green,
blue, alpha order), at odd sizes, so the C++ tests can compare what they read with what another
program wrote. The JPEG files come with the pixels Pillow decodes from them, stored as PNG.
Run from this folder: /usr/bin/python3 make_picture_fixtures.py
"""
import subprocess

import numpy as np
from PIL import Image

ROWS, COLS = 7, 13


def v8(r, c, k):
    return (r * 37 + c * 11 + k * 71) % 256


def v16(r, c, k):
    return (r * 4099 + c * 257 + k * 10007) % 65536


def planes(fn, n, dtype):
    r, c = np.mgrid[0:ROWS, 0:COLS]
    return np.stack([fn(r, c, k) for k in range(n)], axis=-1).astype(dtype)


# Pillow: 8-bit grey, grey + alpha, colour, colour + alpha, 16-bit grey.
Image.fromarray(planes(v8, 1, np.uint8)[..., 0], "L").save("grey8.png")
Image.fromarray(planes(v8, 2, np.uint8), "LA").save("grey_alpha8.png")
Image.fromarray(planes(v8, 3, np.uint8), "RGB").save("rgb8.png")
Image.fromarray(planes(v8, 4, np.uint8), "RGBA").save("rgba8.png")
Image.fromarray(planes(v16, 1, np.uint16)[..., 0].astype(np.int32), "I").convert("I;16").save("grey16.png")

# Transparency chunks: a grey file keeps one plane, a colour file gains an alpha plane.
Image.fromarray(planes(v8, 1, np.uint8)[..., 0], "L").save("grey8_trns.png", transparency=v8(0, 0, 0))
Image.fromarray(planes(v8, 3, np.uint8), "RGB").save("rgb8_trns.png", transparency=(v8(0, 0, 0), v8(0, 0, 1), v8(0, 0, 2)))

# A palette of 16 colours, index (r + c) % 16, entry i = (16 i, 255 - 16 i, 7 i); once with the
# entry 3 transparent.
palette = [x for i in range(16) for x in (16 * i, 255 - 16 * i, 7 * i)]
index = (np.add.outer(np.arange(ROWS), np.arange(COLS)) % 16).astype(np.uint8)
p = Image.fromarray(index, "P")
p.putpalette(palette)
p.save("palette.png")
p.save("palette_trns.png", transparency=3)

# One bit per pixel: on where (r + c) is odd.
Image.fromarray(((index % 2) * 255).astype(np.uint8), "L").convert("1").save("bits1.png")

# ImageMagick: 16-bit colour, plain and interlaced (Adam7), from raw big-endian samples.
raw = planes(v16, 3, ">u2").tobytes()
for name, extra in (("rgb16.png", []), ("rgb16_interlaced.png", ["-interlace", "PNG"])):
    subprocess.run(["/usr/bin/convert", "-size", f"{COLS}x{ROWS}", "-depth", "16", "-endian", "MSB",
                    "rgb:-", *extra, "PNG48:" + name], input=raw, check=True)

# JPEG, grey and colour, with the pixels Pillow decodes.
for name, image in (("grey.jpg", Image.fromarray(planes(v8, 1, np.uint8)[..., 0], "L")),
                    ("rgb.jpg", Image.fromarray(planes(v8, 3, np.uint8), "RGB"))):
    image.save(name, quality=90)
    Image.open(name).save(name.replace(".jpg", "_jpg_pixels.png"))
