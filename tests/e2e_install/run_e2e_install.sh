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
