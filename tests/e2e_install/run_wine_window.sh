#!/usr/bin/env bash
# Install.exe under Wine on a private Xvfb display, over a demo release made by the
# Windows tools (run under Wine too):
#  - the main window comes up with its shape cut (the pixels cut away show the white
#    root window) and the scene lit;
#  - the light follows the pointer;
#  - INSTALL and OK install the release into the user's profile folder bit-exact, and
#    Return answers "Install complete";
#  - the exit button (twice after an installation) ends the program with status 0 and
#    its work folder is gone;
#  - --unattended installs the release bit-exact and leaves no work folder.
# Prints the start-up time to the first frame (MEASURE line). Screenshots stay in the
# artefacts folder. Exit 77 (skipped) when Wine or the X tools are missing.
#
#   run_wine_window.sh --build BUILD_DIR --make-release make_release.sh
#                      --shape viewport.bmp --artifacts DIR
set -u

build= make_release= shape= artifacts=
while (($#)); do
  case $1 in
    --build) build=$2 ;;
    --make-release) make_release=$2 ;;
    --shape) shape=$2 ;;
    --artifacts) artifacts=$2 ;;
    *) echo "unknown argument $1"; exit 2 ;;
  esac
  shift 2
done

source "$(dirname "${BASH_SOURCE[0]}")/../lib/xvfb.sh"
require_x_tools "apt-get install xvfb xdotool imagemagick"
for tool in wine wineserver winepath; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

mkdir -p "$artifacts"
rm -f "$artifacts"/*.png
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

work=$(mktemp -d)
xvfb_pid=
prog_pid=
# The program ends first, then Wine (its desktop belongs to this display), while the
# display is still there.
cleanup() {
  if [[ -n $prog_pid ]]; then
    kill "$prog_pid" 2>/dev/null
    for _ in $(seq 100); do kill -0 "$prog_pid" 2>/dev/null || break; sleep 0.05; done
  fi
  stop_private_wine
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- program output"; cat "$work/log" 2>/dev/null
  echo "--- program errors"; tail -n 30 "$work/err" 2>/dev/null
  exit 1
}
# A white root window, so that cut-away parts of the shape are easy to tell.
start_xvfb "$work" -wr || fail "Xvfb did not start"
start_private_wine "$artifacts/wine" 120 "$artifacts/wineboot.log"

# The release tools are Windows programs: each gets a wrapper under the name
# make_release.sh looks for, which hands Unix paths over as Windows paths and gives
# back plain lines.
wrap() {  # wrap NAME(as in the build tree)
  mkdir -p "$work/tools/$(dirname "$1")"
  cat >"$work/tools/$1" <<EOF
#!/usr/bin/env bash
set -o pipefail
args=()
for a in "\$@"; do
  if [[ \$a == /* ]]; then args+=("\$(winepath -w "\$a" 2>/dev/null)"); else args+=("\$a"); fi
done
wine "$build/$1.exe" "\${args[@]}" | sed 's/\r\$//'
EOF
  chmod +x "$work/tools/$1"
}
for tool in tools/demo_release/vesk-demo-files data/music/vesk-modgen tools/vesk_pack/vesk-pack; do
  [[ -f $build/$tool.exe ]] || fail "$build/$tool.exe is not built"
  wrap "$tool"
done
"$make_release" --out "$work/demo" --tools "$work/tools" --installer "$build/src/app/Install.exe" \
  >"$work/make-demo.log" 2>&1 || { cat "$work/make-demo.log"; fail "the demo release could not be made"; }
[[ -f $work/demo/Install.exe ]] || fail "the demo release holds no Install.exe"

wait_for() {  # wait_for PATTERN [TENTHS]: a line of the program's output
  for _ in $(seq "${2:-100}"); do
    grep -q -- "$1" "$work/log" && return 0
    kill -0 "$prog_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q -- "$1" "$work/log"
}

(cd "$work/demo" && VESK_TRACE=1 exec wine ./Install.exe > >(sed -u 's/\r$//' >"$work/log") 2>"$work/err") &
prog_pid=$!
wait_for '^first-frame-ms' 600 || fail "the first frame was never shown"
first_ms=$(grep -m1 '^first-frame-ms' "$work/log" | cut -d' ' -f2)
work_folder=$(winepath -u "$(grep -m1 '^work-folder ' "$work/log" | cut -d' ' -f2 | cut -d' ' -f1)" 2>/dev/null)
[[ -n $work_folder && -d $work_folder ]] || fail "no work folder reported"

# Where the window stands: centred on the screen Wine reports, which is not always
# Xvfb's (a desktop started without the display keeps its own size).
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vesk Installer$' | head -n1)
[[ -n $wid ]] || fail "the main window is not visible"
eval "$(xdotool getwindowgeometry --shell "$wid")"
wx=$X
wy=$Y
[[ $WIDTH -eq 422 && $HEIGHT -eq 384 ]] || fail "window size ${WIDTH}x$HEIGHT, expected 422x384"
echo "window at $wx, $wy"
xdotool mousemove 5 5
sleep 1.5
import -window root "$artifacts/wine_1_started.png" || fail "no screenshot"

# level("#RRGGBB") = R + G + B, in plain awk (mawk has no strtonum).
awk_level='
  function hexval(s,   i, v) { v = 0; for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789ABCDEF", substr(s, i, 1)) - 1; return v }
  function level(hex) { return hexval(substr(hex, 2, 2)) + hexval(substr(hex, 4, 2)) + hexval(substr(hex, 6, 2)) }'
pixels() {  # pixels IMAGE W H X Y: one #RRGGBB a line
  "$convert" "$1" -crop "$2x$3+$4+$5" +repage -depth 8 txt:- | tail -n +2 | awk '{print $3}'
}
# The window's pixels against the shape picture: "outside outside_white inside inside_white mean".
pixels "$shape" 422 384 0 0 >"$work/mask.txt"
pixels "$artifacts/wine_1_started.png" 422 384 "$wx" "$wy" >"$work/shot.txt"
read -r out outw inn inw mean < <(paste "$work/mask.txt" "$work/shot.txt" | awk '
  '"$awk_level"'
  { if ($1 == "#FF00FF") { out++; if ($2 == "#FFFFFF") outw++ }
    else { inn++; if ($2 == "#FFFFFF") inw++; sum += level($2) } }
  END { printf "%d %d %d %d %d\n", out, outw, inn, inw, sum / (inn ? inn : 1) }')
echo "shape: $outw of $out cut-away pixels show the root; $inw of $inn shape pixels white; mean level $mean"
((out > 1000 && outw * 100 >= out * 98)) || fail "the shape is not cut: $outw of $out cut-away pixels show the root"
((inw * 100 <= inn * 2)) || fail "the window's body shows the root window ($inw of $inn pixels)"
((mean >= 15)) || fail "the scene is not lit (mean level $mean)"

# The light follows the pointer: a box is brighter with the pointer over it.
box_level() {  # box_level SHOT X Y: mean level of the 40 x 40 client box centred there
  pixels "$1" 40 40 $((wx + $2 - 20)) $((wy + $3 - 20)) | awk "$awk_level"'
    { sum += level($1); n++ } END { printf "%d\n", sum / (n ? n : 1) }'
}
xdotool mousemove $((wx + 90)) $((wy + 160))
sleep 0.7
import -window root "$artifacts/wine_2_pointer_left.png"
xdotool mousemove $((wx + 330)) $((wy + 160))
sleep 0.7
import -window root "$artifacts/wine_3_pointer_right.png"
left_on=$(box_level "$artifacts/wine_2_pointer_left.png" 90 160)
left_off=$(box_level "$artifacts/wine_3_pointer_right.png" 90 160)
right_on=$(box_level "$artifacts/wine_3_pointer_right.png" 330 160)
right_off=$(box_level "$artifacts/wine_2_pointer_left.png" 330 160)
echo "light: left box $left_on with the pointer, $left_off without; right box $right_on with, $right_off without"
((left_on > left_off + 20 && right_on > right_off + 20)) || fail "the light does not follow the pointer"

# INSTALL, then OK on the destination screen: the release goes into the user's profile
# folder, "Install complete" comes up and Return answers it.
folder=$("$work/tools/tools/demo_release/vesk-demo-files" --info | sed -n 's/^folder=//p')
profile=$(winepath -u "$(wine cmd.exe /c 'echo %USERPROFILE%' 2>/dev/null | sed 's/\r$//')" 2>/dev/null)
[[ -n $folder && -n $profile && -d $profile ]] || fail "no profile folder ($profile) or release folder ($folder)"
rm -rf "${profile:?}/$folder"  # a run before this one left its installation in the prefix
xdotool mousemove $((wx + 50)) $((wy + 368)) click 1
sleep 1
import -window root "$artifacts/wine_4_destination.png"
[[ -e $profile/$folder ]] && fail "files were written before OK"
xdotool mousemove $((wx + 135)) $((wy + 228)) click 1
box=
for _ in $(seq 600); do
  box=$(xdotool search --onlyvisible --name '^Vesk Installer$' 2>/dev/null | grep -vx "$wid" | head -n1)
  [[ -n $box ]] && break
  kill -0 "$prog_pid" 2>/dev/null || fail "the program ended during the installation"
  sleep 0.1
done
[[ -n $box ]] || fail "\"Install complete\" did not appear within a minute of OK"
sleep 0.5
import -window root "$artifacts/wine_5_complete.png"
xdotool windowfocus --sync "$box" key Return
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Vesk Installer$' 2>/dev/null | grep -qvx "$wid" || break
  sleep 0.05
done
xdotool search --onlyvisible --name '^Vesk Installer$' 2>/dev/null | grep -qvx "$wid" &&
  fail "Return did not close the \"Install complete\" box"
diff -r "$work/demo-source/expected/$folder" "$profile/$folder" >"$work/diff.txt" 2>&1 ||
  { cat "$work/diff.txt"; fail "the installed files differ from the release's"; }
echo "ok: INSTALL and OK installed bit-exact, $(find "$profile/$folder" | wc -l) files and folders"

# The exit button: after an installation its first press only asks for a cancel, the
# second closes; a clean end, the work folder gone.
xdotool mousemove $((wx + 400)) $((wy + 368)) click 1
sleep 0.5
kill -0 "$prog_pid" 2>/dev/null || fail "the first press on exit after an installation closed the program"
xdotool mousemove $((wx + 400)) $((wy + 368)) click 1
for _ in $(seq 200); do
  kill -0 "$prog_pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$prog_pid" 2>/dev/null && fail "the exit button did not end the program"
wait "$prog_pid"
rc=$?
prog_pid=
((rc == 0)) || fail "exit status $rc after the exit button"
[[ -e $work_folder ]] && fail "the work folder $work_folder is still there"

# The unattended mode over the same release: the files bit-exact, no work folder left.
mkdir -p "$work/dest"
dest=$(winepath -w "$work/dest" 2>/dev/null)
# Runs killed before (a failed test ends the program from outside) may have left theirs.
temp_root=$(dirname "$work_folder")
before=$(find "$temp_root" -maxdepth 1 -name 'vinst-*' | sort)
(cd "$work/demo" && env -u DISPLAY wine ./Install.exe --unattended --dest "$dest" 2>"$work/err") | sed 's/\r$//' >"$work/log"
rc=${PIPESTATUS[0]}
((rc == 0)) || fail "--unattended: exit status $rc"
grep -q '^Vesk Installer: Install complete$' "$work/log" || fail "--unattended: no completion line"
diff -r "$work/demo-source/expected/$folder" "$work/dest/$folder" >"$work/diff.txt" 2>&1 ||
  { cat "$work/diff.txt"; fail "--unattended: the installed files differ from the release's"; }
left=$(comm -13 <(echo "$before") <(find "$temp_root" -maxdepth 1 -name 'vinst-*' | sort))
[[ -z $left ]] || fail "--unattended: a work folder was left: $left"
echo "ok: --unattended installed bit-exact, $(find "$work/dest/$folder" | wc -l) files and folders"
echo "MEASURE wine-first-frame-ms $first_ms"
echo "PASS: the shaped window, its light, an installation through the window, a clean exit and --unattended under Wine"
