<?php
// SPDX-License-Identifier: MIT
// Makes the benchmark texts from UTF-8 plain-text sources (scripts/make-corpus
// renders them from installed Debian packages and calls this).
//
//   php corpus.php OUTDIR SOURCE...
//
// SOURCE is NAME=FILE (one text) or NAME=@LIST (a file naming one text a line,
// used in that order, optionally followed by a tab and the name to report).
// Only lines of prose are kept: lines with at least MIN_HAN Han characters
// (headings, tables of contents, command listings and option lists fall
// away, and so do numbered headings), trimmed and with their runs of blanks squeezed; the result is converted to GBK
// (characters GBK cannot hold are dropped) and its prefixes of 2 KB, 20 KB,
// 200 KB and 2 MB, cut at a character boundary, are written as
// prose-SIZE.gbk and prose-SIZE.utf8. Sources are used in the order given
// until 2 MB are reached; only if all of them together are shorter is the
// stream repeated, and SOURCES says so. Also written: adversarial-{200KB,2MB}
// (one pair repeated) and adversarial-words.txt (long words that start with
// that pair and never occur in those texts), and SOURCES, which records what
// went into every file.

const SIZES = ['2KB' => 2048, '20KB' => 20480, '200KB' => 204800, '2MB' => 2097152];
const ADVERSARIAL_SIZES = ['200KB' => 204800, '2MB' => 2097152];
// The pair the adversarial texts repeat: U+4E2D U+56FD (zhong guo, "China"),
// a word in the jieba list with a long word list of its own.
const PAIR_UTF8 = "\u{4E2D}\u{56FD}";
// Characters that end the adversarial words so that they never occur in a text
// made of the pair alone (common Han characters, all encodable in GBK).
const BREAKERS = "\u{4EBA}\u{6C11}\u{5171}\u{548C}\u{8BED}\u{5BB6}\u{5927}\u{5B66}"
    . "\u{4E66}\u{5E97}\u{94F6}\u{884C}\u{7535}\u{4FE1}\u{79D1}\u{6280}"
    . "\u{6587}\u{5316}\u{5386}\u{53F2}";
const MAX_WORD_BYTES = 39;
const MIN_HAN = 10;

function fail(string $msg): never {
    fwrite(STDERR, "make-corpus: $msg\n");
    exit(1);
}

// The lines of a UTF-8 text that hold at least MIN_HAN Han characters, trimmed
// and squeezed.
function prose_lines(string $utf8): string {
    $out = [];
    foreach (preg_split('/\R/u', $utf8) ?: [] as $line) {
        if (preg_match_all('/\p{Han}/u', $line) < MIN_HAN) continue;
        if (preg_match('/^\s*\d+(\.\d+)*\.\s/u', $line)) continue;   // a numbered heading
        $line = trim(preg_replace('/[\s\x{3000}]+/u', ' ', $line));
        if ($line !== '') $out[] = $line;
    }
    return $out ? implode("\n", $out) . "\n" : '';
}

// GBK bytes of a UTF-8 text; characters GBK cannot hold are dropped. The euro
// sign is dropped too: its code page byte 0x80 is not a GBK lead byte pair.
function to_gbk(string $utf8): string {
    $utf8 = str_replace("\u{20AC}", '', $utf8);
    return mb_convert_encoding($utf8, 'GBK', 'UTF-8');
}

// The longest prefix of a GBK text of at most $limit bytes that ends on a
// character boundary (a byte of 0x80 or above starts a two-byte character).
function cut_gbk(string $gbk, int $limit): string {
    $n = strlen($gbk);
    $i = 0;
    while ($i < $n) {
        $w = ord($gbk[$i]) >= 0x80 ? 2 : 1;
        if ($i + $w > $limit) break;
        $i += $w;
    }
    return substr($gbk, 0, $i);
}

function han_count(string $gbk): int {
    return preg_match_all('/\p{Han}/u', mb_convert_encoding($gbk, 'UTF-8', 'GBK'));
}

if ($argc < 3) fail('usage: corpus.php OUTDIR NAME=FILE|NAME=@LIST...');
if (!extension_loaded('mbstring')) fail('PHP needs the mbstring extension (php8.2-mbstring)');
mb_substitute_character('none');
$outdir = rtrim($argv[1], '/');
if (!is_dir($outdir) && !mkdir($outdir, 0777, true)) fail("cannot create $outdir");

$target = max(SIZES);
$stream = '';
$parts = [];   // [name, first byte, end byte, files used]
foreach (array_slice($argv, 2) as $source) {
    if (strlen($stream) >= $target) break;
    [$name, $what] = explode("=", $source, 2) + [1 => ''];
    $files = $what !== '' && $what[0] === '@'
        ? file(substr($what, 1), FILE_IGNORE_NEW_LINES | FILE_SKIP_EMPTY_LINES)
        : [$what];
    if ($files === false) fail("cannot read the list $what");
    $start = strlen($stream);
    $used = [];
    foreach ($files as $line) {
        if (strlen($stream) >= $target) break;
        [$f, $label] = explode("\t", $line, 2) + [1 => $line];
        $text = file_get_contents($f);
        if ($text === false) fail("cannot read $f");
        $stream .= to_gbk(prose_lines($text));
        $used[] = $label;
    }
    $parts[] = [$name, $start, strlen($stream), $used];
}
if ($stream === '') fail('the sources hold no Chinese text');
$unique = strlen($stream);
$once = $stream;
$copies = 1;
while (strlen($stream) < $target) {
    $stream .= $once;
    $copies++;
}

$notes = ["Benchmark texts made by scripts/make-corpus on " . gmdate('Y-m-d') . ".",
    "Prose: the lines holding at least " . MIN_HAN . " Han characters, trimmed, blanks squeezed, converted to GBK",
    "(characters GBK cannot hold dropped); each size is a prefix of one stream, cut at a",
    "character boundary. The stream, in this order:"];
foreach ($parts as [$name, $start, $end, $used]) {
    $files = count($used) == 1 ? $used[0]
        : count($used) . " files, " . $used[0] . " ... " . end($used);
    $notes[] = sprintf("  bytes %d-%d: %s (%s)", $start, $end, $name, $files);
}
if ($copies > 1) {
    $notes[] = "NOTE: all sources together gave only $unique bytes; the stream was repeated "
        . "($copies copies in all) to reach $target bytes.";
}
$notes[] = '';
foreach (SIZES as $label => $limit) {
    $gbk = cut_gbk($stream, $limit);
    $utf8 = mb_convert_encoding($gbk, 'UTF-8', 'GBK');
    file_put_contents("$outdir/prose-$label.gbk", $gbk);
    file_put_contents("$outdir/prose-$label.utf8", $utf8);
    $from = [];
    foreach ($parts as [$name, $start, $end]) {
        if ($start < strlen($gbk) && $end > $start) $from[] = $name;
    }
    if (strlen($gbk) > $unique) $from[] = 'repeated';
    $notes[] = sprintf("prose-%s: %d bytes GBK (%d Han characters), %d bytes UTF-8; from %s",
        $label, strlen($gbk), han_count($gbk), strlen($utf8), implode(' + ', $from));
}

// Adversarial texts: the pair over and over, so every pair of the text is the
// pair or its reverse; the words all start with the pair, run on in the text's
// own pattern for a while and then break it, so a naive substring search
// matches far into each before failing. None of them occurs in the texts.
$pair = to_gbk(PAIR_UTF8);
foreach (ADVERSARIAL_SIZES as $label => $bytes) {
    $gbk = str_repeat($pair, intdiv($bytes, strlen($pair)));
    file_put_contents("$outdir/adversarial-$label.gbk", $gbk);
    file_put_contents("$outdir/adversarial-$label.utf8", mb_convert_encoding($gbk, 'UTF-8', 'GBK'));
    $notes[] = sprintf("adversarial-%s: %d bytes, the pair %s repeated", $label, strlen($gbk), PAIR_UTF8);
}
$alt = mb_str_split(str_repeat(PAIR_UTF8, 20));   // zhong guo zhong guo ...
$swap = [$alt[0] => $alt[1], $alt[1] => $alt[0]];
$maxChars = intdiv(MAX_WORD_BYTES, 2);
$words = [];
for ($len = 3; $len <= $maxChars; $len++) {
    // The pattern for len - 1 characters, then a character the text never has.
    foreach (mb_str_split(BREAKERS) as $b) {
        $words[] = implode('', array_slice($alt, 0, $len - 1)) . $b;
    }
    // The pattern broken at position p by the wrong one of the pair's own two
    // characters, then continued from there.
    for ($p = 2; $p < $len; $p++) {
        $w = array_slice($alt, 0, $p);
        $c = $alt[$p - 1];
        for ($k = $p; $k < $len; $k++) {
            $w[] = $c;
            $c = $swap[$c];
        }
        $words[] = implode('', $w);
    }
}
$words = array_values(array_unique($words));
$gbkText = str_repeat($pair, 64);
foreach ($words as $w) {
    $g = to_gbk($w);
    if (strlen($g) > MAX_WORD_BYTES || str_contains($gbkText, $g) || strpos($g, $pair) !== 0
        || strpbrk($g, "|?") !== false) {
        fail("internal: adversarial word $w does not fit");
    }
}
file_put_contents("$outdir/adversarial-words.txt", implode("\n", $words) . "\n");
$notes[] = sprintf("adversarial-words.txt: %d words (UTF-8, one a line), %d to %d bytes in GBK, "
    . "each starting with %s and occurring in no adversarial text", count($words),
    min(array_map(fn($w) => strlen(to_gbk($w)), $words)),
    max(array_map(fn($w) => strlen(to_gbk($w)), $words)), PAIR_UTF8);

file_put_contents("$outdir/SOURCES", implode("\n", $notes) . "\n");
echo implode("\n", $notes), "\n";
