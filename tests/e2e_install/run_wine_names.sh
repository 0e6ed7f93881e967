#!/usr/bin/env bash
# Names beyond ASCII on Windows, under Wine and with no display:
#  - vesk-pack.exe packs a release given by such names on its command line (sources in
#    "Données 日本/", an archive named "Relé", the output folder "Relé 日本/"), whose
#    archives hold entries named beyond ASCII;
#  - Install.exe --unattended, started in "Relé 日本/", installs it into a destination
#    named "Zielordner Ü 日本" bit-exact (the archives' own top folder inside it);
#  - vesk-ace.exe packs and unpacks a folder given by such names bit-exact.
# Every name reaches the programs as the wide command line Wine makes of it.
#
#   run_wine_names.sh --build BUILD_DIR --wine-run cmake/wine-run
set -u

build= wine_run=
while (($#)); do
  case $1 in
    --build) build=$2 ;;
    --wine-run) wine_run=$2 ;;
    *) echo "unknown argument $1"; exit 2 ;;
  esac
  shift 2
done

for tool in wine winepath; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
# Wine reads the names of its command line in the locale's character set.
export LC_ALL=C.UTF-8
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  [[ -f $work/out ]] && { echo "--- output"; cat "$work/out"; echo "--- errors"; cat "$work/err"; }
  exit 1
}
win() { winepath -w "$1" 2>/dev/null; }
# run PROGRAM.exe ARGS...: runs it under Wine, output in out/err without CRs; sets rc.
run() {
  "$wine_run" "$@" >"$work/out.raw" 2>"$work/err.raw"
  rc=$?
  sed 's/\r$//' "$work/out.raw" >"$work/out"
  sed 's/\r$//' "$work/err.raw" >"$work/err"
}

for exe in tools/demo_release/vesk-demo-files data/music/vesk-modgen tools/vesk_pack/vesk-pack \
  tools/vesk_ace/vesk-ace src/app/Install; do
  [[ -f $build/$exe.exe ]] || fail "$build/$exe.exe is not built"
done

# The release's files: the demo application, and beside it files and a folder named
# beyond ASCII, so that the archives hold such entries.
src="$work/Données 日本"
mkdir -p "$src"
run "$build/tools/demo_release/vesk-demo-files.exe" "$(win "$src")"
((rc == 0)) || fail "vesk-demo-files: exit status $rc"
run "$build/data/music/vesk-modgen.exe" "$(win "$src/Mélodie.mod")"
((rc == 0)) || fail "vesk-modgen: exit status $rc"
app_folder=$(ls "$src/app")
app="$src/app/$app_folder"
mkdir -p "$app/Été 日本/Ünterordner"
printf 'accents and CJK: été, 日本\r\n' >"$app/Été 日本/Ünterordner/Lisez-moi ÀÉÎ.txt"
head -c 70000 /dev/urandom >"$app/Été 日本/データ.bin"
printf 'Σκηνή\r\n' >"$app/Σκηνή.txt"
printf 'patched\r\n' >"$src/crack/$app_folder/Été 日本.txt"
mkdir -p "$work/expected"
cp -a "$src/app/." "$work/expected/"
cp -a "$src/crack/." "$work/expected/"

release="$work/Relé 日本"
run "$build/tools/vesk_pack/vesk-pack.exe" --quiet --out "$(win "$release")" --archive Relé --name "Relé 日本" \
  --folder "Jeu 日本" --nfo "$(win "$src/vesk.nfo")" --music "$(win "$src/Mélodie.mod")" --volume-size 512K \
  --crack "$(win "$src/crack/$app_folder")" --installer "$(win "$build/src/app/Install.exe")" "$(win "$app")"
((rc == 0)) || fail "vesk-pack: exit status $rc"
[[ -f $release/Relé.ace && -f $release/Relé.c00 && -f $release/Install.exe ]] ||
  fail "the release lacks Relé.ace, its volumes or Install.exe: $(ls "$release")"
echo "ok: vesk-pack.exe packed a release named beyond ASCII ($(ls "$release" | wc -l) files)"

# Installed unattended from the release's own folder into a destination named beyond
# ASCII: every file bit-exact.
dest="$work/Zielordner Ü 日本"
mkdir -p "$dest"
cd "$release" || fail "no release folder"
run ./Install.exe --unattended --dest "$(win "$dest")"
((rc == 0)) || fail "Install.exe --unattended: exit status $rc"
grep -q '^Vesk Installer: Install complete$' "$work/out" || fail "no completion line"
diff -r "$work/expected/$app_folder" "$dest/$app_folder" >"$work/diff.txt" 2>&1 ||
  { cat "$work/diff.txt"; fail "the installed files differ from the release's"; }
echo "ok: Install.exe --unattended installed bit-exact, $(find "$dest/$app_folder" | wc -l) files and folders"

# vesk-ace.exe with such names on its command line: the archive, the folder packed and
# the folder it is unpacked into.
cd "$work" || fail "no work folder"
run "$build/tools/vesk_ace/vesk-ace.exe" a -y -ep1 "Archivé 日本.ace" "Données 日本/app"
((rc == 0)) || fail "vesk-ace a: exit status $rc"
mkdir -p "Sortie 日本"
run "$build/tools/vesk_ace/vesk-ace.exe" x -y "$(win "$work/Archivé 日本.ace")" "$(win "$work/Sortie 日本")\\"
((rc == 0)) || fail "vesk-ace x: exit status $rc"
diff -r "$src/app" "$work/Sortie 日本/app" >"$work/diff.txt" 2>&1 ||
  { cat "$work/diff.txt"; fail "the files vesk-ace.exe unpacked differ from those it packed"; }
echo "ok: vesk-ace.exe packed and unpacked a folder named beyond ASCII bit-exact"
echo "PASS: names beyond ASCII in vesk-pack.exe, Install.exe --unattended and vesk-ace.exe under Wine"
