#!/usr/bin/env bash
# End-to-end run of Install on a private Xvfb display, checked from outside:
#   - started from a small release folder, its window comes up with the scene lit and
#     its shape cut (pixels outside the shape show the white root window);
#   - the light follows the pointer;
#   - the first click on the logo shows the easter egg, Ctrl+click brings the settings
#     window to x 50;
#   - the exit button ends the program and the work folder is gone;
#   - without a JPEG decoder the "IJL15.DLL" box shows, no scene, and the end is clean;
#   - SIGTERM ends a second run just as cleanly, and a third run whose display goes
#     away leaves no work folder either.
# Prints start-up, frame-rate and memory figures (MEASURE lines). Screenshots stay in
# OUT_DIR. Exit 77 (skipped) when the X tools or the shared test archives are
# missing; with REQUIRE_TESTDATA 1, missing archives fail the test instead.
#
# usage: run_e2e_shell.sh INSTALL_BINARY SHAPE_PICTURE(viewport.bmp) TESTDATA_DIR OUT_DIR [REQUIRE_TESTDATA]
set -u
prog=$1
shape=$2
testdata=$3
out_dir=$4
require_testdata=${5:-0}
source "$(dirname "${BASH_SOURCE[0]}")/../lib/xvfb.sh"
require_x_tools
if [[ ! -f $testdata/ace/v1/onefile.ace ]]; then
  echo "shared test archives not found in $testdata/ace (set VESK_TESTDATA_DIR to the folder that holds ace/)"
  [[ $require_testdata == 1 ]] && exit 1
  echo "SKIP"
  exit 77
fi

mkdir -p "$out_dir"
rm -f "$out_dir"/e2e_*.png
work=$(mktemp -d)
xvfb_pid=
prog_pid=
cleanup() {
  if [[ -n $prog_pid ]]; then
    # Let the program clean up while its display is still there.
    kill "$prog_pid" 2>/dev/null
    for _ in $(seq 100); do kill -0 "$prog_pid" 2>/dev/null || break; sleep 0.05; done
  fi
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- program output"; cat "$work/log" 2>/dev/null
  echo "--- program errors"; tail -n 40 "$work/err" 2>/dev/null
  exit 1
}

# The release: the installer beside a one-file archive and an NFO naming the release.
rel="$work/release"
mkdir -p "$rel"
cp "$prog" "$rel/Install"
cp "$testdata/ace/v1/onefile.ace" "$rel/"
{ for i in $(seq 16); do echo "line $i"; done; echo "   E2E.Test.Release-VESK"; } >"$rel/vesk.nfo"

# A white root window, so that cut-away parts of the shape are easy to tell.
start_xvfb "$work" -wr || fail "Xvfb did not start"
export VESK_TRACE=1 SDL_AUDIODRIVER=dummy
# The destination offered is the home folder: an empty one shows whether anything was
# installed.
export HOME="$work/home"
mkdir -p "$HOME"
unset VESK_NO_JPEG

wait_for() {  # wait_for PATTERN [TRIES]: a line of the program's output
  for _ in $(seq "${2:-400}"); do
    grep -q -- "$1" "$work/log" && return 0
    kill -0 "$prog_pid" 2>/dev/null || break
    sleep 0.05
  done
  grep -q -- "$1" "$work/log"
}
start_install() {
  : >"$work/log"
  "$rel/Install" >"$work/log" 2>"$work/err" &
  prog_pid=$!
  wait_for '^first-frame-ms' 600 || fail "the first frame was never shown"
  work_folder=$(grep -m1 '^work-folder ' "$work/log" | cut -d' ' -f2)
  [[ -n $work_folder && -d $work_folder ]] || fail "no work folder reported"
}
wait_ended() {  # wait_ended WHAT [CODE]: the program ends with CODE (0 unless given) and leaves no work folder
  for _ in $(seq 200); do
    kill -0 "$prog_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$prog_pid" 2>/dev/null && fail "$1: the program did not end"
  wait "$prog_pid"
  local rc=$?
  prog_pid=
  [[ $rc -eq ${2:-0} ]] || fail "$1: exit code $rc, expected ${2:-0}"
  [[ -e $work_folder ]] && fail "$1: the work folder $work_folder is still there"
  grep -E 'GLib-GObject-WARNING|CRITICAL' "$work/err" && fail "$1: GTK complained on the way out"
  return 0
}

# level("#RRGGBB") = R + G + B, in plain awk (mawk has no strtonum).
awk_level='
  function hexval(s,   i, v) { v = 0; for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789ABCDEF", substr(s, i, 1)) - 1; return v }
  function level(hex) { return hexval(substr(hex, 2, 2)) + hexval(substr(hex, 4, 2)) + hexval(substr(hex, 6, 2)) }'

# Client pixels of the window (422 x 384 at WX, WY) against the shape picture:
# prints "outside outside_white inside inside_white inside_bright inside_mean".
shape_stats() {  # shape_stats SHOT
  "$convert" "$1" -crop "422x384+$wx+$wy" +repage -depth 8 txt:- | tail -n +2 | awk '{print $3}' >"$work/shot.txt"
  "$convert" "$shape" -crop 422x384+0+0 +repage -depth 8 txt:- | tail -n +2 | awk '{print $3}' >"$work/mask.txt"
  paste "$work/mask.txt" "$work/shot.txt" | awk '
    '"$awk_level"'
    { if ($1 == "#FF00FF") { out++; if ($2 == "#FFFFFF") outw++ }
      else { inn++; if ($2 == "#FFFFFF") inw++; l = level($2); sum += l; if (l > 300) bright++ } }
    END { printf "%d %d %d %d %d %d\n", out, outw, inn, inw, bright, sum / (inn ? inn : 1) }'
}
# Mean level (R+G+B) of the 40 x 40 client box centred on X, Y.
box_level() {  # box_level SHOT X Y
  "$convert" "$1" -crop "40x40+$((wx + $2 - 20))+$((wy + $3 - 20))" +repage -depth 8 txt:- | tail -n +2 | awk '
    '"$awk_level"'
    { sum += level($3); n++ }
    END { printf "%d\n", sum / (n ? n : 1) }'
}

# ---- first run: look, follow, settings, exit ---------------------------------------
start_install
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vesk Installer$' | head -n1)
[[ -n $wid ]] || fail "the main window is not visible"
eval "$(xdotool getwindowgeometry --shell "$wid")"
wx=$X
wy=$Y
[[ $WIDTH -eq 422 && $HEIGHT -eq 384 ]] || fail "client size ${WIDTH}x$HEIGHT, expected 422x384"
# The pointer away from the window: the light flies its own path. (Xvfb takes pointer
# moves only once a client window is up, so this comes after the window.)
xdotool mousemove 5 5
sleep 1.2  # a second of idle rendering for the frame-rate figure
rss_kb=$(awk '/^VmRSS/ {print $2}' "/proc/$prog_pid/status")

import -window root "$out_dir/e2e_1_started.png" || fail "no screenshot"
sleep 0.5
import -window root "$out_dir/e2e_1b_autopilot.png" || fail "no screenshot"
"$convert" "$out_dir/e2e_1_started.png" -crop "422x384+$wx+$wy" +repage "$work/a.png"
"$convert" "$out_dir/e2e_1b_autopilot.png" -crop "422x384+$wx+$wy" +repage "$work/b.png"
moved=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1)
echo "auto-pilot: $moved pixels changed in half a second with the pointer away"
[[ $moved =~ ^[0-9]+$ ]] && ((moved > 2000)) || fail "the light does not move on its own (changed: $moved)"
read -r out outw inn inw bright mean <<<"$(shape_stats "$out_dir/e2e_1_started.png")"
echo "shape: $outw of $out cut-away pixels show the root; $inw of $inn shape pixels white; $bright bright; mean level $mean"
((out > 1000 && outw * 100 >= out * 98)) || fail "the shape is not cut: $outw of $out cut-away pixels show the root window"
((inw * 100 <= inn * 2)) || fail "the window's body shows the root window ($inw of $inn pixels)"
((bright * 100 >= inn && mean >= 15)) || fail "the scene is not lit (bright $bright of $inn, mean level $mean)"

# The light follows the pointer: the box under it is brighter than when the pointer is
# on the other side.
xdotool mousemove $((wx + 90)) $((wy + 160))
sleep 0.5
import -window root "$out_dir/e2e_2_pointer_left.png"
xdotool mousemove $((wx + 330)) $((wy + 160))
sleep 0.5
import -window root "$out_dir/e2e_3_pointer_right.png"
left_on=$(box_level "$out_dir/e2e_2_pointer_left.png" 90 160)
left_off=$(box_level "$out_dir/e2e_3_pointer_right.png" 90 160)
right_on=$(box_level "$out_dir/e2e_3_pointer_right.png" 330 160)
right_off=$(box_level "$out_dir/e2e_2_pointer_left.png" 330 160)
echo "light: left box $left_on with the pointer, $left_off without; right box $right_on with, $right_off without"
((left_on > left_off + 20 && right_on > right_off + 20)) || fail "the light does not follow the pointer"

# The logo: the first click finds the easter egg, Ctrl+click brings the settings window in.
xdotool mousemove $((wx + 337)) $((wy + 50)) click 1
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Information$' | head -n1)
[[ -n $box ]] || fail "the easter egg box did not appear"
import -window root "$out_dir/e2e_4_easter_egg.png"
xdotool windowfocus --sync "$box" key Return
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Information$' >/dev/null 2>&1 || break
  sleep 0.05
done
settings=$(xdotool search --name '^bumpmapping by tobrik -- veskified by \[zq\]$' | head -n1)
[[ -n $settings ]] || fail "there is no settings window"
xdotool mousemove $((wx + 337)) $((wy + 50)) keydown ctrl click 1 keyup ctrl
for _ in $(seq 100); do
  eval "$(xdotool getwindowgeometry --shell "$settings")"
  ((X >= 0 && X < 100)) && break
  sleep 0.05
done
((X >= 0 && X < 100 && Y >= 0 && Y < 100)) || fail "Ctrl+click did not bring the settings window in (at $X, $Y)"
sleep 0.3
import -window root "$out_dir/e2e_5_settings.png"

# Presses that are not clicks act on nothing.
window_origin() {  # sets wx, wy to the main window's client origin
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  wx=$X
  wy=$Y
}
drag_from() {  # drag_from X Y: press at the client point, move 40 px right and 30 down, release
  xdotool mousemove $((wx + $1)) $((wy + $2)) mousedown 1
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove_relative 5 4
    sleep 0.03
  done
  xdotool mouseup 1
  sleep 0.5
  local old_x=$wx old_y=$wy
  window_origin
  ((wx != old_x || wy != old_y)) || fail "a drag from ($1, $2) did not move the window"
}
# A right and a middle click on the exit button's picture belong to the button, which
# acts on the left button only.
xdotool mousemove $((wx + 400)) $((wy + 368)) click 3
sleep 0.3
xdotool click 2
sleep 0.5
kill -0 "$prog_pid" 2>/dev/null || fail "a right or middle click on the exit button ended the program"
# A drag that starts on the strip right of the exit button moves the window and ends there.
drag_from 419 368
kill -0 "$prog_pid" 2>/dev/null || fail "a drag from beside the exit button ended the program"
# A right click on INSTALL opens nothing: a drag from where "OK" would be leaves no files.
xdotool mousemove $((wx + 50)) $((wy + 368)) click 3
sleep 0.5
# INSTALL, then drags from "OK" and "Browse...": the destination screen stays up, no
# installation starts and no folder chooser opens.
xdotool mousemove $((wx + 50)) $((wy + 368)) click 1
sleep 0.8
import -window root "$out_dir/e2e_5b_destination.png"
drag_from 135 228
drag_from 280 228
sleep 1
[[ -z $(ls "$HOME") ]] || fail "a drag from OK started the installation: $(ls "$HOME")"
xdotool search --onlyvisible --name '^Choose the destination folder$' >/dev/null 2>&1 &&
  fail "a drag from Browse... opened the folder chooser"
kill -0 "$prog_pid" 2>/dev/null || fail "the program ended during the drags"
import -window root "$out_dir/e2e_5c_after_drags.png"
echo "ok: right and middle clicks on a button picture and drags from OK, Browse... and beside X act on nothing"

# Exit: the program ends and takes its work folder with it.
xdotool mousemove $((wx + 400)) $((wy + 368)) click 1
wait_ended "exit button"

first_ms=$(grep -m1 "^first-frame-ms" "$work/log" | cut -d" " -f2-)
fps=$(grep '^fps ' "$work/log" | tail -n +2 | cut -d' ' -f2 | tr '\n' ' ')
echo "MEASURE first-frame-ms $first_ms"
shown=$(grep '^fps ' "$work/log" | tail -n +2 | awk '{print $4}' | tr '\n' ' ')
echo "MEASURE fps-per-second $fps"
echo "MEASURE frames-shown-per-second $shown"
echo "MEASURE idle-rss-kb $rss_kb"

# ---- second run: ended by a signal ------------------------------------------------
start_install
kill -TERM "$prog_pid"
wait_ended "SIGTERM" 143  # 128 + SIGTERM

# ---- without a JPEG decoder: the message, no scene, and a clean end -----------------
VESK_NO_JPEG=1 "$rel/Install" >"$work/log" 2>"$work/err" &
prog_pid=$!
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^IJL15\.DLL$' | head -n1)
[[ -n $box ]] || fail "no decoder: the IJL15.DLL box did not appear"
work_folder=$(grep -m1 '^work-folder ' "$work/log" | cut -d' ' -f2)
xdotool search --onlyvisible --name '^Vesk Installer$' >/dev/null 2>&1 && fail "no decoder: the main window is shown"
import -window root "$out_dir/e2e_6_no_decoder.png"
# With nothing to draw the program waits for the answer instead of spinning.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$prog_pid/stat"; }
ticks_before=$(cpu_ticks)
sleep 2
ticks_used=$(($(cpu_ticks) - ticks_before))
echo "no decoder: $ticks_used CPU ticks in 2 s behind the box"
((ticks_used < 50)) || fail "no decoder: the program keeps the CPU busy behind the box ($ticks_used ticks in 2 s)"
xdotool windowfocus --sync "$box" key Return
wait_ended "no decoder"

# ---- the same box ended by a signal: nothing waits for its answer --------------------
VESK_NO_JPEG=1 "$rel/Install" >"$work/log" 2>"$work/err" &
prog_pid=$!
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^IJL15\.DLL$' | head -n1)
[[ -n $box ]] || fail "signal at a box: the IJL15.DLL box did not appear"
work_folder=$(grep -m1 '^work-folder ' "$work/log" | cut -d' ' -f2)
kill -TERM "$prog_pid"
for _ in $(seq 100); do
  kill -0 "$prog_pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$prog_pid" 2>/dev/null && fail "signal at a box: the program was still running 5 s after SIGTERM"
wait_ended "signal at a box" 143

# ---- third run: the display goes away under the program ------------------------------
start_install
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=
for _ in $(seq 200); do
  kill -0 "$prog_pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$prog_pid" 2>/dev/null && fail "lost display: the program did not end"
wait "$prog_pid"
prog_pid=
[[ -e $work_folder ]] && fail "lost display: the work folder $work_folder is still there"

echo "PASS: shaped lit window, light follows the pointer, easter egg, settings window, exit and SIGTERM clean up"
