#!/bin/sh
# Peak memory (maximum resident set size) of vesk-ace's l, t, x and a on
# archives of 20,000 and 60,000 entries (about 4 and 12 MB) whose comments
# are stored in about 156 bytes each and decode to 32,767.
# Usage: bench/ace_writer/comment_memory.sh [BUILD_DIR] [VESK_ACE]
# (BUILD_DIR default build/release; VESK_ACE default BUILD_DIR/tools/vesk_ace/vesk-ace)
set -eu
build=${1:-build/release}
ace=${2:-$build/tools/vesk_ace/vesk-ace}
make_archive=$build/bench/ace_writer/comment_archive
[ -x /usr/bin/time ] || { echo "comment_memory.sh: needs /usr/bin/time (Debian package time)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

peak() {  # peak resident set of a command in MB; its status may be anything
  /usr/bin/time -v -o "$work/time" "$@" >/dev/null 2>&1 || true
  awk '/Maximum resident set size/ { printf "%.1f", $NF / 1024 }' "$work/time"
}

for entries in 20000 60000; do
  archive=$work/c$entries.ace
  "$make_archive" "$archive" "$entries" >/dev/null
  size=$(awk -v b="$(wc -c <"$archive")" 'BEGIN { printf "%.1f", b / 1048576 }')
  echo "new.txt" >"$work/new.txt"
  cp "$archive" "$work/upd.ace"
  rm -rf "$work/out"
  l=$(peak "$ace" l "$archive")
  t=$(peak "$ace" t "$archive")
  x=$(peak "$ace" x -y "$archive" "$work/out/")
  a=$(peak "$ace" a "$work/upd.ace" "$work/new.txt")
  echo "comment-memory $entries entries ($size MB): l $l MB, t $t MB, x $x MB, a $a MB"
done
