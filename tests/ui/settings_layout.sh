#!/usr/bin/env bash
# The settings window's layout under GTK on a private Xvfb display: every control inside
# its tab and clear of its siblings on every tab (checked by the program itself), with
# a screenshot of each tab kept in OUT_DIR. Exit 77 (skipped) when the X tools are missing.
set -u
prog=$1
out_dir=$2
source "$(dirname "${BASH_SOURCE[0]}")/../lib/xvfb.sh"
require_x_tools

start_private_display "$out_dir"

SHOT_DIR="$work" "$prog" >"$work/log" 2>"$work/err" &
prog_pid=$!
shot=1
for _ in $(seq 400); do
  if grep -q "^tab $shot\$" "$work/log"; then
    import -window root "$work/root.png" && "$convert" "$work/root.png" -crop 420x260+30+30 +repage "$out_dir/settings_tab$shot.png"
    touch "$work/shot$shot"
    shot=$((shot + 1))
  fi
  if [[ -z ${keys_sent:-} ]] && grep -q '^keys$' "$work/log"; then
    keys_sent=1
    settings=$(xdotool search --name '^bumpmapping by tobrik' | head -n1)
    xdotool windowfocus --sync "$settings" key alt+a
  fi
  grep -q '^done' "$work/log" && break
  kill -0 "$prog_pid" 2>/dev/null || break
  sleep 0.05
done
wait "$prog_pid"
rc=$?
prog_pid=
cat "$work/log"
grep -E 'CRITICAL|WARNING' "$work/err" && { echo "FAIL: GTK complained"; exit 1; }
[[ $rc -eq 0 ]] || { echo "FAIL: the settings window's layout has faults (exit $rc)"; cat "$work/err"; exit 1; }
((shot == 4)) || { echo "FAIL: only $((shot - 1)) tabs were photographed"; exit 1; }
echo "PASS: every control of the settings window inside its tab and clear of the others; screenshots in $out_dir"
