<?php
// SPDX-License-Identifier: MIT
// Times uncached halvok_fenci on one GBK text with the CPU caches as cold as
// a call between other work finds them, and ICU on the same text (UTF-8)
// under the same conditions, in one process (bench/cold_ab.sh runs it for
// several modules, interleaved):
//   php -n -d extension=MODULE.so -d extension=intl -d extension=mbstring \
//       bench/cold_ab.php TEXT.gbk DICT CALLS MODE
// MODE: bench: each call takes its turn with ICU and a file_get_contents of
// the dictionary, in an order drawn afresh each round, as scripts/bench times
// them; touch: 32 MB of other memory is read before each timed call; warm:
// the calls back to back. Prints "HALVOK_US ICU_US RESULT_BYTES" (medians).
require __DIR__ . '/lib.php';
[, $path, $dict, $calls, $mode] = $argv + [4 => 'bench'];
$gbk = read_file($path);
$utf8 = mb_convert_encoding($gbk, 'UTF-8', 'GBK');
$fns = [
    'halvok' => fn() => halvok_fenci($gbk, $dict),
    'icu' => fn() => icu_words($utf8),
];
$bytes = strlen($fns['halvok']());
$fns['icu']();
$other = str_repeat("\1", 32 << 20);
$touch = function () use (&$other) {
    // One byte a cache line, so that the whole string passes through the caches.
    $s = 0;
    for ($k = 0, $n = strlen($other); $k < $n; $k += 64) $s += ord($other[$k]);
    return $s;
};
$t = ['halvok' => [], 'icu' => []];
for ($c = 0; $c < (int)$calls; $c++) {
    $order = ['halvok', 'icu'];
    if ($mode === 'bench') {
        $order[] = 'floor';
        shuffle($order);
    }
    foreach ($order as $name) {
        if ($name === 'floor') {
            file_get_contents($dict);
            continue;
        }
        if ($mode === 'touch') $touch();
        $t0 = hrtime(true);
        $fns[$name]();
        $t[$name][] = (hrtime(true) - $t0) / 1e3;
    }
}
printf("%.1f %.1f %d\n", median($t['halvok']), median($t['icu']), $bytes);
