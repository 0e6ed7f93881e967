#!/usr/bin/env bash
# `cmake --install` into a staging root (DESTDIR) under a prefix of its own, then the
# installed tree moved elsewhere: vesk-pack still finds the installer program of its
# own tree without --installer, and a copy of vesk-pack with no installer beside it
# finds none (never the build folder's).
#   run_install_layout.sh BUILD_DIR
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix=/opt/vesk-layout
DESTDIR=$work/root cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
tree=$work/root$prefix
for file in bin/vesk-ace bin/vesk-pack lib/vesk/Install share/man/man1/vesk-ace.1 share/man/man1/vesk-pack.1 \
  share/bash-completion/completions/vesk-ace share/bash-completion/completions/vesk-pack; do
  [[ -f $tree/$file ]] || fail "$prefix/$file is not installed"
done
for program in bin/vesk-ace bin/vesk-pack lib/vesk/Install; do
  [[ -x $tree/$program ]] || fail "$prefix/$program is not executable"
done
unexpected=$(cd "$tree" && find . -type f | sed 's|^\./||' | grep -vxE \
  'bin/vesk-(ace|pack)|lib/vesk/Install|share/man/man1/vesk-(ace|pack)\.1|share/bash-completion/completions/vesk-(ace|pack)')
[[ -z $unexpected ]] || fail "the install holds more than the programs, pages and completions: $unexpected"
[[ -z $(find "$work/root" -mindepth 1 -maxdepth 1 ! -name opt) ]] || fail "files outside the prefix: $(ls "$work/root")"
echo "ok: installed under DESTDIR and the prefix"

# Moved: the tree's own installer is found from vesk-pack's place. A marker stands in
# for it, so that no other Install can pass for it.
mv "$tree" "$work/moved"
printf 'the moved tree'"'"'s installer\n' >"$work/moved/lib/vesk/Install"
mkdir -p "$work/input/App"
echo "data" >"$work/input/App/file.txt"
"$work/moved/bin/vesk-pack" --quiet --out "$work/release" --archive app "$work/input/App" >"$work/out" 2>&1 ||
  { cat "$work/out"; fail "the moved vesk-pack did not build the release"; }
cmp -s "$work/release/Install" "$work/moved/lib/vesk/Install" ||
  fail "the moved vesk-pack did not copy its own tree's installer"
echo "ok: a moved tree's vesk-pack ships its own installer"

# A copy alone: no installer anywhere near it, and it says so.
mkdir -p "$work/alone"
cp "$work/moved/bin/vesk-pack" "$work/alone/"
"$work/alone/vesk-pack" --quiet --out "$work/release-alone" --archive app "$work/input/App" >"$work/out" 2>&1 ||
  { cat "$work/out"; fail "vesk-pack without an installer did not build the release"; }
grep -q 'no installer program found' "$work/out" || fail "vesk-pack did not say it found no installer"
[[ ! -e $work/release-alone/Install ]] || fail "a vesk-pack with no installer near it shipped one"
echo "PASS: install layout, DESTDIR, prefix and a moved tree"
