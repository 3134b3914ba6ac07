#!/usr/bin/env bash
# icotarvix-cli's list, extract --format png and thumbnail against their peers on Wine's
# shell32.dll (184 icons, 14.8 MB), as whole processes with hyperfine -N, the floor (/bin/true) in
# the same run as each pair: wrestool -l (icoutils), icoextract with Pillow, exe-thumbnailer
# (icoextract-thumbnailer). The library comes from Debian's libwine (apt-get download) into a
# temporary folder and is never kept. A missing peer is installed as root, else skipped with a note.
#
# Usage: bench/peers_bench.sh [build/cli/icotarvix-cli] [runs]
set -euo pipefail
cli=$(realpath "${1:-build/cli/icotarvix-cli}")
runs=${2:-30}
command -v hyperfine >/dev/null || { echo "hyperfine is missing: run tools/setup.sh" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Peers a run may lack: installed where we are root, otherwise left out.
want() {
  local package=$1 tool=$2
  command -v "$tool" >/dev/null && return 0
  if ((EUID == 0)); then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$package" >/dev/null 2>&1 || true
  fi
  command -v "$tool" >/dev/null && return 0
  echo "note: $tool ($package) is missing: its comparison is skipped" >&2
  return 1
}

apt-get download libwine >/dev/null 2>&1 || { echo "cannot download libwine" >&2; exit 1; }
dpkg-deb -x libwine_*.deb wine
library=$(find wine -path '*x86_64-windows/shell32.dll' | head -n 1)
[[ -n $library ]] || { echo "no shell32.dll in libwine" >&2; exit 1; }
mkdir out
echo "input: $library ($(stat -c %s "$library") bytes)"

# compare NAME PEER-NAME OURS PEER [PREPARE]: the floor, ours and the peer in one hyperfine run.
compare() {
  local name=$1 peer_name=$2 ours=$3 peer=$4 prepare=${5:-true}
  echo
  echo "== $name against $peer_name"
  hyperfine -N -w 3 -r "$runs" --style basic --prepare "$prepare" --export-json "$name.json" \
    -n floor /bin/true -n "$name" "$ours" -n "$peer_name" "$peer" | grep -E '^(Benchmark|  Time)'
  /usr/bin/python3 - "$name.json" <<'EOF'
import json, sys
r = {b["command"]: b["mean"] for b in json.load(open(sys.argv[1]))["results"]}
names = list(r)
ours, peer = names[1], names[2]
print(f"ratio {ours} / {peer}: {r[ours] / r[peer]:.3f}  ({r[ours] * 1e3:.2f} ms / {r[peer] * 1e3:.2f} ms, floor {r['floor'] * 1e3:.2f} ms)")
EOF
}

if want icoutils wrestool; then
  compare list "wrestool -l" "$cli list $library" "wrestool -l $library"
fi

# icoextract's own way to a PNG: the first icon's group, opened with Pillow at its largest size.
cat >peer_png.py <<'EOF'
import sys
from icoextract import IconExtractor
from PIL import Image
icon = Image.open(IconExtractor(sys.argv[1]).get_icon(num=0))
icon.ico.getimage(max(icon.ico.sizes())).save(sys.argv[2], "PNG")
EOF
if [[ -x /usr/bin/python3 ]] && { /usr/bin/python3 -c 'import icoextract, PIL' 2>/dev/null || {
  ((EUID == 0)) && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends python3-icoextract python3-pil >/dev/null 2>&1
  /usr/bin/python3 -c 'import icoextract, PIL' 2>/dev/null; }; }; then
  compare "extract-png" "icoextract+Pillow" "$cli extract $library --index 0 --format png -o out --overwrite" \
    "/usr/bin/python3 peer_png.py $library out/peer.png" "rm -f out/shell32-0.png out/peer.png"
else
  echo "note: icoextract with Pillow (python3-icoextract, python3-pil) is missing: extract is skipped" >&2
fi

if want icoextract-thumbnailer exe-thumbnailer; then
  compare thumbnail "exe-thumbnailer" "$cli thumbnail -s 128 $library out/ours.png" \
    "exe-thumbnailer -s 128 $library out/theirs.png" "rm -f out/ours.png out/theirs.png"
fi
