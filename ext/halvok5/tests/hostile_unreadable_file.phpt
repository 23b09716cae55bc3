--TEST--
A dictionary the caller may not read (mode 000, or behind a directory it may not enter) gives the message, also when the tests run as root
--EXTENSIONS--
halvok5
--FILE--
<?php
require __DIR__ . '/dictionaries.inc';
// Root reads any file only through the capabilities CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH, so as root the calls run in a child PHP started without
// them (setpriv takes them out of its bounding set): root is then held to the
// file modes like any user, which is what the test must show. The child stays
// root otherwise, so it can still write what valgrind logs when traced.
$dir = sys_get_temp_dir() . '/hostile_unreadable_file';
@mkdir($dir);
@mkdir("$dir/locked");
chmod($dir, 0755);
// A real dictionary: first character 0xD6D0, its pair 0xD6D0B9FA is a word
// and has the word list 0xD6D0B9FAC8CB.
$dictionary = halvok_test_zhongguo_dictionary();
foreach (['readable.dat' => 0644, 'mode000.dat' => 0000, 'locked/inside.dat' => 0644] as $name => $mode) {
    file_put_contents("$dir/$name", $dictionary);
    chmod("$dir/$name", $mode);
}
chmod("$dir/locked", 0000);

$child = <<<'PHP'
$dir = $argv[1];
foreach (['readable.dat', 'mode000.dat', 'locked/inside.dat'] as $name) {
    $fh = @fopen("$dir/$name", 'rb');
    echo "$name opens for the caller: ", $fh ? 'yes' : 'no', "\n";
    if ($fh) fclose($fh);
}
// The GBK text 0xD6D0B9FAC8CB.
$text = "\xD6\xD0\xB9\xFA\xC8\xCB";
$message = "\xB4\xED\xCE\xF3\xCC\xE1\xCA\xBE\xA3\xBA\xC3\xBB\xD5\xD2\xB5\xBD\xB4\xCA\xBF\xE2\xCE\xC4\xBC\xFE!";  // the message (GBK)
$cases = [
    'readable file (control)' => "$dir/readable.dat",
    'file with mode 000' => "$dir/mode000.dat",
    'file in a directory with mode 000' => "$dir/locked/inside.dat",
];
foreach ($cases as $label => $path) {
    $r = halvok_fenci($text, $path);
    echo "$label: ", $r === $message ? 'message' : 'GBK hex ' . bin2hex($r), "\n";
}
PHP;
$command = [PHP_BINARY, '-n', '-d', 'extension_dir=' . ini_get('extension_dir'), '-d', 'extension=halvok5',
            '-r', $child, $dir];
if (function_exists('posix_geteuid') ? posix_geteuid() === 0 : trim(shell_exec('id -u')) === '0') {
    array_unshift($command, 'setpriv', '--bounding-set=-dac_override,-dac_read_search');
}
$p = proc_open($command, [1 => ['pipe', 'w'], 2 => ['pipe', 'w']], $pipes);
echo stream_get_contents($pipes[1]);
$errors = stream_get_contents($pipes[2]);
if (proc_close($p) !== 0 || $errors !== '') echo "the child failed: $errors\n";
?>
--CLEAN--
<?php
$dir = sys_get_temp_dir() . '/hostile_unreadable_file';
@chmod("$dir/locked", 0755);
@unlink("$dir/locked/inside.dat");
@rmdir("$dir/locked");
@unlink("$dir/readable.dat");
@unlink("$dir/mode000.dat");
@rmdir($dir);
?>
--EXPECT--
readable.dat opens for the caller: yes
mode000.dat opens for the caller: no
locked/inside.dat opens for the caller: no
readable file (control): GBK hex 20d6d0b9fac8cb20d6d0b9fa
file with mode 000: message
file in a directory with mode 000: message
