--TEST--
halvok_cut throws HalvokException saying "permission denied" for a dictionary the caller may not read, also when the tests run as root
--EXTENSIONS--
halvok5
--FILE--
<?php
// As in hostile_unreadable_file.phpt: as root the call runs in a child PHP
// without CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH, so the file mode holds.
$dir = sys_get_temp_dir() . '/cut_unreadable_dictionary';
@mkdir($dir);
chmod($dir, 0755);
copy(__DIR__ . '/cut_words.dat', "$dir/mode000.dat");
chmod("$dir/mode000.dat", 0000);
$child = <<<'PHP'
try {
    halvok_cut("\u{5317}\u{4EAC}", $argv[1]);
    echo "no exception\n";
} catch (HalvokException $e) {
    echo str_replace($argv[1], 'PATH', $e->getMessage()), "\n";
}
PHP;
$command = [PHP_BINARY, '-n', '-d', 'extension_dir=' . ini_get('extension_dir'), '-d', 'extension=halvok5',
            '-r', $child, "$dir/mode000.dat"];
if (trim(shell_exec('id -u')) === '0') {
    array_unshift($command, 'setpriv', '--bounding-set=-dac_override,-dac_read_search');
}
$p = proc_open($command, [1 => ['pipe', 'w'], 2 => ['pipe', 'w']], $pipes);
echo stream_get_contents($pipes[1]);
$errors = stream_get_contents($pipes[2]);
if (proc_close($p) !== 0 || $errors !== '') echo "the child failed: $errors\n";
?>
--CLEAN--
<?php
$dir = sys_get_temp_dir() . '/cut_unreadable_dictionary';
@unlink("$dir/mode000.dat");
@rmdir($dir);
?>
--EXPECT--
halvok_cut(): cannot use the dictionary PATH: permission denied
