#!/usr/bin/env bash
# Makes sure the Debian packages that build and test the project are installed.
set -euo pipefail

# Every package the project needs, in one list.
PACKAGES=(
  cmake
  ninja-build
  g++
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libpng-dev
  clang
  libclang-rt-14-dev # libFuzzer and the sanitizer runtimes of clang 14; clang only recommends it
  llvm               # llvm-symbolizer, for sanitizer stack traces with file names and lines
  qt6-base-dev       # the windows: Qt 6 Widgets
  qt6-qpa-plugins    # Qt's display back-ends: xcb for desktops, offscreen for the window tests
  libgl-dev          # Qt's CMake files look for OpenGL even for plain widgets
  libxcb1-dev        # X11: the main window asks taskbars for no entry, which Qt has no call for
  libfontconfig-dev  # the window's start loads fontconfig's configuration beside Qt's own start
  fonts-wqy-zenhei   # a Chinese font, the last of the program's font fallbacks
  xvfb               # a display for the end-to-end test
  xauth              # for xvfb-run, to start the program on a virtual display by hand
  x11-utils          # xwininfo and xprop: the end-to-end test finds the window and its hints
  imagemagick        # import: the end-to-end test's screenshot
  qt6-translations-l10n # Qt's own texts in Chinese: file dialogs, standard buttons
  openbox            # a window manager for the end-to-end test
  tint2              # a panel with a notification area for the end-to-end test
  xdotool            # drives the program in the end-to-end test: keys, clicks, window lookups
  python3            # the outside-files test reads real icons and bitmaps with a reader of its own
  dpkg-dev           # dpkg-shlibdeps: the package's Depends from the libraries its binaries link
  lintian            # checks the package
  appstream          # appstreamcli validate: the metainfo
  dbus               # dbus-run-session: a private session bus for tumbler in the thumbnail test
  tumbler            # Xfce's thumbnail service, a real client of the thumbnailer
  bubblewrap         # GNOME's thumbnail factory runs thumbnailers in its sandbox
  python3-gi         # drives tumbler over D-Bus and GNOME's factory in the thumbnail test
  gir1.2-gnomedesktop-3.0 # GNOME's thumbnail factory, as Nautilus uses it
  libseccomp-dev     # the thumbnailer confines itself to the system calls decoding and writing need
  icoutils           # icotool: reads create's icons back in a test, and its peer in the benchmark
  python3-pil        # Pillow: draws create's test inputs and reads its icons back
  hyperfine          # whole-process benchmarks (bench/create_bench.sh, bench/batch_bench.sh)
)

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "tools/setup.sh: no dpkg here; install the equivalents of: ${PACKAGES[*]}" >&2
  exit 0
fi

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$package")
  fi
done
((${#missing[@]} == 0)) && exit 0

if ((EUID != 0)); then
  echo "Missing packages. Install them as root with:" >&2
  echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

echo "Installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
