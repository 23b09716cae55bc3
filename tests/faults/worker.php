<?php
// One segmenting process of the fault-injection test: calls halvok_fenci on
// the live dictionary in a loop while tests/faults/mutator.php damages it,
// and checks every result. When the mutator's stop file appears (written
// after its last atomic replacement) it makes a few more calls, which must
// give exactly that dictionary's answer.
// With SETTLE=1 (the dictionary cache on) it then waits until the last
// dictionary has settled, so that the cache takes it up, and checks 20 more
// calls, answered from the cache.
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

$counts = ['message' => 0, 'empty' => 0, 'words' => 0];
$bad = 0;
$calls = 0;
$slowest = 0;
$deadline = microtime(true) + (float)$seconds + 30.0;  // the mutator stops long before
while (!file_exists($stopFile) && microtime(true) < $deadline) {
    $t0 = hrtime(true);
    $r = halvok_fenci($text, $live, ($calls & 1) === 1);
    $slowest = max($slowest, hrtime(true) - $t0);
    ++$calls;
    $why = malformed($r, $text, $message);
    if ($why !== null) {
        if (++$bad <= 5) fwrite(STDERR, "worker $id: call $calls: $why\n");
        continue;
    }
    $counts[$r === $message ? 'message' : ($r === '' ? 'empty' : 'words')]++;
}

$wrong = 0;
$after = 0;
if (!file_exists($stopFile)) {
    fwrite(STDERR, "worker $id: the mutator's stop file never appeared\n");
    $wrong = 1;
} else {
    $final = trim(file_get_contents($stopFile));
    for ($k = 0; $k < ($settle ? 40 : 20); ++$k) {
        if ($k === 20) sleep(4);  // longer than the cache waits for a file to settle
        $oneword = ($k & 1) === 1;
        $want = file_get_contents("$dir/dict_$final.expect" . (int)$oneword);
        $r = halvok_fenci($text, $live, $oneword);
        ++$after;
        if ($r !== $want) {
            if (++$wrong <= 3) {
                fwrite(STDERR, "worker $id: after the last replacement (dict_$final, oneword "
                    . var_export($oneword, true) . "): got " . (is_string($r) ? bin2hex($r) : var_export($r, true))
                    . ", want " . bin2hex($want) . "\n");
            }
        }
    }
}
// The cache's counts from the information table (none while it is off).
ob_start();
(new ReflectionExtension('halvok5'))->info();
preg_match_all('/^cache (hits|misses|revalidations) => (\d+)$/m', ob_get_clean(), $m, PREG_SET_ORDER);
$cache = implode(', ', array_map(fn($r) => "$r[2] $r[1]", $m));
printf("worker %s: %d calls (%d message, %d empty, %d with words), %d malformed; "
    . "%d calls after the last replacement, %d wrong; slowest call %.1f ms%s\n",
    $id, $calls, $counts['message'], $counts['empty'], $counts['words'], $bad, $after, $wrong, $slowest / 1e6,
    $cache === '' ? '' : "; cache: $cache");
exit($bad + $wrong > 0 ? 1 : 0);
