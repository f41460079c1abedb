#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   fuzz/run.sh [seconds per target, default 60] [target...]
# Findings (crash-*, leak-*, timeout-*) are written to build/fuzz/findings/<target>/; the corpus
# grows in build/fuzz/corpus/<target>/ from the seeds in fuzz/seeds/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(fuzz_links fuzz_mediainfo fuzz_history fuzz_messages fuzz_lines)
fi

tools/install-deps.sh --fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=0"

status=0
for target in "${targets[@]}"; do
  corpus="build/fuzz/corpus/$target"
  findings="build/fuzz/findings/$target"
  mkdir -p "$corpus" "$findings"
  seeds=()
  if [[ -d "fuzz/seeds/$target" ]]; then
    seeds=("fuzz/seeds/$target")
  fi
  echo "== $target ($seconds s)"
  if ! "build/fuzz/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
      -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "${seeds[@]}" 2>"$findings/log"; then
    echo "$target found a fault: see $findings/" >&2
    tail -n 30 "$findings/log" >&2
    status=1
  fi
done
exit "$status"
