#!/usr/bin/env python3
"""Writes the seed corpus of the .ico fuzzer: a few small valid and broken icon files."""
import pathlib
import struct
import sys
import zlib

DEVICE_COLORS = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (128, 128, 128), (192, 192, 192), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def rows(width, height, bits, value):
    row_bytes = (width * bits + 31) // 32 * 4
    out = bytearray()
    for y in reversed(range(height)):
        row = bytearray(row_bytes)
        for x in range(width):
            v = value(x, y)
            if bits < 8:
                bit = x * bits
                row[bit // 8] |= (v << (8 - bits - bit % 8)) & 0xFF
            elif bits == 8:
                row[x] = v
            else:
                at = x * (bits // 8)
                row[at:at + 3] = bytes((v[2], v[1], v[0]))
        out += row
    return bytes(out)


def dib(width, height, bits):
    entries = {1: 2, 4: 16, 8: 256}.get(bits, 0)
    out = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bits, 0, 0, 0, 0, 0, 0)
    for i in range(entries):
        r, g, b = (0, 0, 0) if bits == 1 and i == 0 else (255, 255, 255) if bits == 1 else DEVICE_COLORS[i % 16]
        out += bytes((b, g, r, 0))
    if bits <= 8:
        pixel = lambda x, y: (x + y) % (2 if bits == 1 else 16)
    else:
        pixel = lambda x, y: DEVICE_COLORS[(x + 2 * y) % 16]
    out += rows(width, height, bits, pixel)
    out += rows(width, height, 1, lambda x, y: 1 if x == y else 0)
    return out


def ico(entries, kind=1, count=None):
    """entries: (width byte, height byte, colour word, data)."""
    count = len(entries) if count is None else count
    out = struct.pack("<HHH", 0, kind, count)
    offset = 6 + 16 * len(entries)
    for w, h, colors, data in entries:
        out += struct.pack("<BBHHHII", w, h, colors, 1, 0, len(data), offset)
        offset += len(data)
    for entry in entries:
        out += entry[3]
    return out


def png(width, height, interlaced=False):
    """An 8-bit RGBA PNG with an alpha ramp; interlaced images store every row of every pass."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    def pixel(x, y):
        return bytes((x * 16 % 256, y * 16 % 256, 200, x * 255 // max(width - 1, 1)))

    raw = bytearray()
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    for x0, y0, dx, dy in passes if interlaced else [(0, 0, 1, 1)]:
        columns = range(x0, width, dx)
        if not columns:
            continue
        for y in range(y0, height, dy):
            raw += b"\0" + b"".join(pixel(x, y) for x in columns)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 1 if interlaced else 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw)))
            + chunk(b"IEND", b""))


def main(folder):
    folder.mkdir(parents=True, exist_ok=True)
    four = dib(16, 16, 4)
    seeds = {
        "valid_16_4bit.ico": ico([(16, 16, 16, four)]),
        "valid_three_depths.ico": ico([(8, 8, 2, dib(8, 8, 1)), (16, 16, 16, four), (24, 24, 0, dib(24, 24, 8))]),
        "valid_24bit.ico": ico([(7, 5, 0, dib(7, 5, 24))]),
        "valid_32bit.ico": ico([(8, 8, 0, dib(8, 8, 32))]),
        "valid_stretched.ico": ico([(8, 8, 16, four)]),
        "type0_default.ico": struct.pack("<HHH", 0, 0, 0),
        "cursor_type2.cur": ico([(16, 16, 16, four)], kind=2),
        "no_entries.ico": ico([]),
        "directory_cut_short.ico": ico([(16, 16, 16, four)])[:14],
        "data_cut_short.ico": ico([(16, 16, 16, four)])[:-5],
        "offset_outside.ico": ico([(16, 16, 16, four)])[:18] + struct.pack("<I", 0xFFFFFFF0) + four,
        "png_entry.ico": ico([(16, 16, 0, b"\x89PNG\r\n\x1a\n" + bytes(40))]),
        "png_valid.ico": ico([(12, 10, 0, png(12, 10))]),
        "png_256_interlaced.ico": ico([(0, 0, 0, png(256, 3, interlaced=True))]),
        "png_small_interlaced.ico": ico([(5, 5, 0, png(5, 5, interlaced=True))]),
        "short_table.ico": ico([(16, 16, 16, four[:32] + struct.pack("<I", 3) + four[36:40] + four[40:52] + four[104:])]),
        "width_byte_zero.ico": ico([(0, 16, 16, four)]),
        "header_too_large.ico": ico([(16, 16, 16, four[:4] + struct.pack("<i", 300) + four[8:])]),
    }
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "fuzz/corpus/ico")
