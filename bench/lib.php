<?php
// SPDX-License-Identifier: MIT
// What the PHP benchmarks share: timing in rounds, peers answering over a
// pipe, peak memory in a fresh process, and the tables' formatting.
// Fewest and most timed rounds per text, after one warm-up round.
const MIN_CALLS = 5;
const MAX_CALLS = 51;
// A round slower than the budget is timed three times, the warm-up included.
const SLOW_CALLS = 3;
// Bytes a text may cost beyond the dictionary's size at the peak of a call.
const MEMORY_PER_TEXT_BYTE = 64;

function fail(string $msg): never {
    fwrite(STDERR, basename($_SERVER['argv'][0] ?? 'bench') . ": $msg\n");
    exit(1);
}

function read_file(string $path): string {
    $s = @file_get_contents($path);
    if ($s === false) fail("cannot read $path");
    return $s;
}

// ICU's word boundaries of a UTF-8 text, counted; a fresh iterator per call.
function icu_words(string $utf8): int {
    $it = IntlBreakIterator::createWordInstance('zh_CN');
    $it->setText($utf8);
    $n = 0;
    for ($p = $it->first(); $p !== IntlBreakIterator::DONE; $p = $it->next()) $n++;
    return $n;
}

// ---- timing ---------------------------------------------------------------

// Median seconds per call of each of $fns, timed in rounds that call each
// once in turn, so that all of them see the same load on the machine (in an
// order drawn afresh each round, so none always follows the same one, such
// as the floor that sweeps the CPU caches with the whole dictionary): one
// warm-up round, then as many rounds as fit in $budget seconds
// (MIN_CALLS..MAX_CALLS); when a round takes longer than the budget, $slow
// rounds in all, the warm-up included. A function that returns a float
// reports its own time (a peer timing itself in its own process); the time
// of any other is measured around the call. Returns [name => median, rounds].
function time_rounds(array $fns, float $budget, int $slow = SLOW_CALLS): array {
    $samples = array_fill_keys(array_keys($fns), []);
    $round = function () use ($fns, &$samples) {
        $total = 0;
        $order = array_keys($fns);
        shuffle($order);
        foreach ($order as $name) {
            $fn = $fns[$name];
            // The answer of the function before is freed outside the clock.
            unset($own);
            $t0 = hrtime(true);
            $own = $fn();
            $s = (hrtime(true) - $t0) / 1e9;
            $samples[$name][] = is_float($own) ? $own : $s;
            $total += $s;
        }
        return $total;
    };
    $warm = $round();
    if ($warm >= $budget) {
        $n = $slow - 1;
    } else {
        $samples = array_fill_keys(array_keys($fns), []);
        $n = (int)max(MIN_CALLS, min(MAX_CALLS, floor($budget / max($warm, 1e-9))));
    }
    for ($k = 0; $k < $n; $k++) $round();
    return [array_map('median', $samples), count(reset($samples))];
}


// ---- peers: other segmenters in processes of their own --------------------

// A segmenter that loads its dictionary once in a process of its own and
// then, for each line naming a text file, segments that text once and answers
// "SECONDS TOKENS" with the time it measured itself (bench/peer_*).
final class Peer {
    private $proc;
    private array $pipes = [];
    public float $loadSeconds = 0;
    public int $tokens = 0;  // of the last answer

    // Starts $cmd (an argv array) and waits for its "ready SECONDS" line; null
    // with the reason in $why when it cannot be started or does not get ready.
    public static function start(array $cmd, ?string &$why, array $env = []): ?Peer {
        $p = new Peer();
        $err = tmpfile();
        $p->proc = proc_open($cmd, [0 => ['pipe', 'r'], 1 => ['pipe', 'w'], 2 => $err], $p->pipes, null,
                             $env + getenv());
        if (!is_resource($p->proc)) {
            $why = 'cannot start ' . $cmd[0];
            return null;
        }
        $line = fgets($p->pipes[1]);
        if ($line === false || !preg_match('/^ready ([0-9.]+)/', $line, $m)) {
            fseek($err, 0);
            $why = trim('did not start: ' . stream_get_contents($err) . ($line ?: ''));
            $p->close();
            return null;
        }
        $p->loadSeconds = (float)$m[1];
        return $p;
    }

    // Seconds of one segmentation of the text in $path, as the peer timed it.
    public function time(string $path): float {
        fwrite($this->pipes[0], "$path\n");
        fflush($this->pipes[0]);
        $line = fgets($this->pipes[1]);
        if ($line === false || !preg_match('/^([0-9.eE+-]+) (\d+)/', $line, $m)) {
            fail("a peer gave no answer for $path");
        }
        $this->tokens = (int)$m[2];
        return (float)$m[1];
    }

    public function close(): void {
        foreach ($this->pipes as $pipe) if (is_resource($pipe)) fclose($pipe);
        $this->pipes = [];
        if (is_resource($this->proc)) proc_close($this->proc);
    }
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
    // No memory_limit: the probe measures what a call takes, and the module
    // counts its working memory against the limit.
    $cmd = [PHP_BINARY, '-n', '-d', "extension=$module", '-d', 'memory_limit=-1'];
    if (is_file(PHP_EXTENSION_DIR . '/ffi.so')) array_push($cmd, '-d', 'extension=ffi');
    array_push($cmd, __DIR__ . '/bench.php', '--memory', "--text=$text", "--dict=$dict");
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
        foreach ($rows as $r) $out .= '| ' . implode(' | ', str_replace('|', '\\|', $r)) . " |\n";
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
