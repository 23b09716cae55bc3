#!/usr/bin/env bash
# Uncached halvok_cut of modules built from different versions, interleaved
# in one run, with jieba-rs on the same texts (compare only within a run):
#   bench/cut_ab.sh DICT ROUNDS TEXT.utf8... -- MODULE.so...
# Prints per round and text the median milliseconds per call of each module
# and of jieba-rs (NODE_MODULES: a node_modules holding @node-rs/jieba; left
# out when unset). CALLS: calls per measurement (default 40; 10 for texts
# over 1 MB). Every process runs pinned to CPU $CPU (default 11).
set -euo pipefail
[ $# -ge 4 ] || { echo "usage: $0 DICT ROUNDS TEXT.utf8... -- MODULE.so..." >&2; exit 2; }
dict=$(realpath "$1") rounds=$2
shift 2
texts=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do texts+=("$(realpath "$1")"); shift; done
shift
here=$(cd "$(dirname "$0")" && pwd)
cpu=${CPU:-11}
for ((r = 1; r <= rounds; r++)); do
  for text in "${texts[@]}"; do
    calls=${CALLS:-40}
    [ -n "${CALLS:-}" ] || [ "$(stat -c %s "$text")" -lt 1000000 ] || calls=10
    line="$(basename "$text")"
    for so in "$@"; do
      line+=" $(taskset -c "$cpu" php -n -d extension="$(realpath "$so")" "$here/cut_ab.php" \
        "$text" "$dict" "$calls" | cut -d' ' -f1)"
    done
    if [ -n "${NODE_MODULES:-}" ]; then
      line+=" jieba-rs=$(NODE_PATH=$NODE_MODULES taskset -c "$cpu" node -e '
        const { Jieba } = require("@node-rs/jieba");
        const { dict } = require("@node-rs/jieba/dict");
        const j = Jieba.withDict(dict);
        const text = require("fs").readFileSync(process.argv[1], "utf8");
        j.cut(text, false);
        const t = [];
        for (let i = 0; i < +process.argv[2]; i++) {
          const s = process.hrtime.bigint();
          j.cut(text, false);
          t.push(Number(process.hrtime.bigint() - s) / 1e6);
        }
        t.sort((a, b) => a - b);
        console.log(t[t.length >> 1].toFixed(3));' "$text" "$calls")"
    fi
    echo "$line"
  done
done
