#!/usr/bin/env bash
# Checks that the source tree's dependencies go one way: a file includes only
# headers of its own layer and of the layers below it.
#
#   1 support, memory   file loading, messages, configuration record, host
#                       interface; slots, pages and RAM
#   2 cpu               the processor (ports, slice ends, traps through hooks)
#   3 devices           video, sound, cartridge, media, devices
#   4 ports             the port map that dispatches to the devices
#   5 machine           start-up, the hooks' wiring, input, state files
#   6 front ends        src/frontend, tools/, fuzz/
#
# Usage: check-layers.sh [TOP]  (TOP: the repository, default the parent of
# this script's folder). Prints every include that points upwards, or into a
# folder of no layer, and exits 1 when there is one.
set -u

top=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$top" || exit 2

layer_of() {
  case "$1" in
    support | memory) echo 1 ;;
    cpu) echo 2 ;;
    video | sound | cartridge | media | devices) echo 3 ;;
    ports) echo 4 ;;
    machine) echo 5 ;;
    frontend | headless | cpm | fuzz) echo 6 ;;
    *) echo "" ;;
  esac
}

# The folder a file belongs to: src/<folder>/..., tools/<folder>/... or fuzz/...
folder_of() {
  [[ $1 == fuzz/* ]] && echo fuzz && return
  local rest=${1#*/}
  echo "${rest%%/*}"
}

status=0
checked=0
while IFS= read -r file; do
  checked=$((checked + 1))
  own_folder=$(folder_of "$file")
  own=$(layer_of "$own_folder")
  if [ -z "$own" ]; then
    echo "$file: the folder '$own_folder' belongs to no layer (add it to $0)"
    status=1
    continue
  fi
  line_number=0
  while IFS= read -r line; do
    line_number=$((line_number + 1))
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    target=${BASH_REMATCH[1]}
    # A name without a folder is a header beside the file.
    [[ $target == */* ]] || continue
    target_folder=${target%%/*}
    theirs=$(layer_of "$target_folder")
    if [ -z "$theirs" ]; then
      echo "$file:$line_number: includes \"$target\", a folder of no layer"
      status=1
    elif [ "$theirs" -gt "$own" ]; then
      echo "$file:$line_number: includes \"$target\" (layer $theirs, $target_folder) from layer $own ($own_folder)"
      status=1
    fi
  done <"$file"
done < <(for dir in src tools fuzz; do [ -d "$dir" ] && find "$dir" \( -name '*.h' -o -name '*.cpp' \); done | sort)

if [ "$checked" -eq 0 ]; then
  echo "no sources found under $top/src and $top/tools"
  exit 2
fi
if [ "$status" -eq 0 ]; then echo "layers: $checked files, every include points downwards"; fi
exit "$status"
