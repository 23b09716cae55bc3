--TEST--
Every dictionary path that cannot be used gives exactly the GBK message, without blocking
--EXTENSIONS--
halvok5
--FILE--
<?php
require __DIR__ . '/dictionaries.inc';
set_error_handler(function (int $no, string $message) {
    echo "  level $no: $message\n";
    return true;
});

$base = __DIR__ . '/fenci_unusable_path';
// A real dictionary: first character 0xD6D0, its pair 0xD6D0B9FA is a word
// and has the word list 0xD6D0B9FAC8CB ("|" ends each word, 0 ends the list).
file_put_contents("$base.dat", halvok_test_zhongguo_dictionary());
@mkdir("$base.dir");
exec('mkfifo ' . escapeshellarg("$base.fifo"), $out, $rc);
if ($rc !== 0 || filetype("$base.fifo") !== 'fifo') echo "mkfifo failed\n";
@symlink("$base.dir", "$base.dirlink");
@symlink("$base.gone", "$base.dangling");

// The GBK text 0xD6D0B9FAC8CB; with a usable dictionary it finds words.
$text = "\xD6\xD0\xB9\xFA\xC8\xCB";
$message = HALVOK_TEST_NO_DICTIONARY;
echo "message (GBK hex): ", bin2hex($message), "\n";

$cases = [
    'usable dictionary (control)' => "$base.dat",
    'missing file' => "$base.missing",
    'empty path' => '',
    'directory' => "$base.dir",
    'symlink to a directory' => "$base.dirlink",
    'dangling symlink' => "$base.dangling",
    'FIFO without a writer' => "$base.fifo",
    'character device' => '/dev/null',
    'file named as a directory' => "$base.dat/",
    // The part before the 0 is the usable dictionary above.
    'path with a 0 byte' => "$base.dat\0.missing",
    'path ending in a 0 byte' => "$base.dat\0",
];
foreach ($cases as $label => $path) {
    $r = halvok_fenci($text, $path, true);
    echo "$label: ", $r === $message ? 'message' : 'GBK hex ' . bin2hex($r), "\n";
}
?>
--CLEAN--
<?php
$base = __DIR__ . '/fenci_unusable_path';
foreach (['dat', 'fifo', 'dirlink', 'dangling'] as $ext) @unlink("$base.$ext");
@rmdir("$base.dir");
?>
--EXPECT--
message (GBK hex): b4edcef3cce1cabea3bac3bbd5d2b5bdb4cabfe2cec4bcfe21
usable dictionary (control): GBK hex 20d6d0b9fac8cb20d6d0b9fa20d6d020b9fa20c8cb
missing file: message
empty path: message
directory: message
symlink to a directory: message
dangling symlink: message
FIFO without a writer: message
character device: message
file named as a directory: message
path with a 0 byte: message
path ending in a 0 byte: message
