#!/usr/bin/env bash
# Game-server round trips on loopback: starts devserver's game half (no faults), then
# round_trip_bench sends request 1001 and waits for reply 1002 COUNT times through the
# shell's SocketClient and through a bare blocking asio client, and prints round trips per
# second of each with the ratio (best and median of RUNS runs) and the goal. The client and
# the server are pinned to two cores of their own (ROUND_TRIP_CORES="CLIENT SERVER", default
# the last two), so neither steals the other's core and the runs compare.
# Usage: bench/round_trip.sh [BUILD_DIR] [RUNS] [COUNT]   (default build/bench, 5 runs, 2000)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == "--help" || "${1:-}" == "-h" ]]; then
  sed -n '2,8p' "$0" | sed 's/^# //'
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

client_pin=()
server_pin=()
if command -v taskset >/dev/null; then
  read -r client_core server_core <<<"${ROUND_TRIP_CORES:-$(( $(nproc) - 2 )) $(( $(nproc) - 1 ))}"
  if [[ -n "${client_core:-}" && -n "${server_core:-}" && "$client_core" != "$server_core" && "$client_core" -ge 0 ]]; then
    client_pin=(taskset -c "$client_core")
    server_pin=(taskset -c "$server_core")
    echo "round trips: client on core $client_core, server on core $server_core"
  fi
fi
[[ ${#client_pin[@]} -gt 0 ]] || echo "round trips: not pinned (no taskset, or ROUND_TRIP_CORES names one core)"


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
"${server_pin[@]}" "$devserver" --config "$work/game.json" --log "$work/requests.log" >"$work/ready" &
server=$!
for _ in $(seq 100); do grep -q "devserver ready" "$work/ready" 2>/dev/null && break; sleep 0.1; done
game=$(grep -o 'game=[^ ]*' "$work/ready" | cut -d= -f2)
[[ -n "$game" ]] || { echo "round_trip: devserver did not start" >&2; cat "$work/requests.log" >&2; exit 1; }

"${client_pin[@]}" "$bench" "$game" --count "$count" --runs "$runs"
