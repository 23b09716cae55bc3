#!/usr/bin/env bash
# Where a cold cached halvok_fenci call's time goes: perf samples the calls of
# bench/cold_profile.php (the clock only, so it works without hardware
# counters, as on a virtual machine), from after its warm-up, and prints the
# share of each shared object and function, then the page faults of a run
# with and without the calls (their difference is what the calls fault in).
#   bench/cold_profile.sh TEXT.gbk DICT MODULE.so [CALLS]
# CPU (default 10) is the CPU every run is pinned to; OUT (default a temporary
# file) keeps perf's data for `perf annotate -i OUT`.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 TEXT.gbk DICT MODULE.so [CALLS]" >&2; exit 2; }
text=$(realpath "$1") dict=$(realpath "$2") so=$(realpath "$3") calls=${4:-1500}
here=$(dirname "$0")
cpu=${CPU:-10}
out=${OUT:-$(mktemp)}
[ -n "${OUT:-}" ] || trap 'rm -f "$out"' EXIT
echo "median us: $(perf record -q -D 1000 -e cpu-clock -F 25000 -o "$out" -- \
  taskset -c "$cpu" php -n -d extension="$so" -d halvok5.cache_size=256M \
  "$here/cold_profile.php" "$text" "$dict" "$calls" 1500 2>/dev/null)"
perf report -i "$out" --no-children --sort dso -g none 2>/dev/null | awk '/%/ && !/^#/ && ++n <= 8'
perf report -i "$out" --no-children --sort symbol -g none 2>/dev/null | awk '/%/ && !/^#/ && ++n <= 25' |
  cut -c1-120
faults() {
  perf stat -x, -e page-faults -- taskset -c "$cpu" php -n -d extension="$so" \
    -d halvok5.cache_size=256M "$here/cold_profile.php" "$text" "$dict" "$1" 0 2>&1 >/dev/null |
    cut -d, -f1
}
echo "page faults: $(faults 0) without the calls, $(faults "$calls") with $calls calls"
