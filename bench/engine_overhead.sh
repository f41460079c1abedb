#!/usr/bin/env bash
# Whole-process comparison on loopback media: N concurrent downloads through the app's engine
# against the same N engine command lines started directly, alternating, several rounds.
#   bench/engine_overhead.sh [build folder] [rounds]
set -euo pipefail
build="${1:-build/release}"
rounds="${2:-3}"
work="$(mktemp -d)"
trap 'kill "${server_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT

ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=640x360:rate=25 \
  -f lavfi -i sine=frequency=440 -t 20 -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
  -c:a aac -shortest "$work/media.mp4"
printf '#!/bin/sh\nexec %s "$@"\n' "$(command -v yt-dlp)" > "$work/engine"
chmod +x "$work/engine"

"$build/bench/bench_media_server" "$work/media.mp4" > "$work/port" &
server_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
url="http://127.0.0.1:$(head -1 "$work/port")/clip-%1.mp4"

for n in 1 20; do
  : > "$work/app"; : > "$work/direct"
  for _ in $(seq "$rounds"); do
    "$build/bench/bench_driver" app "$work/engine" "$n" "$url" >> "$work/app"
    "$build/bench/bench_driver" direct "$work/engine" "$n" "$url" >> "$work/direct"
  done
  paste "$work/app" "$work/direct" | awk -v n="$n" '
    { aw += $1; acpu += $2; achild += $3; dw += $4 }
    END { printf "N=%-3d wall: app %.3fs, direct %.3fs, ratio %.3f | app CPU per download %.1f ms, %.2f%% of the engine CPU\n",
          n, aw / NR, dw / NR, aw / dw, 1000 * acpu / (NR * n), 100 * acpu / achild }'
done
