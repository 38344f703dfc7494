#!/usr/bin/env bash
# Game-server round trips on loopback: starts devserver's game half (no faults), then
# round_trip_bench sends request 1001 and waits for reply 1002 COUNT times through the
# shell's SocketClient and through a bare blocking asio client, and prints round trips per
# second of each with the ratio (best and median of RUNS runs) and the goal.
# Usage: bench/round_trip.sh [BUILD_DIR] [RUNS] [COUNT]   (default build/bench, 5 runs, 2000)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == "--help" || "${1:-}" == "-h" ]]; then
  sed -n '2,6p' "$0" | sed 's/^# //'
  exit 0
fi
build=${1:-build/bench}
runs=${2:-5}
count=${3:-2000}
bench=$build/bench/round_trip_bench
devserver=$build/apps/devserver/devserver
for tool in "$bench" "$devserver"; do
  [[ -x "$tool" ]] || { echo "round_trip: no $tool (build the bench preset first)" >&2; exit 2; }
done

work=$(mktemp -d)
server=""
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/game.json" <<JSON
{"game": {"replies": {"1001": {"uid": 7, "name": "demo"}}}}
JSON
"$devserver" --config "$work/game.json" --log "$work/requests.log" >"$work/ready" &
server=$!
for _ in $(seq 100); do grep -q "devserver ready" "$work/ready" 2>/dev/null && break; sleep 0.1; done
game=$(grep -o 'game=[^ ]*' "$work/ready" | cut -d= -f2)
[[ -n "$game" ]] || { echo "round_trip: devserver did not start" >&2; cat "$work/requests.log" >&2; exit 1; }

"$bench" "$game" --count "$count" --runs "$runs"
