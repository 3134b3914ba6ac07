#!/usr/bin/env bash
# The window's start-up alone, as whole processes (hyperfine -N): build/bench/window_run with one
# file of each kind (Qt's offscreen platform, the page's run of one file), and the program's own
# start on a real X server (Xvfb) to its first frame drawn (build/bench/first_frame), each beside
# the same process on one processor (taskset -c 0). The inputs: one icon and one bitmap of
# Debian's nsis-common (apt-get download), never committed.
#
# Usage: bench/start_bench.sh [build] [RUNS]   (default: build 40)
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-40}
window=$build/bench/window_run first=$build/bench/first_frame
for tool in hyperfine taskset apt-get Xvfb xwininfo "$window" "$first"; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run tools/setup.sh and build $build" >&2; exit 1; }
done
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

apt-get download nsis-common >/dev/null 2>&1
dpkg-deb -x nsis-common_*.deb real
cp "$(find real -iname '*.ico' | sort | head -n 1)" one.ico
cp "$(find real -iname '*.bmp' | sort | head -n 1)" one.bmp

display=
for n in $(seq 90 140); do
  if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then
    display=:$n
    break
  fi
done
[[ -n $display ]] || { echo "no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >xvfb.log 2>&1 &
xvfb_pid=$!
for ((i = 0; i < 100; i++)); do
  DISPLAY=$display xwininfo -root >/dev/null 2>&1 && break
  sleep 0.1
done
# Its own folder for the single running instance, so that no running program takes the start.
mkdir -m 700 runtime

hyperfine -N --style basic --warmup 3 --runs "$runs" --prepare "bash -c 'rm -rf out && mkdir out'" \
  -n "window_run ico2bmp, 1 file" "$window ico2bmp out one.ico" \
  -n "window_run bmp2ico, 1 file" "$window bmp2ico out one.bmp" \
  -n "window_run ico2bmp, 1 file, one processor" "taskset -c 0 $window ico2bmp out one.ico" \
  --export-json offscreen.json | grep -v '^ *$'
DISPLAY=$display XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb \
  hyperfine -N --style basic --warmup 3 --runs "$runs" \
  -n "icotarvix to its first frame, Xvfb" "$first" \
  -n "icotarvix to its first frame, Xvfb, one processor" "taskset -c 0 $first" \
  --export-json xvfb.json | grep -v '^ *$'

echo
echo "## Means"
python3 - offscreen.json xvfb.json <<'PY'
import json, sys
for name in sys.argv[1:]:
    for r in json.load(open(name))["results"]:
        print(f"{r['command']:<52} {r['mean'] * 1000:7.1f} ms  (sd {r['stddev'] * 1000:.1f}, user {r['user'] * 1000:.1f}, system {r['system'] * 1000:.1f})")
PY
