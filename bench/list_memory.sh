#!/usr/bin/env bash
# Peak memory of the runner for large resource lists: gameshell's first run (nothing packaged,
# so every listed file is to be downloaded) against devserver's gateway and CDN, with a CDN
# list of 1 entry (the baseline), of 100 000 entries, and of 50 MB of unique entries. The
# peak (VmHWM) is read once the downloader holds the whole run, then the runner is stopped.
# Goals: 100 000 entries <= 64 MB over the baseline; the 50 MB list <= 4 x its size.
# Usage: bench/list_memory.sh [BUILD_DIR]   (default build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == "--help" || "${1:-}" == "-h" ]]; then
  sed -n '2,7p' "$0" | sed 's/^# //'
  exit 0
fi
build=${1:-build/bench}
gameshell=$build/apps/gameshell/gameshell
devserver=$build/apps/devserver/devserver
for tool in "$gameshell" "$devserver"; do
  [[ -x "$tool" ]] || { echo "list_memory: no $tool (build first)" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A list of n lines like "ui/p0000123.abpk|<32 hex digits>|<size>", or of about bytes bytes.
make_list() {  # make_list FILE COUNT
  awk -v n="$2" 'BEGIN { for (i = 0; i < n; i++) printf "ui/p%07d.abpk|%08x%08x%08x%08x|%d\n", i, i, i * 7, i * 13, i * 31, 1000 + i % 90000 }' >"$1"
}

# Starts devserver with the config file; prints its ready line.
start_server() {  # start_server CONFIG READY_FILE
  "$devserver" --config "$1" --log "$work/requests.log" >"$2" &
  pids+=($!)
  for _ in $(seq 200); do grep -q "devserver ready" "$2" 2>/dev/null && return 0; sleep 0.05; done
  echo "list_memory: devserver did not start" >&2
  exit 1
}

mkdir -p "$work/cdn/StreamingAssets" "$work/packaged"
: >"$work/packaged/files.txt"
cat >"$work/cdn.json" <<JSON
{"cdn": {"hosts": [{"name": "a", "root": "cdn"}]}}
JSON
start_server "$work/cdn.json" "$work/cdn.ready"
cdn=$(grep -o 'cdn=127.0.0.1:[0-9]*' "$work/cdn.ready" | cut -d= -f2)
cat >"$work/gateway.json" <<JSON
{"gateway": {"status": {"*": {"*": {"r_ver": "10005", "ver": "1.0.0", "res_ver": 31, "cdn_dir": "Norvax",
  "cdn_domain": ["http://$cdn"]}}}}}
JSON
start_server "$work/gateway.json" "$work/gateway.ready"
gateway=$(grep -o 'gateway=127.0.0.1:[0-9]*' "$work/gateway.ready" | cut -d= -f2)
# "enableLog" lets the downloader's start line ("allLoadInfos:") through.
echo "{\"address\": \"http://$gateway\", \"enableLog\": 1}" >"$work/meta.json"

# Runs the first run on the CDN's current list; prints the peak resident memory in KiB.
peak_kib() {
  rm -rf "$work/data"
  "$gameshell" --content "$work/packaged" --data "$work/data" --platform android --meta "$work/meta.json" \
    --frame-rate 100 2>"$work/shell.err" >/dev/null &
  local shell=$!
  pids+=("$shell")
  local ok=0
  for _ in $(seq 1200); do
    if grep -q "allLoadInfos:" "$work/shell.err" 2>/dev/null; then ok=1; break; fi
    kill -0 "$shell" 2>/dev/null || break
    sleep 0.05
  done
  sleep 0.5
  local hwm
  hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$shell/status" 2>/dev/null || echo 0)
  kill "$shell" 2>/dev/null || true
  wait "$shell" 2>/dev/null || true
  if [[ $ok -ne 1 ]]; then
    echo "list_memory: the runner did not start the download" >&2
    tail -20 "$work/shell.err" >&2
    exit 1
  fi
  echo "$hwm"
}

list=$work/cdn/StreamingAssets/files.txt
make_list "$list" 1
base=$(peak_kib)
make_list "$list" 100000
hundred=$(peak_kib)
hundred_bytes=$(wc -c <"$list")
# 50 MB of lines of that shape (every name differs).
line_bytes=$(( hundred_bytes / 100000 ))
make_list "$list" $(( 50 * 1000 * 1000 / line_bytes ))
big_bytes=$(wc -c <"$list")
big=$(peak_kib)

mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
printf '%-34s %10s %14s\n' "resource list" "peak MB" "over baseline"
printf '%-34s %10s %14s\n' "1 entry (baseline)" "$(mb "$base")" "-"
printf '%-34s %10s %14s  %s\n' "$(awk -v b="$hundred_bytes" 'BEGIN { printf "100 000 entries (%.1f MB)", b / 1e6 }')" \
  "$(mb "$hundred")" "$(mb $(( hundred - base )))" \
  "$(awk -v d=$(( hundred - base )) 'BEGIN { print (d / 1024 <= 64 ? "meets target (64 MB)" : "ABOVE TARGET (64 MB)") }')"
printf '%-34s %10s %14s  %s\n' "$(awk -v b="$big_bytes" 'BEGIN { printf "%.1f MB of unique entries", b / 1e6 }')" \
  "$(mb "$big")" "$(mb $(( big - base )))" \
  "$(awk -v d=$(( big - base )) -v b="$big_bytes" 'BEGIN { r = d * 1024 / b; printf "%.2f x the list, %s", r, (r <= 4 ? "meets target (4 x)" : "ABOVE TARGET (4 x)") }')"
