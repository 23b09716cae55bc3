--TEST--
Malformed GBK, embedded 0 bytes and UTF-8 passed as GBK: the scan pairs bytes as GBK does and ends at the first 0, the result stays well formed
--EXTENSIONS--
halvok5
--FILE--
<?php
require __DIR__ . '/dictionaries.inc';
$base = __DIR__ . '/hostile_malformed_text';
// A real dictionary: first character 0xD6D0, its pair 0xD6D0B9FA is a word
// and has the word list 0xD6D0B9FAC8CB ("|" ends each word, 0 ends the list).
file_put_contents("$base.dat", halvok_test_zhongguo_dictionary());

$zhongguo = "\xD6\xD0\xB9\xFA";  // "China"
$ren = "\xC8\xCB";               // "person"
$cases = [
    'control: zhongguo ren' => $zhongguo . $ren,
    'lone lead byte at the end' => $zhongguo . $ren . "\xD6",
    'lone lead byte after the pair' => $zhongguo . "\xC8",
    'only a lone lead byte' => "\xD6",
    'lead byte with a space as its second byte' => "\xD6\x20" . $zhongguo . $ren,
    'lead byte with | as its second byte' => "\x83|" . $zhongguo . $ren,
    'lead byte with ? as its second byte' => "\xD6?" . $zhongguo . $ren,
    'lead byte with another lead byte after it' => "\xD6" . $zhongguo . $ren,
    'bytes 0x80 and 0xFF' => "\x80\xFF" . $zhongguo . "\xFF\xFF" . $ren,
    'GB18030 four-byte sequence' => "\x81\x30\x81\x30" . $zhongguo . $ren,
    'embedded 0 after the pair' => $zhongguo . "\0" . $ren,
    'embedded 0 inside the pair' => "\xD6\xD0\0\xB9\xFA" . $ren,
    'embedded 0 first' => "\0" . $zhongguo . $ren,
    'lead byte before a 0' => $zhongguo . "\xC8\0" . $ren,
    'UTF-8 of zhongguo ren' => "\xE4\xB8\xAD\xE5\x9B\xBD\xE4\xBA\xBA",
    'UTF-8 then GBK' => "\xE4\xB8\xAD" . $zhongguo . $ren,
    'ASCII between the characters' => "\xD6\xD0a\xB9\xFA" . $ren,
];
foreach ($cases as $label => $text) {
    echo "$label:\n";
    foreach ([false, true] as $oneword) {
        $r = halvok_fenci($text, "$base.dat", $oneword);
        echo "  oneword ", $oneword ? 'true: ' : 'false:', " GBK hex '", bin2hex($r), "'\n";
    }
}
?>
--CLEAN--
<?php
@unlink(__DIR__ . '/hostile_malformed_text.dat');
?>
--EXPECT--
control: zhongguo ren:
  oneword false: GBK hex '20d6d0b9fac8cb20d6d0b9fa'
  oneword true:  GBK hex '20d6d0b9fac8cb20d6d0b9fa20d6d020b9fa20c8cb'
lone lead byte at the end:
  oneword false: GBK hex '20d6d0b9fac8cb20d6d0b9fa'
  oneword true:  GBK hex '20d6d0b9fac8cb20d6d0b9fa20d6d020b9fa20c8cb'
lone lead byte after the pair:
  oneword false: GBK hex '20d6d0b9fa'
  oneword true:  GBK hex '20d6d0b9fa20d6d020b9fa'
only a lone lead byte:
  oneword false: GBK hex ''
  oneword true:  GBK hex ''
lead byte with a space as its second byte:
  oneword false: GBK hex '20d6d0b9fac8cb20d6d0b9fa'
  oneword true:  GBK hex '20d6d0b9fac8cb20d6d0b9fa20d62020d6d020b9fa20c8cb'
lead byte with | as its second byte:
  oneword false: GBK hex '20d6d0b9fac8cb20d6d0b9fa'
  oneword true:  GBK hex '20d6d0b9fac8cb20d6d0b9fa20837c20d6d020b9fa20c8cb'
lead byte with ? as its second byte:
  oneword false: GBK hex '20d6d0b9fac8cb20d6d0b9fa'
  oneword true:  GBK hex '20d6d0b9fac8cb20d6d0b9fa20d63f20d6d020b9fa20c8cb'
lead byte with another lead byte after it:
  oneword false: GBK hex ''
  oneword true:  GBK hex '20d6d620d0b920fac8'
bytes 0x80 and 0xFF:
  oneword false: GBK hex '20d6d0b9fa'
  oneword true:  GBK hex '20d6d0b9fa2080ff20d6d020b9fa20ffff20c8cb'
GB18030 four-byte sequence:
  oneword false: GBK hex '20d6d0b9fac8cb20d6d0b9fa'
  oneword true:  GBK hex '20d6d0b9fac8cb20d6d0b9fa20813020d6d020b9fa20c8cb'
embedded 0 after the pair:
  oneword false: GBK hex '20d6d0b9fa'
  oneword true:  GBK hex '20d6d0b9fa20d6d020b9fa'
embedded 0 inside the pair:
  oneword false: GBK hex ''
  oneword true:  GBK hex '20d6d0'
embedded 0 first:
  oneword false: GBK hex ''
  oneword true:  GBK hex ''
lead byte before a 0:
  oneword false: GBK hex '20d6d0b9fa'
  oneword true:  GBK hex '20d6d0b9fa20d6d020b9fa'
UTF-8 of zhongguo ren:
  oneword false: GBK hex ''
  oneword true:  GBK hex '20e4b820ade5209bbd20e4ba'
UTF-8 then GBK:
  oneword false: GBK hex ''
  oneword true:  GBK hex '20e4b820add620d0b920fac8'
ASCII between the characters:
  oneword false: GBK hex ''
  oneword true:  GBK hex '20d6d020b9fa20c8cb'
