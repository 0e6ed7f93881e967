#!/bin/sh
# The size/speed frontier: the writer's levels beside the compressors people
# use, on the benchmark's made sets. Prints one table: per set and program,
# the compressed size and the processor time (user + system, one thread).
# Usage: frontier.sh BUILD_DIR [WORK_DIR]
# Programs that are not installed are left out. The external programs get a
# tar of each set (one stream); ours archive the set's folder, plain and solid
# (solid is the one stream the others compress).
# The format's dictionary is 4 MiB at most, against xz -6's 8 MiB and
# zstd -19's 8 MiB window: on sets larger than 4 MiB that alone decides.
set -eu
build=$(cd "${1:?usage: frontier.sh BUILD_DIR [WORK_DIR]}" && pwd)
work=${2:-$(mktemp -d)}
bench=$build/bench/ace_writer/ace_writer_bench
ace=$build/tools/vesk_ace/vesk-ace
mkdir -p "$work/sets"
"$bench" export "$work/sets"

cpu() { # seconds of processor time of the command, its output to $work/out
  /usr/bin/time -f '%U %S' -o "$work/time" "$@" >"$work/out" 2>/dev/null
  awk '{ printf "%.2f", $1 + $2 }' "$work/time"
}

printf '%-11s %-10s %12s %12s %9s\n' set program original size cpu-s
for dir in "$work"/sets/*/; do
  set=$(basename "$dir")
  tar cf "$work/set.tar" -C "$dir" .
  original=$(stat -c %s "$work/set.tar")
  for program in "gzip -6" "bzip2 -9" "xz -3" "xz -6" "zstd -3" "zstd -19" "7z -mx5"; do
    name=${program%% *}
    command -v "$name" >/dev/null 2>&1 || continue
    if [ "$name" = 7z ]; then
      rm -f "$work/set.7z"
      seconds=$(cpu 7z a -mmt1 "${program#* }" "$work/set.7z" "$work/set.tar")
      size=$(stat -c %s "$work/set.7z")
    else
      seconds=$(cpu sh -c "$program -c '$work/set.tar' > '$work/packed'")
      size=$(stat -c %s "$work/packed")
    fi
    printf '%-11s %-10s %12s %12s %9s\n' "$set" "$program" "$original" "$size" "$seconds"
  done
  for solid in "" "-s"; do
    for level in 1 2 3 4 5; do
      rm -f "$work/set.ace"
      seconds=$(cpu sh -c "cd '$dir' && '$ace' a -q -y -m$level $solid -mt1 '$work/set.ace' .")
      size=$(stat -c %s "$work/set.ace")
      printf '%-11s %-10s %12s %12s %9s\n' "$set" "ours -m$level$solid" "$original" "$size" "$seconds"
    done
  done
done
