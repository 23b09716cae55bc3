--TEST--
A dictionary outside open_basedir gives the host's warning and the GBK message
--EXTENSIONS--
halvok5
--FILE--
<?php
require __DIR__ . '/dictionaries.inc';
$base = __DIR__ . '/open_basedir_refused_path';
// A real dictionary: first character 0xD6D0, its pair 0xD6D0B9FA is a word
// and has the word list 0xD6D0B9FAC8CB.
$dictionary = halvok_test_zhongguo_dictionary();
@mkdir("$base.allowed");
file_put_contents("$base.allowed/inside.dat", $dictionary);
file_put_contents("$base.outside.dat", $dictionary);
@symlink("$base.outside.dat", "$base.allowed/link.dat");
chdir("$base.allowed");

ini_set('open_basedir', "$base.allowed");
set_error_handler(function (int $no, string $message) use ($base) {
    echo "  ", $no === E_WARNING ? 'E_WARNING' : "level $no", ": ",
        str_replace($base, 'BASE', $message), "\n";
    return true;
});

// The GBK text 0xD6D0B9FAC8CB.
$text = "\xD6\xD0\xB9\xFA\xC8\xCB";
$message = HALVOK_TEST_NO_DICTIONARY;
$cases = [
    'inside (control)' => "$base.allowed/inside.dat",
    'inside, relative to the current directory' => 'inside.dat',
    'outside' => "$base.outside.dat",
    'outside, relative' => '../open_basedir_refused_path.outside.dat',
    'symlink inside pointing outside' => "$base.allowed/link.dat",
];
foreach ($cases as $label => $path) {
    echo "$label:\n";
    $r = halvok_fenci($text, $path);
    echo "  result: ", $r === $message ? 'message' : 'GBK hex ' . bin2hex($r), "\n";
}
?>
--CLEAN--
<?php
$base = __DIR__ . '/open_basedir_refused_path';
@unlink("$base.allowed/inside.dat");
@unlink("$base.allowed/link.dat");
@rmdir("$base.allowed");
@unlink("$base.outside.dat");
?>
--EXPECT--
inside (control):
  result: GBK hex 20d6d0b9fac8cb20d6d0b9fa
inside, relative to the current directory:
  result: GBK hex 20d6d0b9fac8cb20d6d0b9fa
outside:
  E_WARNING: halvok_fenci(): open_basedir restriction in effect. File(BASE.outside.dat) is not within the allowed path(s): (BASE.allowed)
  result: message
outside, relative:
  E_WARNING: halvok_fenci(): open_basedir restriction in effect. File(../open_basedir_refused_path.outside.dat) is not within the allowed path(s): (BASE.allowed)
  result: message
symlink inside pointing outside:
  E_WARNING: halvok_fenci(): open_basedir restriction in effect. File(BASE.allowed/link.dat) is not within the allowed path(s): (BASE.allowed)
  result: message
