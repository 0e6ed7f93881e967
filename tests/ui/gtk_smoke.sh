#!/usr/bin/env bash
# Runs ui_gtk_smoke on a private Xvfb display and checks it from outside: the window's
# shape (pixels outside it show the root window), a body click, the image button, the
# message box answered with a key, and a clean exit. Screenshots stay in OUT_DIR.
# Exit 77 (skipped) when the X tools are missing.
set -u
prog=$1
out_dir=$2
source "$(dirname "${BASH_SOURCE[0]}")/../lib/xvfb.sh"
require_x_tools

start_private_display "$out_dir"

mkdir -p "$work/dest"
SMOKE_DIR="$work/dest" "$prog" >"$work/log" 2>"$work/err" &
prog_pid=$!

fail() {
  echo "FAIL: $*"
  echo "--- program output"; cat "$work/log"
  echo "--- program errors"; cat "$work/err"
  exit 1
}
wait_for() {  # wait_for PATTERN: a line of the program's output
  for _ in $(seq 300); do
    grep -q -- "$1" "$work/log" && return 0
    kill -0 "$prog_pid" 2>/dev/null || break
    sleep 0.05
  done
  grep -q -- "$1" "$work/log"
}
pixels() {  # pixels SHOT: the top-left 320 x 260 of a screenshot as text, one pixel a line
  "$convert" "$1" -crop 320x260+0+0 +repage -depth 8 txt:- >"$work/pixels.txt"
}
pixel() {  # pixel X Y: #RRGGBB from the last pixels call
  grep -m1 "^$1,$2:" "$work/pixels.txt" | grep -o '#[0-9A-F]\{6\}' | head -n1
}

wait_for '^ready' || fail "the window did not come up"
grep -q '^timer' "$work/log" || fail "the timer did not fire"
grep -q 'idle running' "$work/log" || fail "the idle handler did not run"
sleep 0.2
import -window root "$out_dir/smoke_root.png" || fail "no screenshot"
pixels "$out_dir/smoke_root.png"

# The window sits at (100, 100); its picture is a slab from (20, 20) to (180, 130) with a
# notch at x 90..109, y 20..49, a button at (140, 90) whose corners are cut.
check() {  # check X Y EXPECTED WHAT
  local got
  got=$(pixel "$1" "$2")
  [[ $got == "$3" ]] || fail "$4: pixel ($1, $2) is $got, expected $3"
}
check 150 150 '#3366CC' "body"
check 105 105 '#000000' "cut-away corner shows the root window"
check 200 125 '#000000' "cut-away notch shows the root window"
check 260 200 '#CC3333' "image button"
check 240 190 '#3366CC' "scene around the button's cut corner"

xdotool mousemove 150 160 click 1
wait_for '^down 50 60 left' || fail "a click on the body did not arrive in client coordinates"
wid=$(grep '^ready' "$work/log" | cut -d' ' -f2)
xdotool windowfocus --sync "$wid" key Left
wait_for '^key 37' || fail "the left arrow did not arrive as key 37"
xdotool mousemove 105 105 click 1
sleep 0.2
grep -q '^down 5 5' "$work/log" && fail "a click outside the shape reached the window"

# The check box of the controls window at (400, 100) + (10, 8).
xdotool mousemove 420 120 click 1
wait_for '^autopilot 1' || fail "a click on the check box did not fire its handler"
wait_for '^bar changes 1$' || fail "a position set from code fired the bar's handler other than once"
failure=$(timeout 10 xdotool search --sync --onlyvisible --name 'Error' | head -n1)
[[ -n $failure ]] || fail "a failing handler did not show the error box"
xdotool windowfocus --sync "$failure" key Return
for _ in $(seq 100); do
  xdotool search --onlyvisible --name 'Error' >/dev/null 2>&1 || break
  sleep 0.05
done
kill -0 "$prog_pid" 2>/dev/null || fail "a failing handler ended the program"

xdotool mousemove 260 200 mousedown 1
sleep 0.15
import -window root "$out_dir/smoke_pressed.png"
xdotool mouseup 1
pixels "$out_dir/smoke_pressed.png"
check 260 200 '#33CC33' "the pressed button's down picture"
wait_for '^click 7' || fail "the image button did not report its click"
wait_for '^pump ticks ok idle 0$' || fail "pumping from a handler ran idle or missed timers"

box=$(timeout 10 xdotool search --sync --onlyvisible --name 'Error' | head -n1)
[[ -n $box ]] || fail "the message box did not appear"
import -window root "$out_dir/smoke_box.png"
xdotool windowfocus --sync "$box" key Return
wait_for '^answer OK' || fail "the message box was not answered OK"

# The folder browser: "New folder" asks for a name offering the release's folder name;
# Return takes it, the browser moves into the new folder, and OK returns it.
# Searched again and again: a search that walks the window tree while the message box is
# being destroyed fails with BadWindow instead of waiting.
chooser=
for _ in $(seq 200); do
  chooser=$(xdotool search --onlyvisible --name 'vesk-smoke-folder' 2>/dev/null | head -n1)
  [[ -n $chooser ]] && break
  sleep 0.05
done
[[ -n $chooser ]] || fail "the folder browser did not appear"
xdotool windowfocus --sync "$chooser" key alt+n
prompt=$(timeout 10 xdotool search --sync --onlyvisible --name '^New folder$' | head -n1)
[[ -n $prompt ]] || fail "the new-folder prompt did not appear"
import -window root "$out_dir/smoke_folder_prompt.png"
# The prompt was placed over the browser before it was shown, not left in the corner.
eval "$(xdotool getwindowgeometry --shell "$prompt")"
prompt_x=$X prompt_y=$Y
eval "$(xdotool getwindowgeometry --shell "$chooser")"
((prompt_x > X && prompt_y > Y)) || fail "the new-folder prompt opened at ($prompt_x, $prompt_y), not over the browser at ($X, $Y)"
xdotool windowfocus --sync "$prompt" key Return
for _ in $(seq 100); do [[ -d "$work/dest/Release Name" ]] && break; sleep 0.05; done
[[ -d "$work/dest/Release Name" ]] || fail "the new folder was not made with the offered name"
sleep 0.3
xdotool windowfocus --sync "$chooser" key alt+o
wait_for "^folder $work/dest/Release Name\$" || fail "the browser did not return the new folder"
for _ in $(seq 300); do
  kill -0 "$prog_pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$prog_pid" 2>/dev/null && fail "the program did not end after its main form closed"
wait "$prog_pid"
rc=$?
prog_pid=
[[ $rc -eq 0 ]] || fail "exit code $rc"
grep -q '^ended' "$work/log" || fail "the main loop did not return"
echo "PASS: shape, clicks, keys, controls, image button, pump, timer, idle, message box and folder browser"
