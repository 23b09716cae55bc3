<?php
// SPDX-License-Identifier: MIT
// PHP-level benchmark of halvok_fenci on the texts of scripts/make-corpus,
// beside its peers in the same run: ICU word segmentation (intl) of the same
// text in UTF-8, the floor (reading the whole dictionary once), the reference
// segmenter's time taken from the core benchmark's JSON output, and the
// segmenters that load a dictionary once and keep it (friso's dictionary-words
// mode on GBK, jieba-rs and python3-jieba without HMM on UTF-8), each in a
// process of its own that times its own calls (bench/peer_*). Where the module
// has them, halvok_cut on UTF-8 and both functions with the per-process cache
// (a second php process started with halvok5.cache_size) join in. Prints the
// tables, the targets as ratios (met / not met; never fails on them), and
// writes the tables as markdown and the chart's data when asked.
//
//   php -d extension=/path/halvok5.so bench/bench.php --module=/path/halvok5.so
//       --corpus=DIR --dict=FILE [--adversarial-dict=FILE] [--core-json=FILE]
//       [--friso=BIN --friso-ini=FILE] [--node-modules=DIR] [--python=BIN]
//       [--budget=SECONDS] [--markdown=FILE] [--plot-data=FILE] [--json=FILE]
//
// Peak memory is measured in a fresh process per text (the --memory mode of
// this script), so one measurement cannot inherit another's high-water mark.
// The --serve=fenci|cut mode is the cached peer: run with the cache on, it
// answers the peers' line protocol with the time of one call.

const PROSE_SIZES = ['2KB', '20KB', '200KB', '2MB'];
const ADVERSARIAL_SIZES = ['200KB', '2MB'];
// The cache size the cached peer runs with.
const CACHE_SIZE = '256M';
// Peers and halvok5's other modes: column label and the text they take.
const PEERS = [
    'fenci_cached' => ['halvok_fenci, cache', 'gbk'],
    'cut' => ['halvok_cut', 'utf8'],
    'cut_cached' => ['halvok_cut, cache', 'utf8'],
    'friso' => ['friso (words)', 'gbk'],
    'jieba_rs' => ['jieba-rs', 'utf8'],
    'jieba_py' => ['python3-jieba', 'utf8'],
];
require __DIR__ . '/lib.php';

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

// ---- halvok5 with its cache, as a peer ------------------------------------

// The --serve mode: the peers' line protocol (bench/lib.php, Peer) over
// halvok_fenci on GBK (--serve=fenci) or halvok_cut on UTF-8 (--serve=cut).
function serve(array $o): never {
    $dict = $o['dict'] ?? fail('--serve needs --dict');
    $cut = $o['serve'] === 'cut';
    echo "ready 0\n";
    $last = null;
    $text = '';
    while (($line = fgets(STDIN)) !== false) {
        $path = rtrim($line, "\n");
        if ($path !== $last) {
            $text = read_file($path);
            $last = $path;
        }
        // The last answer is freed before the clock starts, as the peers'
        // are: a call is timed, not the freeing of the one before.
        unset($r);
        $t0 = hrtime(true);
        $r = $cut ? halvok_cut($text, $dict) : halvok_fenci($text, $dict);
        $s = (hrtime(true) - $t0) / 1e9;
        printf("%.9f %d\n", $s, is_array($r) ? count($r) : (is_string($r) ? substr_count($r, ' ') : -1));
        fflush(STDOUT);
    }
    exit(0);
}

// The peers that can be had here, started: name => Peer or a Closure (the
// in-process halvok_cut, given the text); a note for each one left out.
function start_peers(array $o, string $module, string $dict, string $sample, array &$notes): array {
    $peers = [];
    $want = function (string $name, array $cmd, array $env = []) use (&$peers, &$notes) {
        $p = Peer::start($cmd, $why, $env);
        if ($p) $peers[$name] = $p; else $notes[] = PEERS[$name][0] . " not measured: $why.";
    };
    $hasCut = function_exists('halvok_cut');
    if ($hasCut) {
        $r = halvok_cut(read_file($sample), $dict);
        if (is_array($r)) {
            $peers['cut'] = fn(string $text) => halvok_cut($text, $dict);
        } else {
            $hasCut = false;
            $notes[] = 'halvok_cut not measured: it gave ' . gettype($r) . " on $sample with " . basename($dict) . '.';
        }
    } else {
        $notes[] = 'halvok_cut not measured: the module has no halvok_cut.';
    }
    if (ini_get('halvok5.cache_size') !== false) {
        $cmd = [PHP_BINARY, '-d', "extension=$module", '-d', 'halvok5.cache_size=' . CACHE_SIZE, __FILE__,
                "--dict=$dict"];
        $want('fenci_cached', array_merge($cmd, ['--serve=fenci']));
        if ($hasCut) $want('cut_cached', array_merge($cmd, ['--serve=cut']));
    } else {
        $notes[] = 'The cached modes not measured: the module has no halvok5.cache_size setting.';
    }
    if (isset($o['friso'], $o['friso-ini'])) $want('friso', [$o['friso'], $o['friso-ini']]);
    else $notes[] = 'friso not measured: no --friso and --friso-ini given.';
    if (isset($o['node-modules'])) {
        $want('jieba_rs', ['node', __DIR__ . '/peer_jieba_rs.js'], ['NODE_PATH' => $o['node-modules']]);
    } else {
        $notes[] = 'jieba-rs not measured: no --node-modules given.';
    }
    $want('jieba_py', [$o['python'] ?? '/usr/bin/python3', __DIR__ . '/peer_jieba.py']);
    return $peers;
}

// ---- main -----------------------------------------------------------------

$o = getopt('', ['memory', 'text:', 'module:', 'corpus:', 'dict:', 'adversarial-dict:',
                 'core-json:', 'budget:', 'markdown:', 'plot-data:', 'json:', 'serve:', 'friso:',
                 'friso-ini:', 'node-modules:', 'python:']);
if (!function_exists('halvok_fenci')) fail('the halvok5 module is not loaded (php -d extension=...)');
if (isset($o['memory'])) memory_child($o);
if (isset($o['serve'])) serve($o);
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
$peerNotes = [];
$peers = start_peers($o, $module, $dict, "$corpus/prose-2KB.utf8", $peerNotes);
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
    // The peers in the same rounds: each times its own call.
    $fns = ['halvok' => fn() => halvok_fenci($gbk, $dict), 'icu' => fn() => icu_words($utf8),
            'floor' => fn() => file_get_contents($dict)];
    foreach ($peers as $peer => $p) {
        $fns[$peer] = $p instanceof Peer
            ? fn() => $p->time("$corpus/$name." . PEERS[$peer][1])
            : fn() => $p(PEERS[$peer][1] === 'gbk' ? $gbk : $utf8);
    }
    [$m, $calls] = time_rounds($fns, $budget);
    $tokens = [];
    foreach ($peers as $peer => $p) if ($p instanceof Peer) $tokens[$peer] = $p->tokens;
    if (isset($tokens['jieba_rs'], $tokens['jieba_py']) && $tokens['jieba_rs'] !== $tokens['jieba_py']) {
        $warnings[] = "$name: jieba-rs gave {$tokens['jieba_rs']} tokens, python3-jieba {$tokens['jieba_py']}";
    }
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
        'peers' => array_intersect_key($m, $peers), 'peer_tokens' => $tokens,
    ];
}
foreach ($peers as $p) if ($p instanceof Peer) $p->close();
$results['peer_notes'] = $peerNotes;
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

// Every peer and mode of ours at every size; a column none measured is left out.
$peerNames = array_keys(array_filter(PEERS, fn($k) => array_key_exists($k, reset($results['prose'])['peers']),
                                     ARRAY_FILTER_USE_KEY));
$peerHead = array_merge(['text', 'halvok_fenci', 'ICU'], array_map(fn($k) => PEERS[$k][0], $peerNames));
$peerRows = [];
foreach ($results['prose'] as $label => $r) {
    $row = [$label, fmt_time($r['halvok']), fmt_time($r['icu'])];
    foreach ($peerNames as $k) $row[] = fmt_time($r['peers'][$k] ?? null);
    $peerRows[] = $row;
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
$r = ratio($p['20KB']['halvok'], $p['20KB']['icu']);
$target('halvok_fenci / ICU at 20KB', $r, '<=', 0.5, fmt_ratio($r));
$r = ratio($p['2MB']['halvok'], $p['2MB']['icu']);
$target('halvok_fenci / ICU at 2MB', $r, '<=', 0.1, fmt_ratio($r));
$peer = fn(string $size, string $k) => $p[$size]['peers'][$k] ?? null;
$r = ratio($peer('2KB', 'fenci_cached'), $p['2KB']['icu']);
$target('halvok_fenci with the cache / ICU at 2KB', $r, '<=', 0.25, fmt_ratio($r));
$r = ratio($peer('2KB', 'cut_cached'), $peer('2KB', 'jieba_rs'));
$target('halvok_cut with the cache / jieba-rs at 2KB', $r, '<=', 0.3, fmt_ratio($r));
$r = ratio($peer('2KB', 'cut'), $peer('2KB', 'jieba_rs'));
$target('halvok_cut / jieba-rs at 2KB', $r, '<=', 1.0, fmt_ratio($r));
$r = ratio($peer('2MB', 'cut'), $peer('2MB', 'jieba_rs'));
$target('halvok_cut / jieba-rs at 2MB', $r, '<=', 1 / 3, fmt_ratio($r));
$r = null;
foreach (PROSE_SIZES as $size) {
    $x = ratio($peer($size, 'jieba_py'), $peer($size, 'cut'));
    $r = $x === null ? null : ($r === null ? $x : min($r, $x));
    if ($x === null) break;
}
$target('python3-jieba / halvok_cut, smallest over the sizes', $r, '>=', 50, fmt_ratio($r));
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
    'Times are the median per call; in PHP, halvok_fenci, ICU, the floor and the peers are timed in turn'
        . ' in each round (in a fresh random order), so they share the load of the machine. MB/s counts 2^20 GBK text bytes per second.',
    'Peers keep their dictionaries loaded and time their own calls in their own processes: friso\'s'
        . ' dictionary-words mode with its GBK dictionary on the GBK text, jieba-rs and python3-jieba (HMM'
        . ' off, their own dictionaries) on the UTF-8 text; "cache" is halvok5 run with halvok5.cache_size='
        . CACHE_SIZE . '.',
];
foreach ($p as $label => $x) {
    if ($x['reference_skipped']) $notes[] = "reference at $label: " . $x['reference_skipped'] . '.';
}
if (!$core) $notes[] = 'No core benchmark JSON given: the reference and core columns are empty.';
foreach ($results['peer_notes'] as $n) $notes[] = $n;
foreach ($warnings as $w) $notes[] = "WARNING: $w";

echo "\n", render($head, $rows, false);
if ($advRows) echo "\n", render($advHead, $advRows, false);
echo "\nPeers (median time per call):\n", render($peerHead, $peerRows, false);
echo "\n", implode("\n", $notes), "\n\nTargets (ratios measured in this run):\n  ",
    implode("\n  ", $targetLines), "\n";

if (isset($o['markdown'])) {
    $md = render($head, $rows, true);
    if ($advRows) $md .= "\n" . render($advHead, $advRows, true);
    $md .= "\n" . render($peerHead, $peerRows, true);
    $md .= "\n" . implode("\n", array_map(fn($n) => "$n  ", $notes)) . "\n\nTargets (ratios measured in this run):\n\n"
        . implode("\n", array_map(fn($l) => "    $l", $targetLines)) . "\n";
    file_put_contents($o['markdown'], $md);
}
if (isset($o['plot-data'])) {
    // bytes, then seconds per call (NaN: not measured): PLOT_COLUMNS in
    // order. Beside it, PLOT-DATA.cols: the columns measured at some size.
    $cols = ['halvok_fenci', 'icu', 'reference', 'floor_php', 'floor_cpp', ...array_keys(PEERS)];
    $na = fn($v) => $v !== null ? sprintf('%.6e', $v) : 'NaN';
    $lines = ['# bytes ' . implode(' ', $cols)];
    $present = [];
    foreach ($p as $x) {
        $v = array_merge([$x['halvok'], $x['icu'], $x['reference'], $x['floor'], $results['floor_core']],
                         array_map(fn($k) => $x['peers'][$k] ?? null, array_keys(PEERS)));
        foreach ($v as $i => $y) if ($y !== null) $present[$i + 2] = true;
        $lines[] = $x['bytes'] . ' ' . implode(' ', array_map($na, $v));
    }
    file_put_contents($o['plot-data'], implode("\n", $lines) . "\n");
    ksort($present);
    file_put_contents($o['plot-data'] . '.cols', implode(' ', array_keys($present)) . "\n");
}
if (isset($o['json'])) file_put_contents($o['json'], json_encode($results, JSON_PRETTY_PRINT) . "\n");
