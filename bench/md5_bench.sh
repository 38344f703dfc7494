#!/usr/bin/env bash
# MD5 of one large file: the shell's digest (through "shellpack md5") beside openssl dgst -md5
# and md5sum, best of 3 runs each on the same file, with the ratios. The digests must agree.
# Usage: bench/md5_bench.sh [SHELLPACK] [SIZE_MB]   (default build/bench/apps/shellpack/shellpack, 256)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == "--help" || "${1:-}" == "-h" ]]; then
  sed -n '2,4p' "$0" | sed 's/^# //'
  exit 0
fi
shellpack=${1:-build/bench/apps/shellpack/shellpack}
size_mb=${2:-256}
[[ -x "$shellpack" ]] || { echo "md5_bench: no shellpack at $shellpack (build the bench preset first)" >&2; exit 2; }
command -v openssl >/dev/null || { echo "md5_bench: openssl is missing (apt-get install openssl)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/data.bin
head -c "$((size_mb * 1024 * 1024))" /dev/urandom >"$file"

# Runs the command 3 times; sets $seconds to the best wall time and $digest to the first
# word of the output (openssl's "-r" form puts the digest first too).
best() {
  local best_ns="" run start end out
  for run in 1 2 3; do
    start=$(date +%s%N)
    out=$("$@")
    end=$(date +%s%N)
    if [[ -z "$best_ns" ]] || (( end - start < best_ns )); then best_ns=$((end - start)); fi
  done
  digest=${out%% *}
  seconds=$(awk -v ns="$best_ns" 'BEGIN { printf "%.3f", ns / 1e9 }')
}

cat "$file" >/dev/null  # warm the page cache so every tool reads from memory
best "$shellpack" md5 "$file"; t_shell=$seconds; d_shell=$digest
best openssl dgst -md5 -r "$file"; t_openssl=$seconds; d_openssl=$digest
best md5sum "$file"; t_md5sum=$seconds; d_md5sum=$digest
if [[ "$d_shell" != "$d_openssl" || "$d_shell" != "$d_md5sum" ]]; then
  echo "md5_bench: digests differ: shell $d_shell, openssl $d_openssl, md5sum $d_md5sum" >&2
  exit 1
fi

awk -v mb="$size_mb" -v s="$t_shell" -v o="$t_openssl" -v m="$t_md5sum" 'BEGIN {
  printf "MD5 of a %d MB file (best of 3, page cache warm)\n", mb
  printf "%-22s %8s %9s\n", "tool", "seconds", "MB/s"
  printf "%-22s %8.3f %9.0f\n", "shell (shellpack md5)", s, mb / s
  printf "%-22s %8.3f %9.0f\n", "openssl dgst -md5", o, mb / o
  printf "%-22s %8.3f %9.0f\n", "md5sum", m, mb / m
  printf "shell/openssl time ratio %.2f, shell/md5sum time ratio %.2f\n", s / o, s / m
}'
