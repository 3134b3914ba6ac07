#!/usr/bin/python3
"""Asks a real thumbnail client for thumbnails of FILE...: tumbler over the session bus, or GNOME's
thumbnail factory (which runs the thumbnailer in bubblewrap). Prints one line a file and ends 1
unless every file listed in EXPECTED got a valid thumbnail and no other file got one.

  thumbnail_clients.py tumbler|gnome EXPECTED FILE...
"""

import hashlib
import os
import struct
import subprocess
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

BUS_NAME = "org.freedesktop.thumbnails.Thumbnailer1"
OBJECT_PATH = "/org/freedesktop/thumbnails/Thumbnailer1"
TUMBLERD = "/usr/lib/x86_64-linux-gnu/tumbler-1/tumblerd"


def content_type(path):
    info = Gio.File.new_for_path(path).query_info("standard::content-type", Gio.FileQueryInfoFlags.NONE, None)
    return info.get_content_type()


def uri_of(path):
    return Gio.File.new_for_path(path).get_uri()


def png_size(path):
    """Width and height of a PNG file, or None when it is none."""
    try:
        with open(path, "rb") as f:
            head = f.read(24)
    except OSError:
        return None
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def cached_thumbnail(path):
    name = hashlib.md5(uri_of(path).encode()).hexdigest() + ".png"
    return os.path.join(GLib.get_user_cache_dir(), "thumbnails", "normal", name)


def ask_tumbler(files):
    """Queues every file at once, as a file manager does, and waits until tumbler is done."""
    daemon = subprocess.Popen([TUMBLERD])
    try:
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        deadline = time.monotonic() + 30
        while True:
            owner = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", GLib.Variant("(s)", (BUS_NAME,)), None,
                                  Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
            if owner:
                break
            if daemon.poll() is not None or time.monotonic() > deadline:
                sys.exit("tumblerd did not take its name on the session bus")
            time.sleep(0.1)
        loop = GLib.MainLoop()
        errors = {}
        state = {"handle": None, "finished": False}

        def on_signal(_connection, _sender, _path, _interface, signal, parameters):
            values = parameters.unpack()
            if signal == "Error":
                for uri in values[1]:
                    errors[uri] = values[3]
            if signal == "Finished" and values[0] == state["handle"]:
                state["finished"] = True
                loop.quit()

        bus.signal_subscribe(BUS_NAME, "org.freedesktop.thumbnails.Thumbnailer1", None, OBJECT_PATH, None,
                             Gio.DBusSignalFlags.NONE, on_signal)
        reply = bus.call_sync(BUS_NAME, OBJECT_PATH, "org.freedesktop.thumbnails.Thumbnailer1", "Queue",
                              GLib.Variant("(asasssu)", ([uri_of(f) for f in files],
                                                        [content_type(f) for f in files], "normal", "default", 0)),
                              None, Gio.DBusCallFlags.NONE, -1, None)
        state["handle"] = reply.unpack()[0]
        GLib.timeout_add_seconds(120, loop.quit)
        loop.run()
        if not state["finished"]:
            sys.exit("tumbler did not finish within 120 seconds")
        return {f: errors.get(uri_of(f)) for f in files}
    finally:
        daemon.terminate()
        daemon.wait()


def ask_gnome(files):
    gi.require_version("GnomeDesktop", "3.0")
    from gi.repository import GnomeDesktop
    factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.NORMAL)
    results = {}
    for f in files:
        uri, mime = uri_of(f), content_type(f)
        mtime = int(os.stat(f).st_mtime)
        if not factory.can_thumbnail(uri, mime, mtime):
            results[f] = "no thumbnailer for " + mime
            continue
        try:
            pixbuf = factory.generate_thumbnail(uri, mime, None)
            factory.save_thumbnail(pixbuf, uri, mtime, None)
            results[f] = None
        except GLib.Error as e:
            results[f] = e.message
    return results


def main():
    client, expected_list, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(expected_list) as f:
        expected = set(line.rstrip("\n") for line in f if line.strip())
    started = time.monotonic()
    results = ask_tumbler(files) if client == "tumbler" else ask_gnome(files)
    took = time.monotonic() - started
    good = bad = 0
    for f in files:
        size = png_size(cached_thumbnail(f))
        made = size is not None and 0 < max(size) <= 128
        wanted = f in expected
        if made == wanted:
            good += 1
        else:
            bad += 1
        what = f"{size[0]}x{size[1]}" if made else f"none ({results.get(f) or 'no file'})"
        print(f"{'ok  ' if made == wanted else 'FAIL'} {client}: {os.path.basename(f)}: {what}"
              f"{'' if wanted else ' (holds no icon)'}")
    print(f"{client}: {good} of {len(files)} files as expected, {len(expected)} with icons, {took:.1f} s")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
