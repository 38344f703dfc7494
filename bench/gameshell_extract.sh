#!/usr/bin/env bash
# First-run extraction through the real gameshell beside cp -r: builds a package of 2 000 files
# (1 KB to 4 MB, 400 MB in all) with download_bench and shellpack, serves the version check with
# devserver, then runs gameshell on an empty data folder at 30 fps and at --speed 100 (unpaced).
# Wall is the time between the shell's "extraction begins" and "update begins" log lines; CPU
# is the whole gameshell process up to the second line (start-up included). Prints the minimum
# and median of each, the ratios of the medians to cp -r, and a met/missed line per goal.
# TREE_FILES and TREE_MB in the environment make a smaller tree.
# Usage: bench/gameshell_extract.sh [BUILD_DIR] [RUNS]   (default build/bench, 3 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == "--help" || "${1:-}" == "-h" ]]; then
  sed -n '2,9p' "$0" | sed 's/^# //'
  exit 0
fi
build=${1:-build/bench}
runs=${2:-3}
bench=$build/bench/download_bench
devserver=$build/apps/devserver/devserver
shellpack=$build/apps/shellpack/shellpack
gameshell=$build/apps/gameshell/gameshell
for tool in "$bench" "$devserver" "$shellpack" "$gameshell"; do
  [[ -x "$tool" ]] || { echo "gameshell_extract: no $tool (build the bench preset first)" >&2; exit 2; }
done

work=$(mktemp -d)
server=""
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$bench" tree "$work/src" "${TREE_FILES:-2000}" "${TREE_MB:-400}" >/dev/null
"$shellpack" cdn "$work/src" "$work/out" >/dev/null
content=$work/out/packaged/StreamingAssets
# The version check answers; the update after the extraction finds no CDN, which ends nothing
# measured here.
cat >"$work/gateway.json" <<JSON
{"gateway": {"status": {"*": {"*": {"r_ver": "10005", "ver": "1.0.0", "res_ver": 31, "cdn_dir": "Norvax",
  "cdn_domain": ["http://127.0.0.1:9"]}}}}}
JSON
"$devserver" --config "$work/gateway.json" --log "$work/requests.log" >"$work/ready" &
server=$!
for _ in $(seq 100); do grep -q "devserver ready" "$work/ready" 2>/dev/null && break; sleep 0.1; done
gateway=$(grep -o 'gateway=127.0.0.1:[0-9]*' "$work/ready" | cut -d= -f2)
[[ -n "$gateway" ]] || { echo "gameshell_extract: devserver did not start" >&2; exit 1; }
sed "s#\"testGateway\": *\"[^\"]*\"#\"testGateway\": \"http://$gateway\"#" apps/gameshell/environments.json \
  >"$work/environments.json"
find "$content" -type f -exec cat {} + >/dev/null  # warm the page cache for both readers

tick=$(getconf CLK_TCK)
# One run: prints "wall cpu" in seconds, or fails.
once() {
  rm -rf "$work/data"
  rm -f "$work/err"
  mkfifo "$work/err"
  "$gameshell" --content "$content" --data "$work/data" --environments "$work/environments.json" "$@" \
    >/dev/null 2>"$work/err" &
  local shell=$! began="" line result=""
  while IFS= read -r line; do
    case $line in
      *开始释放资源*) began=$EPOCHREALTIME ;;
      *启动更新流程*)
        local ended=$EPOCHREALTIME
        local cpu
        cpu=$(awk -v t="$tick" '{ sub(/.*\) /, ""); printf "%.3f", ($12 + $13) / t }' "/proc/$shell/stat")
        result=$(awk -v a="$began" -v b="$ended" -v c="$cpu" 'BEGIN { printf "%.4f %s", b - a, c }')
        break
        ;;
    esac
  done < <(grep --line-buffered -E '开始释放资源|启动更新流程' <"$work/err")
  kill "$shell" 2>/dev/null || true
  wait "$shell" 2>/dev/null || true
  [[ -n "$result" && -n "$began" ]] || { echo "gameshell_extract: gameshell $* did not extract" >&2; return 1; }
  echo "$result"
}
# "min med" of a column of numbers.
stats() { sort -n | awk '{ v[NR] = $1 } END { printf "%8.3f %8.3f", v[1], v[int((NR + 1) / 2)] }'; }

cp_wall=() cp_cpu=()
for _ in $(seq "$runs"); do
  rm -rf "$work/copy"
  read -r w u s < <({ /usr/bin/time -f "%e %U %S" cp -r "$content" "$work/copy" 2>&1 >/dev/null; } | tail -1)
  cp_wall+=("$w")
  cp_cpu+=("$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.3f", u + s }')")
done
rm -rf "$work/copy"
cp_w=$(printf '%s\n' "${cp_wall[@]}" | stats)
cp_c=$(printf '%s\n' "${cp_cpu[@]}" | stats)

echo "first-run extraction of ${TREE_FILES:-2000} files through gameshell ($runs runs; seconds)"
printf '%-30s %8s %8s %8s %8s %8s %8s\n' "" "min wall" "med wall" "min cpu" "med cpu" "wall/x" "cpu/x"
printf '%-30s %s %s %8.2f %8.2f\n' "x = cp -r" "$cp_w" "$cp_c" 1 1
for mode in "--frame-rate 30" "--speed 100"; do
  walls=() cpus=()
  for _ in $(seq "$runs"); do
    # shellcheck disable=SC2086
    read -r w c < <(once $mode) || true
    [[ -n "${c:-}" ]] || exit 1
    walls+=("$w")
    cpus+=("$c")
  done
  w=$(printf '%s\n' "${walls[@]}" | stats)
  c=$(printf '%s\n' "${cpus[@]}" | stats)
  wr=$(awk -v a="${w##* }" -v b="${cp_w##* }" 'BEGIN { printf "%.2f", a / b }')
  cr=$(awk -v a="${c##* }" -v b="${cp_c##* }" 'BEGIN { printf "%.2f", a / b }')
  if [[ $mode == "--speed 100" ]]; then
    goal=$(awk -v w="$wr" -v c="$cr" 'BEGIN { print "  goal wall <= 1.2 cpu <= 1.2: " (w <= 1.2 && c <= 1.2 ? "met" : "missed") }')
  else
    goal=$(awk -v w="$wr" 'BEGIN { print "  goal wall <= 1.2: " (w <= 1.2 ? "met" : "missed") }')
  fi
  printf '%-30s %s %s %8s %8s%s\n' "gameshell $mode" "$w" "$c" "$wr" "$cr" "$goal"
done
