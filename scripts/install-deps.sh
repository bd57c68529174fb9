#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Vexa need
# (clang-format 14 checks the formatting; clang 14 with its libFuzzer runtime
# builds the fuzz targets).
# Runs apt-get update once and installs only what is missing, never the
# packages that a package merely recommends.
#
#   install-deps.sh          the desktop build
#   install-deps.sh --arm    the desktop build and the handheld's cross-build:
#                            the ARM compiler, qemu-arm, GoogleTest's sources,
#                            valgrind (for bench-arm), and the target's libpng
#                            and zlib (Debian's armel packages) unpacked into
#                            $VEXA_ARM_SYSROOT (default /opt/vexa-armel)
set -euo pipefail

arm=0
case "${1:-}" in
  "") ;;
  --arm) arm=1 ;;
  *) echo "usage: install-deps.sh [--arm]" >&2; exit 2 ;;
esac

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl1.2-dev libpng-dev zlib1g-dev libzip-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  cbios pasmo mtools dosfstools xvfb xauth xdotool
  clang-format-14
  clang-14 libclang-rt-14-dev
)
if [ $arm -eq 1 ]; then
  packages+=(g++-arm-linux-gnueabi qemu-user googletest valgrind)
fi

# The target's libraries are unpacked, not installed: Debian 12 has no security
# updates for armel, so libpng16-16:armel is often a different version than the
# desktop's libpng16-16, and multiarch refuses to install the two side by side.
# Static libraries only, so that the programs need nothing at run time beyond
# the cross compiler's own C and C++ libraries.
sysroot=${VEXA_ARM_SYSROOT:-/opt/vexa-armel}
target_packages=(libpng-dev libpng16-16 zlib1g-dev zlib1g)
target_libraries=(usr/lib/arm-linux-gnueabi/libpng16.a usr/lib/arm-linux-gnueabi/libz.a
                  usr/include/png.h usr/include/zlib.h)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

need_sysroot=0
if [ $arm -eq 1 ]; then
  for f in "${target_libraries[@]}"; do
    [ -f "$sysroot/$f" ] || need_sysroot=1
  done
fi

if [ ${#missing[@]} -eq 0 ] && [ $need_sysroot -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)

# armel's package lists come with the one update.
if [ $need_sysroot -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx armel; then
  "${sudo_cmd[@]}" dpkg --add-architecture armel
fi

"${apt[@]}" update -qq
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ $need_sysroot -eq 1 ]; then
  echo "Unpacking the armel libraries into $sysroot: ${target_packages[*]}"
  debs=$(mktemp -d)
  trap 'rm -rf "$debs"' EXIT
  chmod 777 "$debs"   # apt downloads as its own user
  (cd "$debs" && "${apt[@]}" download -qq "${target_packages[@]/%/:armel}")
  "${sudo_cmd[@]}" mkdir -p "$sysroot"
  for deb in "$debs"/*.deb; do
    "${sudo_cmd[@]}" dpkg-deb -x "$deb" "$sysroot"
  done
  # Shared libraries out: the programs link the static ones.
  "${sudo_cmd[@]}" find "$sysroot" -name '*.so*' -delete
  for f in "${target_libraries[@]}"; do
    if [ ! -f "$sysroot/$f" ]; then
      echo "install-deps: $sysroot/$f is missing after unpacking" >&2
      exit 1
    fi
  done
fi
