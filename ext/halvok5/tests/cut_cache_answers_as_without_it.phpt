--TEST--
With halvok5.cache_size set, halvok_cut answers and fails as without the cache for every flag: a settled section is kept and hit, damaged and missing ones are not kept as good, a file changed in place, replaced or deleted is seen at the next call, open_basedir still applies
--EXTENSIONS--
halvok5
--INI--
halvok5.cache_size=16M
--FILE--
<?php
$dir = sys_get_temp_dir() . '/cut_cache_answers_as_without_it';
@mkdir($dir);

function stats(): array
{
    ob_start();
    (new ReflectionExtension('halvok5'))->info();
    preg_match_all('/^cache (entries|hits|misses|revalidations) => (\d+)$/m', ob_get_clean(), $m, PREG_SET_ORDER);
    return array_column($m, 2, 1);
}

// The answer as text, byte for byte: the tokens serialized, or the exception
// with the path left out.
function answer(string $text, string $path, int $flags): string
{
    try {
        return serialize(halvok_cut($text, $path, $flags));
    } catch (Throwable $e) {
        return get_class($e) . ': ' . str_replace($path, 'PATH', $e->getMessage());
    }
}

$good = file_get_contents(__DIR__ . '/cut_words.dat');
$section = strlen($good) - 16 - unpack('N', substr($good, -8, 4))[1];
$count = unpack('N', substr($good, $section + 20, 4))[1];
// The character table's entry of U+5317 (bei, north), its record, and the
// pair of its second character U+4EAC (jing).
for ($k = 0; unpack('n', substr($good, $section + 40 + 8 * $k, 2))[1] !== 0x5317; $k++);
$entry = $section + 40 + 8 * $k;
$record = $section + 40 + 8 * $count + unpack('N', substr($good, $entry + 2, 4))[1];
for ($p = $record + 6; unpack('n', substr($good, $p, 2))[1] !== 0x4EAC; $p += 6);
$files = [
    'good' => $good,
    'no section' => file_get_contents(__DIR__ . '/cut_words_old.dat'),
    'not a dictionary' => str_repeat("not a dictionary\n", 10),
    'footer past the file' => substr($good, 0, -8) . pack('N', 0x7FFFFFF0) . "\0\0\0\0",
    'section magic changed' => substr_replace($good, 'X', $section, 1),
    'record too small for its pairs' => substr_replace($good, "\xFF\xFF", $entry + 6, 2),
    'group past its record' => substr_replace($good, "\xFF\xFF\xFF\xFF", $p + 2, 4),
    'two characters of the table swapped' => substr_replace($good, substr($good, $entry + 8, 8) . substr($good, $entry, 8), $entry, 16),
];
$name = fn(string $label, string $kind) => "$dir/" . str_replace(' ', '-', $label) . ".$kind.dat";
foreach ($files as $label => $bytes) file_put_contents($name($label, 'settled'), $bytes);
// A file changed within the last seconds is never cached: the settled ones
// wait, the fresh ones, written after, are answered as without the cache.
sleep(4);
foreach ($files as $label => $bytes) file_put_contents($name($label, 'fresh'), $bytes);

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
$calls = [];
foreach ([0, HALVOK_SEARCH, HALVOK_OFFSETS, HALVOK_SEARCH | HALVOK_OFFSETS] as $flags) {
    foreach ($utf8 as $text) $calls[] = [$text, $flags];
    foreach ($gbk as $text) $calls[] = [$text, $flags | HALVOK_GBK];
}

foreach ($files as $label => $bytes) {
    $alike = 0;
    $seen = [];
    foreach ($calls as [$text, $flags]) {
        $cached = answer($text, $name($label, 'settled'), $flags);
        $plain = answer($text, $name($label, 'fresh'), $flags);
        if ($cached === $plain) {
            $alike++;
        } else {
            echo "  differs, flags $flags: $cached\n  without the cache: $plain\n";
        }
        $kind = str_starts_with($cached, 'a:') ? 'tokens' : $cached;
        $seen[$kind] = ($seen[$kind] ?? 0) + 1;
    }
    echo "$label: $alike of ", count($calls), " alike\n";
    foreach ($seen as $kind => $n) echo "  $n $kind\n";
}
// Each settled file is an entry (the good one's section, the others a mark
// that says it cannot be kept), found at every call after its first; a slow
// host may let the fresh ones settle too before they are done.
$s = stats();
echo "entries at least 8: ", var_export($s['entries'] >= 8, true), ", hits at least 8 * 23: ",
    var_export($s['hits'] >= 8 * 23, true), ", revalidations: $s[revalidations]\n";

$live = $name('good', 'settled');
$text = $utf8[0];
echo "good again: ", answer($text, $live, 0) === answer($text, $name('good', 'fresh'), 0) ? 'alike' : 'differs', "\n";
// Rewritten in place with the file without a section.
$fh = fopen($live, 'r+');
ftruncate($fh, 0);
fwrite($fh, $files['no section']);
fclose($fh);
echo "rewritten in place: ", answer($text, $live, 0), "\n";
copy($name('group past its record', 'fresh'), "$dir/next.dat");
rename("$dir/next.dat", $live);
echo "replaced by rename: ", answer($text, $live, 0), "\n";
unlink($live);
echo "deleted: ", answer($text, $live, 0), "\n";
echo "revalidations: ", stats()['revalidations'], "\n";

ini_set('open_basedir', __DIR__);
echo "outside open_basedir: ", answer($text, $name('good', 'settled'), 0), "\n";
?>
--CLEAN--
<?php
$dir = sys_get_temp_dir() . '/cut_cache_answers_as_without_it';
foreach (glob("$dir/*.dat") ?: [] as $f) @unlink($f);
@rmdir($dir);
?>
--EXPECT--
good: 24 of 24 alike
  24 tokens
no section: 24 of 24 alike
  24 HalvokException: halvok_cut(): cannot use the dictionary PATH: no segmentation section; rebuild it with halvok-dict build
not a dictionary: 24 of 24 alike
  24 HalvokException: halvok_cut(): cannot use the dictionary PATH: not a dictionary with a segmentation section; build one with halvok-dict build
footer past the file: 24 of 24 alike
  24 HalvokException: halvok_cut(): cannot use the dictionary PATH: damaged: the segmentation section's length (2147483632 bytes) does not fit the file
section magic changed: 24 of 24 alike
  24 HalvokException: halvok_cut(): cannot use the dictionary PATH: damaged: the segmentation section does not start with its magic bytes
record too small for its pairs: 24 of 24 alike
  4 HalvokException: halvok_cut(): cannot use the dictionary PATH: damaged: a record of the segmentation section does not match its table entry
  20 tokens
group past its record: 24 of 24 alike
  4 HalvokException: halvok_cut(): cannot use the dictionary PATH: damaged: a word of the segmentation section lies outside its record
  20 tokens
two characters of the table swapped: 24 of 24 alike
  4 HalvokException: halvok_cut(): cannot use the dictionary PATH: damaged: a record of the segmentation section does not match its table entry
  20 tokens
entries at least 8: true, hits at least 8 * 23: true, revalidations: 0
good again: alike
rewritten in place: HalvokException: halvok_cut(): cannot use the dictionary PATH: no segmentation section; rebuild it with halvok-dict build
replaced by rename: HalvokException: halvok_cut(): cannot use the dictionary PATH: damaged: a word of the segmentation section lies outside its record
deleted: HalvokException: halvok_cut(): cannot use the dictionary PATH: no such file
revalidations: 1
outside open_basedir: HalvokException: halvok_cut(): cannot use the dictionary PATH: refused by open_basedir
