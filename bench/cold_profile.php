<?php
// SPDX-License-Identifier: MIT
// Cold calls for a profiler: builds the cache's entry and loads the code with
// five calls, waits WAIT_MS (so that `perf record -D` can start after them),
// then makes CALLS calls of halvok_fenci(TEXT, DICT), each after a 20 ms
// sleep, and prints their median microseconds. bench/cold_profile.sh runs it.
//   php -d extension=halvok5.so -d halvok5.cache_size=256M bench/cold_profile.php
//       TEXT.gbk DICT [CALLS] [WAIT_MS]
$argv = $_SERVER['argv'];
$gbk = file_get_contents($argv[1] ?? '');
if ($gbk === false) exit(1);
$dict = $argv[2] ?? '';
$calls = (int)($argv[3] ?? 1500);
$wait = (int)($argv[4] ?? 1500);
for ($k = 0; $k < 5; $k++) halvok_fenci($gbk, $dict);
usleep($wait * 1000);
$t = [];
for ($k = 0; $k < $calls; $k++) {
    usleep(20000);
    $t0 = hrtime(true);
    halvok_fenci($gbk, $dict);
    $t[] = (hrtime(true) - $t0) / 1000;
}
sort($t);
printf("%.1f\n", $t[intdiv(count($t), 2)]);
