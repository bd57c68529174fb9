#!/usr/bin/env bash
# Starts vexa in the run folder. Arguments that name existing files relative to
# the caller's folder are made absolute first, so that they still name the
# user's files once the program runs in the run folder.
set -euo pipefail
exe=${1:?usage: run.sh VEXA RUN_DIR [ARGS...]}
run_dir=${2:?usage: run.sh VEXA RUN_DIR [ARGS...]}
shift 2
args=()
for a in "$@"; do
  if [[ "$a" != -* && -e "$a" ]]; then
    args+=("$(realpath -- "$a")")
  else
    args+=("$a")
  fi
done
cd "$run_dir"
exec "$exe" "${args[@]}"
