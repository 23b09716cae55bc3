<?php
// The damaging process of the fault-injection test. For SECONDS it takes, in
// turn, one of five actions on the live dictionary, with short random pauses:
// rewrite it in place with another dictionary's bytes (in small chunks, so
// readers see it half written), truncate it to a random length, append
// garbage, delete it, replace it by rename. Then it replaces it by rename one
// last time and writes the chosen dictionary's name to STOP_FILE (by rename
// too), so a worker that sees the stop file knows what every later call must
// answer.
// With SETTLE=1 (the workers run with the dictionary cache) it also leaves
// the file alone for a few seconds now and then, long enough for the cache
// to take it up, so that the faults after each pause hit cached entries.
//   php mutator.php LIVE_DICT DATA_DIR STOP_FILE SECONDS SEED [SETTLE]
declare(strict_types=1);

[, $live, $dir, $stopFile, $seconds, $seed] = $argv;
$settle = ($argv[6] ?? '0') === '1';
// Longer than the cache waits before it takes up a file that changed.
const SETTLE_SECONDS = 4;
mt_srand((int)$seed);
$dicts = [];
foreach (glob("$dir/dict_*.dat") as $path) {
    $dicts[substr(basename($path, '.dat'), 5)] = file_get_contents($path);
}
$names = array_keys($dicts);

function garbage(int $n): string
{
    $s = '';
    for ($k = 0; $k < $n; ++$k) $s .= chr(mt_rand(0, 255));
    return $s;
}

function replaceByRename(string $live, string $bytes, int $n): void
{
    $tmp = "$live.tmp$n";
    file_put_contents($tmp, $bytes);
    rename($tmp, $live);
}

$kinds = ['rewrite in place', 'truncate', 'append garbage', 'delete', 'replace by rename'];
$done = array_fill_keys($kinds, 0);
if ($settle) $done['settle'] = 0;
$deadline = microtime(true) + (float)$seconds;
$nextSettle = microtime(true) + 2.0;
for ($n = 0; microtime(true) < $deadline; ++$n) {
    if ($settle && microtime(true) >= $nextSettle) {
        sleep(SETTLE_SECONDS);
        $done['settle']++;
        $nextSettle = microtime(true) + 2.0;
    }
    $kind = $kinds[$n % count($kinds)];
    switch ($kind) {
        case 'rewrite in place':
            $bytes = $dicts[$names[mt_rand(0, count($names) - 1)]];
            $fh = fopen($live, 'c');  // creates it again when it was deleted
            for ($at = 0; $at < strlen($bytes);) {
                $chunk = mt_rand(1, 512);
                fwrite($fh, substr($bytes, $at, $chunk));
                $at += $chunk;
                if (mt_rand(0, 3) === 0) usleep(mt_rand(0, 200));
            }
            ftruncate($fh, strlen($bytes));
            fclose($fh);
            break;
        case 'truncate':
            clearstatcache();
            $size = @filesize($live);
            if ($size !== false) {
                $fh = fopen($live, 'c');
                ftruncate($fh, mt_rand(0, $size));
                fclose($fh);
            }
            break;
        case 'append garbage':
            file_put_contents($live, garbage(mt_rand(1, 256)), FILE_APPEND);
            break;
        case 'delete':
            @unlink($live);
            break;
        case 'replace by rename':
            replaceByRename($live, $dicts[$names[mt_rand(0, count($names) - 1)]], $n);
            break;
    }
    $done[$kind]++;
    usleep(mt_rand(0, 2000));
}

$final = $names[mt_rand(0, count($names) - 1)];
replaceByRename($live, $dicts[$final], $n);
file_put_contents("$stopFile.tmp", $final);
rename("$stopFile.tmp", $stopFile);

$settled = $done['settle'] ?? 0;
unset($done['settle']);
$parts = [];
foreach ($done as $kind => $count) $parts[] = "$count $kind";
if ($settle) $parts[] = "$settled pauses to settle";
printf("mutator: %d faults injected (%s); last replacement: dict_%s\n", array_sum($done), implode(', ', $parts), $final);
