#!/usr/bin/env bash
# Runs the ARM build (under qemu-arm) and the desktop build on a table of runs
# and compares, bit for bit, everything each run leaves in its folder:
# screenshots, WAVs, state dumps, state files, disk and tape images, SRAM and
# clock memory, and what the program printed.
#
#   compare-arm.sh ARM_BUILD_DIR X86_BUILD_DIR
#
# Both builds start each run from the same copy of the desktop build's run
# folder and its Z80 programs, so any difference comes from the programs.
set -uo pipefail
usage="usage: compare-arm.sh ARM_BUILD_DIR X86_BUILD_DIR"
arm_build=$(cd "${1:?$usage}" && pwd) || exit 2
x86_build=$(cd "${2:?$usage}" && pwd) || exit 2
qemu=(qemu-arm -L "${QEMU_LD_PREFIX:-/usr/arm-linux-gnueabi}")
# A first build that runs here (a desktop build kept from an earlier commit)
# runs without qemu: the script then compares two desktop builds, as a check
# that a change to the code keeps every output bit for bit.
if "$arm_build/vexa-headless" --version >/dev/null 2>&1; then qemu=(); fi
z80=$x86_build/z80
for program in "$arm_build/vexa-headless" "$arm_build/vexa-cpm" "$x86_build/vexa-headless" "$x86_build/vexa-cpm"; do
  [ -x "$program" ] || { echo "compare-arm: $program is not built" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Files a case starts with, beside the run folder's ROMs.
prepare() { # folder words...
  local folder=$1; shift
  for word in "$@"; do
    local what=${word%%:*} name=${word#*:}
    case $what in
      -) ;;
      # a Z80 program of the build as a cartridge (rom:PROGRAM=NAME) or as a
      # DOS program (com:PROGRAM=NAME.COM)
      rom | com) cp "$z80/${name%%=*}.bin" "$folder/${name#*=}" ;;
      # a Game Master 2 image (64 KB) around the SRAM counter
      gm2) cp "$z80/sram_counter.bin" "$folder/$name" && truncate -s 65536 "$folder/$name" ;;
      # a 720 KB disk whose boot sector is our boot marker program
      bootdisk) cp "$z80/boot_marker.bin" "$folder/$name" && truncate -s 737280 "$folder/$name" ;;
      # an empty 720 KB disk
      blankdisk) truncate -s 737280 "$folder/$name" ;;
      # an empty, writable cassette image
      tape) : >"$folder/$name" ;;
      *) echo "compare-arm: unknown preparation '$word'" >&2; return 1 ;;
    esac
  done
}

# One case: the same headless runs, one after the other, in one folder per
# build; runs are separated by ';' in the table.
compare_case() { # name preparations runs
  local name=$1 preparations=$2 runs=$3 build
  for build in x86 arm; do
    local folder=$work/$build/$name
    mkdir -p "$folder"
    cp -r "$x86_build/run/." "$folder/"
    # shellcheck disable=SC2086
    prepare "$folder" $preparations || return 1
    local program=("$x86_build/vexa-headless")
    [ $build = arm ] && program=("${qemu[@]}" "$arm_build/vexa-headless")
    local i=0 run
    IFS=';' read -ra list <<<"$runs"
    for run in "${list[@]}"; do
      i=$((i + 1))
      # shellcheck disable=SC2086
      (cd "$folder" && timeout 300 "${program[@]}" $run >"run$i.out" 2>&1; echo "exit $?" >>"run$i.out")
    done
  done
  if diff -r "$work/x86/$name" "$work/arm/$name" >"$work/$name.diff"; then
    echo "same  $name ($(find "$work/x86/$name" -type f | wc -l) files)"
  else
    echo "DIFF  $name"
    sed 's/^/      /' "$work/$name.diff" | head -20
    return 1
  fi
}

failed=0
T='--time 2026-06-01T12:00:00'
# name | files to prepare | headless runs
while IFS='|' read -r name preparations runs; do
  name=$(echo "$name" | xargs)
  [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
  compare_case "$name" "$preparations" "${runs//\$T/$T}" || failed=1
done <<'EOF'
msx1-boot        | -                               | $T -msx1 --frames 150 --screenshot shot.png --dump-state dump.txt
msx2-boot        | -                               | $T -msx2 --frames 150 --screenshot shot.png --dump-state dump.txt
msx2plus-boot    | -                               | $T -msx2+ -ram 8 --frames 150 --screenshot shot.png --dump-state dump.txt
msx1-small-vram  | -                               | $T -msx1 -ram 4 -vram 2 --frames 100 --dump-state dump.txt
screen-modes     | rom:screen_modes=modes.rom      | $T -msx2+ --frames 1000 --screenshot-every 25 shots modes.rom
command-engine   | rom:command_draw5=c5.rom rom:command_draw6=c6.rom rom:command_draw7=c7.rom rom:command_draw8=c8.rom | $T --frames 200 --screenshot c5.png c5.rom ; $T --frames 200 --screenshot c6.png c6.rom ; $T --frames 200 --screenshot c7.png c7.rom ; $T --frames 200 --screenshot c8.png --dump-state c8.txt c8.rom
psg-scc-demo     | rom:vexa_demo=demo.rom          | $T --frames 420 --press 150:B:5 --press 200:RIGHT:30 --press 260:UP+LEFT:20 --screenshot shot.png --wav demo.wav demo.rom
stereo-msx1      | rom:vexa_demo=demo.rom          | $T -msx1 -stereo --frames 300 --wav demo.wav demo.rom
fm-tones         | rom:fm_tone_fixture=fm.rom      | $T -msxmusic -msxaudio -stereo --frames 200 --wav fm.wav fm.rom
fm-busy          | rom:bench_busy=busy.rom         | $T -msxmusic -msxaudio --frames 300 --wav busy.wav --screenshot busy.png busy.rom
fm-music         | rom:fm_music_fixture=music.rom  | $T -msxmusic -msxaudio --frames 640 --wav music.wav --dump-state dump.txt music.rom
psg-tone         | rom:tone_fixture=tone.rom       | $T -msx2 --frames 150 --wav tone.wav tone.rom
ports            | rom:vdp_probe=vdp.rom rom:msx_audio_probe=audio.rom rom:clock_probe=clock.rom | $T --frames 200 --dump-state dump.txt vdp.rom ; $T -msxaudio --frames 600 audio.rom ; $T --frames 500 clock.rom
joystick         | rom:frontend_joystick=joy.rom   | $T --frames 200 --press 100:UP:20 --press 130:A+B:10 --screenshot shot.png --dump-state dump.txt joy.rom
gm2-sram         | gm2:gm2.rom                     | $T --frames 200 -rom 6 gm2.rom ; $T --frames 200 -rom 6 gm2.rom
boot-disk        | bootdisk:boot.dsk blankdisk:other.dsk | $T --frames 200 -diska boot.dsk -diska other.dsk --dump-state dump.txt ; $T -msx1 --frames 200 -diska boot.dsk ; $T --frames 400 --press 150:R+VOLDOWN:2 --press 170:R+START:2 -diska boot.dsk -diska other.dsk --screenshot shot.png
blank-disk       | blankdisk:blank.dsk             | $T --frames 500 --press 300:R+A:10 --dump-state dump.txt -diska blank.dsk
dos1-program     | com:dos1_functions=DOS1FN.COM   | $T --frames 600 --time 2026-06-01T12:00:00 --dump-state dump.txt DOS1FN.COM
dos2-program     | com:dos2_functions=DOS2FN.COM   | $T --frames 600 --time 2026-06-01T12:00:00 --dump-state dump.txt DOS2FN.COM
tape             | tape:empty.cas                  | $T --frames 120 -tape empty.cas --dump-state dump.txt
tape-block       | rom:tape_block=tape.rom tape:t.cas | $T --frames 300 -tape t.cas --dump-state dump.txt tape.rom
state            | rom:bench_busy=GAME.ROM         | $T --frames 120 --dump-state whole.txt --screenshot whole.png --save-state whole.sta GAME.ROM ; $T --frames 60 --save-state GAME.sta GAME.ROM ; $T --frames 60 --dump-state resumed.txt --screenshot resumed.png --save-state resumed.sta GAME.ROM
state-key        | rom:vexa_demo=demo.rom          | $T --frames 300 --press 250:R+L:2 --wav before.wav demo.rom ; $T --frames 100 --wav after.wav --screenshot after.png demo.rom
EOF

# The processor alone: the exerciser prints the same verdict.
for build in x86 arm; do
  program=("$x86_build/vexa-cpm")
  [ $build = arm ] && program=("${qemu[@]}" "$arm_build/vexa-cpm")
  timeout 300 "${program[@]}" "$z80/exerciser.bin" >"$work/cpm-$build.out" 2>/dev/null
  echo "exit $?" >>"$work/cpm-$build.out"
done
if cmp -s "$work/cpm-x86.out" "$work/cpm-arm.out" && grep -q "all passed" "$work/cpm-arm.out"; then
  echo "same  exerciser ($(head -1 "$work/cpm-arm.out"))"
else
  echo "DIFF  exerciser"
  diff "$work/cpm-x86.out" "$work/cpm-arm.out" | head -20
  failed=1
fi

if [ $failed -ne 0 ]; then
  echo "compare-arm: the ARM build differs from the desktop build"
  exit 1
fi
echo "compare-arm: the ARM build's output is the desktop build's, bit for bit"
