<?php
// SPDX-License-Identifier: MIT
// Finding the dictionary words in a UTF-8 text with the halvok5 module: an
// example to copy into your own code.
//
//   php -d extension=/path/to/halvok5.so examples/segment.php DICT [FILE.txt]
//
// Reads UTF-8 text from FILE.txt (standard input without it), prints the
// words found, then one line: characters, words found, time taken.

declare(strict_types=1);

/**
 * The dictionary words found in a UTF-8 text, as halvok_fenci lists them:
 * first the longer words of the pairs' word lists, then the two-character
 * words, then (with $oneword) every distinct character.
 *
 * @return list<string> the words, in UTF-8
 * @throws RuntimeException when the dictionary cannot be opened
 */
function halvok_words(string $utf8, string $dictPath, bool $oneword = false): array
{
    // The module reads GBK. mbstring's GBK writes the euro sign as the single
    // byte 0x80, which the module would take for half of a two-byte
    // character, so it is spelt out first. Characters GBK lacks become '?'.
    $gbk = mb_convert_encoding(str_replace("\u{20AC}", 'EUR', $utf8), 'GBK', 'UTF-8');

    $result = halvok_fenci($gbk, $dictPath, $oneword);
    if ($result === -1) {
        throw new InvalidArgumentException('halvok_fenci() was called with bad arguments');
    }
    // A real result is empty or starts with a space; the error message never
    // does (it says, in GBK, that the dictionary file was not found).
    if ($result !== '' && $result[0] !== ' ') {
        throw new RuntimeException(mb_convert_encoding($result, 'UTF-8', 'GBK') . ' ' . $dictPath);
    }
    if ($result === '') {
        return [];
    }
    // Every entry is one space followed by the word; no word holds a space.
    return explode(' ', substr(mb_convert_encoding($result, 'UTF-8', 'GBK'), 1));
}

if (!function_exists('halvok_fenci')) {
    fwrite(STDERR, "segment.php: the halvok5 module is not loaded; run php -d extension=/path/to/halvok5.so\n");
    exit(1);
}
if ($argc < 2 || $argc > 3) {
    fwrite(STDERR, "usage: php -d extension=/path/to/halvok5.so segment.php DICT [FILE.txt]\n");
    exit(2);
}
$dict = $argv[1];
$text = $argc === 3 ? @file_get_contents($argv[2]) : stream_get_contents(STDIN);
if ($text === false) {
    fwrite(STDERR, 'segment.php: cannot read ' . ($argv[2] ?? 'standard input') . "\n");
    exit(1);
}
if (!mb_check_encoding($text, 'UTF-8')) {
    fwrite(STDERR, "segment.php: the text is not UTF-8\n");
    exit(1);
}

$started = hrtime(true);
try {
    $words = halvok_words($text, $dict);
} catch (RuntimeException $e) {
    fwrite(STDERR, 'segment.php: ' . $e->getMessage() . "\n");
    exit(1);
}
$ms = (hrtime(true) - $started) / 1e6;

foreach (array_chunk($words, 16) as $line) {
    echo implode(' ', $line), "\n";
}
printf("%d characters, %d words found in %.1f ms\n", mb_strlen($text, 'UTF-8'), count($words), $ms);
