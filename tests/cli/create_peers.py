#!/usr/bin/python3
"""Icons that icotarvix-cli create writes, read back by its peers: icotool (icoutils), ImageMagick
and Pillow must see the same entries, sizes and depths, and the same pixels, as the program's own
reader (extract --format png). Inputs are drawn here with Pillow.

Usage: create_peers.py PROGRAM (Debian's python3, which python3-pil serves)
"""
import io
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, IcoImagePlugin

PROGRAM = sys.argv[1]
SCRATCH = tempfile.mkdtemp(prefix="create_peers_")
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def run(args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, **kwargs).stdout


def clear_invisible(rgba):
    """Pixels of no alpha as 0, 0, 0, 0, as every reader should give them back."""
    out = bytearray(rgba)
    for at in range(0, len(out), 4):
        if out[at + 3] == 0:
            out[at:at + 4] = b"\0\0\0\0"
    return bytes(out)


def draw_inputs():
    rng = random.Random(28)
    inputs = {}
    # A 1024 px application icon: a disc, a half-transparent square, soft edges of every alpha.
    big = Image.new("RGBA", (1024, 1024), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    d.ellipse((64, 64, 960, 960), fill=(30, 120, 200, 255))
    d.rectangle((300, 300, 700, 700), fill=(250, 200, 0, 180))
    for i in range(256):
        d.line((0, 1023 - i, 1023, 1023 - i), fill=(200, 40, 90, i))
    inputs["big.png"] = big
    # 48 px of noise, every alpha: kept as drawn.
    noise = Image.frombytes("RGBA", (48, 48), bytes(rng.randrange(256) for _ in range(48 * 48 * 4)))
    inputs["noise48.png"] = noise
    # 256 px whose clear pixels are black: stored as it is.
    inputs["drawn256.png"] = Image.frombytes(
        "RGBA", (256, 256), clear_invisible(bytes(rng.randrange(256) for _ in range(256 * 256 * 4))))
    # 2 x 2 with alpha, grown by --upscale.
    inputs["tiny.png"] = Image.frombytes("RGBA", (2, 2), bytes([255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 127, 9, 9, 9, 0]))
    # Other PNG colour types: palette with transparency, grey with alpha, plain RGB.
    pal = Image.new("P", (64, 64), 0)
    pal.putpalette([v for i in range(256) for v in (i, 255 - i, i // 2)])
    pd = ImageDraw.Draw(pal)
    for i in range(8):
        pd.rectangle((i * 8, 0, i * 8 + 7, 63), fill=i * 30)
    pal.info["transparency"] = 0
    inputs["palette64.png"] = pal
    inputs["grey32.png"] = Image.frombytes("LA", (32, 32), bytes(rng.randrange(256) for _ in range(32 * 32 * 2)))
    inputs["rgb100.png"] = Image.frombytes("RGB", (100, 100), bytes(rng.randrange(256) for _ in range(100 * 100 * 3)))
    paths = {}
    for name, image in inputs.items():
        paths[name] = os.path.join(SCRATCH, name)
        image.save(paths[name])
    # A 24-bit .bmp and an .ico of two sizes.
    paths["photo.bmp"] = os.path.join(SCRATCH, "photo.bmp")
    inputs["rgb100.png"].save(paths["photo.bmp"])
    paths["two.ico"] = os.path.join(SCRATCH, "two.ico")
    noise.save(paths["two.ico"], sizes=[(16, 16), (48, 48)])
    return inputs, paths


def directory(path):
    """(width, depth) of each entry as icotool lists them, in the file's order."""
    listed = run(["icotool", "-l", path]).decode()
    entries = []
    for line in listed.splitlines():
        w = int(re.search(r"--width=(\d+)", line).group(1))
        h = int(re.search(r"--height=(\d+)", line).group(1))
        b = int(re.search(r"--bit-depth=(\d+)", line).group(1))
        if w != h:
            fail(f"{path}: icotool lists {w} x {h}")
        entries.append((w, b))
    return entries


def own_list(path):
    """(width, depth) of each entry as the program's list prints them."""
    listed = run([PROGRAM, "list", path]).decode()
    return [(int(m.group(1)), int(m.group(3))) for m in re.finditer(r"^    (\d+)x(\d+) (\d+)-bit", listed, re.M)]


def pixels_by_icotool(path, work):
    """Each entry's pixels in the file's order. Every entry is extracted at once: icotool 0.32 gives
    the first PNG entry for --index of any PNG entry."""
    folder = os.path.join(work, "icotool")
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    run(["icotool", "-x", "-o", folder, path])
    out = {}
    for name in os.listdir(folder):
        index = int(re.search(r"_(\d+)_\d+x\d+x\d+\.png$", name).group(1)) - 1
        with Image.open(os.path.join(folder, name)) as image:
            out[index] = image.convert("RGBA").tobytes()
    return out


def pixels_by_magick(path, index):
    return run(["convert", f"{path}[{index}]", "-depth", "8", "rgba:-"])


def pixels_by_pillow(path):
    """Each entry's pixels by file offset (Pillow orders entries by size itself)."""
    with open(path, "rb") as f:
        ico = IcoImagePlugin.IcoFile(f)
        return {e["offset"]: ico.frame(i).convert("RGBA").tobytes() for i, e in enumerate(ico.entry)}


def pixels_by_own_reader(path, side, work):
    folder = os.path.join(work, "own")
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    run([PROGRAM, "extract", path, "--format", "png", "--size", str(side), "-o", folder])
    (name,) = os.listdir(folder)
    with Image.open(os.path.join(folder, name)) as image:
        if image.size != (side, side):
            fail(f"{path}: the program's reader took {image.size} for {side}")
        return image.convert("RGBA").tobytes()


def offsets(path):
    with open(path, "rb") as f:
        data = f.read()
    count = int.from_bytes(data[4:6], "little")
    return [int.from_bytes(data[6 + 16 * i + 12:6 + 16 * i + 16], "little") for i in range(count)]


def mask_of(path, offset, side):
    """The AND mask of a 32-bit DIB entry as alphas (0 where set, 255 where clear); None for PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[offset:offset + 8] == b"\x89PNG\r\n\x1a\n":
        return None
    stride = (side + 31) // 32 * 4
    start = offset + 40 + 4 * side * side
    out = bytearray()
    for y in reversed(range(side)):
        row = data[start + y * stride:start + (y + 1) * stride]
        out += bytes(0 if row[x // 8] & (0x80 >> (x % 8)) else 255 for x in range(side))
    return bytes(out)


def check(label, path, want, drawn, work):
    """`want`: (side, depth) in order; `drawn`: side -> the pixels an entry of that side must hold."""
    dir_entries = directory(path)
    if dir_entries != want:
        fail(f"{label}: icotool lists {dir_entries}, not {want}")
    if own_list(path) != want:
        fail(f"{label}: list prints {own_list(path)}, not {want}")
    magick_sizes = run(["identify", "-format", "%w %h\n", path]).decode().split("\n")[:-1]
    if magick_sizes != [f"{s} {s}" for s, _ in want]:
        fail(f"{label}: ImageMagick sees {magick_sizes}")
    pillow = pixels_by_pillow(path)
    with Image.open(path) as image:
        if sorted(image.info["sizes"]) != sorted({(s, s) for s, _ in want}):
            fail(f"{label}: Pillow sees sizes {sorted(image.info['sizes'])}")
    at = offsets(path)
    icotool = pixels_by_icotool(path, work)
    for index, (side, depth) in enumerate(want):
        seen = {
            "icotool": icotool.get(index),
            "ImageMagick": pixels_by_magick(path, index),
            "Pillow": pillow.get(at[index]),
        }
        if depth == 32:
            seen["icotarvix-cli extract"] = pixels_by_own_reader(path, side, work)
        reference = seen["Pillow"]
        if reference is None or len(reference) != 4 * side * side:
            fail(f"{label}: entry {index} ({side} px) is not {side} x {side} in Pillow")
            continue
        for reader, rgba in seen.items():
            if rgba is None:
                fail(f"{label}: entry {index} ({side} px): {reader} does not give it")
            elif rgba != reference:
                diffs = sum(1 for a in range(0, len(rgba), 4) if rgba[a:a + 4] != reference[a:a + 4])
                fail(f"{label}: entry {index} ({side} px, {depth} bits): {reader} differs from Pillow in {diffs} pixels")
        if depth < 32:
            alphas = set(reference[3::4])
            if not alphas <= {0, 255}:
                fail(f"{label}: entry {index} ({depth} bits) has alphas {sorted(alphas)[:5]}")
        mask = mask_of(path, at[index], side) if depth == 32 else None
        if mask is not None and mask != bytes(0 if a < 128 else 255 for a in reference[3::4]):
            fail(f"{label}: entry {index} ({side} px): the AND mask is not where alpha is below 128")
        if depth == 32 and side in drawn and reference != drawn[side]:
            fail(f"{label}: entry {index} ({side} px) is not the input as drawn")


def main():
    work = os.path.join(SCRATCH, "work")
    os.makedirs(work, exist_ok=True)
    inputs, paths = draw_inputs()
    rgba = {name: clear_invisible(image.convert("RGBA").tobytes()) for name, image in inputs.items()}
    tiny16 = Image.frombytes("RGBA", (2, 2), rgba["tiny.png"]).resize((16, 16), Image.NEAREST).tobytes()
    every = [(16, 32), (24, 32), (32, 32), (48, 32), (64, 32), (128, 32), (256, 32)]
    classic = []
    for side, depth in every:
        classic.append((side, depth))
        if side in (16, 32, 48):
            classic += [(side, 8), (side, 4)]
    cases = [
        ("default", [paths["big.png"]], [], every, {}),
        ("classic", [paths["big.png"]], ["--classic"], classic, {}),
        ("png-all", [paths["big.png"]], ["--png-all"], every, {}),
        ("as drawn", [paths["noise48.png"], paths["big.png"]], ["--sizes", "16,48,256"], [(16, 32), (48, 32), (256, 32)],
         {48: rgba["noise48.png"]}),
        ("stored as drawn", [paths["drawn256.png"]], ["--sizes", "48,256"], [(48, 32), (256, 32)],
         {256: rgba["drawn256.png"]}),
        ("upscale", [paths["tiny.png"]], ["--upscale", "--sizes", "2,16,32"], [(2, 32), (16, 32), (32, 32)],
         {2: rgba["tiny.png"], 16: tiny16}),
        ("palette", [paths["palette64.png"]], ["--sizes", "16,32,64", "--classic"],
         [(16, 32), (16, 8), (16, 4), (32, 32), (32, 8), (32, 4), (64, 32)], {64: rgba["palette64.png"]}),
        ("grey", [paths["grey32.png"]], ["--sizes", "16,32"], [(16, 32), (32, 32)], {32: rgba["grey32.png"]}),
        ("bmp", [paths["photo.bmp"]], ["--sizes", "16,48,100"], [(16, 32), (48, 32), (100, 32)],
         {100: rgba["rgb100.png"]}),
        ("ico", [paths["two.ico"]], ["--sizes", "16,24,48"], [(16, 32), (24, 32), (48, 32)], {}),
    ]
    for label, sources, options, want, drawn in cases:
        out = os.path.join(SCRATCH, label.replace(" ", "_") + ".ico")
        result = subprocess.run([PROGRAM, "create", *sources, "-o", out, *options], capture_output=True)
        if result.returncode != 0:
            fail(f"{label}: create exited {result.returncode}: {result.stderr.decode()}")
            continue
        check(label, out, want, drawn, work)
    # The PNG form must hold the pixels of the default form.
    default, png_all = os.path.join(SCRATCH, "default.ico"), os.path.join(SCRATCH, "png-all.ico")
    if os.path.exists(default) and os.path.exists(png_all) and pixels_by_pillow(default).values() and \
            sorted(pixels_by_pillow(default).values()) != sorted(pixels_by_pillow(png_all).values()):
        fail("--png-all holds other pixels than the default form")
    print(f"{len(cases)} icons checked by icotool, ImageMagick, Pillow and the program's reader; "
          f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    for tool in ("icotool", "convert", "identify"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: tools/setup.sh installs it")
    try:
        status = main()
    finally:
        shutil.rmtree(SCRATCH, ignore_errors=True)
    sys.exit(status)
