#!/usr/bin/env bash
# Installs what the app needs, builds an optimised build, and launches Vidlark.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh

cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/src/vidlark "$@"
