--TEST--
An empty or ASCII-only text finds nothing in a real dictionary; a file that opens is never the message
--EXTENSIONS--
halvok5
--FILE--
<?php
require __DIR__ . '/dictionaries.inc';
$base = __DIR__ . '/text_without_chinese_finds_nothing';
// A real dictionary: first character 0xD6D0, its pair 0xD6D0B9FA is a word
// and has the word list 0xD6D0B9FAC8CB.
file_put_contents("$base.dat", halvok_test_zhongguo_dictionary());
// Files that open but are no dictionary: nothing in them is read as a match.
file_put_contents("$base.empty", '');
file_put_contents("$base.txt", "plain ASCII text, not a dictionary\n");

// The GBK text 0xD6D0B9FAC8CB, made of the dictionary's words.
$chinese = "\xD6\xD0\xB9\xFA\xC8\xCB";
$cases = [
    ['empty text', '', "$base.dat", false],
    ['empty text, oneword', '', "$base.dat", true],
    ['ASCII text', "hello, world 123 |?\t\n~", "$base.dat", false],
    ['ASCII text, oneword', "hello, world 123 |?\t\n~", "$base.dat", true],
    ['ASCII before a 0, Chinese after it', "abc\0" . $chinese, "$base.dat", true],
    ['Chinese text (control)', $chinese, "$base.dat", false],
    ['Chinese text, dictionary by relative path (control)', $chinese, basename("$base.dat"), false],
    ['Chinese text, empty file as dictionary', $chinese, "$base.empty", true],
    ['Chinese text, ASCII file as dictionary', $chinese, "$base.txt", false],
];
chdir(__DIR__);
foreach ($cases as [$label, $text, $path, $oneword]) {
    $r = halvok_fenci($text, $path, $oneword);
    echo "$label: ", is_string($r) ? "string(" . strlen($r) . ") GBK hex '" . bin2hex($r) . "'" : var_export($r, true), "\n";
}
?>
--CLEAN--
<?php
$base = __DIR__ . '/text_without_chinese_finds_nothing';
foreach (['dat', 'empty', 'txt'] as $ext) @unlink("$base.$ext");
?>
--EXPECT--
empty text: string(0) GBK hex ''
empty text, oneword: string(0) GBK hex ''
ASCII text: string(0) GBK hex ''
ASCII text, oneword: string(0) GBK hex ''
ASCII before a 0, Chinese after it: string(0) GBK hex ''
Chinese text (control): string(12) GBK hex '20d6d0b9fac8cb20d6d0b9fa'
Chinese text, dictionary by relative path (control): string(12) GBK hex '20d6d0b9fac8cb20d6d0b9fa'
Chinese text, empty file as dictionary: string(9) GBK hex '20d6d020b9fa20c8cb'
Chinese text, ASCII file as dictionary: string(0) GBK hex ''
