#!/usr/bin/env bash
# Install --unattended over the demo release, with no display at all:
#  - a whole installation: exit 0, every file in place with its bytes, nothing left in
#    the temporary folder;
#  - again into the same folder: the files exist, are kept, exit 1; with --overwrite,
#    exit 0;
#  - a missing volume stops it with the prompt's message and exit 1;
#  - a crack.ace that fails its CRC check: exit 1, the file and the archive named;
#  - a folder with nothing to install: exit 2; a usage error: exit 2; --help: exit 0;
#  - SIGTERM: exit 143 (128 + 15), no partial files, no work folder.
#
#   run_unattended.sh --build BUILD_DIR --make-release make_release.sh
set -u

build= make_release=
while (($#)); do
  case $1 in
    --build) build=$2 ;;
    --make-release) make_release=$2 ;;
    *) echo "unknown argument $1"; exit 2 ;;
  esac
  shift 2
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  [[ -f $work/out ]] && { echo "--- output"; cat "$work/out"; echo "--- errors"; cat "$work/err"; }
  exit 1
}

"$make_release" --out "$work/demo" --tools "$build" >"$work/make-demo.log" 2>&1 ||
  { cat "$work/make-demo.log"; fail "the demo release could not be made"; }
folder=$("$build/tools/demo_release/vesk-demo-files" --info | sed -n 's/^folder=//p')
mkdir -p "$work/tmp" "$work/home"

# unattended RELEASE [ARGS...]: runs Install --unattended there with no display; sets rc.
unattended() {
  local release=$1
  shift
  (cd "$release" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" TMPDIR="$work/tmp" \
    ./Install --unattended "$@" >"$work/out" 2>"$work/err")
  rc=$?
  [[ -z $(ls -A "$work/tmp") ]] || fail "the temporary folder keeps $(ls -A "$work/tmp")"
}
expect_rc() {  # expect_rc CODE WHAT
  [[ $rc -eq $1 ]] || fail "$2: exit status $rc, expected $1"
}

# A whole installation into the home folder (the default).
unattended "$work/demo"
expect_rc 0 "installation"
grep -q '^Vesk Installer: Install complete$' "$work/out" || fail "no completion line"
grep -q '^Progress: ' "$work/out" || fail "no progress lines"
diff -r "$work/demo-source/expected/$folder" "$work/home/$folder" >"$work/diff.txt" 2>&1 ||
  { cat "$work/diff.txt"; fail "the installed files differ from the release's"; }
[[ -z $(find "$work/home" -name '.vesk-partial*') ]] || fail "partial files were left"
echo "ok: installed bit-exact, $(find "$work/home/$folder" | wc -l) files and folders"

# The same again: the files are there, kept, and the status says so; --overwrite replaces.
echo "mine" >"$work/home/$folder/REGISTERED.txt"
unattended "$work/demo" --dest "$work/home"
expect_rc 1 "existing files"
grep -q '^Kept existing file' "$work/out" || fail "kept files are not reported"
[[ $(cat "$work/home/$folder/REGISTERED.txt") == mine ]] || fail "an existing file was replaced without --overwrite"
unattended "$work/demo" --dest "$work/home" --overwrite
expect_rc 0 "--overwrite"
diff -r "$work/demo-source/expected/$folder" "$work/home/$folder" >/dev/null 2>&1 ||
  fail "--overwrite did not restore the release's files"
echo "ok: existing files kept (1), replaced with --overwrite (0)"

# A missing volume stops the installation.
cp -a "$work/demo" "$work/short"
rm "$work/short/sfp24.c01"
unattended "$work/short" --dest "$work/dest-short"
expect_rc 1 "missing volume"
grep -q 'sfp24.c01" not found! Press OK to retry or Cancel to abort.' "$work/out" ||
  fail "the missing volume's prompt is not shown"
grep -q 'Install complete' "$work/out" && fail "a release with a missing volume was reported complete"
echo "ok: missing volume (1)"

# A crack.ace whose data fail their check fails the run, naming the archive and the file.
cp -a "$work/demo" "$work/badcrack"
crack="$work/badcrack/crack.ace"
at=$(($(stat -c %s "$crack") / 2))  # inside the packed data of its largest file
byte=$(od -An -tu1 -j "$at" -N1 "$crack" | tr -d ' ')
printf "\\$(printf '%03o' $((byte ^ 0x55)))" | dd of="$crack" bs=1 seek="$at" conv=notrunc status=none
unattended "$work/badcrack" --dest "$work/dest-badcrack"
expect_rc 1 "damaged crack.ace"
grep -q '^Failed: .* in .*crack.ace (CRC-check error)$' "$work/out" || fail "the failed file of crack.ace is not named"
grep -q '^Done\.$' "$work/out" && fail "a release whose crack.ace failed was reported done"
echo "ok: damaged crack.ace (1)"

# Nothing to install, usage errors, help.
mkdir -p "$work/empty"
cp "$work/demo/Install" "$work/empty/"
unattended "$work/empty" --dest "$work/dest-empty"
expect_rc 2 "empty folder"
grep -q 'No ACE files found/VESK.NFO not found.' "$work/out" || fail "the refusal is not shown"
(cd "$work/demo" && env -u DISPLAY ./Install --unattended --bogus >"$work/out" 2>"$work/err")
rc=$?
expect_rc 2 "unknown option"
grep -q -- "--bogus" "$work/err" || fail "the unknown option is not named"
(cd "$work/demo" && env -u DISPLAY ./Install --help >"$work/out" 2>"$work/err")
rc=$?
expect_rc 0 "--help"
grep -q -- '--unattended' "$work/out" || fail "--help does not describe the unattended mode"
echo "ok: refused (2), usage error (2), help (0)"

# SIGTERM: stopped where it is, cleaned up, 128 + 15. The signal goes in once the work
# folder exists (the installation is under way); a run that finished first is repeated,
# as is one that the signal reached only after its completion line (a busy machine).
for attempt in 1 2 3 4 5; do
  rm -rf "$work/dest-signal"
  (cd "$work/demo" && exec env -u DISPLAY HOME="$work/home" TMPDIR="$work/tmp" \
    ./Install --unattended --dest "$work/dest-signal" >"$work/out" 2>"$work/err") &
  pid=$!
  for _ in $(seq 5000); do
    [[ -n $(ls -A "$work/tmp") ]] && break
    kill -0 "$pid" 2>/dev/null || break
  done
  kill -STOP "$pid" 2>/dev/null
  kill -TERM "$pid" 2>/dev/null
  kill -CONT "$pid" 2>/dev/null
  wait "$pid"
  rc=$?
  [[ $rc -eq 0 ]] || grep -q 'Install complete' "$work/out" || break
done
expect_rc 143 "SIGTERM"
grep -q 'Install complete' "$work/out" && fail "a run ended by SIGTERM was reported complete"
[[ -z $(ls -A "$work/tmp") ]] || fail "SIGTERM left $(ls -A "$work/tmp") in the temporary folder"
[[ -z $(find "$work" -name '.vesk-partial*') ]] || fail "SIGTERM left partial files"
echo "ok: SIGTERM (143)"

echo "PASS: unattended installation, its statuses and its clean-up"
