#!/usr/bin/env bash
# How much of one host core the paced program uses at real time: runs vexa
# on the demo cartridge under its own Xvfb for a while and divides the CPU
# time it used (user + system, from /proc/PID/stat) by the wall time.
#
# Usage: bench/paced_cpu.sh [BUILD] [SECONDS] [vexa options...]
#   BUILD    the build folder (default build), with vexa, run/ and z80/
#   SECONDS  how long to measure (default 10), after 2 s of start-up
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
shift $(($# > 2 ? 2 : $#))

command -v Xvfb >/dev/null || { echo "Xvfb is not installed (scripts/install-deps.sh)"; exit 2; }
work=$(mktemp -d)
vexa=
xvfb=
stop() {
  # vexa first (it shuts down on SIGTERM), then its display.
  [ -n "$vexa" ] && kill "$vexa" 2>/dev/null && wait "$vexa" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
cp -r "$build/run/." "$work/"

# Xvfb picks a free display and writes its number once it accepts connections.
exec 3<> >(:)
Xvfb -displayfd 3 -screen 0 640x480x16 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 20 display <&3 || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 2; }

cd "$work"
DISPLAY=":$display" SDL_AUDIODRIVER=dummy "$build/vexa" "$@" "$build/z80/vexa_demo.bin" >vexa.log 2>&1 &
vexa=$!
sleep 2
kill -0 $vexa 2>/dev/null || { echo "vexa ended early:"; cat vexa.log; exit 2; }

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$vexa/stat"; }
start_cpu=$(cpu_ticks)
start_wall=$(date +%s.%N)
sleep "$seconds"
end_cpu=$(cpu_ticks)
end_wall=$(date +%s.%N)

awk -v c0="$start_cpu" -v c1="$end_cpu" -v w0="$start_wall" -v w1="$end_wall" -v hz="$ticks" 'BEGIN {
  cpu = (c1 - c0) / hz; wall = w1 - w0
  printf "vexa paced: %.2f s of CPU in %.2f s of wall time, %.1f%% of one core\n", cpu, wall, 100 * cpu / wall
}'
