#!/usr/bin/env bash
# The parallel downloader beside curl and the first-run extraction beside cp -r, on loopback:
# builds a tree of 2 000 files (1 KB to 4 MB, 400 MB in all) with download_bench and shellpack,
# serves it with devserver's CDN, then prints the minimum and median wall and CPU time of each,
# with the ratios of the medians, for frames paced at 30 fps (a device), 1000 fps, and back to
# back (the runner's --simulated); then the download through the real gameshell at 30 fps and
# at --speed 100. TREE_FILES and TREE_MB in the environment make a smaller tree.
# Usage: bench/download_bench.sh [BUILD_DIR] [RUNS]   (default build/bench, 3 runs; medians)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == "--help" || "${1:-}" == "-h" ]]; then
  sed -n '2,8p' "$0" | sed 's/^# //'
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

gameshell=$build/apps/gameshell/gameshell
work=$(mktemp -d)
server=""
servers=()
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

"$bench" tree "$work/src" ${TREE_FILES:-2000} ${TREE_MB:-400}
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

# The same download through the real gameshell: a first run whose package holds one small
# file, so the update fetches all 2 000 (its downloader reports the wall time it took), beside
# curl timed here over the same URLs.
if [[ -x "$gameshell" ]]; then
  mkdir -p "$work/pkg"
  echo x >"$work/pkg/readme.abpk"
  "$shellpack" cdn "$work/src" "$work/out2" --packaged-src "$work/pkg" >/dev/null
  cat >"$work/cdn2.json" <<JSON
{"cdn": {"hosts": [{"name": "a", "root": "out2/cdn"}]}}
JSON
  "$devserver" --config "$work/cdn2.json" --log "$work/requests2.log" >"$work/ready2" &
  servers+=($!)
  for _ in $(seq 100); do grep -q "devserver ready" "$work/ready2" 2>/dev/null && break; sleep 0.1; done
  cdn2=$(grep -o 'cdn=127.0.0.1:[0-9]*' "$work/ready2" | cut -d= -f2)
  cat >"$work/gateway.json" <<JSON
{"gateway": {"status": {"*": {"*": {"r_ver": "10005", "ver": "1.0.0", "res_ver": 31, "cdn_dir": "Norvax",
  "cdn_domain": ["http://$cdn2"]}}}}}
JSON
  "$devserver" --config "$work/gateway.json" --log "$work/requests3.log" >"$work/ready3" &
  servers+=($!)
  for _ in $(seq 100); do grep -q "devserver ready" "$work/ready3" 2>/dev/null && break; sleep 0.1; done
  gateway=$(grep -o 'gateway=127.0.0.1:[0-9]*' "$work/ready3" | cut -d= -f2)
  echo "{\"address\": \"http://$gateway\", \"enableLog\": 1}" >"$work/meta.json"
  stats() { sort -n | awk '{ v[NR] = $1 } END { printf "%8.3f %8.3f", v[1], v[int((NR + 1) / 2)] }'; }
  curl_runs=()
  for _ in $(seq "$runs"); do
    rm -rf "$work/curl"
    t0=$(date +%s%N)
    curl --silent --no-progress-meter --fail --create-dirs --parallel --parallel-max 5 --config "$work/curl.cfg"
    curl_runs+=("$(awk -v a="$t0" -v b="$(date +%s%N)" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')")
  done
  rm -rf "$work/curl"
  curl_median=$(printf '%s\n' "${curl_runs[@]}" | stats | awk '{ print $2 }')
  echo
  echo "download of ${TREE_FILES:-2000} files through gameshell, its downloader's own wall time ($runs runs; seconds)"
  printf '%-34s %8s %8s %8s\n' "" "min wall" "med wall" "wall/x"
  printf '%-34s %s %8.2f\n' "x = curl --parallel-max 5" "$(printf '%s\n' "${curl_runs[@]}" | stats)" 1
  for mode in "--frame-rate 30" "--speed 100"; do
    times=()
    for _ in $(seq "$runs"); do
      rm -rf "$work/gsdata"
      # shellcheck disable=SC2086
      "$gameshell" --content "$work/out2/packaged/StreamingAssets" --data "$work/gsdata" --platform android \
        --meta "$work/meta.json" $mode >/dev/null 2>"$work/gs.err" &
      shell=$!
      for _ in $(seq 3000); do
        grep -q 'ag_update_res_complete' "$work/gs.err" 2>/dev/null && break
        kill -0 "$shell" 2>/dev/null || break
        sleep 0.1
      done
      kill "$shell" 2>/dev/null || true
      wait "$shell" 2>/dev/null || true
      t=$(grep -o 'ag_update_res_complete_1.0__[0-9.]*' "$work/gs.err" | head -1 | sed 's/.*__//')
      [[ -n "$t" ]] || { echo "download_bench: gameshell $mode did not download every file" >&2; tail -20 "$work/gs.err" >&2; exit 1; }
      times+=("$t")
    done
    row=$(printf '%s\n' "${times[@]}" | stats)
    ratio=$(awk -v m="$(echo "$row" | awk '{ print $2 }')" -v c="$curl_median" 'BEGIN { printf "%.2f", m / c }')
    goal=""
    [[ $mode == "--frame-rate 30" ]] && goal=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.1 ? "  goal wall <= 1.1: met" : "  goal wall <= 1.1: missed") }')
    printf '%-34s %s %8s%s\n' "gameshell $mode" "$row" "$ratio" "$goal"
  done
fi
echo
echo "goals: download at 30 fps wall/curl <= 1.1 and cpu/curl <= 1, unpaced cpu/curl <= 1; extraction at 30 fps wall/cp <= 1.2"
