#!/usr/bin/env bash
# Uncached halvok_fenci of modules built from different versions, interleaved
# in one run, with ICU timed beside each (compare only within a run):
#   bench/cold_ab.sh DICT ROUNDS MODE TEXT.gbk... -- BASE.so OTHER.so...
# MODE as bench/cold_ab.php (bench, touch, warm). Each round runs every
# module on every text in a process of its own, the modules' order reversed
# every other round. Prints per round and text each module's median
# microseconds and its ratio to ICU in the same process; then per text and
# module the median over the rounds of the round's ratio to BASE, and of the
# ratio to ICU. CALLS: timed calls per process (default 41; 11 for texts
# over 1 MB). Every process runs pinned to CPU $CPU (default 6).
set -euo pipefail
[ $# -ge 6 ] || { echo "usage: $0 DICT ROUNDS MODE TEXT.gbk... -- BASE.so OTHER.so..." >&2; exit 2; }
dict=$(realpath "$1") rounds=$2 mode=$3
shift 3
texts=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do texts+=("$(realpath "$1")"); shift; done
shift
mods=()
for so in "$@"; do mods+=("$(realpath "$so")"); done
here=$(cd "$(dirname "$0")" && pwd)
cpu=${CPU:-6}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for ((r = 1; r <= rounds; r++)); do
  idx=($(seq 0 $((${#mods[@]} - 1))))
  ((r % 2)) || idx=($(printf '%s\n' "${idx[@]}" | tac))
  for text in "${texts[@]}"; do
    calls=${CALLS:-41}
    [ -n "${CALLS:-}" ] || [ "$(stat -c %s "$text")" -lt 1000000 ] || calls=11
    declare -A got=()
    for m in "${idx[@]}"; do
      got[$m]=$(taskset -c "$cpu" php -n -d extension="${mods[$m]}" -d extension=intl \
        -d extension=mbstring "$here/cold_ab.php" "$text" "$dict" "$calls" "$mode")
    done
    line="$r $(basename "$text")"
    for ((m = 0; m < ${#mods[@]}; m++)); do line+=" ${got[$m]}"; done
    echo "$line" | tee -a "$log" | awk '{printf "%s %s", $1, $2; for (i = 3; i <= NF; i += 3)
      printf "  %s (%.3f icu) %s", $i, $i / $(i + 1), $(i + 2); print ""}'
    unset got
  done
done
# Per text and module: the median over the rounds of the ratio to the base
# module and of the ratio to ICU; a result whose length differs from the
# base's is marked.
python3 - "$log" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    f = line.split()
    rows.setdefault(f[1], []).append([tuple(map(float, f[i:i + 3])) for i in range(2, len(f), 3)])
for text, rounds in rows.items():
    out = []
    for m in range(len(rounds[0])):
        base = statistics.median(r[m][0] / r[0][0] for r in rounds)
        icu = statistics.median(r[m][0] / r[m][1] for r in rounds)
        bad = any(r[m][2] != r[0][2] for r in rounds)
        out.append("m%d %.3f of base, %.3f of icu%s" % (m, base, icu, " RESULT DIFFERS" if bad else ""))
    print(text + ": " + "; ".join(out))
PY
