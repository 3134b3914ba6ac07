#!/usr/bin/env bash
# The built program on a virtual X display with a window manager (openbox), once with a panel that
# has a notification area (tint2 with its system tray) and once with a panel without one, driven
# with xdotool as a user would: hiding and getting the window back (through the taskbar, Alt+Tab,
# the window manager's activation, a second start), a tap and a drag on the title, the keyboard
# from Tab to an opened file dialog and back after every dialog, Alt+F4 asking the exit question.
# Screenshots go to OUTPUT.
# Usage: desktop.sh PROGRAM OUTPUT-FOLDER. Exits 77 (skipped) where no X server can start.
set -uo pipefail
program=$1
out=$2
icon=$(dirname "$0")/../../resources/logo.ico
mkdir -p "$out"

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIPPED: Xvfb is not installed (tools/setup.sh installs it)"
  exit 77
fi
for tool in openbox tint2 xdotool xwininfo xprop import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAILED: $tool is missing (tools/setup.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null && wait "${pids[i]}" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# A display of its own: the server picks a free number and tells it, so parallel runs never meet.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$out/desktop-xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
if [[ ! -s $work/display ]]; then
  echo "SKIPPED: Xvfb could not start: $(tail -n 3 "$out/desktop-xvfb.log")"
  exit 77
fi
export DISPLAY=:$(head -n 1 "$work/display")
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
# The running instance's socket and the desktop's settings stay inside this run.
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config HOME=$work/home
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$HOME"

status=0
ok() { echo "ok: $*"; }
fail() { echo "FAILED: $*"; status=1; }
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
# The program's main window, viewable or not (it is made anew when it goes to the taskbar).
main_window() { xdotool search --name '^ICOTarvixv1\.0$' 2>/dev/null | head -n 1; }
viewable() { local id; id=$(main_window) && [[ -n $id ]] && xwininfo -id "$id" | grep -q IsViewable; }
hidden() { local id; id=$(main_window) && [[ -n $id ]] && xwininfo -id "$id" | grep -q IsUnMapped; }
skips_taskbar() { xprop -id "$(main_window)" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; }
iconic() { local id; id=$(main_window) && [[ -n $id ]] && xprop -id "$id" WM_STATE | grep -q Iconic; }
# The program's notification-area icon, embedded in the panel's tray.
icon_in_tray() {
  local panel
  for panel in $(xdotool search --class tint2 2>/dev/null); do
    xwininfo -tree -id "$panel" 2>/dev/null | grep -q '"icotarvix"' && return 0
  done
  return 1
}
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
gone() { ! kill -0 "$1" 2>/dev/null; }
# click X Y: the left button at X, Y inside the main window.
click() {
  local id geometry
  id=$(main_window)
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove $((X + $1)) $((Y + $2)) click 1
}
shot() { import -window root "$out/$1.png" && echo "screenshot: $out/$1.png"; }
# The main window's pixels, to see the focus frame move.
window_pixels() { import -window "$(main_window)" rgb:- 2>/dev/null | md5sum; }
active_is_main() { [[ $(xdotool getactivewindow 2>/dev/null) == "$(main_window)" ]]; }
# focus_back WHAT: after a dialog closed, the main window has the keyboard again: Tab moves the
# focus frame to another control (the mouse is kept off the window, so that no hint shows).
focus_back() {
  local before
  xdotool mousemove 900 100
  if ! wait_for 3 active_is_main; then
    fail "$1: the main window is not active after the dialog"
    return
  fi
  sleep 0.3
  before=$(window_pixels)
  xdotool key Tab
  sleep 0.3
  [[ $(window_pixels) != "$before" ]] && ok "$1: Tab moves the focus frame after the dialog" ||
    fail "$1: Tab does nothing after the dialog"
}
position() { xdotool getwindowgeometry "$(main_window)" | awk '/Position/ { print $2 }'; }
focus_main() { xdotool windowactivate --sync "$(main_window)" >/dev/null 2>&1 || xdotool windowfocus --sync "$(main_window)"; }

openbox --sm-disable >"$out/desktop-openbox.log" 2>&1 &
pids+=($!)
wait_for 10 xprop -root _NET_SUPPORTING_WM_CHECK || fail "openbox did not start"

# run_desktop NAME TRAY: one desktop, with or without a notification area in its panel.
run_desktop() {
  local name=$1 tray=$2 items=T
  [[ $tray == yes ]] && items=TS
  cat >"$work/tint2rc-$name" <<EOF
panel_items = $items
panel_size = 100% 30
panel_position = bottom center horizontal
taskbar_mode = single_desktop
systray_icon_size = 22
EOF
  tint2 -c "$work/tint2rc-$name" >"$out/desktop-tint2-$name.log" 2>&1 &
  local panel=$!
  pids+=($panel)
  wait_for 10 xdotool search --class tint2 || fail "$name: tint2 did not start"
  sleep 0.5

  "$program" >"$out/desktop-program-$name.log" 2>&1 &
  local first=$!
  pids+=($first)
  if ! wait_for 20 viewable; then
    fail "$name: no main window appeared"
    cat "$out/desktop-program-$name.log"
    return
  fi
  sleep 0.5
  shot "desktop-$name-start"
  skips_taskbar && ok "$name: no taskbar entry" || fail "$name: a taskbar entry at the start"

  if [[ $tray == yes ]]; then
    wait_for 10 icon_in_tray && ok "$name: the icon is in the notification area" || fail "$name: no icon in the tray"
  fi
  # Hide: into the notification area where there is one; else down into the taskbar, never lost.
  click 164 18
  if [[ $tray == yes ]]; then
    wait_for 5 hidden && ok "$name: hidden into the notification area" || fail "$name: not hidden"
  else
    if wait_for 5 iconic; then ok "$name: minimised with a taskbar entry"; else fail "$name: not minimised"; fi
    local type
    type=$(xprop -id "$(main_window)" _NET_WM_WINDOW_TYPE)
    [[ $type != *UTILITY* ]] && ok "$name: a normal window while in the taskbar" || fail "$name: still a tool window: $type"
    ! skips_taskbar && ok "$name: listed in the taskbar while minimised" || fail "$name: no taskbar entry while minimised"
    shot "desktop-$name-minimised"
    # Back through the taskbar entry (the panel's only one, at its left), Alt+Tab and the window
    # manager's activation; each time it is shown, off the taskbar, and hidden again.
    local way
    for way in taskbar alt-tab activation; do
      case $way in
        taskbar) xdotool mousemove 60 $((768 - 15)) click 1 ;;
        alt-tab) xdotool key alt+Tab ;;
        activation) xdotool windowactivate "$(main_window)" >/dev/null 2>&1 ;;
      esac
      if wait_for 5 viewable; then
        ok "$name: $way brings the window back"
      else
        fail "$name: $way leaves the window unmapped"
        shot "desktop-$name-lost-after-$way"
        xdotool windowmap "$(main_window)"
        wait_for 5 viewable
      fi
      wait_for 3 skips_taskbar && ok "$name: no taskbar entry after $way" || fail "$name: a taskbar entry after $way"
      sleep 0.5
      click 164 18
      wait_for 5 iconic || fail "$name: not minimised again after $way"
      sleep 0.3
    done
  fi

  # A second start brings the running window back and ends.
  "$program" >"$out/desktop-second-$name.log" 2>&1 &
  local second=$!
  if wait_for 10 gone "$second"; then
    wait "$second"
    local code=$?
    [[ $code == 0 ]] && ok "$name: the second start ended" || fail "$name: the second start ended with $code"
  else
    fail "$name: the second start is still running"
    kill "$second"
  fi
  wait_for 5 viewable && ok "$name: the window is back" || fail "$name: the window did not come back"
  [[ $(xdotool search --name '^ICOTarvixv1\.0$' | wc -l) == 1 ]] && ok "$name: one main window" ||
    fail "$name: more than one main window"
  wait_for 3 bash -c "xprop -id \$(xdotool search --name '^ICOTarvixv1\\.0\$' | head -n 1) _NET_WM_WINDOW_TYPE | grep -q UTILITY" &&
    ok "$name: off the taskbar again" || fail "$name: not a tool window again"
  wait_for 3 skips_taskbar && ok "$name: no taskbar entry again" || fail "$name: a taskbar entry after coming back"

  if [[ $tray == yes ]]; then
    # A tap on the title (press and release at once) does not glue the window to the pointer; a
    # drag with the button held moves it.
    local at
    at=$(position)
    click 60 16
    xdotool mousemove 700 600
    sleep 0.5
    xdotool mousemove 750 620
    sleep 0.5
    if [[ $(position) == "$at" ]]; then
      ok "$name: a tap on the title leaves the window where it was"
    else
      fail "$name: after a tap on the title the window follows the pointer ($at -> $(position))"
      xdotool click 1
      sleep 0.3
    fi
    eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
    xdotool mousemove $((X + 60)) $((Y + 16)) mousedown 1
    sleep 0.2
    xdotool mousemove $((X + 90)) $((Y + 36))
    sleep 0.2
    xdotool mousemove $((X + 110)) $((Y + 56))
    sleep 0.3
    xdotool mouseup 1
    sleep 0.3
    [[ $(position) != "$at" ]] && ok "$name: a drag on the title moves the window" ||
      fail "$name: a drag on the title did not move it"
    xdotool mousemove 900 100

    # The keyboard: Tab to next, Enter (page 2), Tab twice to open, Enter: the open dialog.
    focus_main
    sleep 0.3
    xdotool key Tab
    sleep 0.2
    xdotool key Return
    sleep 0.2
    xdotool key Tab Tab
    sleep 0.3
    shot "desktop-$name-keyboard-focus"
    xdotool key Return
    local dialog
    if wait_for 10 window_named '^打开$'; then
      ok "$name: Tab and Enter opened the file dialog"
      sleep 0.5
      shot "desktop-$name-file-dialog"
      dialog=$(window_named '^打开$')
      xdotool windowactivate --sync "$dialog" >/dev/null 2>&1
      xdotool key Escape
      wait_for 5 bash -c "[[ -z \$(xdotool search --onlyvisible --name '^打开\$') ]]" || fail "$name: Esc left the dialog open"
      focus_back "$name: the open dialog"
    else
      fail "$name: no file dialog opened from the keyboard"
    fi

    # Files handed over by a later start: one icon opens on page 2, whose save dialog is left with
    # Esc; two go to page 3, whose run asks about the bitmap already in the target folder (the
    # home folder) and ends with the completion box.
    mkdir -p "$work/in"
    cp "$icon" "$work/in/a.ico"
    cp "$icon" "$work/in/b.ico"
    "$program" "$work/in/a.ico" >>"$out/desktop-second-$name.log" 2>&1
    sleep 1
    click 200 148
    if wait_for 10 window_named '^另存为$'; then
      sleep 0.5
      shot "desktop-$name-save-dialog"
      xdotool windowactivate --sync "$(window_named '^另存为$')" >/dev/null 2>&1
      xdotool key Escape
      focus_back "$name: the save dialog"
    else
      fail "$name: no save dialog"
    fi
    printf old >"$HOME/a.BMP"
    "$program" "$work/in/a.ico" "$work/in/b.ico" >>"$out/desktop-second-$name.log" 2>&1
    sleep 1
    click 168 154
    if wait_for 10 window_named '^保存文件$'; then
      ok "$name: the run asks about the file already there"
      sleep 0.3
      shot "desktop-$name-overwrite-question"
      local question
      question=$(window_named '^保存文件$')
      # The box stands beside the window, not over the list it asks about.
      eval "$(xdotool getwindowgeometry --shell "$question")"
      local qx=$X qw=$WIDTH
      eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
      ((qx >= X + WIDTH || qx + qw <= X)) && ok "$name: the question stands beside the window" ||
        fail "$name: the question covers the window"
      xdotool windowactivate --sync "$question" >/dev/null 2>&1
      xdotool key Return
      if wait_for 10 bash -c "(( \$(xdotool search --onlyvisible --name '^ICOTarvixv1\.0\$' | wc -l) > 1 ))"; then
        sleep 0.3
        shot "desktop-$name-completion"
        xdotool key Return
        wait_for 5 bash -c "(( \$(xdotool search --onlyvisible --name '^ICOTarvixv1\.0\$' | wc -l) == 1 ))"
        focus_back "$name: the completion box"
      else
        fail "$name: no completion box"
      fi
      [[ $(head -c 2 "$HOME/a.BMP") == BM ]] && ok "$name: OK replaced the file" || fail "$name: the file was not replaced"
    else
      fail "$name: no overwrite question"
    fi
  fi

  # Alt+F4 asks the exit question: Esc keeps the program, Enter (OK) ends it.
  focus_main
  sleep 0.3
  xdotool key alt+F4
  if wait_for 5 window_named '^确定退出$'; then
    ok "$name: Alt+F4 asks the exit question"
    sleep 0.3
    shot "desktop-$name-exit-question"
    xdotool windowactivate --sync "$(window_named '^确定退出$')" >/dev/null 2>&1
    xdotool key Escape
    sleep 0.5
    viewable && ! gone "$first" && ok "$name: Cancel keeps it" || fail "$name: Cancel did not keep it"
    focus_back "$name: the exit question"
    focus_main
    sleep 0.3
    xdotool key alt+F4
    if wait_for 5 window_named '^确定退出$'; then
      xdotool windowactivate --sync "$(window_named '^确定退出$')" >/dev/null 2>&1
      xdotool key Return
      wait_for 10 gone "$first" && ok "$name: OK ends the program" || fail "$name: OK did not end the program"
    else
      fail "$name: the second Alt+F4 asked nothing"
    fi
  else
    fail "$name: Alt+F4 asked nothing"
  fi
  kill "$first" 2>/dev/null
  kill "$panel" 2>/dev/null
  wait "$panel" 2>/dev/null
}

run_desktop tray yes
run_desktop notray no
exit $status
