#!/usr/bin/env bash
# Starts vexa in the run folder. Arguments that name existing files relative to
# the caller's folder are made absolute first, so that they still name the
# user's files once the program runs in the run folder. Without a cartridge of
# the user's own, our demo cartridge is started.
set -euo pipefail
exe=${1:?usage: run.sh VEXA RUN_DIR DEMO_ROM [ARGS...]}
run_dir=${2:?usage: run.sh VEXA RUN_DIR DEMO_ROM [ARGS...]}
demo=${3:?usage: run.sh VEXA RUN_DIR DEMO_ROM [ARGS...]}
shift 3
args=()
cartridges=0
takes_value=0
for a in "$@"; do
  if [[ "$a" != -* && -e "$a" ]]; then
    args+=("$(realpath -- "$a")")
  else
    args+=("$a")
  fi
  if [ "$takes_value" = 1 ]; then
    takes_value=0
  elif [[ "$a" == -* ]]; then
    case "$a" in
      -diska|-diskb|-tape|-state|-ram|-vram|-rom|-buffer|-filter) takes_value=1 ;;
    esac
  else
    cartridges=$((cartridges + 1))
  fi
done
if [ "$cartridges" = 0 ] && [ -f "$demo" ]; then
  args+=("$demo")
fi
cd "$run_dir"
exec "$exe" ${args[@]+"${args[@]}"}
