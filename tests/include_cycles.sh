#!/usr/bin/env bash
# Fails when folders of src/ include each other in a circle, also inside one layer library,
# where the build cannot see it: every "#include "<folder>/..." is an edge from the including
# file's folder to <folder>, and tsort reports a loop.
#   tests/include_cycles.sh <src folder>
set -euo pipefail
src="${1:?usage: include_cycles.sh <src folder>}"
edges="$(cd "$src" && grep -rHoE '^#include "[a-z_]+/' --include='*.cpp' --include='*.h' -- */ |
  sed -E 's#^([a-z_]+)/[^:]*:\#include "([a-z_]+)/#\1 \2#' |
  awk '$1 != $2' | sort -u)"
if ! loop="$(printf '%s\n' "$edges" | tsort 2>&1 >/dev/null)"; then
  printf '%s\nfolders include each other in a circle; edges (includer included):\n%s\n' \
    "$loop" "$edges" >&2
  exit 1
fi
echo "no include cycle between folders"
