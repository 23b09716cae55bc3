# SPDX-License-Identifier: MIT
# A benchmark peer: python3-jieba's accurate mode without HMM on UTF-8 text,
# dictionary loaded once. The protocol of Peer in bench/lib.php: "ready
# SECONDS" once loaded, then per line "PATH" on stdin one segmentation of that
# file's text, answered "SECONDS TOKENS" (the segmentation alone, timed here).
# Run it with Debian's interpreter, /usr/bin/python3.
import logging
import sys
import time

import jieba

jieba.setLogLevel(logging.WARNING)
t0 = time.perf_counter()
jieba.initialize()
print("ready %.6f" % (time.perf_counter() - t0), flush=True)
last, text = None, ""
for line in sys.stdin:
    path = line.rstrip("\n")
    if path != last:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        last = path
    t = time.perf_counter()
    tokens = jieba.lcut(text, HMM=False)
    t = time.perf_counter() - t
    print("%.9f %d" % (t, len(tokens)), flush=True)
