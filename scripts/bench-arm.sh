#!/usr/bin/env bash
# Instructions per emulated frame of the ARM build (qemu-arm with our counting
# plugin) and of the desktop build (callgrind), on a table of workloads, and
# the instructions of start-up. A frame's figure is
# (count for START+FRAMES frames - count for START frames) / FRAMES, so that
# start-up and the C-BIOS boot are left out.
#
#   bench-arm.sh ARM_BUILD_DIR X86_BUILD_DIR PLUGIN.so
set -euo pipefail
arm_build=$(cd "${1:?usage: bench-arm.sh ARM_BUILD_DIR X86_BUILD_DIR PLUGIN.so}" && pwd)
x86_build=$(cd "${2:?usage: bench-arm.sh ARM_BUILD_DIR X86_BUILD_DIR PLUGIN.so}" && pwd)
plugin=$(realpath "${3:?usage: bench-arm.sh ARM_BUILD_DIR X86_BUILD_DIR PLUGIN.so}")
START=${START:-240}
FRAMES=${FRAMES:-360}
qemu=(qemu-arm -L "${QEMU_LD_PREFIX:-/usr/arm-linux-gnueabi}")
have_callgrind=0
if command -v valgrind >/dev/null 2>&1; then have_callgrind=1; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each run starts from a fresh copy of the build's run folder.
arm_count() { # frames options...
  local frames=$1; shift
  rm -rf "$work/arm" && cp -r "$arm_build/run" "$work/arm"
  (cd "$work/arm" && "${qemu[@]}" -plugin "$plugin,outfile=$work/count" \
     "$arm_build/vexa-headless" --time 2026-01-01T00:00:00 --frames "$frames" "$@" >/dev/null 2>&1)
  awk '$1 == "instructions" { print $2 }' "$work/count"
}
x86_count() { # frames options...
  local frames=$1; shift
  rm -rf "$work/x86" && cp -r "$x86_build/run" "$work/x86"
  (cd "$work/x86" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
     "$x86_build/vexa-headless" --time 2026-01-01T00:00:00 --frames "$frames" "$@" 2>&1 >/dev/null |
     awk '/Collected :/ { print $NF }')
}
per_frame() { # counter options...
  local counter=$1; shift
  local first last
  first=$("$counter" "$START" "$@")
  last=$("$counter" $((START + FRAMES)) "$@")
  if [ -z "$first" ] || [ -z "$last" ]; then echo "?"; return; fi
  awk -v a="$first" -v b="$last" -v n="$FRAMES" 'BEGIN { printf "%.3f", (b - a) / n / 1e6 }'
}
millions() { # count
  if [ -z "$1" ]; then echo "?"; else awk -v c="$1" 'BEGIN { printf "%.1f", c / 1e6 }'; fi
}
over() { # figure goal
  awk -v f="$1" -v g="$2" 'BEGIN { if (g != "" && f != "?" && f + 0 > g + 0) print "  over" }'
}

printf 'Instructions per emulated frame (frames %d-%d), in millions\n' "$START" $((START + FRAMES))
printf '%-44s %10s %10s   %s\n' workload ARM x86 "goal (ARM / x86)"
row() { # name arm_goal x86_goal options...
  local name=$1 arm_goal=$2 x86_goal=$3; shift 3
  local arm x86="-"
  arm=$(per_frame arm_count "$@")
  if [ $have_callgrind -eq 1 ]; then x86=$(per_frame x86_count "$@"); fi
  printf '%-44s %10s %10s   %s / %s%s%s\n' "$name" "$arm" "$x86" "$arm_goal" "${x86_goal:--}" \
    "$(over "$arm" "$arm_goal")" "$(over "$x86" "$x86_goal")"
}
z80=$arm_build/z80
row "idle C-BIOS (MSX2+)" 1.0 ""
row "roms/bench" 1.0 "" "$z80/bench_busy.bin"
row "demo (roms/demo)" 1.0 "" "$z80/vexa_demo.bin"
row "roms/bench -msxmusic -msxaudio --wav" 1.0 0.7 -msxmusic -msxaudio --wav out.wav "$z80/bench_busy.bin"
row "roms/bench -msxmusic -msxaudio, no listener" 1.0 0.7 -msxmusic -msxaudio "$z80/bench_busy.bin"

arm_start=$(millions "$(arm_count 1)")
x86_start="-"
if [ $have_callgrind -eq 1 ]; then x86_start=$(millions "$(x86_count 1)"); fi
printf '\nInstructions of start-up and one frame (idle C-BIOS), in millions\n'
printf '%-44s %10s %10s   %s / -%s\n' "start-up" "$arm_start" "$x86_start" 20 "$(over "$arm_start" 20)"
if [ $have_callgrind -eq 0 ]; then echo "(valgrind is not installed: no x86 figures)"; fi
