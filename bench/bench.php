<?php
// SPDX-License-Identifier: MIT
// PHP-level benchmark of halvok_fenci on the texts of scripts/make-corpus,
// beside its peers in the same run: ICU word segmentation (intl) of the same
// text in UTF-8, the floor (reading the whole dictionary once), and the
// reference segmenter's time taken from the core benchmark's JSON output.
// Prints one table, the targets as ratios (met / not met; never fails on
// them), and writes the table as markdown and the chart's data when asked.
//
//   php -d extension=/path/halvok5.so bench/bench.php --module=/path/halvok5.so
//       --corpus=DIR --dict=FILE [--adversarial-dict=FILE] [--core-json=FILE]
//       [--budget=SECONDS] [--markdown=FILE] [--plot-data=FILE] [--json=FILE]
//
// Peak memory is measured in a fresh process per text (the --memory mode of
// this script), so one measurement cannot inherit another's high-water mark.

const PROSE_SIZES = ['2KB', '20KB', '200KB', '2MB'];
const ADVERSARIAL_SIZES = ['200KB', '2MB'];
// Fewest and most timed rounds per text, after one warm-up round.
const MIN_CALLS = 5;
const MAX_CALLS = 51;
// A round slower than the budget is timed three times, the warm-up included.
const SLOW_CALLS = 3;
// Bytes a text may cost beyond the dictionary's size at the peak of a call.
const MEMORY_PER_TEXT_BYTE = 64;

function fail(string $msg): never {
    fwrite(STDERR, "bench.php: $msg\n");
    exit(1);
}

function read_file(string $path): string {
    $s = @file_get_contents($path);
    if ($s === false) fail("cannot read $path");
    return $s;
}

// ---- timing ---------------------------------------------------------------

// Median seconds per call of each of $fns, timed in rounds that call each
// once in turn, so that all of them see the same load on the machine: one
// warm-up round, then as many rounds as fit in $budget seconds
// (MIN_CALLS..MAX_CALLS); when a round takes longer than the budget, SLOW_CALLS
// rounds in all, the warm-up included. Returns [name => median, rounds].
function time_rounds(array $fns, float $budget): array {
    $samples = array_fill_keys(array_keys($fns), []);
    $round = function () use ($fns, &$samples) {
        $total = 0;
        foreach ($fns as $name => $fn) {
            $t0 = hrtime(true);
            $fn();
            $s = (hrtime(true) - $t0) / 1e9;
            $samples[$name][] = $s;
            $total += $s;
        }
        return $total;
    };
    $warm = $round();
    if ($warm >= $budget) {
        $n = SLOW_CALLS - 1;
    } else {
        $samples = array_fill_keys(array_keys($fns), []);
        $n = (int)max(MIN_CALLS, min(MAX_CALLS, floor($budget / max($warm, 1e-9))));
    }
    for ($k = 0; $k < $n; $k++) $round();
    return [array_map('median', $samples), count(reset($samples))];
}

// ICU's word boundaries of a UTF-8 text, counted; a fresh iterator per call.
function icu_words(string $utf8): int {
    $it = IntlBreakIterator::createWordInstance('zh_CN');
    $it->setText($utf8);
    $n = 0;
    for ($p = $it->first(); $p !== IntlBreakIterator::DONE; $p = $it->next()) $n++;
    return $n;
}

// ---- memory (one fresh process per measurement) ---------------------------

function proc_status(): array {
    $v = [];
    foreach (file('/proc/self/status') as $line) {
        if (preg_match('/^(VmHWM|VmRSS|RssFile):\s+(\d+) kB/', $line, $m)) $v[$m[1]] = (int)$m[2] * 1024;
    }
    return $v;
}

// Bytes in use in the C heap (malloc) through FFI, or null without FFI.
function c_heap_in_use(): ?int {
    static $libc = null;
    if ($libc === null) {
        if (!extension_loaded('ffi')) return null;
        $libc = FFI::cdef('struct mallinfo2 { size_t arena, ordblks, smblks, hblks, hblkhd,'
            . ' usmblks, fsmblks, uordblks, fordblks, keepcost; };'
            . ' struct mallinfo2 mallinfo2(void);', 'libc.so.6');
    }
    $m = $libc->mallinfo2();
    return $m->uordblks + $m->hblkhd;
}

// The --memory mode: loads the text, warms the module up on a two-character
// text (its code and the C++ runtime it touches are paged in by a first call
// and are not the call's memory), resets the peak resident size, calls
// halvok_fenci once and measures the peak; then what is left on the heaps a
// call can allocate from (the C heap: the module's own storage; PHP's heap:
// the returned string) after that call, and after three more. Every variable
// exists before the first measurement, so the script's own storage stays put.
function memory_child(array $o): never {
    $text = read_file($o['text']);
    $dict = $o['dict'];
    $c0 = $c1 = $c2 = $p0 = $p1 = $p2 = $len = $k = 0;
    $r = null;
    $reset = false;
    $before = proc_status();   // three arrays, each replaced in place below
    $peak = proc_status();
    $after = proc_status();
    halvok_fenci("\xD6\xD0\xB9\xFA", $dict);   // GBK zhong guo
    @file_put_contents('/proc/self/clear_refs', '5');  // the first write sets up caches
    gc_collect_cycles();
    $c0 = c_heap_in_use();
    $p0 = memory_get_usage();
    $before = proc_status();
    $reset = @file_put_contents('/proc/self/clear_refs', '5') !== false;  // resets VmHWM
    $r = halvok_fenci($text, $dict);
    $peak = proc_status();
    $len = strlen($r);
    $r = null;
    gc_collect_cycles();
    $c1 = c_heap_in_use();
    $p1 = memory_get_usage();
    $after = proc_status();
    for ($k = 0; $k < 3; $k++) {
        $r = halvok_fenci($text, $dict);
        $r = null;
    }
    gc_collect_cycles();
    $c2 = c_heap_in_use();
    $p2 = memory_get_usage();
    echo json_encode([
        'hwm_reset' => $reset, 'rss_before' => $before['VmRSS'], 'hwm_before' => $before['VmHWM'],
        'hwm_peak' => $peak['VmHWM'], 'rss_after' => $after['VmRSS'], 'result_bytes' => $len,
        'file_before' => $before['RssFile'], 'file_after' => $peak['RssFile'],
        'c_left' => $c0 === null ? null : $c1 - $c0, 'php_left' => $p1 - $p0,
        'c_left_more' => $c0 === null ? null : $c2 - $c1, 'php_left_more' => $p2 - $p1,
    ]), "\n";
    exit(0);
}

function run_memory_child(string $module, string $text, string $dict): array {
    $cmd = [PHP_BINARY, '-n', '-d', "extension=$module"];
    if (is_file(PHP_EXTENSION_DIR . '/ffi.so')) array_push($cmd, '-d', 'extension=ffi');
    array_push($cmd, __FILE__, '--memory', "--text=$text", "--dict=$dict");
    // Without glibc's per-thread cache, freed blocks stop counting as in use,
    // so the C heap's figure is exact.
    $tunables = trim((getenv('GLIBC_TUNABLES') ?: '') . ':glibc.malloc.tcache_count=0', ':');
    $p = proc_open($cmd, [1 => ['pipe', 'w'], 2 => ['pipe', 'w']], $pipes, null,
                   ['GLIBC_TUNABLES' => $tunables] + getenv());
    if (!is_resource($p)) fail('cannot start the memory probe');
    $out = stream_get_contents($pipes[1]);
    $err = stream_get_contents($pipes[2]);
    if (proc_close($p) !== 0 || !is_array($v = json_decode($out, true))) {
        fail("memory probe failed for $text: $err$out");
    }
    return $v;
}

// Peak extra resident bytes of one call: the high-water mark during the call
// over the resident size before it, less the file pages (the module's and the
// C++ runtime's code) that the call paged in. Also the heap bytes left after it: after
// the first call ('left') and growth over three more ('left_more'). Without
// FFI the C heap is unknown: both are then null.
function measure_memory(string $module, string $text, string $dict): array {
    $v = run_memory_child($module, $text, $dict);
    // Without a peak reset the high-water mark may predate the call: then the
    // figure is an upper bound.
    $peak = $v['hwm_peak'] - $v['rss_before'] - max(0, $v['file_after'] - $v['file_before']);
    $left = $v['c_left'] !== null ? $v['c_left'] + $v['php_left'] : null;
    $more = $v['c_left_more'] !== null ? $v['c_left_more'] + $v['php_left_more'] : null;
    return ['peak' => max(0, $peak), 'peak_exact' => $v['hwm_reset'], 'left' => $left,
            'left_more' => $more, 'result_bytes' => $v['result_bytes']];
}

// ---- the core benchmark's JSON --------------------------------------------

// name => ['seconds' => per call, or 'skipped' => message], from segment_bench.
function load_core(?string $path): array {
    if ($path === null) return [];
    $j = json_decode(read_file($path), true);
    if (!is_array($j) || !isset($j['benchmarks'])) fail("$path is not Google Benchmark JSON");
    $unit = ['ns' => 1e-9, 'us' => 1e-6, 'ms' => 1e-3, 's' => 1.0];
    $core = [];
    $medians = [];
    foreach ($j['benchmarks'] as $b) {
        $type = $b['run_type'] ?? 'iteration';
        if ($type === 'aggregate' && ($b['aggregate_name'] ?? '') !== 'median') continue;
        // "halvok5/prose-2KB/min_time:0.200/repeats:5/real_time" -> "halvok5/prose-2KB"
        $name = preg_replace('#^([^/]+/[^/]+)/.*$#', '$1', $b['run_name'] ?? $b['name']);
        if (!empty($b['error_occurred'])) {
            $core[$name] = ['skipped' => $b['error_message'] ?? 'skipped'];
            continue;
        }
        $entry = ['seconds' => $b['real_time'] * $unit[$b['time_unit'] ?? 'ns'],
                  'result_bytes' => $b['result_bytes'] ?? null];
        // With repetitions, the median of them stands for the benchmark.
        if ($type === 'aggregate') {
            $medians[$name] = $entry;
        } else {
            $core[$name] = $entry;
        }
    }
    foreach ($medians as $name => $entry) $core[$name] = $entry;
    return $core;
}

// ---- formatting -----------------------------------------------------------

function fmt_time(?float $s): string {
    if ($s === null) return '-';
    if ($s >= 1) return sprintf('%.3g s', $s);
    if ($s >= 1e-3) return sprintf('%.3g ms', $s * 1e3);
    return sprintf('%.3g us', $s * 1e6);
}

function fmt_ratio(?float $r): string {
    if ($r === null) return '-';
    if ($r >= 1000) return number_format($r, 0, '.', ',') . 'x';
    return sprintf('%.3g', $r) . 'x';
}

function fmt_bytes(?float $b): string {
    if ($b === null) return '-';
    if (abs($b) >= 1 << 20) return sprintf('%.3g MB', $b / (1 << 20));
    if (abs($b) >= 1024) return sprintf('%.3g KB', $b / 1024);
    return sprintf('%d B', $b);
}

function median(array $v): ?float {
    if (!$v) return null;
    sort($v);
    $m = count($v);
    return $m % 2 ? $v[intdiv($m, 2)] : ($v[$m / 2 - 1] + $v[$m / 2]) / 2;
}

function ratio(?float $a, ?float $b): ?float {
    return $a === null || $b === null || $b <= 0 ? null : $a / $b;
}

// Rows of equal-width columns for the terminal, and the same as markdown.
function render(array $head, array $rows, bool $markdown): string {
    if ($markdown) {
        $out = '| ' . implode(' | ', $head) . " |\n|" . str_repeat('---|', count($head)) . "\n";
        foreach ($rows as $r) $out .= '| ' . implode(' | ', $r) . " |\n";
        return $out;
    }
    $w = array_map('strlen', $head);
    foreach ($rows as $r) foreach ($r as $k => $c) $w[$k] = max($w[$k], strlen($c));
    $line = fn($r) => implode('  ', array_map(fn($c, $k) => str_pad($c, $w[$k], ' ',
        $k ? STR_PAD_LEFT : STR_PAD_RIGHT), $r, array_keys($r))) . "\n";
    $out = $line($head);
    foreach ($rows as $r) $out .= $line($r);
    return $out;
}

// ---- main -----------------------------------------------------------------

$o = getopt('', ['memory', 'text:', 'module:', 'corpus:', 'dict:', 'adversarial-dict:',
                 'core-json:', 'budget:', 'markdown:', 'plot-data:', 'json:']);
if (!function_exists('halvok_fenci')) fail('the halvok5 module is not loaded (php -d extension=...)');
if (isset($o['memory'])) memory_child($o);
foreach (['module', 'corpus', 'dict'] as $k) {
    if (!isset($o[$k])) fail("--$k is required (see the head of this script)");
}
if (!extension_loaded('intl')) fail('the intl extension is not loaded (php8.2-intl)');
$module = $o['module'];
$corpus = rtrim($o['corpus'], '/');
$dict = $o['dict'];
$advDict = $o['adversarial-dict'] ?? null;
$budget = (float)($o['budget'] ?? 2.0);
$core = load_core($o['core-json'] ?? null);
$dictBytes = filesize($dict);
if ($dictBytes === false) fail("cannot read $dict");

$results = ['floor_core' => $core['floor/jieba']['seconds'] ?? null,
            'dict_bytes' => $dictBytes, 'prose' => [], 'adversarial' => []];
$warnings = [];
foreach (PROSE_SIZES as $label) {
    $name = "prose-$label";
    fwrite(STDERR, "bench.php: $name\n");
    $gbk = read_file("$corpus/$name.gbk");
    $utf8 = read_file("$corpus/$name.utf8");
    $result = halvok_fenci($gbk, $dict);
    if (!is_string($result) || ($result !== '' && $result[0] !== ' ')) {
        fail("halvok_fenci gave no result for $name (is $dict a dictionary?)");
    }
    // halvok_fenci, ICU on the same text in UTF-8, and the floor: open, read
    // the whole dictionary once, close.
    [$m, $calls] = time_rounds(['halvok' => fn() => halvok_fenci($gbk, $dict),
                                'icu' => fn() => icu_words($utf8),
                                'floor' => fn() => file_get_contents($dict)], $budget);
    $mem = measure_memory($module, "$corpus/$name.gbk", $dict);
    $ref = $core["reference/$name"] ?? null;
    $coreT = $core["halvok5/$name"] ?? null;
    $coreBytes = $coreT['result_bytes'] ?? null;
    // The same text and dictionary give the same bytes everywhere; a length
    // that differs means a different build or a fault, and the times mean little.
    foreach (['core benchmark' => $coreBytes, 'reference' => $ref['result_bytes'] ?? null] as $who => $n) {
        if ($n !== null && (int)$n !== strlen($result)) {
            $warnings[] = "$name: the module returned " . strlen($result) . " bytes, the $who " . (int)$n;
        }
    }
    $results['prose'][$label] = [
        'bytes' => strlen($gbk), 'utf8_bytes' => strlen($utf8), 'result_bytes' => strlen($result),
        'halvok' => $m['halvok'], 'icu' => $m['icu'], 'floor' => $m['floor'], 'rounds' => $calls,
        'icu_boundaries' => icu_words($utf8), 'core' => $coreT['seconds'] ?? null,
        'reference' => $ref['seconds'] ?? null, 'reference_skipped' => $ref['skipped'] ?? null,
        'memory' => $mem, 'memory_limit' => $dictBytes + MEMORY_PER_TEXT_BYTE * strlen($gbk),
    ];
}
if ($advDict !== null) {
    foreach (ADVERSARIAL_SIZES as $label) {
        $name = "adversarial-$label";
        fwrite(STDERR, "bench.php: $name\n");
        $gbk = read_file("$corpus/$name.gbk");
        [$m, $calls] = time_rounds(['halvok' => fn() => halvok_fenci($gbk, $advDict)], $budget);
        $mem = measure_memory($module, "$corpus/$name.gbk", $advDict);
        $results['adversarial'][$label] = [
            'bytes' => strlen($gbk), 'halvok' => $m['halvok'], 'rounds' => $calls,
            'core' => $core["halvok5/$name"]['seconds'] ?? null, 'memory' => $mem,
            'memory_limit' => filesize($advDict) + MEMORY_PER_TEXT_BYTE * strlen($gbk),
        ];
    }
}

// ---- the table ------------------------------------------------------------

$head = ['text', 'bytes', 'halvok_fenci', 'MB/s', 'core C++', 'ICU', 'reference',
         'ref/halvok', 'halvok/ICU', 'halvok/floor', 'core/floor', 'peak extra', 'limit', 'left after'];
$rows = [];
foreach ($results['prose'] as $label => $r) {
    $rows[] = [$label, (string)$r['bytes'], fmt_time($r['halvok']),
        sprintf('%.3g', $r['bytes'] / $r['halvok'] / (1 << 20)), fmt_time($r['core']), fmt_time($r['icu']),
        $r['reference'] !== null ? fmt_time($r['reference']) : ($r['reference_skipped'] ? 'skipped' : '-'),
        fmt_ratio(ratio($r['reference'], $r['halvok'])), fmt_ratio(ratio($r['halvok'], $r['icu'])),
        fmt_ratio(ratio($r['halvok'], $r['floor'])), fmt_ratio(ratio($r['core'], $results['floor_core'])),
        fmt_bytes($r['memory']['peak']),
        fmt_bytes($r['memory_limit']), fmt_bytes($r['memory']['left'])];
}
$advHead = ['text', 'bytes', 'halvok_fenci', 'MB/s', 'core C++', 'peak extra', 'limit', 'left after'];
$advRows = [];
foreach ($results['adversarial'] as $label => $r) {
    $advRows[] = ["adversarial $label", (string)$r['bytes'], fmt_time($r['halvok']),
        sprintf('%.3g', $r['bytes'] / $r['halvok'] / (1 << 20)), fmt_time($r['core']),
        fmt_bytes($r['memory']['peak']), fmt_bytes($r['memory_limit']), fmt_bytes($r['memory']['left'])];
}

// ---- the targets ----------------------------------------------------------

$p = $results['prose'];
$a = $results['adversarial'];
$targets = [];
$target = function (string $what, ?float $value, string $op, float $bound, string $shown) use (&$targets) {
    $met = $value === null ? null : ($op === '>=' ? $value >= $bound : $value <= $bound);
    $targets[] = ['what' => $what, 'value' => $value, 'op' => $op, 'bound' => $bound,
                  'shown' => $shown, 'limit' => "$op " . fmt_ratio($bound), 'met' => $met];
};
$r = ratio($p['2KB']['reference'], $p['2KB']['halvok']);
$target('reference / halvok_fenci at 2KB', $r, '>=', 1000, fmt_ratio($r));
$r = ratio($p['200KB']['reference'], $p['200KB']['halvok']);
$target('reference / halvok_fenci at 200KB', $r, '>=', 10000, fmt_ratio($r));
$r = ratio($p['2KB']['halvok'], $p['2KB']['icu']);
$target('halvok_fenci / ICU at 2KB', $r, '<=', 1.0, fmt_ratio($r));
$r = ratio($p['2MB']['halvok'], $p['2MB']['icu']);
$target('halvok_fenci / ICU at 2MB', $r, '<=', 0.1, fmt_ratio($r));
$r = ratio($p['2MB']['halvok'], $p['200KB']['halvok']);
$target('time(2MB) / time(200KB), prose', $r, '<=', 11, fmt_ratio($r));
if ($a) {
    $r = ratio($a['2MB']['halvok'], $a['200KB']['halvok']);
    $target('time(2MB) / time(200KB), adversarial', $r, '<=', 11, fmt_ratio($r));
}
$r = ratio($p['2KB']['halvok'], $p['2KB']['floor']);
$target('halvok_fenci / floor at 2KB, PHP level (file_get_contents)', $r, '<=', 1.5, fmt_ratio($r));
$r = ratio($p['2KB']['core'], $results['floor_core']);
$target('Segment / floor at 2KB, C++ level (open, read, close)', $r, '<=', 1.5, fmt_ratio($r));
$worst = null;
foreach (array_merge(array_values($p), array_values($a)) as $x) {
    $f = $x['memory']['peak'] / $x['memory_limit'];
    $worst = $worst === null ? $f : max($worst, $f);
}
$target('peak extra memory / (dictionary + 64 B per text byte), worst text', $worst, '<=', 1.0,
        fmt_ratio($worst));
$left = 0;
foreach (array_merge(array_values($p), array_values($a)) as $x) {
    $m = $x['memory'];
    $left = $left === null || $m['left'] === null ? null : max($left, abs($m['left']), abs($m['left_more']));
}
$targets[] = ['what' => 'heap bytes left after a call (C and PHP heaps, after one and after four calls), worst text',
    'value' => $left, 'op' => '<=', 'bound' => 0,
    'shown' => $left === null ? 'not measured (PHP has no FFI)' : fmt_bytes($left), 'limit' => '0 B',
    'met' => $left === null ? null : $left == 0];
$results['targets'] = $targets;

$targetLines = [];
foreach ($targets as $t) {
    $status = $t['met'] === null ? 'not measured' : ($t['met'] ? 'met' : 'NOT MET');
    $targetLines[] = sprintf("%-14s %s: %s (target %s)", "[$status]", $t['what'], $t['shown'], $t['limit']);
}

$notes = [
    sprintf('Dictionary %s (%s). Floor (open, read it whole, close): %s in PHP (file_get_contents,'
        . ' median of the rows)%s.', basename($dict), fmt_bytes($dictBytes),
        fmt_time(median(array_column($results['prose'], 'floor'))),
        $results['floor_core'] !== null ? ', ' . fmt_time($results['floor_core']) . ' in C++' : ''),
    'Times are the median per call; in PHP, halvok_fenci, ICU and the floor are timed in turn in'
        . ' each round, so they share the load of the machine. MB/s counts 2^20 GBK text bytes per second.',
];
foreach ($p as $label => $x) {
    if ($x['reference_skipped']) $notes[] = "reference at $label: " . $x['reference_skipped'] . '.';
}
if (!$core) $notes[] = 'No core benchmark JSON given: the reference and core columns are empty.';
foreach ($warnings as $w) $notes[] = "WARNING: $w";

echo "\n", render($head, $rows, false);
if ($advRows) echo "\n", render($advHead, $advRows, false);
echo "\n", implode("\n", $notes), "\n\nTargets (ratios measured in this run):\n  ",
    implode("\n  ", $targetLines), "\n";

if (isset($o['markdown'])) {
    $md = render($head, $rows, true);
    if ($advRows) $md .= "\n" . render($advHead, $advRows, true);
    $md .= "\n" . implode("\n", array_map(fn($n) => "$n  ", $notes)) . "\n\nTargets (ratios measured in this run):\n\n"
        . implode("\n", array_map(fn($l) => "    $l", $targetLines)) . "\n";
    file_put_contents($o['markdown'], $md);
}
if (isset($o['plot-data'])) {
    // bytes, then seconds per call: halvok_fenci, ICU, reference, floor in
    // PHP, floor in C++.
    $lines = ["# bytes halvok_fenci icu reference floor_php floor_cpp"];
    foreach ($p as $x) {
        $na = fn($v) => $v !== null ? sprintf('%.6e', $v) : 'NaN';
        $lines[] = sprintf('%d %.6e %.6e %s %.6e %s', $x['bytes'], $x['halvok'], $x['icu'],
            $na($x['reference']), $x['floor'], $na($results['floor_core']));
    }
    file_put_contents($o['plot-data'], implode("\n", $lines) . "\n");
}
if (isset($o['json'])) file_put_contents($o['json'], json_encode($results, JSON_PRETTY_PRINT) . "\n");
