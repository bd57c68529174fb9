#!/usr/bin/env bash
# Runs every fuzz target of a fuzzing build for SECONDS each, on a working
# corpus in the build folder seeded from fuzz/corpus/<target>/. Stops at the
# first target that fails and says where its failing input is: once the
# fault is mended, that input goes into fuzz/regressions/<target>/.
#
# Usage: run-fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
build=${1:?usage: run-fuzz.sh BUILD_DIR SECONDS}
seconds=${2:?usage: run-fuzz.sh BUILD_DIR SECONDS}
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$build" && pwd)"

targets=(cartridge state disk tape command_line dos_kernel settings)
for target in "${targets[@]}"; do
  program="$build/fuzz/fuzz_$target"
  corpus="$build/fuzz-corpus/$target"
  artifacts="$build/fuzz-artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  echo "fuzz: $target for $seconds s"
  # Cartridge and disk inputs hold whole images: allow more than the default 4 KB.
  max_len=4096
  case "$target" in cartridge | disk | dos_kernel) max_len=65536 ;; esac
  seeds=("$top/fuzz/corpus/$target")
  [ -d "$top/fuzz/regressions/$target" ] && seeds+=("$top/fuzz/regressions/$target")
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$program" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -max_len="$max_len" \
    -print_final_stats=0 -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}" \
    >"$build/fuzz-$target.log" 2>&1; then
    tail -n 60 "$build/fuzz-$target.log"
    echo "fuzz: $target failed; its input is in $artifacts/ (the log is $build/fuzz-$target.log)"
    exit 1
  fi
  grep -E '^#[0-9]+ +DONE' "$build/fuzz-$target.log" | tail -n 1 || true
done
echo "fuzz: every target ran for $seconds s without a failure"
