#!/usr/bin/env python3
"""Writes the seed corpus of the .bmp fuzzer: a few small valid and broken bitmap files."""
import pathlib
import struct
import sys

COLORS16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def row_bytes(width, bits):
    return (width * bits + 31) // 32 * 4


def bmp(width, height, bits, table=(), compression=0, colors_used=None, masks=(), header_size=40,
        pixels=None, image_size=0, important=0, per_metre=2835):
    """A BMP file; `table` holds (r, g, b); a header_size of 12 writes a core header."""
    if pixels is None:
        pixels = bytes((x * 37 + y) & 0xFF for y in range(abs(height)) for x in range(row_bytes(width, bits)))
    if header_size == 12:
        header = struct.pack("<IHHHH", 12, width, height, 1, bits)
        entries = b"".join(bytes((b, g, r)) for r, g, b in table)
    else:
        used = len(table) if colors_used is None else colors_used
        header = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits, compression, image_size,
                             per_metre, per_metre, used, important)
        header += bytes(header_size - 40)
        entries = b"".join(bytes((b, g, r, 0)) for r, g, b in table)
    body = header + b"".join(struct.pack("<I", m) for m in masks) + entries
    offset = 14 + len(body)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + body + pixels


def template():
    low = COLORS16[:8] + [(89, 151, 100), (162, 200, 169)]
    high = [(208, 227, 211), (160, 160, 164), (128, 128, 128)] + COLORS16[9:]
    return bmp(32, 32, 8, low + [(0, 0, 0)] * 236 + high, colors_used=256, pixels=bytes([255]) * 1024, image_size=1024,
               per_metre=0)


SEEDS = {
    "template.bmp": template(),
    "mono.bmp": bmp(9, 3, 1, [(0, 0, 0), (255, 255, 255)]),
    "vga16_top_down.bmp": bmp(5, -4, 4, COLORS16),
    "colors_used_16.bmp": bmp(33, 2, 8, COLORS16),
    "rgb24_with_table.bmp": bmp(3, 3, 24, COLORS16[:4]),
    "bitfields16.bmp": bmp(3, 2, 16, compression=3, masks=(0xF800, 0x07E0, 0x001F)),
    "bitfields32_no_masks.bmp": bmp(2, 2, 32, compression=3, masks=(0, 0, 0)),
    "v4_header32.bmp": bmp(2, 2, 32, compression=3, header_size=108),
    "core8.bmp": bmp(4, 2, 8, COLORS16, header_size=12),
    "image_size_short.bmp": bmp(4, 4, 8, COLORS16, image_size=4),
    "rle8.bmp": bmp(4, 2, 8, COLORS16, compression=1),
    "cut_in_table.bmp": bmp(4, 2, 8, COLORS16)[:14 + 40 + 20],
}


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    folder = root / "fuzz" / "corpus" / "bmp"
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
