#!/usr/bin/env python3
"""Writes the program's own artwork into resources/ (run by hand; the output is committed).

Every file is laid out byte by byte here, so that the readers are fed files whose layout is
known exactly:
  logo.ico        32 x 32 monochrome image and 32 x 32 16-colour image (the window's logo)
  tray.ico        one 32 x 32 256-colour image (the notification-area icon)
  arrow_left.bmp, arrow_down.bmp, arrow_right.bmp   13 x 13, 16 colours (button glyphs)
  exit.bmp        20 x 20, 16 colours (the exit button's glyph)
  icotarvix.png   32 x 32 RGBA copy of the logo's colour image
and the desktop entry's icon into share/icons/hicolor/SIZExSIZE/apps/icotarvix.png: the 32 x 32
image scaled by whole factors only, so that its pixels stay crisp (16: every other pixel; 64, 128,
256: each pixel a square; 48: the 32 x 32 image amid a clear border of 8 pixels).
Glyph pixels in the lower-left pixel's colour are transparent on the buttons.
"""

import os
import struct
import sys
import zlib

# The 16 colours, in the device's order (index: r, g, b).
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(16)


def grid(width, height, value):
    return [[value] * width for _ in range(height)]


def fill_rect(g, left, top, right, bottom, value):
    for y in range(top, bottom):
        for x in range(left, right):
            g[y][x] = value


def rounded(x, y, size, radius):
    """Whether (x, y) lies inside a size x size square with rounded corners."""
    cx = min(max(x, radius), size - 1 - radius)
    cy = min(max(y, radius), size - 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius + radius


def rgbquads(colours, count):
    out = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in colours)
    return out + b"\0" * (4 * (count - len(colours)))


def pack_rows(g, bits):
    """DIB rows, bottom row first, each padded to 4 bytes."""
    out = bytearray()
    for row in reversed(g):
        line = bytearray()
        acc, filled = 0, 0
        for value in row:
            acc = (acc << bits) | value
            filled += bits
            if filled == 8:
                line.append(acc)
                acc, filled = 0, 0
        if filled:
            line.append(acc << (8 - filled))
        while len(line) % 4:
            line.append(0)
        out += line
    return bytes(out)


def info_header(width, height, bits, colours_used, image_size):
    # biSize, biWidth, biHeight, biPlanes, biBitCount, biCompression, biSizeImage,
    # biXPelsPerMeter, biYPelsPerMeter, biClrUsed, biClrImportant
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 0, 0, colours_used, 0)


def icon_image(colour_grid, mask_grid, bits, colours):
    """One icon entry's bytes: header of double height, colour table, XOR rows, AND rows."""
    width, height = len(colour_grid[0]), len(colour_grid)
    xor = pack_rows(colour_grid, bits)
    and_ = pack_rows(mask_grid, 1)
    table = rgbquads(colours, 1 << bits)
    return info_header(width, height * 2, bits, 0, len(xor) + len(and_)) + table + xor + and_


def ico_file(images):
    """images: (width, height, colour count byte, bits, entry bytes)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    directory, data = b"", b""
    for width, height, colour_count, bits, blob in images:
        # bWidth, bHeight, bColorCount, bReserved, wPlanes, wBitCount, dwBytesInRes, dwImageOffset
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, colour_count, 0, 1, bits, len(blob), offset)
        offset += len(blob)
        data += blob
    return header + directory + data


def bmp_file(g, bits, colours):
    width, height = len(g[0]), len(g)
    rows = pack_rows(g, bits)
    table = rgbquads(colours, 1 << bits)
    offset = 14 + 40 + len(table)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    return file_header + info_header(width, height, bits, 0, len(rows)) + table + rows


def png_file(rgba_rows):
    width, height = len(rgba_rows[0]), len(rgba_rows)
    raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", *p) for p in row) for row in rgba_rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


# --- the logo: a framed picture (sun over a hill) on a rounded tile --------------------------------

def logo():
    size = 32
    colour = grid(size, size, BLACK)
    mask = grid(size, size, 1)  # 1: transparent
    for y in range(size):
        for x in range(size):
            if rounded(x, y, size, 5):
                mask[y][x] = 0
                colour[y][x] = NAVY
    fill_rect(colour, 3, 3, 29, 29, RED)  # the frame
    fill_rect(colour, 5, 5, 27, 27, AQUA)  # sky
    for y in range(5, 27):
        for x in range(5, 27):
            if (x - 20) ** 2 + (y - 10) ** 2 <= 12:
                colour[y][x] = YELLOW
            if y >= 20 - ((x - 10) ** 2) // 20 and y >= 18:
                colour[y][x] = GREEN
    # the letters "ICO" as small white blocks on the frame's bottom edge
    for x0 in (8, 14, 20):
        fill_rect(colour, x0, 23, x0 + 4, 26, WHITE)
    fill_rect(colour, 9, 24, 11, 25, NAVY)  # I
    fill_rect(colour, 16, 24, 18, 25, GREEN)  # C opens to the right
    fill_rect(colour, 21, 24, 23, 25, RED)  # O
    # monochrome: the tile black, the picture white, the frame black
    mono = grid(size, size, 0)
    for y in range(size):
        for x in range(size):
            if mask[y][x] == 0:
                inside = 5 <= x < 27 and 5 <= y < 27
                mono[y][x] = 1 if inside and colour[y][x] not in (GREEN, YELLOW) else 0
    return colour, mono, mask


# --- the tray icon: an orange disc with a white "T", shaded over 256 colours ----------------------

def tray():
    size = 32
    palette = [(0, 0, 0)]
    for i in range(1, 129):  # orange shades from the accent colour towards a dark brown
        t = (i - 1) / 127
        palette.append((round(255 - 120 * t), round(128 - 80 * t), round(64 - 44 * t)))
    for i in range(129, 256):  # a grey ramp for the letter's shading
        v = round(120 + (i - 129) * 135 / 126)
        palette.append((v, v, v))
    colour = grid(size, size, 0)
    mask = grid(size, size, 1)
    c = 15.5
    for y in range(size):
        for x in range(size):
            d2 = (x - c) ** 2 + (y - c) ** 2
            if d2 <= 15.5 ** 2:
                mask[y][x] = 0
                # light from the top left
                shade = ((x - 8) ** 2 + (y - 8) ** 2) ** 0.5 / 34
                colour[y][x] = 1 + min(127, round(shade * 127))
    for y in range(7, 25):
        for x in range(7, 25):
            if (7 <= y < 11 and 7 <= x < 25) or (11 <= y < 25 and 14 <= x < 18):
                colour[y][x] = 129 + min(126, 126 - (y - 7) * 3)
    return colour, mask, palette


# --- the glyphs ------------------------------------------------------------------------------------

def arrow(direction):
    size = 13
    g = grid(size, size, FUCHSIA)
    for i in range(5):  # a triangle with its tip at the centre line
        for j in range(-i, i + 1):
            if direction == "left":
                x, y = 3 + i, 6 + j
            elif direction == "right":
                x, y = 9 - i, 6 + j
            else:
                x, y = 6 + j, 8 - i
            g[y][x] = NAVY
    stem = {"left": (8, 5, 11, 8), "right": (2, 5, 5, 8), "down": (5, 1, 8, 4)}[direction]
    fill_rect(g, *stem, NAVY)
    return g


def exit_glyph():
    size = 20
    g = grid(size, size, FUCHSIA)
    for y in range(size):
        for x in range(size):
            d2 = (x - 9.5) ** 2 + (y - 9.5) ** 2
            if d2 <= 9.5 ** 2:
                g[y][x] = MAROON if d2 > 8 ** 2 else RED
    for y in range(5, 15):  # a white cross, two pixels wide
        for x in range(5, 15):
            if abs(x - y) <= 0.5 or abs(x + y - 19) <= 0.5 or x - y == 1 or x + y == 20:
                g[y][x] = WHITE
    return g


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources")
    os.makedirs(out, exist_ok=True)

    def write(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    colour, mono, mask = logo()
    write("logo.ico", ico_file([
        (32, 32, 2, 1, icon_image(mono, mask, 1, [(0, 0, 0), (255, 255, 255)])),
        (32, 32, 16, 4, icon_image(colour, mask, 4, VGA)),
    ]))
    rgba = [[VGA[colour[y][x]] + ((0,) if mask[y][x] else (255,)) for x in range(32)] for y in range(32)]
    write("icotarvix.png", png_file(rgba))
    hicolor = os.path.join(os.path.dirname(__file__), "..", "share", "icons", "hicolor")
    clear = (0, 0, 0, 0)
    sizes = {
        16: [[rgba[2 * y + 1][2 * x + 1] for x in range(16)] for y in range(16)],
        32: rgba,
        48: [[rgba[y - 8][x - 8] if 8 <= x < 40 and 8 <= y < 40 else clear for x in range(48)] for y in range(48)],
    }
    for factor in (2, 4, 8):
        side = 32 * factor
        sizes[side] = [[rgba[y // factor][x // factor] for x in range(side)] for y in range(side)]
    for side, rows in sizes.items():
        folder = os.path.join(hicolor, f"{side}x{side}", "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "icotarvix.png"), "wb") as f:
            f.write(png_file(rows))
    tray_colour, tray_mask, tray_palette = tray()
    write("tray.ico", ico_file([(32, 32, 0, 8, icon_image(tray_colour, tray_mask, 8, tray_palette))]))
    for direction in ("left", "down", "right"):
        write(f"arrow_{direction}.bmp", bmp_file(arrow(direction), 4, VGA))
    write("exit.bmp", bmp_file(exit_glyph(), 4, VGA))


if __name__ == "__main__":
    main()
