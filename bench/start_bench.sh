#!/usr/bin/env bash
# The window's start-up alone, as whole processes (hyperfine -N): build/bench/window_run with one
# file of each kind (Qt's offscreen platform, the page's run of one file), and the program's own
# start on a real X server (Xvfb) to its first frame drawn (build/bench/first_frame), each also on
# one processor (taskset -c 0). Several builds are timed side by side in the same runs (a start
# of a few tens of milliseconds drifts by more than a change between runs on a shared machine).
# The inputs: one icon and one bitmap of Debian's nsis-common (apt-get download), never committed.
#
# Usage: RUNS=40 bench/start_bench.sh [BUILD...]   (default: build)
set -euo pipefail
runs=${RUNS:-40}
builds=()
for build in "${@:-build}"; do builds+=("$(realpath "$build")"); done
for tool in hyperfine taskset apt-get Xvfb xwininfo; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run tools/setup.sh" >&2; exit 1; }
done
for build in "${builds[@]}"; do
  for tool in "$build/bench/window_run" "$build/bench/first_frame"; do
    [[ -x $tool ]] || { echo "$tool is missing: build $build with -DICON_BENCH=ON" >&2; exit 1; }
  done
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

# Each kind of start, every build in turn.
offscreen=() xvfb=()
for build in "${builds[@]}"; do
  offscreen+=(-n "window_run ico2bmp, 1 file  ($build)" "$build/bench/window_run ico2bmp out one.ico")
done
for build in "${builds[@]}"; do
  offscreen+=(-n "window_run bmp2ico, 1 file  ($build)" "$build/bench/window_run bmp2ico out one.bmp")
done
for build in "${builds[@]}"; do
  offscreen+=(-n "window_run ico2bmp, 1 file, one processor  ($build)" "taskset -c 0 $build/bench/window_run ico2bmp out one.ico")
done
for build in "${builds[@]}"; do xvfb+=(-n "first frame, Xvfb  ($build)" "$build/bench/first_frame"); done
for build in "${builds[@]}"; do
  xvfb+=(-n "first frame, Xvfb, one processor  ($build)" "taskset -c 0 $build/bench/first_frame")
done
hyperfine -N --style basic --warmup 3 --runs "$runs" --prepare "bash -c 'rm -rf out && mkdir out'" \
  "${offscreen[@]}" --export-json offscreen.json | grep -v '^ *$'
DISPLAY=$display XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb \
  hyperfine -N --style basic --warmup 3 --runs "$runs" "${xvfb[@]}" --export-json xvfb.json | grep -v '^ *$'

echo
echo "## Means"
python3 - offscreen.json xvfb.json <<'PY'
import json, sys
for name in sys.argv[1:]:
    for r in json.load(open(name))["results"]:
        print(f"{r['command']:<72} mean {r['mean'] * 1000:6.1f} ms, median {r['median'] * 1000:6.1f} (sd {r['stddev'] * 1000:.1f}, user {r['user'] * 1000:.1f}, system {r['system'] * 1000:.1f})")
PY
