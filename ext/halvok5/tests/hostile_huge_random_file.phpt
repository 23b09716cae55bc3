--TEST--
A 100 MB file of random bytes as the dictionary: the call returns a well-formed result, never the message
--EXTENSIONS--
halvok5
--FILE--
<?php
require __DIR__ . '/dictionaries.inc';
$path = __DIR__ . '/hostile_huge_random_file.dat';
$fh = fopen($path, 'wb');
for ($k = 0; $k < 100; ++$k) fwrite($fh, random_bytes(1 << 20));
fclose($fh);
echo "file size: ", filesize($path), "\n";

// Every entry of a result occurs in the text (a list word, a pair, a
// character), and these texts hold no space: a well-formed result is empty
// or " e1 e2 ..." with each entry a non-empty substring of the text.
function check(string $label, $r, string $text): void
{
    $message = HALVOK_TEST_NO_DICTIONARY;
    if (!is_string($r)) { echo "$label: not a string\n"; return; }
    if ($r === $message) { echo "$label: the message\n"; return; }
    $ok = $r === '' || ($r[0] === ' ' && !in_array(false, array_map(
        fn($e) => $e !== '' && str_contains($text, $e), explode(' ', substr($r, 1))), true));
    echo "$label: ", $ok ? 'well formed' : 'MALFORMED ' . bin2hex($r), "\n";
}

// "We are all the Chinese people; today the weather in Beijing is very good." (GBK)
$prose = "\xCE\xD2\xC3\xC7\xB6\xBC\xCA\xC7\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1\xA3\xAC\xBD\xF1\xCC\xEC"
    . "\xB1\xB1\xBE\xA9\xB5\xC4\xCC\xEC\xC6\xF8\xBA\xDC\xBA\xC3\xA1\xA3";
// 64 KB of random double-byte characters: a lookup at nearly every byte.
$noise = '';
while (strlen($noise) < 65536) $noise .= chr(random_int(0x81, 0xFE)) . chr(random_int(0x80, 0xFE));

check('real text, oneword', halvok_fenci($prose, $path, true), $prose);
check('random characters', halvok_fenci($noise, $path), $noise);
?>
--CLEAN--
<?php
@unlink(__DIR__ . '/hostile_huge_random_file.dat');
?>
--EXPECT--
file size: 104857600
real text, oneword: well formed
random characters: well formed
