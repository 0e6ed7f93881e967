#!/usr/bin/env bash
# Runs ui_win32_smoke under Wine on a private Xvfb display and checks it from outside: the
# window's shape (pixels outside it show the root window), the presented frame and the
# image button's pictures, a body click in client coordinates, a key, a click outside the
# shape, a check box of the controls window, a drag by the body, the message box answered
# with a key, the folder browser's new-folder prompt, the file-open dialog, a modal form,
# and a clean exit. Screenshots stay in OUT_DIR.
# Exit 77 (skipped) when Wine or the X tools are missing.
set -u
prog=$1
out_dir=$2
source "$(dirname "${BASH_SOURCE[0]}")/../lib/xvfb.sh"
require_x_tools
if ! command -v wine >/dev/null 2>&1; then
  echo "SKIP: wine is not installed"
  exit 77
fi

start_private_display "$out_dir"
export WINEDEBUG=${WINEDEBUG:--all}
start_private_wine "$out_dir/wine" 60 "$out_dir/wineboot.log"
trap 'stop_private_wine; stop_private_display' EXIT

# Windows ends its lines with CR LF; the checks read plain lines.
mkdir -p "$work/dest"
SMOKE_DIR=$(winepath -w "$work/dest" 2>/dev/null)
export SMOKE_DIR
wine "$prog" > >(sed -u 's/\r$//' >"$work/log") 2>"$work/err" &
prog_pid=$!

fail() {
  echo "FAIL: $*"
  echo "--- program output"; cat "$work/log"
  echo "--- program errors"; tail -n 30 "$work/err"
  exit 1
}
wait_for() {  # wait_for PATTERN [TENTHS]: a line of the program's output
  for _ in $(seq "${2:-100}"); do
    grep -q -- "$1" "$work/log" && return 0
    kill -0 "$prog_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q -- "$1" "$work/log"
}
pixels() {  # pixels SHOT: the top-left 700 x 320 of a screenshot as text, one pixel a line
  "$convert" "$1" -crop 700x320+0+0 +repage -depth 8 txt:- >"$work/pixels.txt"
}
pixel() {  # pixel X Y: #RRGGBB from the last pixels call
  grep -m1 "^$1,$2:" "$work/pixels.txt" | grep -o '#[0-9A-F]\{6\}' | head -n1
}
check() {  # check X Y EXPECTED WHAT
  local got
  got=$(pixel "$1" "$2")
  [[ $got == "$3" ]] || fail "$4: pixel ($1, $2) is $got, expected $3"
}

wait_for '^ready' 1800 || fail "the window did not come up"
grep -q '^timer' "$work/log" || fail "the timer did not fire"
grep -q '^idle running' "$work/log" || fail "the idle handler did not run"
grep -q '^pump idle 0$' "$work/log" || fail "pumping from a handler ran the idle handler"
sleep 0.3
import -window root "$out_dir/win32_smoke_root.png" || fail "no screenshot"
pixels "$out_dir/win32_smoke_root.png"

# The window sits at (100, 100); its picture is a slab from (20, 20) to (180, 130) with a
# notch at x 90..109, y 20..49, a button at (140, 90) whose corners are cut.
check 150 150 '#3366CC' "body"
check 105 105 '#000000' "cut-away corner shows the root window"
check 200 125 '#000000' "cut-away notch shows the root window"
check 260 200 '#CC3333' "image button"
check 240 190 '#3366CC' "scene around the button's cut corner"

xdotool mousemove 150 160 click 1
wait_for '^down 50 60 left' || fail "a click on the body did not arrive in client coordinates"
xdotool key Left
wait_for '^key 37' || fail "the left arrow did not arrive as key 37"
xdotool mousemove 105 105 click 1
sleep 0.3
grep -q '^down 5 5' "$work/log" && fail "a click outside the shape reached the window"

# The check box of the controls window: its tab page starts below the tabs.
xdotool mousemove 430 162 click 1
wait_for '^autopilot 1' || fail "a click on the check box did not fire its handler"

# The second tab shows its page: a label and a scroll box, scrolled to its end by code.
xdotool mousemove 491 133 click 1
wait_for '^page 1' || fail "choosing the second tab did not fire the page control's handler"
sleep 0.3
import -window root "$out_dir/win32_smoke_second_tab.png"

# A drag by the body moves the window with the pointer; the form sees the press end
# where nothing of its own is.
xdotool mousemove 120 140 mousedown 1 mousemove 125 140 mousemove 140 150 mousemove 160 170 mouseup 1
wait_for '^up -1 -1' || fail "the drag did not end the form's press"

# The button, now at (280, 220): down picture while held, a click on release.
xdotool mousemove 300 235 mousedown 1
sleep 0.3
import -window root "$out_dir/win32_smoke_pressed.png"
xdotool mouseup 1
pixels "$out_dir/win32_smoke_pressed.png"
check 300 235 '#33CC33' "the pressed button's down picture"
check 200 200 '#3366CC' "the dragged window's body"
wait_for '^click 7' || fail "the image button did not report its click"

box=
for _ in $(seq 100); do
  box=$(xdotool search --onlyvisible --name 'vesk-smoke-box' 2>/dev/null | head -n1)
  [[ -n $box ]] && break
  sleep 0.1
done
[[ -n $box ]] || fail "the message box did not appear"
sleep 0.3
import -window root "$out_dir/win32_smoke_box.png"
xdotool key Return
wait_for '^answer OK' || fail "the message box was not answered OK"
wait_for '^last drag at 140 130$' || fail "the drag did not leave the window at (140, 130)"

# The folder browser: "New folder" asks for a name, offering the release's folder name;
# Return takes it and the folder is made inside the one shown. Escape then cancels.
find_window() {  # find_window NAME: the id of a visible window of that name, waiting for it
  local id=
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
    [[ -n $id ]] && break
    sleep 0.1
  done
  echo "$id"
}
[[ -n $(find_window 'vesk-smoke-folder') ]] || fail "the folder browser did not appear"
sleep 1
xdotool key alt+n
[[ -n $(find_window '^New folder$') ]] || fail "the new-folder prompt did not appear"
sleep 0.5
import -window root "$out_dir/win32_smoke_folder_prompt.png"
xdotool key Return
new_folder="$work/dest/"$'Release K\xc3\xb6ln'
for _ in $(seq 100); do [[ -d $new_folder ]] && break; sleep 0.1; done
[[ -d $new_folder ]] || fail "the new folder was not made with the offered name"
sleep 0.5
xdotool key Escape
wait_for '^folder (cancelled)$' || fail "Escape did not cancel the folder browser"
[[ -n $(find_window 'vesk-smoke-open') ]] || fail "the file-open dialog did not appear"
sleep 1
import -window root "$out_dir/win32_smoke_open.png"
xdotool key Escape
wait_for '^file (cancelled)$' || fail "Escape did not cancel the file-open dialog"
wait_for '^main enabled during modal 0$' || fail "the main window took input while a modal form was open"
wait_for '^modal result 2 main enabled 1$' || fail "the modal form did not end as cancelled with the main window enabled"
for _ in $(seq 100); do
  kill -0 "$prog_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$prog_pid" 2>/dev/null && fail "the program did not end after its main form closed"
wait "$prog_pid"
rc=$?
prog_pid=
[[ $rc -eq 0 ]] || fail "exit code $rc"
grep -q '^ended frames 1 shown 1' "$work/log" || fail "the main loop did not return with the frame shown"
echo "PASS: shape, frame, clicks, key, controls, drag, image button, pump, timer, idle, message box, folder browser, file-open dialog and modal form"
