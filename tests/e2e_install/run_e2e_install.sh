#!/usr/bin/env bash
# The installer from the outside, on a private Xvfb display, over the demo release:
#  1. a whole installation: intro, install button, destination screen, OK, progress
#     (held at the prompt for a late last volume, which repeats until the volume is
#     there), "Install complete" answered, every file in place with its bytes, exit;
#  2. a cancelled one: exit pressed once while the archive is extracted (just as it
#     resumes after the late volume); the program stays up showing "Install
#     Cancelled!", the files written are whole, the rest is missing and the patch
#     archive is not applied; a second press ends it;
#  3. SIGTERM while the prompt for a late volume is open ends the program at once and
#     its work folder goes.
# Screenshots of the window stay in the artefacts folder. Exit 77 (skipped) when the
# X tools are missing.
#
#   run_e2e_install.sh --build BUILD_DIR --make-release make_release.sh
#                      --screen-text e2e_screen_text --input-burst e2e_input_burst
#                      --font con_font.bmp --artifacts DIR
set -u

build= make_release= screen_text= input_burst= font= artifacts=
while (($#)); do
  case $1 in
    --build) build=$2 ;;
    --make-release) make_release=$2 ;;
    --screen-text) screen_text=$2 ;;
    --input-burst) input_burst=$2 ;;
    --font) font=$2 ;;
    --artifacts) artifacts=$2 ;;
    *) echo "unknown argument $1"; exit 2 ;;
  esac
  shift 2
done

source "$(dirname "${BASH_SOURCE[0]}")/../lib/xvfb.sh"
require_x_tools "apt-get install xvfb xdotool imagemagick"
[[ -x $convert ]] || { echo "SKIP: ImageMagick's /usr/bin/convert is not installed"; exit 77; }
[[ -x $input_burst ]] || { echo "SKIP: e2e_input_burst was not built (libxtst-dev is missing)"; exit 77; }

mkdir -p "$artifacts"
rm -f "$artifacts"/*.png "$artifacts"/*.log
work=$(mktemp -d)
xvfb_pid=
prog_pid=
cleanup() {
  if [[ -n $prog_pid ]] && kill "$prog_pid" 2>/dev/null; then
    # A modal box of the program can outlive the signal; do not wait for ever.
    for _ in $(seq 60); do kill -0 "$prog_pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$prog_pid" 2>/dev/null
    wait "$prog_pid" 2>/dev/null
  fi
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

run=  # folder of the current run: release/, home/, tmp/, log, err
fail() {
  echo "FAIL: $*"
  if [[ -n $run ]]; then
    echo "--- program output"; cat "$run/log" 2>/dev/null
    echo "--- program errors"; tail -n 40 "$run/err" 2>/dev/null
    cp "$run/log" "$artifacts/$(basename "$run").log" 2>/dev/null
  fi
  [[ -n ${DISPLAY:-} ]] && import -window root "$artifacts/failure-root.png" 2>/dev/null
  echo "screenshots: $artifacts"
  exit 1
}

# ---- the releases ----
# The demo release as ./scripts/demo makes it.
"$make_release" --out "$work/demo" --tools "$build" >"$work/make-demo.log" 2>&1 ||
  { cat "$work/make-demo.log"; fail "the demo release could not be made"; }
folder=$("$build/tools/demo_release/vesk-demo-files" --info | sed -n 's/^folder=//p')
volumes=$(find "$work/demo" -maxdepth 1 -name 'sfp24.*' | wc -l)
[[ $volumes -eq 3 ]] || fail "the demo release has $volumes volumes, not 3"

# ---- the display ----
start_xvfb "$work" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
# No sound card here: the music stays silent and the program goes on.
export SDL_AUDIODRIVER=dummy

# ---- helpers ----
wid= WX= WY= WW= WH=

# start_install NAME RELEASE: Install from a copy of RELEASE, with a home and a temporary
# folder of its own, until its main window is on the screen.
start_install() {
  run=$work/$1
  mkdir -p "$run/home" "$run/tmp"
  cp -a "$2" "$run/release"
  (cd "$run/release" && HOME="$run/home" TMPDIR="$run/tmp" exec ./Install >"$run/log" 2>"$run/err") &
  prog_pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vesk Installer$' | head -n1)
  [[ -n $wid ]] || fail "the main window did not appear"
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  WX=$X WY=$Y WW=$WIDTH WH=$HEIGHT
  [[ $WW -ge 420 && $WH -ge 384 ]] || fail "the main window is ${WW}x${WH}, too small for its buttons"
}

alive() { kill -0 "$prog_pid" 2>/dev/null; }

# click X Y: a left click at client coordinates of the main window.
click() {
  xdotool mousemove $((WX + $1)) $((WY + $2)) click 1
}

# hover X Y: the pointer to client coordinates (the light follows it).
hover() {
  xdotool mousemove $((WX + $1)) $((WY + $2))
}

# shot NAME: the main window's client area into the artefacts as NAME.png.
shot() {
  import -window root "$work/root.png" || fail "no screenshot"
  "$convert" "$work/root.png" -crop "${WW}x${WH}+${WX}+${WY}" +repage "$artifacts/$1.png"
}

# shot_with WID NAME: the main window and another window together.
shot_with() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  local left=$((X < WX ? X : WX)) top=$((Y < WY ? Y : WY))
  local right=$((X + WIDTH > WX + WW ? X + WIDTH : WX + WW))
  local bottom=$((Y + HEIGHT > WY + WH ? Y + HEIGHT : WY + WH))
  import -window root "$work/root.png" || fail "no screenshot"
  "$convert" "$work/root.png" -crop "$((right - left + 16))x$((bottom - top + 16))+$((left - 8))+$((top - 8))" \
    +repage "$artifacts/$2.png"
}

# shows X Y EXPECTED [OTHER...]: the last shot's text at (X, Y) reads EXPECTED.
shows() {
  local name=$1
  shift
  "$convert" "$artifacts/$name.png" "$work/text.ppm"
  "$screen_text" "$font" "$work/text.ppm" "$@" >"$work/text.txt" 2>&1
  local rc=$?
  cat "$work/text.txt"
  return $rc
}

# shows_lit NAME X Y EXPECTED [OTHER...]: the same for text lit by the scene.
shows_lit() {
  local name=$1
  shift
  "$convert" "$artifacts/$name.png" "$work/text.ppm"
  "$screen_text" --lit "$font" "$work/text.ppm" "$@" >"$work/text.txt" 2>&1
  local rc=$?
  cat "$work/text.txt"
  return $rc
}

# shot_window WID NAME: one window's client area into the artefacts as NAME.png.
shot_window() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root "$work/root.png" || fail "no screenshot"
  "$convert" "$work/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$artifacts/$2.png"
}

# board_changed A B: the game board's pixels differ between two shots.
board_changed() {
  "$convert" "$artifacts/$1.png" -crop 190x250+36+68 +repage "$work/board-a.png"
  "$convert" "$artifacts/$2.png" -crop 190x250+36+68 +repage "$work/board-b.png"
  local changed
  changed=$(compare -metric AE "$work/board-a.png" "$work/board-b.png" null: 2>&1)
  echo "board: $changed pixels changed"
  [[ $changed =~ ^[0-9]+$ ]] && ((changed > 50))
}

# second_window: the id of a visible "Vesk Installer" window other than the main one.
second_window() {
  xdotool search --onlyvisible --name '^Vesk Installer$' 2>/dev/null | grep -vx "$wid" | head -n1
}

# ended_cleanly [CODE]: the program ended with CODE (0 unless given) and left no work
# folder behind.
ended_cleanly() {
  local want=${1:-0}
  for _ in $(seq 200); do
    alive || break
    sleep 0.05
  done
  alive && fail "the program did not end"
  wait "$prog_pid"
  local rc=$?
  prog_pid=
  [[ $rc -eq $want ]] || fail "exit code $rc, expected $want"
  [[ -z $(ls -A "$run/tmp") ]] || fail "the work folder was left behind: $(ls -A "$run/tmp")"
  ! grep -E 'GLib-GObject-WARNING|CRITICAL' "$run/err" || fail "GTK complained on the way out"
}

# Client coordinates of the hit areas (centres).
INSTALL_BUTTON=(50 368)
EXIT_BUTTON=(400 368)
OK_AREA=(135 228)
OUTCOMES=(" All DONE. Enjoy! " "Install Cancelled!" "  Install ERROR!  ")

# ---- run 1: a whole installation, its last volume arriving late ----
# The last volume is held back until the installer asks for it: its prompt keeps the
# extraction waiting halfway, which is when the progress panel is photographed, and it
# is shown again while OK is pressed with the volume still missing.
start_install complete "$work/demo"
mkdir -p "$run/later"
mv "$run/release/sfp24.c01" "$run/later/"
hover 211 200
sleep 1
shot 1-intro
click "${INSTALL_BUTTON[@]}"
sleep 0.8
hover 210 130
sleep 0.5
shot 2-destination
alive || fail "the program ended on the install button"
[[ -e $run/home/$folder ]] && fail "files were written before OK"
click "${OK_AREA[@]}"
prompt=$(timeout 60 xdotool search --sync --onlyvisible --name '^Error$' | head -n1)
[[ -n $prompt ]] || fail "no prompt for the missing last volume"
xdotool windowmove "$prompt" 40 $((WY + WH + 40))
sleep 0.5
shot_with "$prompt" 3-missing-volume
shot 3-progress
shows 3-progress 231 100 "Current file:" || fail "the progress panel is not shown during the extraction"
xdotool windowfocus --sync "$prompt" key Return
again=
for _ in $(seq 200); do
  again=$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null | grep -vx "$prompt" | head -n1)
  [[ -n $again ]] && break
  sleep 0.05
done
[[ -n $again ]] || fail "OK with the volume still missing did not show the prompt again"
prompt=$again
[[ -e $run/home/$folder/REGISTERED.txt ]] && fail "the patch was applied before the main archive was complete"
mv "$run/later/sfp24.c01" "$run/release/"
xdotool windowfocus --sync "$prompt" key Return
box=
for _ in $(seq 600); do
  box=$(second_window)
  [[ -n $box ]] && break
  alive || fail "the program ended during the installation"
  sleep 0.1
done
[[ -n $box ]] || fail "\"Install complete\" did not appear within a minute of the volume's return"
sleep 0.3
shot_with "$box" 4-complete
shot 4-complete-window
shows 4-complete-window 231 120 "${OUTCOMES[@]}" || fail "the progress panel does not read \" All DONE. Enjoy! \""
xdotool windowfocus --sync "$box" key Return
for _ in $(seq 100); do
  [[ -z $(second_window) ]] && break
  sleep 0.05
done
[[ -z $(second_window) ]] || fail "Return did not close the \"Install complete\" box"

# Every file of the release, with the patch laid over it, and nothing else.
diff -r "$work/demo-source/expected/$folder" "$run/home/$folder" >"$work/diff.txt" 2>&1 ||
  { cat "$work/diff.txt"; fail "the installed files differ from the release's"; }
extra=$(ls "$run/home" | grep -vx "$folder")
[[ -z $extra ]] || fail "files outside the release's folder in the destination: $extra"
alive || fail "the program ended after the \"Install complete\" box"

# ---- the NFO viewer ----
# NFO opens the release's text in a window of its own; the main window goes away
# until it closes. The page is text lit by the scene: line 17 names the release.
NFO_BUTTON=(177 368)
nfo_line17=$(sed -n 17p "$work/demo/vesk.nfo" | tr -d '\r')
nfo_line10=$(sed -n 10p "$work/demo/vesk.nfo" | tr -d '\r')
nfo_last=$(tail -n 2 "$work/demo/vesk.nfo" | head -n 1 | tr -d '\r')
nfo_count=$(wc -l <"$work/demo/vesk.nfo")
click "${NFO_BUTTON[@]}"
viewer=$(timeout 20 xdotool search --sync --onlyvisible --name '^vesk\.nfo$' | head -n1)
[[ -n $viewer ]] || fail "NFO did not open the viewer"
xdotool search --onlyvisible --name '^Vesk Installer$' >/dev/null 2>&1 && fail "the main window stayed up under the viewer"
eval "$(xdotool getwindowgeometry --shell "$viewer" | sed 's/^/V/')"
[[ $VWIDTH -eq 655 && $VHEIGHT -eq 456 ]] || fail "the viewer is ${VWIDTH}x$VHEIGHT, not 655x456"
xdotool mousemove $((VX + 300)) $((VY + 260))
sleep 0.6
shot_window "$viewer" 6-nfo
shows_lit 6-nfo 5 $((45 + 14 * 16)) "$nfo_line17" "$nfo_line10" || fail "line 17 of the NFO does not read the release's name"
# Three wheel steps down: nine lines.
for _ in 1 2 3; do xdotool click 5; sleep 0.2; done
xdotool mousemove $((VX + 300)) $((VY + 150))
sleep 0.6
shot_window "$viewer" 7-nfo-wheel
shows_lit 7-nfo-wheel 5 45 "$nfo_line10" "$nfo_line17" || fail "three wheel steps did not move the page by nine lines"
shows_lit 7-nfo-wheel 5 $((45 + 14 * 7)) "$nfo_line17" "$nfo_line10" || fail "line 17 is not seven lines down after the wheel"
# The thumb dragged to the bottom of its track shows the end of the text.
thumb_y=$((65 + 329 * 9 / (nfo_count - 28)))
xdotool mousemove $((VX + 628)) $((VY + thumb_y + 8)) mousedown 1
for _ in $(seq 12); do xdotool mousemove_relative 0 40; sleep 0.03; done
xdotool mouseup 1
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$viewer" | sed 's/^/N/')"
[[ $NX -eq $VX && $NY -eq $VY ]] || fail "dragging the thumb moved the viewer ($VX,$VY -> $NX,$NY)"
xdotool mousemove $((VX + 300)) $((VY + 400))
sleep 0.6
shot_window "$viewer" 8-nfo-end
shows_lit 8-nfo-end 5 $((45 + 14 * 26)) "$nfo_last" "$nfo_line17" || fail "the thumb at the bottom does not show the last lines"
# The close button: the viewer goes, the main window comes back.
xdotool mousemove $((VX + 627)) $((VY + 22)) click 1
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^vesk\.nfo$' >/dev/null 2>&1 || break
  sleep 0.05
done
xdotool search --onlyvisible --name '^vesk\.nfo$' >/dev/null 2>&1 && fail "the close button left the viewer open"
timeout 10 xdotool search --sync --onlyvisible --name '^Vesk Installer$' >/dev/null || fail "the main window did not come back"
sleep 0.5
shot 9-after-nfo
alive || fail "the program ended with the viewer"
echo "ok: NFO viewer (release name on line 17, wheel, thumb, close)"

# ---- the games ----
# Nibbles from the upper half of the board: the snake moves, the up arrow steers it
# into the top border, and the game choice comes back.
click 130 120
sleep 0.5
shot 10-nibbles-a
sleep 0.8
shot 10-nibbles-b
board_changed 10-nibbles-a 10-nibbles-b || fail "the snake does not move"
shows 10-nibbles-b 231 220 "[Game info]" "To play Nibbles" || fail "no game information beside the board"
xdotool key Up
choice=
for _ in $(seq 60); do
  sleep 0.25
  shot 11-nibbles-over
  if ! shows 11-nibbles-over 231 220 "[Game info]" "To play Nibbles" >/dev/null; then choice=1; break; fi
done
[[ -n $choice ]] || fail "the snake steered into the border did not end the game"
sleep 0.5
hover 300 200
sleep 0.3
shot 11-game-choice
shows_lit 11-game-choice 67 110 "To play Nibbles," "To play Tetris, " || fail "the game choice did not come back after the game"
# Tetris from the lower half: a piece falls, the down arrow drops it, and the score
# grows with the next piece.
click 130 260
sleep 0.6
shot 12-tetris-a
score_a=$(for n in 0 10 20 30; do shows 12-tetris-a 231 250 "Score: $n" >/dev/null && echo "$n" && break; done)
sleep 0.8
shot 12-tetris-b
board_changed 12-tetris-a 12-tetris-b || fail "the Tetris piece does not fall"
xdotool key Down
sleep 1.2
shot 13-tetris-dropped
score_b=$(for n in 0 10 20 30 40 50; do shows 13-tetris-dropped 231 250 "Score: $n" >/dev/null && echo "$n" && break; done)
echo "tetris score: ${score_a:-?} before the drop, ${score_b:-?} after"
[[ -n $score_a && -n $score_b && $score_b -gt $score_a ]] || fail "the score did not grow after the drop"
echo "ok: Nibbles (moves, steered into the border, back to the choice) and Tetris (falls, drops, scores)"

# After an installation the first press on exit only asks for a cancel; the second closes.
click "${EXIT_BUTTON[@]}"
sleep 0.5
alive || fail "the first press on exit after an installation closed the program"
click "${EXIT_BUTTON[@]}"
ended_cleanly
echo "ok: complete installation, $(find "$work/demo-source/expected/$folder" | wc -l) files and folders checked"

# ---- run 2: cancelled in the middle of the extraction ----
# Again the last volume comes late. Return on its prompt and a click on exit are sent
# together: the extraction resumes in the middle of the release, and the click waits
# in the queue until the installer handles pending input from inside the extraction,
# whatever the machine's speed.
start_install cancel "$work/demo"
mkdir -p "$run/later"
mv "$run/release/sfp24.c01" "$run/later/"
click "${INSTALL_BUTTON[@]}"
sleep 0.8
click "${OK_AREA[@]}"
prompt=$(timeout 60 xdotool search --sync --onlyvisible --name '^Error$' | head -n1)
[[ -n $prompt ]] || fail "no prompt for the missing last volume"
written_before=$(find "$run/home" -type f | wc -l)
mv "$run/later/sfp24.c01" "$run/release/"
xdotool windowfocus --sync "$prompt"
"$input_burst" key Return click $((WX + EXIT_BUTTON[0])) $((WY + EXIT_BUTTON[1])) ||
  fail "the inputs could not be sent"
sleep 2
alive || fail "the first press on exit during the installation closed the program"
[[ -n $(second_window) ]] && fail "the installation completed although it was cancelled"
hover 300 300
sleep 0.5
shot 5-cancelled
shows 5-cancelled 231 120 "Install Cancelled!" " All DONE. Enjoy! " "  Install ERROR!  " ||
  fail "the progress panel does not read \"Install Cancelled!\""
# What was written before the cancel is whole and right; the rest is missing, and the
# patch archive was not applied.
[[ $written_before -gt 0 ]] || fail "nothing was extracted before the late volume"
(cd "$run/home/$folder" && find . -type f) | while read -r f; do
  cmp -s "$work/demo-source/app/$folder/$f" "$run/home/$folder/$f" || echo "$f"
done >"$work/bad.txt"
[[ -s $work/bad.txt ]] && { cat "$work/bad.txt"; fail "files left by the cancelled installation are not whole"; }
diff -r "$work/demo-source/app/$folder" "$run/home/$folder" >/dev/null 2>&1 &&
  fail "the whole release was extracted although cancelled"
[[ -e $run/home/$folder/REGISTERED.txt ]] && fail "the patch archive was applied after a cancelled installation"
click "${EXIT_BUTTON[@]}"
ended_cleanly
echo "ok: cancelled installation ($(find "$run/home/$folder" -type f | wc -l) of $(find "$work/demo-source/app/$folder" -type f | wc -l) files written)"

# ---- run 3: ended by a signal while a box waits for an answer ----
# SIGTERM with the missing-volume prompt on screen: nothing waits for the prompt's
# answer, the installation unwinds and the program ends, taking its work folder along.
start_install signal "$work/demo"
mkdir -p "$run/later"
mv "$run/release/sfp24.c01" "$run/later/"
click "${INSTALL_BUTTON[@]}"
sleep 0.8
click "${OK_AREA[@]}"
prompt=$(timeout 60 xdotool search --sync --onlyvisible --name '^Error$' | head -n1)
[[ -n $prompt ]] || fail "no prompt for the missing last volume"
[[ -n $(ls -A "$run/tmp") ]] || fail "no work folder during the installation"
kill -TERM "$prog_pid"
for _ in $(seq 100); do
  alive || break
  sleep 0.05
done
alive && fail "SIGTERM with the volume prompt open did not end the program within 5 s"
ended_cleanly 143  # 128 + SIGTERM: a killed installer is not a finished one
echo "ok: SIGTERM at the volume prompt ended the program and removed its work folder"

echo "PASS: demo release installed end to end (late volume, patch, outcome), cancelled midway and ended by a signal at a prompt; screenshots in $artifacts"
