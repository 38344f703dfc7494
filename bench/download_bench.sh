#!/usr/bin/env bash
# The parallel downloader beside curl and the first-run extraction beside cp -r, on loopback:
# builds a tree of 2 000 files (1 KB to 4 MB, 400 MB in all) with download_bench and shellpack,
# serves it with devserver's CDN, then prints the minimum and median wall and CPU time of each,
# with the ratios of the medians, for frames paced at 30 fps (a device), 1000 fps, and back to
# back (the runner's --simulated).
# Usage: bench/download_bench.sh [BUILD_DIR] [RUNS]   (default build/bench, 3 runs; medians)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == "--help" || "${1:-}" == "-h" ]]; then
  sed -n '2,7p' "$0" | sed 's/^# //'
  exit 0
fi
build=${1:-build/bench}
runs=${2:-3}
bench=$build/bench/download_bench
devserver=$build/apps/devserver/devserver
shellpack=$build/apps/shellpack/shellpack
for tool in "$bench" "$devserver" "$shellpack"; do
  [[ -x "$tool" ]] || { echo "download_bench: no $tool (build the bench preset first)" >&2; exit 2; }
done
command -v curl >/dev/null || { echo "download_bench: curl is missing (apt-get install curl)" >&2; exit 2; }

work=$(mktemp -d)
server=""
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$bench" tree "$work/src" 2000 400
"$shellpack" cdn "$work/src" "$work/out" >/dev/null
cat >"$work/cdn.json" <<JSON
{"cdn": {"hosts": [{"name": "a", "root": "out/cdn"}]}}
JSON
"$devserver" --config "$work/cdn.json" --log "$work/requests.log" >"$work/ready" &
server=$!
for _ in $(seq 100); do grep -q "devserver ready" "$work/ready" 2>/dev/null && break; sleep 0.1; done
port=$(grep -o 'cdn=127.0.0.1:[0-9]*' "$work/ready" | cut -d: -f2)
[[ -n "$port" ]] || { echo "download_bench: devserver did not start" >&2; exit 1; }
find "$work/out" -type f -exec cat {} + >/dev/null  # warm the page cache for every reader

"$bench" download "http://127.0.0.1:$port/assets/Norvax/" "$work/out/cdn/StreamingAssets/files.txt" "$work" \
  --runs "$runs" --fps 30 --fps 1000 --fps 0
"$bench" extract "$work/out/packaged/StreamingAssets" "$work" --runs "$runs" --fps 30 --fps 1000 --fps 0
echo
echo "goals: download at 30 fps wall/curl <= 1.1 and cpu/curl <= 1, unpaced cpu/curl <= 1; extraction at 30 fps wall/cp <= 1.2"
