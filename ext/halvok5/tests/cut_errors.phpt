--TEST--
halvok_cut and halvok_find throw HalvokException naming the path and the cause for an unusable dictionary, ValueError for bad arguments
--EXTENSIONS--
halvok5
--FILE--
<?php
$dir = sys_get_temp_dir() . '/cut_errors';
@mkdir($dir);
$good = file_get_contents(__DIR__ . '/cut_words.dat');
$section = strlen($good) - 16 - unpack('N', substr($good, -8, 4))[1];
file_put_contents("$dir/empty.dat", '');
file_put_contents("$dir/text.dat", str_repeat("not a dictionary\n", 10));
copy(__DIR__ . '/cut_words_old.dat', "$dir/old.dat");
// The footer's section length made larger than the file.
file_put_contents("$dir/long-footer.dat", substr($good, 0, -8) . pack('N', 0x7FFFFFF0) . "\0\0\0\0");
// The section's magic bytes changed.
file_put_contents("$dir/magic.dat", substr_replace($good, 'X', $section, 1));
// The character table: the entry of the first character of the text below
// (U+5317), its record, and the pair of its second character (U+4EAC).
$count = unpack('N', substr($good, $section + 20, 4))[1];
for ($k = 0; unpack('n', substr($good, $section + 40 + 8 * $k, 2))[1] !== 0x5317; $k++);
$entry = $section + 40 + 8 * $k;
$record = $section + 40 + 8 * $count + unpack('N', substr($good, $entry + 2, 4))[1];
for ($p = $record + 6; unpack('n', substr($good, $p, 2))[1] !== 0x4EAC; $p += 6);
// That record claims more pairs than its bytes can hold.
file_put_contents("$dir/bucket.dat", substr_replace($good, "\xFF\xFF", $entry + 6, 2));
// The group of the pair ends past the record.
file_put_contents("$dir/pool.dat", substr_replace($good, "\xFF\xFF\xFF\xFF", $p + 2, 4));
// A section of the earlier layout.
file_put_contents("$dir/earlier.dat", substr_replace($good, 'HLVKCUT1', -16, 8));
@unlink("$dir/fifo");
exec('mkfifo ' . escapeshellarg("$dir/fifo"));

function attempt(string $label, callable $call): void
{
    try {
        $r = $call();
        echo "$label: ", json_encode($r), "\n";
    } catch (Throwable $e) {
        echo "$label: ", get_class($e), ': ', str_replace(sys_get_temp_dir(), 'TMP', $e->getMessage()), "\n";
    }
}

$text = "\u{5317}\u{4EAC}";  // Beijing, UTF-8
$paths = [
    'missing' => "$dir/missing.dat",
    'directory' => $dir,
    'FIFO' => "$dir/fifo",
    'device' => '/dev/null',
    'empty file' => "$dir/empty.dat",
    'text file' => "$dir/text.dat",
    'dictionary without section' => "$dir/old.dat",
    'footer past the file' => "$dir/long-footer.dat",
    'section magic changed' => "$dir/magic.dat",
    'bucket too small for its words' => "$dir/bucket.dat",
    'word outside its pool' => "$dir/pool.dat",
    'section of an earlier layout' => "$dir/earlier.dat",
];
foreach ($paths as $label => $path) attempt("cut, $label", fn() => halvok_cut($text, $path));
foreach (['missing', 'directory', 'empty file'] as $label) {
    attempt("find, $label", fn() => halvok_find($text, $paths[$label]));
}
attempt('find, dictionary without section', fn() => halvok_find($text, "$dir/old.dat"));

$dict = __DIR__ . '/cut_words.dat';
attempt('invalid UTF-8', fn() => halvok_cut("ab\xE5\x8Dcd", $dict));
attempt('invalid UTF-8 to find', fn() => halvok_find("\xC0\xAF", $dict));
attempt('invalid UTF-8 but HALVOK_GBK', fn() => count(halvok_cut("ab\xE5\x8Dcd", $dict, HALVOK_GBK)));
// A text that is not UTF-8 is reported before any dictionary's trouble.
foreach (['missing', 'directory', 'text file', 'dictionary without section', 'word outside its pool'] as $label) {
    attempt("invalid UTF-8, $label", fn() => halvok_cut("\u{5317}\u{4EAC}\xED\xA0\x80", $paths[$label]));
}
attempt('invalid UTF-8, path with a 0 byte', fn() => halvok_cut("\xF5", "$dict\0.txt"));
attempt('HALVOK_CHARS to cut', fn() => halvok_cut($text, $dict, HALVOK_CHARS));
attempt('HALVOK_SEARCH to find', fn() => halvok_find($text, $dict, HALVOK_SEARCH));
attempt('flag 1 << 20', fn() => halvok_cut($text, $dict, 1 << 20));
attempt('negative flags', fn() => halvok_cut($text, $dict, -1));
attempt('path with a 0 byte', fn() => halvok_cut($text, "$dict\0.txt"));
attempt('path with a 0 byte to find', fn() => halvok_find($text, "$dict\0.txt"));

echo 'HalvokException extends RuntimeException: ', var_export(is_subclass_of('HalvokException', 'RuntimeException'), true), "\n";

// A replaced file is seen at the next call.
copy($dict, "$dir/live.dat");
attempt('live, before', fn() => halvok_cut($text, "$dir/live.dat"));
copy(__DIR__ . '/cut_words_old.dat', "$dir/next.dat");
rename("$dir/next.dat", "$dir/live.dat");
attempt('live, replaced by one without section', fn() => halvok_cut($text, "$dir/live.dat"));

// Last, as it cannot be lifted: open_basedir refuses the path, without a warning.
ini_set('open_basedir', __DIR__);
attempt('open_basedir', fn() => halvok_cut($text, "$dir/old.dat"));
attempt('open_basedir, invalid UTF-8', fn() => halvok_cut("\xF5", "$dir/old.dat"));
attempt('open_basedir, allowed', fn() => halvok_cut($text, $dict));
?>
--CLEAN--
<?php
$dir = sys_get_temp_dir() . '/cut_errors';
foreach (['empty', 'text', 'old', 'long-footer', 'magic', 'bucket', 'pool', 'earlier', 'live'] as $name) @unlink("$dir/$name.dat");
@unlink("$dir/fifo");
@rmdir($dir);
?>
--EXPECT--
cut, missing: HalvokException: halvok_cut(): cannot use the dictionary TMP/cut_errors/missing.dat: no such file
cut, directory: HalvokException: halvok_cut(): cannot use the dictionary TMP/cut_errors: a directory
cut, FIFO: HalvokException: halvok_cut(): cannot use the dictionary TMP/cut_errors/fifo: a FIFO
cut, device: HalvokException: halvok_cut(): cannot use the dictionary /dev/null: a device
cut, empty file: HalvokException: halvok_cut(): cannot use the dictionary TMP/cut_errors/empty.dat: not a dictionary with a segmentation section; build one with halvok-dict build
cut, text file: HalvokException: halvok_cut(): cannot use the dictionary TMP/cut_errors/text.dat: not a dictionary with a segmentation section; build one with halvok-dict build
cut, dictionary without section: HalvokException: halvok_cut(): cannot use the dictionary TMP/cut_errors/old.dat: no segmentation section; rebuild it with halvok-dict build
cut, footer past the file: HalvokException: halvok_cut(): cannot use the dictionary TMP/cut_errors/long-footer.dat: damaged: the segmentation section's length (2147483632 bytes) does not fit the file
cut, section magic changed: HalvokException: halvok_cut(): cannot use the dictionary TMP/cut_errors/magic.dat: damaged: the segmentation section does not start with its magic bytes
cut, bucket too small for its words: HalvokException: halvok_cut(): cannot use the dictionary TMP/cut_errors/bucket.dat: damaged: a record of the segmentation section does not match its table entry
cut, word outside its pool: HalvokException: halvok_cut(): cannot use the dictionary TMP/cut_errors/pool.dat: damaged: a word of the segmentation section lies outside its record
cut, section of an earlier layout: HalvokException: halvok_cut(): cannot use the dictionary TMP/cut_errors/earlier.dat: damaged: its segmentation section is of an earlier layout; rebuild it with halvok-dict build
find, missing: HalvokException: halvok_find(): cannot use the dictionary TMP/cut_errors/missing.dat: no such file
find, directory: HalvokException: halvok_find(): cannot use the dictionary TMP/cut_errors: a directory
find, empty file: HalvokException: halvok_find(): cannot use the dictionary TMP/cut_errors/empty.dat: empty, not a dictionary
find, dictionary without section: ["\u5317\u4eac"]
invalid UTF-8: ValueError: halvok_cut(): Argument #1 ($text) must be valid UTF-8 (byte 0xE5 at offset 2 is not), or pass HALVOK_GBK
invalid UTF-8 to find: ValueError: halvok_find(): Argument #1 ($text) must be valid UTF-8 (byte 0xC0 at offset 0 is not), or pass HALVOK_GBK
invalid UTF-8 but HALVOK_GBK: 3
invalid UTF-8, missing: ValueError: halvok_cut(): Argument #1 ($text) must be valid UTF-8 (byte 0xED at offset 6 is not), or pass HALVOK_GBK
invalid UTF-8, directory: ValueError: halvok_cut(): Argument #1 ($text) must be valid UTF-8 (byte 0xED at offset 6 is not), or pass HALVOK_GBK
invalid UTF-8, text file: ValueError: halvok_cut(): Argument #1 ($text) must be valid UTF-8 (byte 0xED at offset 6 is not), or pass HALVOK_GBK
invalid UTF-8, dictionary without section: ValueError: halvok_cut(): Argument #1 ($text) must be valid UTF-8 (byte 0xED at offset 6 is not), or pass HALVOK_GBK
invalid UTF-8, word outside its pool: ValueError: halvok_cut(): Argument #1 ($text) must be valid UTF-8 (byte 0xED at offset 6 is not), or pass HALVOK_GBK
invalid UTF-8, path with a 0 byte: ValueError: halvok_cut(): Argument #2 ($dictionary) must not contain any null bytes
HALVOK_CHARS to cut: ValueError: halvok_cut(): Argument #3 ($flags) must be a combination of HALVOK_SEARCH, HALVOK_GBK and HALVOK_OFFSETS
HALVOK_SEARCH to find: ValueError: halvok_find(): Argument #3 ($flags) must be a combination of HALVOK_GBK and HALVOK_CHARS
flag 1 << 20: ValueError: halvok_cut(): Argument #3 ($flags) must be a combination of HALVOK_SEARCH, HALVOK_GBK and HALVOK_OFFSETS
negative flags: ValueError: halvok_cut(): Argument #3 ($flags) must be a combination of HALVOK_SEARCH, HALVOK_GBK and HALVOK_OFFSETS
path with a 0 byte: ValueError: halvok_cut(): Argument #2 ($dictionary) must not contain any null bytes
path with a 0 byte to find: ValueError: halvok_find(): Argument #2 ($dictionary) must not contain any null bytes
HalvokException extends RuntimeException: true
live, before: ["\u5317\u4eac"]
live, replaced by one without section: HalvokException: halvok_cut(): cannot use the dictionary TMP/cut_errors/live.dat: no segmentation section; rebuild it with halvok-dict build
open_basedir: HalvokException: halvok_cut(): cannot use the dictionary TMP/cut_errors/old.dat: refused by open_basedir
open_basedir, invalid UTF-8: ValueError: halvok_cut(): Argument #1 ($text) must be valid UTF-8 (byte 0xF5 at offset 0 is not), or pass HALVOK_GBK
open_basedir, allowed: ["\u5317\u4eac"]
