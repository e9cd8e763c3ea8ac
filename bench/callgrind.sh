#!/bin/bash
# The instructions four workloads of the language take, counted by callgrind: the whole kxrun
# process running the workload, minus the same process running `0`, so that start-up, parsing and
# the end drop out. Unlike a time, the count does not move with the machine's load, so a change of
# the hot paths, or of how a compiler inlines them, shows in it at once.
#
#   bench/callgrind.sh BUILD_DIR [BUILD_DIR ...]
#
# One column per build folder (each with its tests/kxrun), e.g. a Release and a RelWithDebInfo
# build, or the same build type of two commits side by side. Needs valgrind.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 BUILD_DIR [BUILD_DIR ...]" >&2
  exit 2
fi
command -v valgrind >/dev/null || { echo "$0: valgrind is not installed" >&2; exit 2; }

workloads=(
  "counting loop 10^6|s = 0, for(i = 0; i < 1e6; i += 1; s += i), s"
  "text append 10^5|t = '', for(i = 0; i < 1e5; i += 1; t += 'ab'), length(t)"
  "array fill and sum 10^5|for(i = 0; i < 1e5; i += 1; a[i] = i), s = 0, for(i = 0; i < 1e5; i += 1; s += a[i]), s"
  "fib 27|define(fib(n); if(n < 2; n; fib(n - 1) + fib(n - 2))), fib(27)"
)

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The instructions of one kxrun process running the program.
count() {
  local kxrun=$1 program=$2
  valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$kxrun" -e "$program" \
    >/dev/null 2>&1 || true
  sed -n 's/^summary: *//p' "$out/cg"
}

printf '%-26s' "workload"
for dir in "$@"; do printf '%24s' "$(basename "$dir")"; done
printf '\n'
declare -A base
for dir in "$@"; do base[$dir]=$(count "$dir/tests/kxrun" "0"); done
for row in "${workloads[@]}"; do
  name=${row%%|*}
  program=${row#*|}
  printf '%-26s' "$name"
  for dir in "$@"; do
    printf '%24s' $(($(count "$dir/tests/kxrun" "$program") - ${base[$dir]}))
  done
  printf '\n'
done
