<?php
// SPDX-License-Identifier: MIT
// Hostile inputs through the real module: for each class of input an attacker
// may choose, calls at doubling sizes beside a control of the same size, and
// the checks (printed met / NOT MET, never a failure):
//   - twice the input costs at most 2.3x the time (the worst step between
//     neighbouring sizes whose smaller call takes at least MIN_STEP_SECONDS);
//   - a flood costs at most 3x its control, at the largest size measured.
// A size whose call is predicted to take more than --limit seconds (from the
// last two sizes) is skipped, and so are the larger ones. Peak memory of one
// call, in a fresh process, against the bound 8 B per dictionary byte + 64 B
// per text byte + 512 KiB (a call reads at most the whole dictionary). The
// inputs of halvok_fenci come from bench/hostile_gen (its head describes
// them); those of halvok_cut (the cut-* classes, run when --tool and --prose
// are given) from halvok-dict on word lists written here.
//
//   php -d extension=/path/halvok5.so [-d halvok5.cache_size=256M] bench/hostile.php
//       --module=/path/halvok5.so --gen=BIN --work=DIR --jieba-dict=FILE
//       [--tool=HALVOK_DICT --prose=UTF8_TEXT] [--limit=SECONDS] [--budget=SECONDS]
//       [--only=CLASS,...] [--markdown=FILE] [--json=FILE]
// --only runs the named classes (the names the tables print; "memory" for
// the memory rows). With the cache on, the timed calls are the cache's (each
// input is left to settle first); the memory rows are always of a call
// without it.

require __DIR__ . '/lib.php';

const STEP_LIMIT = 2.3;
const FLOOD_LIMIT = 3.0;
const MIN_STEP_SECONDS = 0.005;
const MEMORY_ALLOWANCE = 512 << 10;
const MEMORY_PER_DICT_BYTE = 8;
// Longer than the cache waits before it keeps a file that has just changed.
const CACHE_SETTLE_SECONDS = 4.0;

// Runs hostile_gen; every file it writes goes under the work directory.
function gen(string $bin, string $cmd, array $flags): void {
    $argv = [$bin, $cmd];
    foreach ($flags as $k => $v) $argv[] = $v === true ? "--$k" : "--$k=$v";
    $p = proc_open($argv, [1 => ['pipe', 'w'], 2 => ['pipe', 'w']], $pipes);
    $out = stream_get_contents($pipes[1]) . stream_get_contents($pipes[2]);
    if (proc_close($p) !== 0) fail("hostile_gen $cmd failed: $out");
}

// The GBK characters that come back unchanged through UTF-8, as 2-byte codes:
// an attacker who can send only valid UTF-8 reaches exactly these.
function round_trip_chars(string $path): void {
    mb_substitute_character('none');
    $out = '';
    for ($lead = 0x81; $lead <= 0xFE; $lead++) {
        for ($trail = 0x40; $trail <= 0xFE; $trail++) {
            if ($trail == 0x7F) continue;
            $c = chr($lead) . chr($trail);
            $u = mb_convert_encoding($c, 'UTF-8', 'GBK');
            if ($u !== '' && mb_strlen($u, 'UTF-8') == 1 && mb_convert_encoding($u, 'GBK', 'UTF-8') === $c) $out .= $c;
        }
    }
    file_put_contents($path, $out);
}

function label(int $bytes): string {
    if ($bytes >= 1 << 20 && $bytes % (1 << 20) == 0) return ($bytes >> 20) . 'MB';
    if ($bytes >= 1024) return ($bytes % 1024 ? sprintf('%.1f', $bytes / 1024) : $bytes >> 10) . 'KB';
    return "$bytes";
}

// With the cache on, a dictionary changed within the last few seconds is read
// afresh at every call (its times may not yet show a change): wait until the
// inputs just written have settled, so that the timed calls are the cache's.
function wait_until_cacheable(array $paths): void {
    if ((int)ini_get('halvok5.cache_size') <= 0) return;
    clearstatcache();
    $newest = 0;
    foreach ($paths as $p) $newest = max($newest, filemtime($p), filectime($p));
    $wait = $newest + CACHE_SETTLE_SECONDS - microtime(true);
    if ($wait > 0) usleep((int)ceil($wait * 1e6));
}

// One class: its sizes, and for a size the flood's and the control's inputs:
// make(size) => ['flood' => [text, dict], 'control' => [text, dict], 'size' => label].
function run_class(array $c, float $budget, float $limit): array {
    $rows = [];
    $prev = null;
    $skipped = null;
    foreach ($c['sizes'] as $size) {
        if ($prev !== null && count($rows) >= 2) {
            $t1 = $rows[count($rows) - 2]['flood'];
            $t2 = $rows[count($rows) - 1]['flood'];
            $predicted = $t2 * max(2, $t2 / max($t1, 1e-9));
            if ($predicted > $limit) {
                $skipped = sprintf('%s and larger skipped: the flood is predicted to take %.0f s a call'
                    . ' (more than the limit of %.0f s)', $c['label']($size), $predicted, $limit);
                break;
            }
        }
        $in = $c['make']($size);
        wait_until_cacheable([$in['flood'][1], $in['control'][1]]);
        fwrite(STDERR, "hostile.php: {$c['name']} " . $c['label']($size) . "\n");
        $call = $c['call'];
        $texts = ['flood' => read_file($in['flood'][0]), 'control' => read_file($in['control'][0])];
        [$m, $rounds] = time_rounds(['flood' => fn() => $call($texts['flood'], $in['flood'][1]),
                                     'control' => fn() => $call($texts['control'], $in['control'][1])],
                                    $budget, 1);
        $rows[] = ['size' => $c['label']($size), 'text_bytes' => strlen($texts['flood']),
                   'dict_bytes' => filesize($in['flood'][1]), 'control_dict_bytes' => filesize($in['control'][1]),
                   'flood' => $m['flood'], 'control' => $m['control'], 'rounds' => $rounds,
                   'ratio' => ratio($m['flood'], $m['control']),
                   'step' => $prev === null ? null : ratio($m['flood'], $prev)];
        $prev = $m['flood'];
    }
    // The worst doubling step above the noise floor, and flood / control at the largest size.
    $step = null;
    for ($k = 1; $k < count($rows); $k++) {
        if ($rows[$k - 1]['flood'] < MIN_STEP_SECONDS) continue;
        $step = max($step ?? 0, $rows[$k]['step']);
    }
    $last = end($rows);
    return ['name' => $c['name'], 'what' => $c['what'], 'rows' => $rows, 'skipped' => $skipped,
            'worst_step' => $step, 'flood_ratio' => $last ? $last['ratio'] : null];
}

$o = getopt('', ['module:', 'gen:', 'work:', 'jieba-dict:', 'tool:', 'prose:', 'limit:', 'budget:', 'only:',
                 'markdown:', 'json:']);
foreach (['module', 'gen', 'work', 'jieba-dict'] as $k) {
    if (!isset($o[$k])) fail("--$k is required (see the head of this script)");
}
if (!function_exists('halvok_fenci')) fail('the halvok5 module is not loaded (php -d extension=...)');
if (!extension_loaded('mbstring')) fail('PHP needs the mbstring extension (php8.2-mbstring)');
$module = $o['module'];
$bin = $o['gen'];
$work = rtrim($o['work'], '/');
$jieba = $o['jieba-dict'];
$tool = $o['tool'] ?? null;
$prose = $o['prose'] ?? null;
$limit = (float)($o['limit'] ?? 8);
$budget = (float)($o['budget'] ?? 1);
@mkdir($work, 0777, true);
$chars = "$work/chars.bin";
round_trip_chars($chars);

$fenci = fn(string $text, string $dict) => halvok_fenci($text, $dict);
// A UTF-8 site's call: halvok_find takes the text as it is.
$fromUtf8 = fn(string $utf8, string $dict) => halvok_find($utf8, $dict);
$pairText = function (int $bytes, bool $random, bool $utf8) use ($bin, $work, $chars): string {
    $path = "$work/pairs-" . ($random ? 'random' : 'flood') . "-$bytes.gbk";
    if (!is_file($path)) gen($bin, 'pairs', ['chars' => $chars, 'units' => intdiv($bytes, 5), 'text' => $path]
                                             + ($random ? ['random' => true] : []));
    if (!$utf8) return $path;
    $u = substr($path, 0, -4) . '.utf8';
    if (!is_file($u)) file_put_contents($u, mb_convert_encoding(read_file($path), 'UTF-8', 'GBK'));
    return $u;
};
// Random pairs for the first quarter, then the first pair again to the end:
// the pair sets, sized when they fill by the rate of new pairs so far, are
// made for a text of random pairs and get one pair more.
$earlyPairsText = function (int $bytes, bool $utf8) use ($pairText, $work): string {
    $path = "$work/pairs-early-$bytes.gbk";
    if (!is_file($path)) {
        $random = read_file($pairText($bytes, true, false));
        $head = intdiv(intdiv(strlen($random), 4), 5) * 5;  // whole units: a pair and a space
        $rest = strlen($random) - $head;
        file_put_contents($path, substr($random, 0, $head)
            . substr(str_repeat(substr($random, 0, 5), intdiv($rest, 5) + 1), 0, $rest));
    }
    if (!$utf8) return $path;
    $u = substr($path, 0, -4) . '.utf8';
    if (!is_file($u)) file_put_contents($u, mb_convert_encoding(read_file($path), 'UTF-8', 'GBK'));
    return $u;
};
$bytesLabel = fn($b) => label($b);
$pairSizes = [64 << 10, 128 << 10, 256 << 10, 512 << 10, 1 << 20, 2 << 20];

$classes = [
    ['name' => 'pairs', 'what' => 'Text pairs colliding in the old pair index (GBK), the jieba dictionary;'
        . ' control: random pairs, same layout (a pair and a space)', 'sizes' => $pairSizes,
     'label' => $bytesLabel, 'call' => $fenci,
     'make' => fn($b) => ['flood' => [$pairText($b, false, false), $jieba],
                          'control' => [$pairText($b, true, false), $jieba]]],
    ['name' => 'pairs-utf8', 'what' => 'The same pairs sent as valid UTF-8 to halvok_find;'
        . ' size: the GBK bytes', 'sizes' => $pairSizes,
     'label' => $bytesLabel, 'call' => $fromUtf8,
     'make' => fn($b) => ['flood' => [$pairText($b, false, true), $jieba],
                          'control' => [$pairText($b, true, true), $jieba]]],
    ['name' => 'pairs-early', 'what' => 'Random pairs for the text\'s first quarter, then one pair to'
        . ' its end (the pair sets grow for a text of random pairs); control: random pairs', 'sizes' => $pairSizes,
     'label' => $bytesLabel, 'call' => $fenci,
     'make' => fn($b) => ['flood' => [$earlyPairsText($b, false), $jieba],
                          'control' => [$pairText($b, true, false), $jieba]]],
    ['name' => 'word-hash', 'what' => 'One list of distinct 39-byte words sharing one old word hash'
        . ' (lattice reduction), text zhong guo; control: random 39-byte words; size: words',
     'sizes' => [2500, 5000, 10000, 20000, 40000, 80000, 160000], 'label' => fn($n) => "$n words", 'call' => $fenci,
     'make' => function ($n) use ($bin, $work) {
         $in = [];
         foreach (['flood' => [], 'control' => ['random' => true]] as $k => $extra) {
             $d = "$work/words-$k-$n.dict";
             gen($bin, 'words', ['count' => $n, 'dict' => $d, 'text' => "$work/words.gbk"] + $extra);
             $in[$k] = ["$work/words.gbk", $d];
         }
         return $in;
     }],
];
// Runs of 256 bytes per pair keep the dictionary within the text's allowance
// for a whole-file read; 1024 bytes per pair with texts under 64 KB make the
// call read tables and lists through its window instead.
foreach ([['?', 'question', 256, [1024, 2048, 4096, 8192, 16384, 32768]],
          ['|', 'bar', 256, [1024, 2048, 4096, 8192, 16384, 32768]],
          ['?', 'question-windowed', 1024, [512, 1024, 2048, 4096, 8192]]] as [$byte, $word, $per, $sizes]) {
    $classes[] = ['name' => "run-$word", 'what' => "Word lists starting inside one run of '$byte' bytes"
        . " ($per per pair of the text), one for each pair; control: the same run of 'a' bytes; size: text / run",
        'sizes' => $sizes,
        'label' => fn($u) => label($u * 5) . ' / ' . label($u * $per), 'call' => $fenci,
        'make' => function ($u) use ($bin, $work, $byte, $word, $per) {
            $in = [];
            foreach (['flood' => $byte, 'control' => 'a'] as $k => $b) {
                $d = "$work/run-$word-$k-$u.dict";
                gen($bin, 'runs', ['units' => $u, 'run' => $u * $per, 'byte' => $b, 'dict' => $d,
                                   'text' => "$work/run-$u.gbk"]);
                $in[$k] = ["$work/run-$u.gbk", $d];
            }
            return $in;
        }];
}
$classes[] = ['name' => 'shared-table', 'what' => 'First-level entries all naming one second-level table of'
    . ' 65535 entries, a text of as many distinct first characters; control: a table of 65535 / N'
    . ' entries each; size: entries', 'sizes' => [2048, 4096, 8192, 16384, 32640],
    'label' => fn($n) => "$n firsts", 'call' => $fenci,
    'make' => function ($n) use ($bin, $work) {
        $in = [];
        foreach (['flood' => [], 'control' => ['control' => true]] as $k => $extra) {
            $d = "$work/shared-$k-$n.dict";
            gen($bin, 'shared', ['firsts' => $n, 'dict' => $d, 'text' => "$work/shared-$n.gbk"] + $extra);
            $in[$k] = ["$work/shared-$n.gbk", $d];
        }
        return $in;
    }];

// halvok_cut's inputs: dictionaries from halvok-dict on word lists written
// here, texts in UTF-8.
$cut = fn(string $utf8, string $dict) => halvok_cut($utf8, $dict);
$cutDict = function (string $name, callable $lines) use ($tool, $work): string {
    $d = "$work/$name.dict";
    if (is_file($d)) return $d;
    $list = "$work/$name.txt";
    $f = fopen($list, 'wb');
    foreach ($lines() as $line) fwrite($f, "$line\n");
    fclose($f);
    $argv = [$tool, 'build', '-q', '-o', $d, $list];
    $p = proc_open($argv, [1 => ['pipe', 'w'], 2 => ['pipe', 'w']], $pipes);
    $out = stream_get_contents($pipes[1]) . stream_get_contents($pipes[2]);
    if (proc_close($p) !== 0) fail("halvok-dict build $list failed: $out");
    return $d;
};
$cutText = function (string $name, int $bytes, string $unit) use ($work): string {
    $path = "$work/$name-$bytes.utf8";
    if (!is_file($path)) file_put_contents($path, str_repeat($unit, intdiv($bytes, strlen($unit))));
    return $path;
};
// Prose of the given length, cut at a character's end.
$proseText = function (int $bytes) use ($work, $prose): string {
    $path = "$work/prose-$bytes.utf8";
    if (!is_file($path)) {
        $all = read_file($prose);
        $text = '';
        while (strlen($text) < $bytes) $text .= $all;
        file_put_contents($path, mb_strcut($text, 0, $bytes, 'UTF-8'));
    }
    return $path;
};
$cutSizes = [64 << 10, 128 << 10, 256 << 10, 512 << 10, 1 << 20, 2 << 20];
if ($tool !== null && $prose !== null) {
    $yi = "\u{4E00}";  // a Han character (one)
    $ding = "\u{4E01}";  // a Han character (ding)
    // The text's one character and each of its runs up to the longest word the
    // section keeps: every position of the text has the most edges there are.
    $dense = fn() => $cutDict('cut-dense', function () use ($yi) {
        for ($k = 1; $k <= 32; $k++) yield str_repeat($yi, $k) . ' ' . (1000 - 10 * $k);
    });
    $classes[] = ['name' => 'cut-dense', 'what' => 'halvok_cut: one Han character repeated, a dictionary of its'
        . ' runs of 1 to 32 characters (every position has 32 edges); control: prose of the same length,'
        . ' the jieba dictionary', 'sizes' => $cutSizes, 'label' => $bytesLabel, 'call' => $cut,
        'make' => fn($b) => ['flood' => [$cutText('cut-one', $b, $yi), $dense()],
                             'control' => [$proseText($b), $jieba]]];
    // One pair with 200,000 longer words, the text's own runs among them: every
    // step of the text's walk searches that pair's words.
    $pairRuns = function () use ($yi, $ding) {
        $p = str_repeat($yi . $ding, 16);
        for ($k = 1; $k <= 32; $k++) yield mb_substr($p, 0, $k, 'UTF-8') . ' 50';
    };
    $group = fn() => $cutDict('cut-group', function () use ($pairRuns, $yi, $ding) {
        yield from $pairRuns();
        mt_srand(7);
        $seen = [];
        for ($i = 0; $i < 200000; $i++) {
            $w = $yi . $ding;
            for ($j = mt_rand(3, 32); $j > 2; $j--) $w .= mb_chr(mt_rand(0x4E00, 0x9FA5), 'UTF-8');
            if (isset($seen[$w])) continue;
            $seen[$w] = true;
            yield "$w 3";
        }
    });
    $groupControl = fn() => $cutDict('cut-group-control', $pairRuns);
    $classes[] = ['name' => 'cut-group', 'what' => 'halvok_cut: a text of one pair repeated, a dictionary where'
        . ' that pair begins 200,000 words (the text\'s own runs among them); control: the same text, a'
        . ' dictionary of its runs alone', 'sizes' => $cutSizes, 'label' => $bytesLabel, 'call' => $cut,
        'make' => fn($b) => ['flood' => [$cutText('cut-pair', $b, $yi . $ding), $group()],
                             'control' => [$cutText('cut-pair', $b, $yi . $ding), $groupControl()]]];
    // One token per byte, outside any block.
    $classes[] = ['name' => 'cut-tokens', 'what' => 'halvok_cut: a text of one punctuation byte repeated (a token'
        . ' per byte); control: prose of the same length, the jieba dictionary', 'sizes' => $cutSizes,
        'label' => $bytesLabel, 'call' => $cut,
        'make' => fn($b) => ['flood' => [$cutText('cut-bang', $b, '!'), $jieba],
                             'control' => [$proseText($b), $jieba]]];
}

$only = isset($o['only']) ? explode(',', $o['only']) : null;
$wanted = fn(string $name) => $only === null || in_array($name, $only, true);
$results = ['classes' => [], 'memory' => []];
foreach ($classes as $c) if ($wanted($c['name'])) $results['classes'][] = run_class($c, $budget, $limit);

// Memory: one call's peak in a fresh process.
$memCases = [];
foreach ($wanted('memory') ? [1 << 20, 8 << 20, 50 << 20] : [] as $b) {
    $d = "$work/alist-$b.dict";
    gen($bin, 'alist', ['bytes' => $b, 'dict' => $d, 'text' => "$work/alist.gbk"]);
    $memCases[] = ['"a|" list, ' . label($b), "$work/alist.gbk", $d];
}
if ($wanted('memory')) {
    gen($bin, 'randwords', ['count' => 200000, 'text_bytes' => 20480, 'dict' => "$work/randwords.dict",
                            'text' => "$work/randwords.gbk"]);
    $memCases[] = ['200,000 random 39-byte words', "$work/randwords.gbk", "$work/randwords.dict"];
}
foreach ($memCases as [$what, $text, $dict]) {
    fwrite(STDERR, "hostile.php: memory, $what\n");
    $m = measure_memory($module, $text, $dict);
    $bound = MEMORY_PER_DICT_BYTE * filesize($dict) + MEMORY_PER_TEXT_BYTE * filesize($text) + MEMORY_ALLOWANCE;
    $results['memory'][] = ['what' => $what, 'text_bytes' => filesize($text), 'dict_bytes' => filesize($dict),
                            'peak' => $m['peak'], 'peak_exact' => $m['peak_exact'], 'left' => $m['left'],
                            'bound' => $bound, 'ratio' => $m['peak'] / $bound];
}

// ---- the tables and the checks --------------------------------------------

$out = '';
$md = '';
$checks = [];
$check = function (string $what, ?float $v, float $bound, ?string $why = null) use (&$checks) {
    $status = $v === null ? 'not measured' : ($v <= $bound ? 'met' : 'NOT MET');
    $checks[] = sprintf('%-14s %s: %s (target <= %s)%s', "[$status]", $what, fmt_ratio($v),
                        fmt_ratio($bound), $why ? "; $why" : '');
};
$head = ['size', 'text', 'dictionary', 'flood', 'control', 'flood/control', 'step (2x input)'];
foreach ($results['classes'] as $r) {
    $rows = [];
    foreach ($r['rows'] as $x) {
        $rows[] = [$x['size'], fmt_bytes($x['text_bytes']), fmt_bytes($x['dict_bytes']), fmt_time($x['flood']),
                   fmt_time($x['control']), fmt_ratio($x['ratio']), fmt_ratio($x['step'])];
    }
    $title = "{$r['name']}: {$r['what']}" . ($r['skipped'] ? ". {$r['skipped']}." : '.');
    $out .= "\n$title\n" . render($head, $rows, false);
    $md .= "\n$title\n\n" . render($head, $rows, true);
    $check("{$r['name']}: worst time step for twice the input", $r['worst_step'], STEP_LIMIT,
           $r['skipped'] ? 'larger sizes skipped' : null);
    $check("{$r['name']}: flood / control at the largest size measured", $r['flood_ratio'], FLOOD_LIMIT);
}
$memHead = ['input', 'text', 'dictionary', 'peak extra', 'bound', 'peak/bound', 'left after'];
$memRows = [];
$worst = null;
foreach ($results['memory'] as $x) {
    $memRows[] = [$x['what'], fmt_bytes($x['text_bytes']), fmt_bytes($x['dict_bytes']), fmt_bytes($x['peak']),
                  fmt_bytes($x['bound']), fmt_ratio($x['ratio']), fmt_bytes($x['left'])];
    $worst = max($worst ?? 0, $x['ratio']);
}
$memTitle = 'Memory: the peak resident memory of one call over the size before it (fresh process), against'
    . ' 8 B per dictionary byte + 64 B per text byte + 512 KiB.';
if ($memRows) {
    $out .= "\n$memTitle\n" . render($memHead, $memRows, false);
    $md .= "\n$memTitle\n\n" . render($memHead, $memRows, true);
    $check('memory: peak / bound, worst input', $worst, 1.0);
}
$results['checks'] = $checks;

echo $out, "\nChecks (ratios measured in this run):\n  ", implode("\n  ", $checks), "\n";
if (isset($o['markdown'])) {
    file_put_contents($o['markdown'], ltrim($md) . "\nChecks (ratios measured in this run):\n\n"
        . implode("\n", array_map(fn($l) => "    $l", $checks)) . "\n");
}
if (isset($o['json'])) file_put_contents($o['json'], json_encode($results, JSON_PRETTY_PRINT) . "\n");
