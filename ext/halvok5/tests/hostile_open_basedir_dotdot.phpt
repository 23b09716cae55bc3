--TEST--
Paths with .. under open_basedir: allowed only where the path really resolves inside, also through a symlink followed by ..
--EXTENSIONS--
halvok5
--FILE--
<?php
require __DIR__ . '/dictionaries.inc';
$base = __DIR__ . '/hostile_open_basedir_dotdot';
// A real dictionary: first character 0xD6D0, its pair 0xD6D0B9FA is a word
// and has the word list 0xD6D0B9FAC8CB.
$dictionary = halvok_test_zhongguo_dictionary();
@mkdir("$base.allowed");
@mkdir("$base.allowed/sub");
@mkdir("$base.outside");
@mkdir("$base.outside/deep");
file_put_contents("$base.allowed/inside.dat", $dictionary);
file_put_contents("$base.outside/secret.dat", $dictionary);
// Lexically allowed/jump/../secret.dat is allowed/secret.dat; the kernel
// follows jump first and lands in outside/secret.dat.
@symlink("$base.outside/deep", "$base.allowed/jump");
file_put_contents("$base.allowed/secret.dat", "not the dictionary\n");
chdir("$base.allowed/sub");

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
    '.. that stays inside' => "$base.allowed/sub/../inside.dat",
    'relative .. that stays inside' => '../inside.dat',
    '.. out of the allowed directory' => "$base.allowed/../hostile_open_basedir_dotdot.outside/secret.dat",
    'relative .. out of it' => '../../hostile_open_basedir_dotdot.outside/secret.dat',
    'many .. up to the root' => "$base.allowed/sub/../../../../../../../../../../../../../../../../../../../../etc/passwd",
    'symlink to outside, then ..' => "$base.allowed/jump/../secret.dat",
    '.. through a directory that does not exist' => "$base.allowed/nowhere/../inside.dat",
];
foreach ($cases as $label => $path) {
    echo "$label:\n";
    $r = halvok_fenci($text, $path);
    echo "  result: ", $r === $message ? 'message' : 'GBK hex ' . bin2hex($r), "\n";
}
?>
--CLEAN--
<?php
$base = __DIR__ . '/hostile_open_basedir_dotdot';
@unlink("$base.allowed/jump");
@unlink("$base.allowed/inside.dat");
@unlink("$base.allowed/secret.dat");
@rmdir("$base.allowed/sub");
@rmdir("$base.allowed");
@unlink("$base.outside/secret.dat");
@rmdir("$base.outside/deep");
@rmdir("$base.outside");
?>
--EXPECT--
.. that stays inside:
  result: GBK hex 20d6d0b9fac8cb20d6d0b9fa
relative .. that stays inside:
  result: GBK hex 20d6d0b9fac8cb20d6d0b9fa
.. out of the allowed directory:
  E_WARNING: halvok_fenci(): open_basedir restriction in effect. File(BASE.allowed/../hostile_open_basedir_dotdot.outside/secret.dat) is not within the allowed path(s): (BASE.allowed)
  result: message
relative .. out of it:
  E_WARNING: halvok_fenci(): open_basedir restriction in effect. File(../../hostile_open_basedir_dotdot.outside/secret.dat) is not within the allowed path(s): (BASE.allowed)
  result: message
many .. up to the root:
  E_WARNING: halvok_fenci(): open_basedir restriction in effect. File(BASE.allowed/sub/../../../../../../../../../../../../../../../../../../../../etc/passwd) is not within the allowed path(s): (BASE.allowed)
  result: message
symlink to outside, then ..:
  E_WARNING: halvok_fenci(): open_basedir restriction in effect. File(BASE.allowed/jump/../secret.dat) is not within the allowed path(s): (BASE.allowed)
  result: message
.. through a directory that does not exist:
  result: message
