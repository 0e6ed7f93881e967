#!/usr/bin/env bash
# Packs the demo release into a release folder with the built tools:
#   make_release.sh --out DIR --tools BUILD_DIR [--asset-kib N] [--volume-size SIZE]
#                   [--quality LEVEL] [--installer FILE | --no-installer]
# BUILD_DIR is a configured build tree holding vesk-demo-files, vesk-modgen and
# vesk-pack (and Install, copied into the release unless told otherwise).
# The release's source files stay beside it in DIR-source/ (app/, crack/, the NFO
# and the module), so that an installed copy can be compared with them.
set -euo pipefail

out=
tools=
asset_kib=
volume_size=768K
quality=normal
installer=
no_installer=0
while (($#)); do
  case $1 in
    --out) out=$2; shift 2 ;;
    --tools) tools=$2; shift 2 ;;
    --asset-kib) asset_kib=$2; shift 2 ;;
    --volume-size) volume_size=$2; shift 2 ;;
    --quality) quality=$2; shift 2 ;;
    --installer) installer=$2; shift 2 ;;
    --no-installer) no_installer=1; shift ;;
    *) echo "make_release.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
[[ -n $out && -n $tools ]] || { echo "usage: make_release.sh --out DIR --tools BUILD_DIR [options]" >&2; exit 2; }

tool() {  # tool PATH: a program built in the build tree (its folder mirrors the source tree)
  [[ -x $tools/$1 ]] || { echo "make_release.sh: $tools/$1 is not built" >&2; exit 1; }
  echo "$tools/$1"
}
gen=$(tool tools/demo_release/vesk-demo-files)
modgen=$(tool data/music/vesk-modgen)
pack=$(tool tools/vesk_pack/vesk-pack)
if ((!no_installer)) && [[ -z $installer ]]; then installer=$(tool src/app/Install); fi

# Only a folder this script made before (or an empty one) is cleared.
if [[ -e $out ]]; then
  if [[ -n $(ls -A "$out") && ! -e $out/Install.bin ]]; then
    echo "make_release.sh: $out exists and is not a demo release; not touching it" >&2
    exit 1
  fi
  rm -rf "$out"
fi
source_dir=$out-source
rm -rf "$source_dir"
mkdir -p "$source_dir"

declare -A info
while IFS='=' read -r key value; do info[$key]=$value; done < <("$gen" --info)

"$gen" "$source_dir" ${asset_kib:+--asset-kib "$asset_kib"}
"$modgen" "$source_dir/starfield.mod"

args=(--out "$out" --archive "${info[archive]}" --name "${info[name]}" --folder "${info[folder]}"
      --intro "${info[intro]}" --nfo "$source_dir/vesk.nfo" --music "$source_dir/starfield.mod"
      --volume-size "$volume_size" --quality "$quality" --crack "$source_dir/crack/${info[folder]}")
if ((no_installer)); then args+=(--no-installer); else args+=(--installer "$installer"); fi
"$pack" "${args[@]}" "$source_dir/app/${info[folder]}" >/dev/null

# What an install must leave in the destination: the application with the
# patch laid over it, as the patch archive is extracted after the main one.
mkdir -p "$source_dir/expected"
cp -a "$source_dir/app/." "$source_dir/expected/"
cp -a "$source_dir/crack/." "$source_dir/expected/"

volumes=$(find "$out" -maxdepth 1 -name "${info[archive]}.*" | wc -l)
echo "demo release: $out ($volumes volume(s) of ${info[archive]}, crack.ace, Install.bin, vesk.nfo)"
