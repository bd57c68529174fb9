#!/usr/bin/env bash
# Fills a run folder with the free C-BIOS system ROMs under the file names that
# start-up loads, plus our own ROMs when they have been built.
set -euo pipefail
dir=${1:?usage: make-run-folder.sh DIR [Z80_BUILD_DIR]}
z80=${2:-}
cbios=/usr/share/cbios
mkdir -p "$dir"
put() { # source name
  if [ -f "$1" ]; then cp -f "$1" "$dir/$2"; fi
}
put "$cbios/cbios_main_msx1.rom" msx.rom
put "$cbios/cbios_main_msx2.rom" msx2.rom
put "$cbios/cbios_sub.rom" msx2ext.rom
put "$cbios/cbios_main_msx2+.rom" msx2p.rom
put "$cbios/cbios_sub.rom" msx2pext.rom
put "$cbios/cbios_music.rom" fmpac.rom
if [ -n "$z80" ]; then
  put "$z80/disk_boot.bin" disk.rom
fi
