#!/usr/bin/env bash
# montage.sh FRAMES_DIR: contact sheets (intro.png, install.png, nfo.png) of the
# frames written by vesk_render_presets, 5 x 5 presets each, labelled.
set -euo pipefail
dir=$1
for scene in intro install nfo; do
  args=()
  for i in $(seq 1 25); do args+=(-label "vesk_$i" "$dir/${scene}_vesk_$i.bmp"); done
  /usr/bin/montage -background '#202020' -fill white -pointsize 11 "${args[@]}" -tile 5x5 -geometry +2+2 "$dir/$scene.png"
done
