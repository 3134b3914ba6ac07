#!/usr/bin/env bash
# The batch conversions as a user gets them: whole processes, each a first pass (a new process;
# the inputs are in the page cache), against their floors in the same run, on all processors and
# on one (taskset -c 0). Inputs are real icons and bitmaps: Debian's nsis-common (34 .ico, 44
# .bmp) and npm's bmp-js (26 .bmp), copied under new names to FILES inputs of each kind.
#
# Floors (build/bench/batch_floor): a new file of the output's size for each input ("write"), the
# same after reading each input whole ("read+write"), and the write floor on four threads.
# Prints hyperfine's tables, then each path's mean over each floor's, and checks that the window,
# the command line on all processors and on one job write the same bytes.
#
# Usage: bench/batch_bench.sh [build] [FILES...]   (default: build 1000)
set -euo pipefail
build=$(realpath "${1:-build}")
shift || true
sizes=("${@:-1000}")
cli=$build/cli/icotarvix-cli window=$build/bench/window_run floor=$build/bench/batch_floor
for tool in hyperfine taskset npm apt-get python3 "$cli" "$window" "$floor"; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run tools/setup.sh and build $build" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

(apt-get download nsis-common && npm pack --silent bmp-js) >/dev/null 2>&1
mkdir real
dpkg-deb -x nsis-common_*.deb real
tar xzf bmp-js-*.tgz -C real
mapfile -t icons < <(find real -iname '*.ico' | sort)
mapfile -t bitmaps < <(find real -iname '*.bmp' | sort)
echo "real inputs: ${#icons[@]} icons, ${#bitmaps[@]} bitmaps"

results=()
for files in "${sizes[@]}"; do
  rm -rf ico bmp && mkdir ico bmp
  for ((i = 0; i < files; i++)); do
    cp "${icons[i % ${#icons[@]}]}" "ico/$i.ico"
    cp "${bitmaps[i % ${#bitmaps[@]}]}" "bmp/$i.bmp"
  done
  ico_in=$(printf 'ico/%s.ico ' $(seq 0 $((files - 1))))
  bmp_in=$(printf 'bmp/%s.bmp ' $(seq 0 $((files - 1))))
  runs=$((files >= 5000 ? 5 : 20))
  for cores in all one; do
    pin=""
    [[ $cores == one ]] && pin="taskset -c 0 "
    for direction in ico2bmp bmp2ico; do
      if [[ $direction == ico2bmp ]]; then in=$ico_in ext=.BMP size=2102; else in=$bmp_in ext=.ico size=766; fi
      commands=(-n "window" "${pin}$window $direction out $in"
                -n "icotarvix-cli" "${pin}$cli $direction -o out $in")
      [[ $cores == all ]] && commands+=(-n "icotarvix-cli -j 1" "$cli $direction -j 1 -o out $in")
      commands+=(-n "floor: write" "${pin}$floor $ext $size out $in"
                 -n "floor: read+write" "${pin}$floor --read $ext $size out $in")
      [[ $cores == all ]] && commands+=(-n "floor: write, 4 threads" "$floor -j 4 $ext $size out $in")
      name="$direction-$files-$cores"
      echo "## $direction, $files files, $cores processor(s)"
      hyperfine -N --style basic --warmup 2 --runs "$runs" --prepare "bash -c 'rm -rf out && mkdir out'" \
        --export-json "$name.json" "${commands[@]}" | grep -v '^ *$'
      results+=("$name.json")
    done
  done
done

echo
echo "## Ratios: each path's mean time over its floor's, in the same run"
python3 - "${results[@]}" <<'PY'
import json, sys
print(f"{'run':<26} {'path':<20} {'mean ms':>9} {'/ write':>8} {'/ read+write':>13} {'/ 4 threads':>12}")
for name in sys.argv[1:]:
    r = {x["command"]: x["mean"] for x in json.load(open(name))["results"]}
    floors = [r.get("floor: write"), r.get("floor: read+write"), r.get("floor: write, 4 threads")]
    for path, mean in r.items():
        if path.startswith("floor"):
            continue
        cells = [f"{mean / f:.2f}" if f else "" for f in floors]
        print(f"{name[:-5]:<26} {path:<20} {mean * 1000:>9.1f} {cells[0]:>8} {cells[1]:>13} {cells[2]:>12}")
PY

echo
echo "## The same bytes"
for direction in ico2bmp bmp2ico; do
  if [[ $direction == ico2bmp ]]; then in=$ico_in; else in=$bmp_in; fi
  rm -rf w c1 cn && mkdir w c1 cn
  "$window" "$direction" w $in
  "$cli" "$direction" -j 1 -o c1 $in >/dev/null
  "$cli" "$direction" -o cn $in >/dev/null
  diff -r w c1 >/dev/null && diff -r c1 cn >/dev/null && echo "$direction: window, one job and all processors wrote the same $(ls cn | wc -l) files" ||
    { echo "$direction: the outputs DIFFER"; exit 1; }
done
