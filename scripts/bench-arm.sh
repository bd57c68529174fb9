#!/usr/bin/env bash
# Instructions per emulated frame of the ARM build (qemu-arm with our counting
# plugin) and of the desktop build (callgrind), on a table of workloads, and
# the instructions of start-up. A frame's figure is
# (count for START+FRAMES frames - count for START frames) / FRAMES, so that
# start-up and the C-BIOS boot are left out. The ARM figures are also split
# between the frames that are drawn and those that are skipped (two frames
# per update: every second one is drawn), and by part of the program (the
# code each instruction lies in, by function name), each part given per
# frame as all / drawn / skipped.
#
#   bench-arm.sh ARM_BUILD_DIR X86_BUILD_DIR PLUGIN.so
set -euo pipefail
arm_build=$(cd "${1:?usage: bench-arm.sh ARM_BUILD_DIR X86_BUILD_DIR PLUGIN.so}" && pwd)
x86_build=$(cd "${2:?usage: bench-arm.sh ARM_BUILD_DIR X86_BUILD_DIR PLUGIN.so}" && pwd)
plugin=$(realpath "${3:?usage: bench-arm.sh ARM_BUILD_DIR X86_BUILD_DIR PLUGIN.so}")
START=${START:-240}
FRAMES=${FRAMES:-360}
qemu=(qemu-arm -L "${QEMU_LD_PREFIX:-/usr/arm-linux-gnueabi}")
nm=${ARM_NM:-arm-linux-gnueabi-nm}
# ROWS=REGEX runs only the workloads whose names match; X86=0 leaves out
# the desktop counts.
ROWS=${ROWS:-}
have_callgrind=0
if [ "${X86:-1}" != 0 ] && command -v valgrind >/dev/null 2>&1; then have_callgrind=1; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The parts of the program by function name (first match wins), as address
# ranges of the ARM program for the counting plugin; code outside every
# range (the C library, start-up) is "other".
"$nm" -C --defined-only -S -n "$arm_build/vexa-headless" | awk '
  $3 ~ /^[tTwW]$/ && NF >= 4 {
    name = $0; sub(/^[^ ]+ [^ ]+ [^ ]+ /, "", name)
    part = ""
    if (name ~ /Opll/) part = "opll"
    else if (name ~ /MsxAudio|Adpcm|AudioSlot|AudioChannel/) part = "msx-audio"
    else if (name ~ /Psg/) part = "psg"
    else if (name ~ /Scc/) part = "scc"
    else if (name ~ /MixBlock|Sound|StepClock|RenderBefore|Wav/) part = "mixer"
    else if (name ~ /Sprite|RowsOf|Collision/) part = "sprites"
    else if (name ~ /ComposeFrame|ShowFrame|DrawMessage/) part = "compose"
    else if (name ~ /Render|Graphic|Bitmap|Yjk|Text[12]|Multicolour|ColourPair|LineStart/) part = "render"
    else if (name ~ /Command|TransferStep|BlockStep|SearchStep|LineStep/) part = "command"
    else if (name ~ /Vdp|FrameStart/) part = "vdp"
    # The slice end (its argument is the processor record) goes by its name.
    else if (name ~ /MachineSliceEnd/) part = "bus"
    else if (name ~ /ProcessorRun|Execute|Z80/) part = "z80"
    else if (name ~ /Memory|Port|Mapper|Ppi|Rtc|Slot|RamSegment|MachineSliceEnd|PollForQuit/) part = "bus"
    if (part != "" && $2 !~ /^0+$/) print $1, $2, part
  }' >"$work/parts"
parts_order="z80 bus vdp command render sprites compose mixer psg scc opll msx-audio other"

# Each run starts from a fresh copy of the build's run folder; the ARM run
# leaves the plugin's counts in $work/count-FRAMES.
arm_run() { # frames options...
  local frames=$1; shift
  rm -rf "$work/arm" && cp -r "$arm_build/run" "$work/arm"
  (cd "$work/arm" && "${qemu[@]}" \
     -plugin "$plugin,outfile=$work/count-$frames,parts=$work/parts$frame_marks" \
     "$arm_build/vexa-headless" --time 2026-01-01T00:00:00 --frames "$frames" "$@" >/dev/null 2>&1)
}
arm_count() { # frames options...
  arm_run "$@"
  awk '$1 == "instructions" { print $2 }' "$work/count-$1"
}
symbol_address() { # pattern
  "$nm" -C --defined-only "$arm_build/vexa-headless" | awk -v p="$1" 'index($0, p) && !found { print $1; found = 1 }'
}
frame_address=$(symbol_address "(anonymous namespace)::FrameStart()")
shown_address=$(symbol_address " ShowFrame()")
frame_marks=""
if [ -n "$frame_address" ] && [ -n "$shown_address" ]; then
  frame_marks=",frame=$frame_address,shown=$shown_address"
else
  echo "bench-arm: FrameStart or ShowFrame not found in the ARM program: no drawn and skipped figures" >&2
fi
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

# From the plugin's counts of the two ARM runs: the drawn and skipped
# frames' figures, then each part's, per frame in millions.
frame_split() { # first last -> "drawn skipped"
  awk -v n="$FRAMES" '
    FNR == 1 { run++ }
    $1 == "frames" { frames[run, "drawn"] = $3; frames[run, "skipped"] = $5 }
    $1 == "drawn" || $1 == "skipped" { count[run, $1] = $2 }
    END {
      for (i = 0; i < 2; i++) {
        kind = i ? "skipped" : "drawn"
        f = frames[2, kind] - frames[1, kind]
        printf "%s ", (f > 0 ? sprintf("%.3f", (count[2, kind] - count[1, kind]) / f / 1e6) : "?")
      }
    }' "$1" "$2"
}
part_split() { # first last
  awk -v n="$FRAMES" -v order="$parts_order" '
    FNR == 1 { run++ }
    $1 == "frames" { frames[run, "drawn"] = $3; frames[run, "skipped"] = $5 }
    $1 == "part" { all[run, $2] = $3 }
    $1 == "drawn-part" { part[run, "drawn", $2] = $3 }
    $1 == "skipped-part" { part[run, "skipped", $2] = $3 }
    END {
      fd = frames[2, "drawn"] - frames[1, "drawn"]; fs = frames[2, "skipped"] - frames[1, "skipped"]
      if (fd <= 0 || fs <= 0) exit
      count = split(order, names, " ")
      line = "   "
      for (i = 1; i <= count; i++) {
        p = names[i]
        a = (all[2, p] - all[1, p]) / n / 1e6
        if (a < 0.0005) continue
        line = line sprintf(" %s %.3f/%.3f/%.3f", p, a, (part[2, "drawn", p] - part[1, "drawn", p]) / fd / 1e6,
                            (part[2, "skipped", p] - part[1, "skipped", p]) / fs / 1e6)
      }
      print line
    }' "$1" "$2"
}

printf 'Instructions per emulated frame (frames %d-%d), in millions; ARM also on drawn and skipped frames\n' \
  "$START" $((START + FRAMES))
printf '%-44s %7s %7s %7s %7s   %s\n' workload ARM drawn skipped x86 "goal (ARM / drawn / x86)"
row() { # name arm_goal drawn_goal x86_goal options...
  local name=$1 arm_goal=$2 drawn_goal=$3 x86_goal=$4; shift 4
  if [ -n "$ROWS" ] && ! [[ $name =~ $ROWS ]]; then return; fi
  local arm x86="-" split drawn skipped
  arm=$(per_frame arm_count "$@")
  split=$(frame_split "$work/count-$START" "$work/count-$((START + FRAMES))")
  read -r drawn skipped <<<"$split"
  if [ $have_callgrind -eq 1 ]; then x86=$(per_frame x86_count "$@"); fi
  printf '%-44s %7s %7s %7s %7s   %s / %s / %s%s%s%s\n' "$name" "$arm" "$drawn" "$skipped" "$x86" "$arm_goal" \
    "${drawn_goal:--}" "${x86_goal:--}" "$(over "$arm" "$arm_goal")" "$(over "$drawn" "$drawn_goal")" \
    "$(over "$x86" "$x86_goal")"
  part_split "$work/count-$START" "$work/count-$((START + FRAMES))"
}
z80=$arm_build/z80
row "idle C-BIOS (MSX2+)" 1.0 "" ""
row "roms/bench" 1.0 "" "" "$z80/bench_busy.bin"
row "demo (roms/demo)" 1.0 "" "" "$z80/vexa_demo.bin"
row "roms/bench -msxmusic -msxaudio --wav" 1.0 "" 0.4 -msxmusic -msxaudio --wav out.wav "$z80/bench_busy.bin"
row "roms/bench -msxmusic -msxaudio, no listener" 1.0 "" 0.7 -msxmusic -msxaudio "$z80/bench_busy.bin"
# The worst cases, one cartridge of roms/bench each, sound captured.
row "everything at once (bench_all)" 1.0 1.4 "" -msxmusic --wav out.wav "$z80/bench_all.bin"
row "nine MSX-MUSIC channels (bench_fm9)" 0.6 "" "" -msxmusic --wav out.wav "$z80/bench_fm9.bin"
row "six channels + rhythm (bench_fm_rhythm)" 0.6 "" "" -msxmusic --wav out.wav "$z80/bench_fm_rhythm.bin"
row "SCREEN 12 picture (bench_yjk)" 0.5 "" "" --wav out.wav "$z80/bench_yjk.bin"
row "SCREEN 4 scroller, sprites (bench_scroll)" 0.6 "" "" --wav out.wav "$z80/bench_scroll.bin"

if [ -n "$ROWS" ]; then exit 0; fi
arm_start=$(millions "$(arm_count 1)")
x86_start="-"
if [ $have_callgrind -eq 1 ]; then x86_start=$(millions "$(x86_count 1)"); fi
printf '\nInstructions of start-up and one frame (idle C-BIOS), in millions\n'
printf '%-44s %10s %10s   %s / -%s\n' "start-up" "$arm_start" "$x86_start" 20 "$(over "$arm_start" 20)"
if [ $have_callgrind -eq 0 ]; then echo "(no x86 figures: valgrind is not installed, or X86=0)"; fi
