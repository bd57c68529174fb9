#!/usr/bin/env bash
# Starts vexa in the run folder. File names relative to the caller's folder
# (cartridges that exist, and the values of the file options) are made absolute
# first, so that they still name the user's files once the program runs in the
# run folder. Without a cartridge of the user's own, our demo cartridge is
# started.
set -euo pipefail
exe=${1:?usage: run.sh VEXA RUN_DIR DEMO_ROM [ARGS...]}
run_dir=${2:?usage: run.sh VEXA RUN_DIR DEMO_ROM [ARGS...]}
demo=${3:?usage: run.sh VEXA RUN_DIR DEMO_ROM [ARGS...]}
shift 3
args=()
cartridges=0
takes_value=0
for a in "$@"; do
  if [ "$takes_value" = file ]; then
    # A file option's value names a file in the caller's folder, even one that
    # does not exist yet (a state file to save).
    args+=("$(realpath -m -- "$a")")
    takes_value=0
  elif [ "$takes_value" = plain ]; then
    args+=("$a")
    takes_value=0
  elif [[ "$a" == -* ]]; then
    args+=("$a")
    case "$a" in
      -diska|-diskb|-tape|-state) takes_value=file ;;
      -ram|-vram|-rom|-buffer|-filter|-scale|-joystick) takes_value=plain ;;
    esac
  else
    if [ -e "$a" ]; then args+=("$(realpath -- "$a")"); else args+=("$a"); fi
    cartridges=$((cartridges + 1))
  fi
done
if [ "$cartridges" = 0 ] && [ -f "$demo" ]; then
  args+=("$demo")
fi
cd "$run_dir"
exec "$exe" ${args[@]+"${args[@]}"}
