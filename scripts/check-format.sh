#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as the committed
# .clang-format says (clang-format 14, as Debian 12 ships it). Prints the
# places that differ and exits 1 when there are any; `clang-format -i FILE`
# mends a file.
#
# Usage: check-format.sh [TOP]  (TOP: the repository, default the parent of
# this script's folder).
set -u

top=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$top" || exit 2

formatter=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null 2>&1; then
    formatter=$candidate
    break
  fi
done
if [ -z "$formatter" ]; then
  echo "clang-format is not installed (scripts/install-deps.sh installs it)"
  exit 2
fi

# The tracked files and new ones not yet added when this is a git checkout,
# else every source file; test fixtures are data, not code of ours.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' |
    grep -v '/fixtures/' | sort -u | while IFS= read -r f; do [ -f "$f" ] && echo "$f"; done)
else
  mapfile -t files < <(find src tools tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -not -path '*/fixtures/*' \
    2>/dev/null | sort)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "no C++ files found under $top"
  exit 2
fi

if ! "$formatter" --dry-run --Werror "${files[@]}"; then
  echo "format: files above differ from .clang-format; run $formatter -i on them"
  exit 1
fi
echo "format: ${#files[@]} files match .clang-format"
