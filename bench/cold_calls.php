<?php
// SPDX-License-Identifier: MIT
// Times single calls that find the CPU caches cold, as a call between other
// work does: before each timed call the loop sleeps or busy-spins (on a
// shared virtual machine either leaves the caches cold after 20 ms).
// bench/cold_calls.sh runs it for several modules and ICU in one run.
//   php [-d extension=halvok5.so -d halvok5.cache_size=256M] bench/cold_calls.php
//       fenci|cut|icu TEXT.gbk [DICT] [sleep|spin|tight] [CALLS]
// Prints the median microseconds per call. "fenci" calls halvok_fenci(TEXT,
// DICT); "cut" calls halvok_cut on the text in UTF-8; "icu" iterates ICU's
// word breaks over the text in UTF-8. sleep: usleep(20000) before each call;
// spin: 20 ms of a loop touching nothing; tight: calls back to back. Five calls first, untimed: the cache's entry is
// built, the code is loaded.
$argv = $_SERVER['argv'];
[$who, $textPath] = [$argv[1] ?? '', $argv[2] ?? ''];
$dict = $argv[3] ?? '';
$mode = $argv[4] ?? 'sleep';
$calls = (int)($argv[5] ?? 200);
$gbk = file_get_contents($textPath);
if ($gbk === false) exit(1);
if ($who === 'fenci') {
    $call = fn() => halvok_fenci($gbk, $dict);
} elseif ($who === 'cut') {
    $utf8 = mb_convert_encoding($gbk, 'UTF-8', 'GBK');
    $call = fn() => halvok_cut($utf8, $dict);
} elseif ($who === 'icu') {
    $utf8 = mb_convert_encoding($gbk, 'UTF-8', 'GBK');
    $it = IntlBreakIterator::createWordInstance('zh_CN');
    $call = function () use ($it, $utf8) {
        $it->setText($utf8);
        $n = 0;
        foreach ($it as $b) $n++;
        return $n;
    };
} else {
    exit(2);
}
for ($k = 0; $k < 5; $k++) $call();
$t = [];
for ($k = 0; $k < $calls; $k++) {
    if ($mode === 'sleep') {
        usleep(20000);
    } elseif ($mode === 'spin') {
        $until = hrtime(true) + 20000000;
        while (hrtime(true) < $until) {
        }
    }
    $t0 = hrtime(true);
    $call();
    $t[] = (hrtime(true) - $t0) / 1000;
}
sort($t);
printf("%.1f\n", $t[intdiv(count($t), 2)]);
