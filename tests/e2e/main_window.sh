#!/usr/bin/env bash
# Starts the built program on a virtual X display, checks its main window and saves a screenshot.
# Usage: main_window.sh PROGRAM OUTPUT-FOLDER. Exits 77 (skipped) where no X server can start.
set -uo pipefail
program=$1
out=$2
mkdir -p "$out"

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIPPED: Xvfb is not installed (tools/setup.sh installs it)"
  exit 77
fi
for tool in xwininfo xprop import convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAILED: $tool is missing (tools/setup.sh installs it)"; exit 1; }
done

display=
for n in $(seq 90 140); do
  if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then
    display=:$n
    break
  fi
done
[[ -n $display ]] || { echo "SKIPPED: no free X display number"; exit 77; }

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
program_pid=
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
export DISPLAY=$display

# wait_for SECONDS COMMAND...: polls until the command succeeds.
wait_for() {
  local tries=$(($1 * 10))
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
if ! wait_for 10 xwininfo -root; then
  echo "SKIPPED: Xvfb could not start on $display: $(tail -n 3 "$out/xvfb.log")"
  exit 77
fi

QT_QPA_PLATFORM=xcb "$program" >"$out/program.log" 2>&1 &
program_pid=$!

find_window() { xwininfo -root -tree | grep -m1 '"ICOTarvixv1.0"' | awk '{print $1}'; }
viewable() { [[ -n $(find_window) ]] && xwininfo -id "$(find_window)" | grep -q 'IsViewable'; }
if ! wait_for 20 viewable; then
  echo "FAILED: no window \"ICOTarvixv1.0\" appeared"
  cat "$out/program.log"
  exit 1
fi
id=$(find_window)
info=$(xwininfo -id "$id")
width=$(awk '/^ *Width:/ {print $2}' <<<"$info")
height=$(awk '/^ *Height:/ {print $2}' <<<"$info")
left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
top=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
status=0
check() {  # check WHAT EXPECTED ACTUAL
  if [[ $2 == "$3" ]]; then echo "ok: $1 = $3"; else echo "FAILED: $1 is $3, not $2"; status=1; fi
}
check "client width" 229 "$width"
check "client height" 189 "$height"
# Centred on the 1024 x 768 screen (no window manager: the window stands where the program put it).
check "left" $(((1024 - 229) / 2)) "$left"
check "top" $(((768 - 189) / 2)) "$top"
# Frameless: the Motif hints ask for no decorations (their third value).
motif=$(xprop -id "$id" _MOTIF_WM_HINTS)
decorations=$(sed -n 's/.*= *[^,]*, *[^,]*, *\([^,]*\).*/\1/p' <<<"$motif")
check "window decorations" 0x0 "$decorations"
# Above other windows, and a utility window, which taskbars leave out.
grep -q _NET_WM_STATE_ABOVE <<<"$(xprop -id "$id" _NET_WM_STATE)" && above=yes || above=no
check "stays above" yes "$above"
grep -q _NET_WM_STATE_SKIP_TASKBAR <<<"$(xprop -id "$id" _NET_WM_STATE)" && skips=yes || skips=no
check "asks for no taskbar entry" yes "$skips"
type=$(xprop -id "$id" _NET_WM_WINDOW_TYPE | sed -n 's/.*= *\([^,]*\).*/\1/p')
check "window type" _NET_WM_WINDOW_TYPE_UTILITY "$type"

# Let the first paint land, then take the picture.
sleep 1
shot=$out/main_window.png
import -window "$id" "$shot"
echo "screenshot: $shot"
frame=$(convert "$shot" -format '%[pixel:p{0,0}]' info:)
check "frame colour at the top-left corner" "srgb(255,128,64)" "$frame"
frame=$(convert "$shot" -format '%[pixel:p{228,188}]' info:)
check "frame colour at the bottom-right corner" "srgb(255,128,64)" "$frame"
kill -0 "$program_pid" 2>/dev/null || { echo "FAILED: the program ended by itself"; status=1; }
exit $status
