--TEST--
Damaged dictionaries (cut short, garbage, impossible counts and offsets, random bytes) give a well-formed result, never a crash or the message
--EXTENSIONS--
halvok5
--FILE--
<?php
require __DIR__ . '/dictionaries.inc';
$base = __DIR__ . '/hostile_damaged_dictionaries';


// Words (GBK): zhongguo (China), with the list "Chinese person", "the Chinese
// people"; renmin (the people), with "renminbi"; beijing (Beijing), no list;
// daxue (university), not a word itself, with "university student".
$good = halvok_test_dictionary([
    "\xD6\xD0" => [["\xB9\xFA", 1, ["\xD6\xD0\xB9\xFA\xC8\xCB", "\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1"]]],
    "\xC8\xCB" => [["\xC3\xF1", 1, ["\xC8\xCB\xC3\xF1\xB1\xD2"]]],
    "\xB1\xB1" => [["\xBE\xA9", 1, null]],
    "\xB4\xF3" => [["\xD1\xA7", 0, ["\xB4\xF3\xD1\xA7\xC9\xFA"]]],
]);
$firstEnd = 11 + 8 * 4;
$listsAt = $firstEnd + 9 * 4;
// "We are all the Chinese people, studying at Peking University, university students." (GBK)
$text = "\xCE\xD2\xC3\xC7\xB6\xBC\xCA\xC7\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1\xA3\xAC\xD4\xDA\xB1\xB1"
    . "\xBE\xA9\xB4\xF3\xD1\xA7\xD1\xA7\xCF\xB0\xA3\xAC\xB4\xF3\xD1\xA7\xC9\xFA\xA1\xA3";

function with(string $d, int $at, string $bytes): string { return substr_replace($d, $bytes, $at, strlen($bytes)); }
mt_srand(20240607);
$noise = '';
for ($k = 0; $k < 4096; ++$k) $noise .= chr(mt_rand(0, 255));

$cases = [
    'intact (control)' => $good,
    'empty file' => '',
    'cut inside the header' => substr($good, 0, 9),
    'header only' => substr($good, 0, 11),
    'cut inside the first-level table' => substr($good, 0, $firstEnd - 5),
    'cut after the first-level table' => substr($good, 0, $firstEnd),
    'cut inside the second-level tables' => substr($good, 0, $listsAt - 13),
    'cut inside a word list' => substr($good, 0, strlen($good) - 4),
    'last list without its 0 byte' => substr($good, 0, -1),
    'garbage appended' => $good . substr($noise, 0, 300),
    'word_total 0' => with($good, 7, pack('N', 0)),
    'word_total 2^32-1' => with($good, 7, pack('N', 0xFFFFFFFF)),
    'second-level table past the end' => with($good, 12, pack('N', 1 << 20)),
    'second-level table near 2^32, 65535 entries' => with(with($good, 12, pack('N', 0xFFFFFFF0)), 17, "\xFF\xFF"),
    'second-level count 65535' => with($good, 17, "\xFF\xFF"),
    'word list at offset 2^32-1 (not found)' => with($good, $firstEnd + 1, pack('N', 0xFFFFFFFF)),
    'word list at offset 0 (the header)' => with($good, $firstEnd + 1, pack('N', 0)),
    'word list past the end' => with($good, $firstEnd + 1, pack('N', 100000)),
    'word list at 2^31' => with($good, $firstEnd + 1, pack('N', 0x80000000)),
    'random bytes' => $noise,
    'random bytes, word_total 2^32-1' => with($noise, 7, pack('N', 0xFFFFFFFF)),
    'the dictionary twice over' => $good . $good,
];
foreach ($cases as $label => $bytes) {
    file_put_contents("$base.dat", $bytes);
    echo "$label:\n";
    foreach ([false, true] as $oneword) {
        $r = halvok_fenci($text, "$base.dat", $oneword);
        echo "  oneword ", $oneword ? 'true: ' : 'false:', " GBK hex '", is_string($r) ? bin2hex($r) : var_export($r, true), "'\n";
    }
}
?>
--CLEAN--
<?php
@unlink(__DIR__ . '/hostile_damaged_dictionaries.dat');
?>
--EXPECT--
intact (control):
  oneword false: GBK hex '20d6d0b9fac8cb20d6d0b9fac8cbc3f120b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea9'
  oneword true:  GBK hex '20d6d0b9fac8cb20d6d0b9fac8cbc3f120b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea920ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
empty file:
  oneword false: GBK hex ''
  oneword true:  GBK hex '20ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
cut inside the header:
  oneword false: GBK hex ''
  oneword true:  GBK hex '20ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
header only:
  oneword false: GBK hex ''
  oneword true:  GBK hex '20ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
cut inside the first-level table:
  oneword false: GBK hex ''
  oneword true:  GBK hex '20ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
cut after the first-level table:
  oneword false: GBK hex ''
  oneword true:  GBK hex '20ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
cut inside the second-level tables:
  oneword false: GBK hex '20d6d0b9fa20c8cbc3f1'
  oneword true:  GBK hex '20d6d0b9fa20c8cbc3f120ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
cut inside a word list:
  oneword false: GBK hex '20d6d0b9fac8cb20d6d0b9fac8cbc3f120d6d0b9fa20c8cbc3f120b1b1bea9'
  oneword true:  GBK hex '20d6d0b9fac8cb20d6d0b9fac8cbc3f120d6d0b9fa20c8cbc3f120b1b1bea920ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
last list without its 0 byte:
  oneword false: GBK hex '20d6d0b9fac8cb20d6d0b9fac8cbc3f120b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea9'
  oneword true:  GBK hex '20d6d0b9fac8cb20d6d0b9fac8cbc3f120b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea920ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
garbage appended:
  oneword false: GBK hex '20d6d0b9fac8cb20d6d0b9fac8cbc3f120b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea9'
  oneword true:  GBK hex '20d6d0b9fac8cb20d6d0b9fac8cbc3f120b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea920ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
word_total 0:
  oneword false: GBK hex ''
  oneword true:  GBK hex '20ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
word_total 2^32-1:
  oneword false: GBK hex '20d6d0b9fac8cb20d6d0b9fac8cbc3f120b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea9'
  oneword true:  GBK hex '20d6d0b9fac8cb20d6d0b9fac8cbc3f120b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea920ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
second-level table past the end:
  oneword false: GBK hex '20b4f3d1a7c9fa20c8cbc3f120b1b1bea9'
  oneword true:  GBK hex '20b4f3d1a7c9fa20c8cbc3f120b1b1bea920ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
second-level table near 2^32, 65535 entries:
  oneword false: GBK hex '20b4f3d1a7c9fa20c8cbc3f120b1b1bea9'
  oneword true:  GBK hex '20b4f3d1a7c9fa20c8cbc3f120b1b1bea920ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
second-level count 65535:
  oneword false: GBK hex '20d6d0b9fac8cb20d6d0b9fac8cbc3f120b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea9'
  oneword true:  GBK hex '20d6d0b9fac8cb20d6d0b9fac8cbc3f120b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea920ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
word list at offset 2^32-1 (not found):
  oneword false: GBK hex '20b4f3d1a7c9fa20c8cbc3f120b1b1bea9'
  oneword true:  GBK hex '20b4f3d1a7c9fa20c8cbc3f120b1b1bea920ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
word list at offset 0 (the header):
  oneword false: GBK hex '20b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea9'
  oneword true:  GBK hex '20b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea920ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
word list past the end:
  oneword false: GBK hex '20b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea9'
  oneword true:  GBK hex '20b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea920ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
word list at 2^31:
  oneword false: GBK hex '20b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea9'
  oneword true:  GBK hex '20b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea920ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
random bytes:
  oneword false: GBK hex ''
  oneword true:  GBK hex '20ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
random bytes, word_total 2^32-1:
  oneword false: GBK hex ''
  oneword true:  GBK hex '20ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
the dictionary twice over:
  oneword false: GBK hex '20d6d0b9fac8cb20d6d0b9fac8cbc3f120b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea9'
  oneword true:  GBK hex '20d6d0b9fac8cb20d6d0b9fac8cbc3f120b4f3d1a7c9fa20d6d0b9fa20c8cbc3f120b1b1bea920ced220c3c720b6bc20cac720d6d020b9fa20c8cb20c3f120a3ac20d4da20b1b120bea920b4f320d1a720cfb020c9fa20a1a3'
