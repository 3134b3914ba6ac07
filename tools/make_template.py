#!/usr/bin/env python3
"""Writes resources/template.dfmdata: the ICO to BMP conversion template as stored picture data.

The class name as a short string ("TBitmap"), then the bitmap's form data: a 4-byte little-endian
length and a 32 x 32, 8-bit BMP file of that length with the template's colour table.
"""
import pathlib
import struct
import sys

# (red, green, blue) of the table entries that are not black.
LOW = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
       (192, 192, 192), (89, 151, 100), (162, 200, 169)]
HIGH = [(208, 227, 211), (160, 160, 164), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
        (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def template_bmp():
    colors = LOW + [(0, 0, 0)] * 236 + HIGH
    assert len(colors) == 256
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colors)
    pixels = bytes([255]) * (32 * 32)
    offset = 14 + 40 + len(table)
    size = offset + len(pixels)
    file_header = b"BM" + struct.pack("<IHHI", size, 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, 32, 32, 1, 8, 0, len(pixels), 0, 0, 256, 0)
    return file_header + info + table + pixels


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    bmp = template_bmp()
    assert len(bmp) == 2102
    data = bytes([7]) + b"TBitmap" + struct.pack("<I", len(bmp)) + bmp
    (root / "resources" / "template.dfmdata").write_bytes(data)


if __name__ == "__main__":
    main()
