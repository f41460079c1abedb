#!/usr/bin/env bash
# Installs what the tests need, builds, and runs the whole test suite headless.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh --tests

werror=OFF
if [[ "${CI:-}" == "true" ]]; then
  werror=ON
fi
cmake --preset dev -DVIDLARK_WERROR="$werror" >/dev/null
cmake --build --preset dev

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
ctest --preset dev -j "$(nproc)" "$@"
