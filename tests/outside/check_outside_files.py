"""Checks the command line against icons and bitmaps nobody here made.

Fetches real files from Debian (NSIS's icons and installer stubs, IDLE's icon, the BMP conformance
suite that the source of Pillow ships) and npm (bmp-js's test bitmaps) into a scratch folder and
holds what the program says against a reading of its own, written from the formats' definitions:
  - every image `list` shows has the size and depth its own header (DIB or PNG IHDR) gives;
  - the 16-colour icon saved from a 32-bit entry with alpha is transparent wherever the entry's
    AND mask or its alpha under 128 says so, and opaque elsewhere;
  - every bitmap converts, and halves of them are refused as cut short;
  - the conformance suite's pictures, through test_bmpsuite (its good pictures made as their
    reference PNGs, its bad ones refused each by its own check).
Usage: check_outside_files.py ICOTARVIX-CLI TEST-BMPSUITE CACHE-DIR (the suite is kept there).
Exit 77 (skipped) when the registries cannot be reached.
"""
import glob
import os
import struct
import subprocess
import sys
import tempfile

CLI, BMPSUITE_TEST, CACHE = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def fetch(work):
    try:
        subprocess.run(["apt-get", "download", "nsis-common", "idle-python3.11"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        subprocess.run(["npm", "pack", "--silent", "bmp-js@0.1.0"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    except (OSError, subprocess.SubprocessError) as e:
        print("skipped: the package registries could not be reached:", e)
        sys.exit(77)
    for deb in glob.glob(os.path.join(work, "*.deb")):
        subprocess.run(["dpkg-deb", "-x", deb, os.path.join(work, "root")], check=True)
    subprocess.run(["tar", "xzf", glob.glob(os.path.join(work, "bmp-js-*.tgz"))[0], "-C", work], check=True)


def fetch_bmpsuite():
    """The suite's folder, from Debian's source of Pillow (kept in CACHE once fetched)."""
    suite = os.path.join(CACHE, "bmpsuite")
    if os.path.isdir(os.path.join(suite, "g")):
        return suite
    apt = os.path.join(CACHE, "apt")
    os.makedirs(os.path.join(apt, "lists", "partial"), exist_ok=True)
    os.makedirs(os.path.join(apt, "cache", "archives", "partial"), exist_ok=True)
    sources = os.path.join(apt, "sources.list")
    with open(sources, "w") as f:
        f.write("deb-src http://deb.debian.org/debian bookworm main\n")
    options = ["-o", f"Dir::Etc::SourceList={sources}", "-o", "Dir::Etc::SourceParts=/dev/null",
               "-o", f"Dir::State::Lists={os.path.join(apt, 'lists')}", "-o", f"Dir::Cache={os.path.join(apt, 'cache')}"]
    download = os.path.join(apt, "pillow")
    os.makedirs(download, exist_ok=True)
    try:
        subprocess.run(["apt-get", *options, "update"], check=True, stdout=subprocess.DEVNULL, timeout=300)
        subprocess.run(["apt-get", *options, "source", "--download-only", "pillow"], cwd=download, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    except (OSError, subprocess.SubprocessError) as e:
        print("skipped: Debian's sources could not be reached:", e)
        sys.exit(77)
    tarball = glob.glob(os.path.join(download, "pillow_*.orig.tar.*"))[0]
    subprocess.run(["tar", "xf", tarball, "-C", download, "--wildcards", "*/Tests/images/bmp/*"], check=True)
    os.rename(glob.glob(os.path.join(download, "*", "Tests", "images", "bmp"))[0], suite)
    return suite


def own_header(image):
    """(width, height, bits) as an image's own header says them."""
    if image[:8] == b"\x89PNG\r\n\x1a\n":
        width, height, depth, color = struct.unpack(">IIBB", image[16:26])
        return width, height, depth * {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color]
    size, width, height, _, bits = struct.unpack("<IiiHH", image[:16])
    return width, height // 2, bits


def ico_images(data):
    _, kind, count = struct.unpack("<HHH", data[:6])
    for i in range(count):
        w, h, colors, _, planes, bits, size, offset = struct.unpack("<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
        yield data[offset:offset + size]


def run(*args):
    return subprocess.run([CLI, *args], capture_output=True, text=True)


def check_list(path, images):
    listed = run("list", path)
    if listed.returncode != 0:
        return fail(f"list {path}: {listed.stderr.strip()}")
    lines = [l.split() for l in listed.stdout.splitlines() if l.startswith("    ")]
    if len(lines) != len(images):
        return fail(f"list {path}: {len(lines)} images, the file has {len(images)}")
    for line, image in zip(lines, images):
        width, height, bits = own_header(image)
        if line[0] != f"{width}x{height}" or line[1] != f"{bits}-bit":
            fail(f"list {path}: '{' '.join(line)}' where the image says {width}x{height} {bits}-bit")


def and_bit(mask, stride, x, y, height):
    row = mask[(height - 1 - y) * stride:]
    return (row[x // 8] >> (7 - x % 8)) & 1


def check_mask(path, images, work):
    """The saved 16-colour icon is made from the 32 x 32 entry; check it where that is 32-bit."""
    chosen = [i for i in images if i[:4] == b"\x28\0\0\0" and own_header(i) == (32, 32, 32)]
    if not chosen:
        return False
    image = chosen[-1]
    pixels = image[40:40 + 32 * 32 * 4]
    mask = image[40 + 32 * 32 * 4:]
    alpha_used = any(pixels[3::4])
    out = os.path.join(work, "saved")
    os.makedirs(out, exist_ok=True)
    saved = run("extract", path, "--format", "ico16", "-o", out, "--overwrite")
    if saved.returncode != 0:
        return fail(f"extract {path}: {saved.stderr.strip()}")
    ico = open(saved.stdout.split()[0], "rb").read()
    saved_mask = ico[22 + 40 + 64 + 512:]
    wrong = 0
    for y in range(32):
        for x in range(32):
            a = pixels[4 * ((31 - y) * 32 + x) + 3]
            want = and_bit(mask, 4, x, y, 32) or (alpha_used and a < 128)
            if bool(and_bit(saved_mask, 4, x, y, 32)) != bool(want):
                wrong += 1
    if wrong:
        fail(f"{path}: {wrong} pixels of the saved icon masked otherwise than its AND mask and alpha say")
    return True


def main():
    with tempfile.TemporaryDirectory() as work:
        fetch(work)
        root = os.path.join(work, "root")
        icons = sorted(glob.glob(os.path.join(root, "**", "*.ico"), recursive=True))
        masked = 0
        for path in icons:
            images = list(ico_images(open(path, "rb").read()))
            check_list(path, images)
            masked += bool(check_mask(path, images, work))
        stubs = sorted(glob.glob(os.path.join(root, "usr/share/nsis/Stubs/*")))
        for stub in stubs:
            listed = run("list", stub)
            if listed.returncode != 0 or "DIB" not in listed.stdout:
                fail(f"list {stub}: {listed.stderr.strip()}")
        bitmaps = sorted(glob.glob(os.path.join(work, "package", "test", "*.bmp")))
        out = os.path.join(work, "converted")
        os.makedirs(out)
        converted = run("bmp2ico", *bitmaps, "-o", out)
        if converted.returncode != 0:
            fail(f"bmp2ico: {converted.stderr.strip()}")
        for f in glob.glob(os.path.join(out, "*.ico")):
            if os.path.getsize(f) != 766:
                fail(f"{f}: {os.path.getsize(f)} bytes")
        halves = []
        for path in bitmaps:
            data = open(path, "rb").read()
            half = os.path.join(work, "half-" + os.path.basename(path))
            open(half, "wb").write(data[:len(data) // 2])
            halves.append(half)
        refused = run("bmp2ico", *halves, "-o", out)
        for half in halves:
            if f"{half}: cut short" not in refused.stderr:
                fail(f"{half} is not refused as cut short")
        suite = fetch_bmpsuite()
        checked = subprocess.run([BMPSUITE_TEST], env={**os.environ, "BMPSUITE_DIR": suite})
        if checked.returncode != 0:
            fail("the BMP conformance suite")
        print(f"{len(icons)} icons ({masked} with a 32-bit 32 x 32 entry), {len(stubs)} programs, "
              f"{len(bitmaps)} bitmaps and their halves")
        if len(icons) < 30 or masked == 0 or len(bitmaps) < 20 or not stubs:
            fail("fewer outside files than expected")
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


sys.exit(main())
