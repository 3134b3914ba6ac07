#!/usr/bin/env bash
# icotarvix-cli create against icotool -c and ImageMagick as whole processes (hyperfine), on the
# same inputs, in one run: one 1024 px PNG to the seven default sizes, the seven sizes already
# drawn packed into one icon, and 1,000 favicons of 16, 32 and 48 px. Prints hyperfine's tables
# (times and ratios) and the output sizes.
#
# Then the packed sizes and one favicon again, create and icotool timed in turn by
# build/bench/interleaved (medians over hundreds of rounds), which a change of load on a shared
# machine cannot favour one of them in.
#
# Usage: bench/create_bench.sh [build/cli/icotarvix-cli] [favicons]
set -euo pipefail
cli=$(realpath "${1:-build/cli/icotarvix-cli}")
favicons=${2:-1000}
interleaved=$(realpath "$(dirname "$0")/../build/bench/interleaved")
[[ -x $interleaved ]] || { echo "$interleaved is missing: build with -DICON_BENCH=ON" >&2; exit 1; }
for tool in hyperfine icotool convert /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run tools/setup.sh" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The inputs, drawn with Pillow: an application icon with soft edges, its seven sizes drawn
# (area averaged by Pillow, so that each tool only packs them), and favicons of three sizes each.
/usr/bin/python3 - "$favicons" <<'EOF'
import os, sys
from PIL import Image, ImageDraw
count = int(sys.argv[1])
big = Image.new("RGBA", (1024, 1024), (0, 0, 0, 0))
d = ImageDraw.Draw(big)
d.rounded_rectangle((40, 40, 984, 984), radius=180, fill=(36, 110, 190, 255))
d.ellipse((220, 220, 804, 804), fill=(250, 250, 250, 235))
d.polygon([(512, 300), (700, 700), (324, 700)], fill=(240, 150, 20, 255))
for i in range(40):
    d.line((40, 984 + i, 984, 984 + i), fill=(0, 0, 0, 120 - 3 * i))
big.save("app1024.png")
os.mkdir("drawn")
for side in (16, 24, 32, 48, 64, 128, 256):
    big.resize((side, side), Image.BOX).save(f"drawn/{side}.png")
os.mkdir("fav")
for n in range(count):
    art = Image.new("RGBA", (48, 48), (0, 0, 0, 0))
    a = ImageDraw.Draw(art)
    a.ellipse((2, 2, 45, 45), fill=((n * 37) % 256, (n * 91) % 256, (n * 13) % 256, 255))
    a.rectangle((14, 14, 33, 33), fill=(255, 255, 255, 200))
    for side in (16, 32, 48):
        art.resize((side, side), Image.BOX).save(f"fav/{n}-{side}.png")
EOF

drawn=(drawn/16.png drawn/24.png drawn/32.png drawn/48.png drawn/64.png drawn/128.png)
sizes=256,128,64,48,32,24,16
# Each favicon run is a script of one process a favicon, the same shell loop for every tool, with
# no redirection of its own (hyperfine sends the script's output to /dev/null): a redirection costs
# the shell an open and two more calls before each process it starts.
for tool in create icotool magick; do
  {
    echo 'for i in $(seq 0 '"$((favicons - 1))"'); do'
    case $tool in
      create) echo "  $cli create fav/\$i-16.png fav/\$i-32.png fav/\$i-48.png --sizes 16,32,48 -o out-$tool/\$i.ico" ;;
      icotool) echo "  icotool -c -o out-$tool/\$i.ico fav/\$i-16.png fav/\$i-32.png fav/\$i-48.png" ;;
      magick) echo "  convert fav/\$i-16.png fav/\$i-32.png fav/\$i-48.png out-$tool/\$i.ico" ;;
    esac
    echo done
  } >"fav-$tool.sh"
done

# Every run writes new files into empty folders.
echo 'rm -rf out-create out-icotool out-magick && mkdir out-create out-icotool out-magick' >fresh.sh
fresh="bash fresh.sh"
$fresh
echo "## One 1024 px PNG to the seven sizes"
hyperfine -N --warmup 3 --min-runs 20 --prepare "$fresh" --export-markdown scale.md \
  -n "icotarvix-cli create" "$cli create app1024.png -o out-create/app.ico" \
  -n "ImageMagick convert (auto-resize)" "convert app1024.png -define icon:auto-resize=$sizes out-magick/app.ico"
echo "## The seven sizes drawn, packed"
hyperfine -N --warmup 3 --min-runs 20 --prepare "$fresh" --export-markdown pack.md \
  -n "icotarvix-cli create" "$cli create ${drawn[*]} drawn/256.png -o out-create/drawn.ico" \
  -n "icotool -c (256 as PNG: -r)" "icotool -c -o out-icotool/drawn.ico ${drawn[*]} -r drawn/256.png" \
  -n "ImageMagick convert" "convert ${drawn[*]} drawn/256.png out-magick/drawn.ico"
echo "## One favicon of 16, 32 and 48 px"
hyperfine -N --warmup 20 --min-runs 200 --prepare "$fresh" --export-markdown favicon.md \
  -n "icotarvix-cli create" "$cli create fav/0-16.png fav/0-32.png fav/0-48.png --sizes 16,32,48 -o out-create/0.ico" \
  -n "icotool -c" "icotool -c -o out-icotool/0.ico fav/0-16.png fav/0-32.png fav/0-48.png" \
  -n "ImageMagick convert" "convert fav/0-16.png fav/0-32.png fav/0-48.png out-magick/0.ico"
echo "## $favicons favicons of 16, 32 and 48 px, one process each"
hyperfine --warmup 1 --runs 5 --prepare "$fresh" --export-markdown favicons.md \
  -n "icotarvix-cli create" "bash fav-create.sh" \
  -n "icotool -c" "bash fav-icotool.sh" \
  -n "ImageMagick convert" "bash fav-magick.sh"
cat scale.md pack.md favicon.md favicons.md

echo "## In turn: the seven sizes drawn, packed"
"$interleaved" 300 "$fresh" "$cli" create "${drawn[@]}" drawn/256.png -o out-create/drawn.ico \; \
  icotool -c -o out-icotool/drawn.ico "${drawn[@]}" -r drawn/256.png
echo "## In turn: one favicon"
"$interleaved" 600 "$fresh" "$cli" create fav/0-16.png fav/0-32.png fav/0-48.png --sizes 16,32,48 -o out-create/0.ico \; \
  icotool -c -o out-icotool/0.ico fav/0-16.png fav/0-32.png fav/0-48.png

# The outputs of one more run of each, their sizes.
$fresh
"$cli" create app1024.png -o out-create/app.ico >/dev/null
convert app1024.png -define icon:auto-resize=$sizes out-magick/app.ico
"$cli" create "${drawn[@]}" drawn/256.png -o out-create/drawn.ico >/dev/null
icotool -c -o out-icotool/drawn.ico "${drawn[@]}" -r drawn/256.png
convert "${drawn[@]}" drawn/256.png out-magick/drawn.ico
for tool in create icotool magick; do bash "fav-$tool.sh" >/dev/null; done
echo
echo "| output | icotarvix-cli create | icotool -c | ImageMagick |"
echo "|---|---|---|---|"
size() { [[ -e $1 ]] && stat -c %s "$1" || echo "-"; }
echo "| 1024 px PNG to seven sizes | $(size out-create/app.ico) | - | $(size out-magick/app.ico) |"
echo "| seven drawn sizes | $(size out-create/drawn.ico) | $(size out-icotool/drawn.ico) | $(size out-magick/drawn.ico) |"
total() { du -cb "$1"/[0-9]*.ico | tail -1 | cut -f1; }
echo "| $favicons favicons, in all | $(total out-create) | $(total out-icotool) | $(total out-magick) |"
"$cli" create app1024.png --png-all -o png-all.ico >/dev/null
"$cli" create fav/0-16.png fav/0-32.png fav/0-48.png --sizes 16,32,48 --png-all -o fav-png-all.ico >/dev/null
echo
echo "create --png-all: 1024 px PNG to seven sizes $(size png-all.ico) bytes, one favicon $(size fav-png-all.ico) bytes" \
  "(against $(size out-create/0.ico))"
