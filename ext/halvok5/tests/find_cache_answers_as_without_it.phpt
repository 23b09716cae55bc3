--TEST--
With halvok5.cache_size set, halvok_find answers as without the cache (UTF-8, GBK, with and without HALVOK_CHARS) from the scan's cache entry, and a file rewritten in place is seen at the next call
--EXTENSIONS--
halvok5
--INI--
halvok5.cache_size=16M
--FILE--
<?php
$dir = sys_get_temp_dir() . '/find_cache_answers_as_without_it';
@mkdir($dir);

function hits(): int
{
    ob_start();
    (new ReflectionExtension('halvok5'))->info();
    preg_match('/^cache hits => (\d+)$/m', ob_get_clean(), $m);
    return (int)$m[1];
}

function answer(string $text, string $path, int $flags): string
{
    try {
        return json_encode(halvok_find($text, $path, $flags));
    } catch (Throwable $e) {
        return get_class($e) . ': ' . str_replace($path, 'PATH', $e->getMessage());
    }
}

$good = file_get_contents(__DIR__ . '/cut_words.dat');
$settled = "$dir/settled.dat";
file_put_contents($settled, $good);
// A file changed within the last seconds is never cached: the settled one
// waits, the fresh one, written after, is read as without the cache.
sleep(4);
$fresh = "$dir/fresh.dat";
file_put_contents($fresh, $good);

// UTF-8: I came to Tsinghua University in Beijing; iPhone6s price, A-share up
// 3.5%; Nanjing Yangtze River Bridge with CR LF and characters outside GBK.
// GBK: Nanjing Yangtze River Bridge; the euro byte, a lone lead byte, 0xFF.
$utf8 = [
    "\u{6211}\u{6765}\u{5230}\u{5317}\u{4EAC}\u{6E05}\u{534E}\u{5927}\u{5B66}",
    "iPhone6s\u{552E}\u{4EF7}4999\u{5143}\u{FF0C}A\u{80A1}\u{4E0A}\u{6DA8}3.5%",
    "\u{5357}\u{4EAC}\u{5E02}\u{957F}\u{6C5F}\u{5927}\u{6865}\r\n\u{20AC}\u{1F600} x",
    "",
];
$gbk = ["\xC4\xCF\xBE\xA9\xCA\xD0\xB3\xA4\xBD\xAD\xB4\xF3\xC7\xC5", "\xBC\xDB\xB8\xF1\x805\x81\xFF\xA3\xAC"];
$alike = $calls = $words = 0;
foreach ([0, HALVOK_CHARS] as $flags) {
    $cases = array_merge(array_map(fn($t) => [$t, $flags], $utf8),
                         array_map(fn($t) => [$t, $flags | HALVOK_GBK], $gbk));
    foreach ($cases as [$text, $f]) {
        $calls++;
        $cached = answer($text, $settled, $f);
        $plain = answer($text, $fresh, $f);
        if ($cached === $plain) {
            $alike++;
        } else {
            echo "differs, flags $f: $cached\n  without the cache: $plain\n";
        }
        if ($f & HALVOK_GBK) {
            // halvok_fenci's own answer, split into its entries.
            $fenci = halvok_fenci($text, $fresh, ($f & HALVOK_CHARS) !== 0);
            $list = $fenci === '' ? [] : explode(' ', substr($fenci, 1));
            if (json_encode(array_map('bin2hex', $list)) !== json_encode(array_map('bin2hex', halvok_find($text, $settled, $f)))) {
                echo "not halvok_fenci's entries, flags $f\n";
            }
        }
        $words += count(json_decode($cached, true) ?? []);
    }
}
echo "$alike of $calls alike, ", $words > 0 ? 'some words found' : 'no word found', "\n";
$before = hits();
answer($utf8[0], $settled, 0);
echo "a call on the settled file is a hit: ", var_export(hits() > $before, true), "\n";

$fh = fopen($settled, 'r+');
ftruncate($fh, 0);
fwrite($fh, 'HLV');
fclose($fh);
echo "rewritten in place: ", answer($utf8[0], $settled, 0), "\n";
?>
--CLEAN--
<?php
$dir = sys_get_temp_dir() . '/find_cache_answers_as_without_it';
foreach (glob("$dir/*.dat") ?: [] as $f) @unlink($f);
@rmdir($dir);
?>
--EXPECT--
12 of 12 alike, some words found
a call on the settled file is a hit: true
rewritten in place: HalvokException: halvok_find(): cannot use the dictionary PATH: not a dictionary (shorter than its header)
