#!/usr/bin/env bash
# Cold and back-to-back calls of halvok_fenci (or, with CALL=cut, halvok_cut
# on the text in UTF-8) with the cache on (CACHE=0: off; default 256M), for modules
# built from different versions, interleaved in one run, with ICU beside them
# (the noise of a shared machine is large: compare only within a run).
#   bench/cold_calls.sh TEXT.gbk DICT ROUNDS MODULE.so...
# Prints per round and mode the median microseconds per call of each module,
# then ICU's, and with CALL=cut and NODE_MODULES (a node_modules holding
# @node-rs/jieba) jieba-rs's on the same text (bench/cold_calls.js). CALLS
# sets the calls per mode (default 150, 2000 back to back). Modes (bench/cold_calls.php): sleep, spin, tight. Every php runs
# pinned to CPU $CPU (default 10), reading no ini file. bench/cold_calls_core.cpp
# times a cached cut's parts in the core alone.
set -euo pipefail
[ $# -ge 4 ] || { echo "usage: $0 TEXT.gbk DICT ROUNDS MODULE.so..." >&2; exit 2; }
text=$(realpath "$1") dict=$(realpath "$2") rounds=$3
shift 3
here=$(dirname "$0")
cpu=${CPU:-10}
utf8=$(mktemp)
trap 'rm -f "$utf8"' EXIT
for ((r = 1; r <= rounds; r++)); do
  for mode in sleep spin tight; do
    calls=${CALLS:-150}
    [ "$mode" = tight ] && calls=${CALLS:-2000}
    line="$mode"
    for so in "$@"; do
      line+=" $(taskset -c "$cpu" php -n -d extension="$(realpath "$so")" -d halvok5.cache_size="${CACHE:-256M}" \
        -d extension=mbstring "$here/cold_calls.php" "${CALL:-fenci}" "$text" "$dict" "$mode" "$calls")"
    done
    line+=" icu=$(taskset -c "$cpu" php -n -d extension=intl -d extension=mbstring \
      "$here/cold_calls.php" icu "$text" "" "$mode" "$calls")"
    if [ "${CALL:-fenci}" = cut ] && [ -n "${NODE_MODULES:-}" ]; then
      line+=" jieba-rs=$(php -n -d extension=mbstring -r \
        'file_put_contents($argv[2], mb_convert_encoding(file_get_contents($argv[1]), "UTF-8", "GBK"));' \
        "$text" "$utf8" && NODE_PATH=$NODE_MODULES taskset -c "$cpu" node "$here/cold_calls.js" \
        "$utf8" "$mode" "$calls")"
    fi
    echo "$line"
  done
done
