#!/usr/bin/python3
"""Writes the seed corpora of the fuzzers (fuzz/<name>/corpus/seed_*): small files of each kind
the readers meet, a few hundred bytes each. Run again after changing it; inputs the fuzzers found
(crashes fixed since, interesting cases) sit beside the seeds under other names."""
import io
import struct
import zlib
from pathlib import Path

import numpy as np
from astropy.io import fits
from PIL import Image

HERE = Path(__file__).resolve().parent


def put(name, file, data):
    folder = HERE / name / "corpus"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / f"seed_{file}").write_bytes(data.encode() if isinstance(data, str) else data)


def ser(width, height, depth, count, color=0, little=0, trailer=True, frames=None):
    head = b"LUCAM-RECORDER" + struct.pack("<7I", 0, color, little, width, height, depth, count)
    head += b"Observer".ljust(40) + b"Instrument".ljust(40) + b"Telescope".ljust(40)
    head += struct.pack("<2Q", 638000000000000000, 638000000000000000)
    planes = 3 if color >= 100 else 1
    sample = 1 if depth <= 8 else 2
    frames = count if frames is None else frames
    data = bytes((i * 37 + 5) & 0xFF for i in range(frames * width * height * planes * sample))
    tail = struct.pack(f"<{count}Q", *range(638000000000000000, 638000000000000000 + count)) if trailer else b""
    return head + data + tail


put("ser", "grey16", ser(6, 4, 16, 3))
put("ser", "grey8_no_trailer", ser(5, 3, 8, 2, trailer=False))
put("ser", "rgb8", ser(4, 3, 8, 2, color=100))
put("ser", "bayer12_little", ser(4, 4, 12, 2, color=8, little=1))
put("ser", "cut_short", ser(6, 4, 16, 5, frames=2, trailer=False))

put("orva", "full", "ORVA\nxcc,ycc,radius : 512 498 420\nCoord y1,y2 x1,x2 : 30,970 40,980\n"
    "Date UTC : 2026-06-14T09:15:21.500Z\n")
put("orva", "xc_crlf", "sun_scan01.ser\r\nxc,yc,r : 7.5 8 +9 words\r\nCoord : 4,5 6,7\r\n")
put("orva", "halvik_name", "st_sun_halvik01_color_disk.png\nUTC : 2024-02-29T23:59:60.1Z\n")

put("ini", "default", 'working_dir: ""\nlang: Fr\n')
put("ini", "keys", "working_dir: /home/obs/sun\nlang: En\nversion_url: https://example.org/v.html\n"
    "gong_host: gong2.nso.gov\nextra: [1, 2, {a: b}]\n")
put("ini", "flow_unicode", '{working_dir: "/tmp/Soleil \\u00e9t\\u00e9", lang: "Fr", n: ~, q: \'it\'\'s\'}\n')

put("selection", "names", "_sun01_disk.png\n_sun02_disk.png\r\n\n_sun03_disk.fits")
put("selection", "empty", "")

put("version", "page", "<html><body>\n<p>Version = 0.4.1</p>\n</body></html>\n")
put("version", "url", "https://example.org/orva/pelorin_version.html")
put("version", "local", "http://127.0.0.1:8080/v.html")

put("gong", "listing", "2024-01-01T10:20:30\ngong2.nso.gov:443\n" + "".join(f"<p>{i}</p>\n" for i in range(9)) +
    '<tr><td><a href="20240101000014Bh.jpg">20240101000014Bh.jpg</a></td></tr>\n</body></html>\n')
put("gong", "plain_href", "20240101 http://localhost:8000\n" + "\n" * 9 + "<a href=x.fits.fz>x</a>\n")

# Images: PNG and JPEG of each layout the readers take, FITS of each sample type.
ramp = (np.arange(8 * 6).reshape(6, 8) * 5).astype(np.uint8)
rgb = np.dstack([ramp, ramp[::-1], 255 - ramp])


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def interlaced_png(array):
    """An 8-bit RGB PNG in seven Adam7 passes (PIL writes no interlaced files)."""
    h, w, _ = array.shape
    raw = b""
    for x0, y0, dx, dy in [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]:
        sub = array[y0::dy, x0::dx]
        if sub.size:
            raw += b"".join(b"\0" + row.tobytes() for row in sub)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 1)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def pal_tiff():
    out = io.BytesIO()
    Image.fromarray(rgb).convert("P", palette=Image.ADAPTIVE, colors=8).save(out, "TIFF")
    return out.getvalue()


def pil(array, fmt, mode=None, **options):
    out = io.BytesIO()
    Image.fromarray(array, mode).save(out, fmt, **options)
    return out.getvalue()


put("image", "grey8.png", pil(ramp, "PNG"))
put("image", "grey16.png", pil((ramp.astype(np.uint16) * 257), "PNG", "I;16"))
put("image", "rgb.png", pil(rgb, "PNG"))
put("image", "rgba.png", pil(np.dstack([rgb, ramp]), "PNG"))
put("image", "interlaced.png", interlaced_png(rgb))
pal = Image.fromarray(rgb).convert("P", palette=Image.ADAPTIVE, colors=8)
buf = io.BytesIO()
pal.save(buf, "PNG", transparency=0)
put("image", "palette.png", buf.getvalue())
put("image", "grey.jpg", pil(ramp, "JPEG", quality=90))
put("image", "colour.jpg", pil(rgb, "JPEG", quality=90))
put("image", "progressive.jpg", pil(rgb, "JPEG", quality=80, progressive=True))
put("image", "cmyk.jpg", pil(np.dstack([rgb, ramp]), "JPEG", "CMYK"))
put("image", "grey8_lzw.tif", pil(ramp, "TIFF", compression="tiff_lzw"))
put("image", "grey16_deflate.tif", pil((ramp.astype(np.uint16) * 257), "TIFF", "I;16", compression="tiff_adobe_deflate"))
put("image", "rgb_packbits.tif", pil(rgb, "TIFF", compression="packbits"))
put("image", "float.tif", pil(ramp.astype(np.float32) / 7, "TIFF", "F"))
put("image", "palette.tif", pal_tiff())
# The reader's test files of ImageMagick: tiles, big-endian, separate planes.
for name in ("im_rgb16_tiled.tif", "im_grey16_lzw_msb.tif", "im_rgb8_planes.tif", "two_pages.tif"):
    put("image", name, (HERE.parent / "tests/data/core/tiff" / name).read_bytes())


def fits_bytes(data, **keys):
    hdu = fits.PrimaryHDU(data)
    for k, v in keys.items():
        hdu.header[k] = v
    out = io.BytesIO()
    hdu.writeto(out)
    return out.getvalue()


put("image", "u16.fits", fits_bytes((ramp.astype(np.int32) * 200).astype(np.uint16), SOLAR_R=420.5))
put("image", "s16.fits", fits_bytes(ramp.astype(np.int16) - 100))
put("image", "u8.fits", fits_bytes(ramp))
put("image", "f32.fits", fits_bytes(ramp.astype(np.float32) / 7))
put("image", "f64_planes.fits", fits_bytes(np.stack([ramp, ramp]).astype(np.float64)))
put("image", "i64.fits", fits_bytes(ramp.astype(np.int64) * 1000))
