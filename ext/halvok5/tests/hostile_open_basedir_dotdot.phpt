--TEST--
Paths with .. under open_basedir: allowed only where the path really resolves inside, also through a symlink followed by ..
--EXTENSIONS--
halvok5
--FILE--
<?php
$base = __DIR__ . '/hostile_open_basedir_dotdot';
// A real dictionary: first character 0xD6D0, its pair 0xD6D0B9FA is a word
// and has the word list 0xD6D0B9FAC8CB.
$dictionary = "HLVK\0\0\1" . pack('N', 1)
    . pack('CNCn', 0xD6, 19, 0xD0, 1)
    . pack('CNCCCC', 0, 28, 0, 0xB9, 1, 0xFA)
    . "\xD6\xD0\xB9\xFA\xC8\xCB|\0";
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
$message = "\xB4\xED\xCE\xF3\xCC\xE1\xCA\xBE\xA3\xBA\xC3\xBB\xD5\xD2\xB5\xBD\xB4\xCA\xBF\xE2\xCE\xC4\xBC\xFE!";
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
