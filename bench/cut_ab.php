<?php
// SPDX-License-Identifier: MIT
// Times uncached halvok_cut on one UTF-8 text: prints the median
// milliseconds of CALLS calls (after one untimed call) and the token count.
//   php -n -d extension=MODULE.so bench/cut_ab.php TEXT.utf8 DICT CALLS
[, $path, $dict, $calls] = $argv;
$text = file_get_contents($path);
$n = count(halvok_cut($text, $dict));
$times = [];
for ($i = 0; $i < (int)$calls; $i++) {
    $t = hrtime(true);
    $r = halvok_cut($text, $dict);
    $times[] = (hrtime(true) - $t) / 1e6;
    unset($r);
}
sort($times);
printf("%.3f %d\n", $times[intdiv(count($times), 2)], $n);
