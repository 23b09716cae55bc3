<?php
// One segmenting process of the fault-injection test: calls halvok_fenci and
// halvok_cut (GBK; accurate, and search with offsets) in turn on the live
// dictionary in a loop while tests/faults/mutator.php damages it, and checks
// every result. When the mutator's stop file appears (written after its last
// atomic replacement) it makes a few more calls, which must give exactly that
// dictionary's answer.
// With SETTLE=1 (the dictionary cache on) it then waits until the last
// dictionary has settled, so that the cache takes it up, and checks 20 more
// calls, answered from the cache, which must then hold that dictionary for
// both functions.
//   php worker.php LIVE_DICT DATA_DIR STOP_FILE SECONDS ID [SETTLE]
// Exit status 0 when every result was good.
declare(strict_types=1);

[, $live, $dir, $stopFile, $seconds, $id] = $argv;
$settle = ($argv[6] ?? '0') === '1';
$text = file_get_contents("$dir/text.gbk");
// "Error notice: dictionary file not found!" in GBK.
$message = "\xB4\xED\xCE\xF3\xCC\xE1\xCA\xBE\xA3\xBA\xC3\xBB\xD5\xD2\xB5\xBD\xB4\xCA\xBF\xE2\xCE\xC4\xBC\xFE!";

// A result is the message, empty, or entries each led by one space. The text
// holds no space, and every entry (a list word, a pair, a character) occurs
// in the text, so each entry is a non-empty substring of it.
function malformed($r, string $text, string $message): ?string
{
    if (!is_string($r)) return 'not a string: ' . var_export($r, true);
    if ($r === $message || $r === '') return null;
    if ($r[0] !== ' ') return 'does not start with a space: ' . bin2hex($r);
    foreach (explode(' ', substr($r, 1)) as $entry) {
        if ($entry === '' || !str_contains($text, $entry)) {
            return 'entry ' . bin2hex($entry) . ' is empty or not in the text: ' . bin2hex($r);
        }
    }
    return null;
}

// A cut gives tokens or throws HalvokException (the file is gone, damaged or
// has no section). Accurate tokens cover the text in order; each search token
// is the text's bytes at its offset.
function malformedCut(callable $call, string $text, bool $search, ?string &$kind): ?string
{
    try {
        $r = $call();
    } catch (HalvokException $e) {
        $kind = 'exception';
        return str_starts_with($e->getMessage(), 'halvok_cut(): cannot use the dictionary ')
            ? null : 'exception: ' . $e->getMessage();
    } catch (Throwable $e) {
        return get_class($e) . ': ' . $e->getMessage();
    }
    $kind = 'tokens';
    if (!is_array($r) || !array_is_list($r)) return 'not a list: ' . var_export($r, true);
    if (!$search) return implode('', $r) === $text ? null : 'the tokens do not cover the text';
    foreach ($r as $pair) {
        if (!is_array($pair) || count($pair) !== 2 || !is_string($pair[0]) || $pair[0] === ''
            || !is_int($pair[1]) || substr($text, $pair[1], strlen($pair[0])) !== $pair[0]) {
            return 'a token not at its offset: ' . var_export($pair, true);
        }
    }
    return null;
}

// The answer of call kind k (fenci, fenci oneword, cut, cut search) as the
// expect files hold it: fenci's result, or the tokens joined by spaces.
function answer(int $k, string $text, string $live)
{
    if ($k < 2) return halvok_fenci($text, $live, $k === 1);
    try {
        $r = halvok_cut($text, $live, HALVOK_GBK | ($k === 3 ? HALVOK_SEARCH | HALVOK_OFFSETS : 0));
    } catch (Throwable $e) {
        return get_class($e) . ': ' . $e->getMessage();
    }
    return implode(' ', $k === 3 ? array_column($r, 0) : $r);
}

$counts = ['message' => 0, 'empty' => 0, 'words' => 0, 'tokens' => 0, 'exception' => 0];
$bad = 0;
$calls = 0;
$slowest = 0;
$deadline = microtime(true) + (float)$seconds + 30.0;  // the mutator stops long before
while (!file_exists($stopFile) && microtime(true) < $deadline) {
    $k = $calls & 3;
    $t0 = hrtime(true);
    if ($k < 2) {
        $r = halvok_fenci($text, $live, $k === 1);
    } else {
        $search = $k === 3;
        $cut = fn() => halvok_cut($text, $live, HALVOK_GBK | ($search ? HALVOK_SEARCH | HALVOK_OFFSETS : 0));
        $kind = null;
        $why = malformedCut($cut, $text, $search, $kind);
    }
    $slowest = max($slowest, hrtime(true) - $t0);
    ++$calls;
    if ($k < 2) {
        $why = malformed($r, $text, $message);
        $kind = $why !== null ? null : ($r === $message ? 'message' : ($r === '' ? 'empty' : 'words'));
    }
    if ($why !== null) {
        if (++$bad <= 5) fwrite(STDERR, "worker $id: call $calls: $why\n");
        continue;
    }
    $counts[$kind]++;
}

$wrong = 0;
$after = 0;
if (!file_exists($stopFile)) {
    fwrite(STDERR, "worker $id: the mutator's stop file never appeared\n");
    $wrong = 1;
} else {
    $final = trim(file_get_contents($stopFile));
    $expect = ['expect0', 'expect1', 'cut0', 'cut1'];
    for ($n = 0; $n < ($settle ? 40 : 20); ++$n) {
        if ($n === 20) sleep(4);  // longer than the cache waits for a file to settle
        $k = $n & 3;
        $want = file_get_contents("$dir/dict_$final.$expect[$k]");
        $r = answer($k, $text, $live);
        ++$after;
        if ($r !== $want) {
            if (++$wrong <= 3) {
                fwrite(STDERR, "worker $id: after the last replacement (dict_$final, $expect[$k]): got "
                    . (is_string($r) ? bin2hex($r) : var_export($r, true)) . ", want " . bin2hex($want) . "\n");
            }
        }
    }
}
// The cache's counts from the information table (none while it is off).
ob_start();
(new ReflectionExtension('halvok5'))->info();
preg_match_all('/^cache (hits|misses|revalidations|entries) => (\d+)$/m', ob_get_clean(), $m, PREG_SET_ORDER);
$m = array_column($m, 2, 1);
$cache = $m === [] ? '' : "$m[hits] hits, $m[misses] misses, $m[revalidations] revalidations, $m[entries] entries";
// The settled last dictionary is kept twice: the scan's data and the section.
if ($settle && $after > 0 && ($m['entries'] ?? '') !== '2') {
    fwrite(STDERR, "worker $id: the last dictionary is not kept for both calls: $cache\n");
    ++$wrong;
}
printf("worker %s: %d calls (fenci: %d message, %d empty, %d with words; cut: %d with tokens, %d "
    . "HalvokException), %d malformed; %d calls after the last replacement, %d wrong; slowest call %.1f ms%s\n",
    $id, $calls, $counts['message'], $counts['empty'], $counts['words'], $counts['tokens'], $counts['exception'],
    $bad, $after, $wrong, $slowest / 1e6,
    $cache === '' ? '' : "; cache: $cache");
exit($bad + $wrong > 0 ? 1 : 0);
