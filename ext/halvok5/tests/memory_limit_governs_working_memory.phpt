--TEST--
memory_limit governs the module's working memory: a call that would pass it fails as PHP fails, and the next call works
--EXTENSIONS--
halvok5
--INI--
memory_limit=32M
--FILE--
<?php
$dict = __DIR__ . '/memory_limit_governs_working_memory.dat';
// zhong (first character) -> guo, a word, with the list "Chinese person" (GBK).
$list = "\xD6\xD0\xB9\xFA\xC8\xCB|\0";
file_put_contents($dict, "HLVK\0\0\1" . pack('N', 1) . "\xD6" . pack('N', 19) . "\xD0" . pack('n', 1)
    . "\0" . pack('N', 28) . "\0\xB9\x01\xFA" . $list);
$china = "\xD6\xD0\xB9\xFA\xC8\xCB";  // "Chinese person"

register_shutdown_function(function () use ($dict, $china) {
    // The process goes on serving: a later call gets its answer.
    echo "after: ", bin2hex(halvok_fenci($china, $dict)), "\n";
    echo "peak below the limit: ", var_export(memory_get_peak_usage(true) <= 32 << 20, true), "\n";
});

echo "small: ", bin2hex(halvok_fenci($china, $dict)), "\n";
// 4 MiB of random double-byte characters: about two million distinct pairs,
// whose per-call indexes need far more than the 32M the script may use.
$text = random_bytes(1 << 22) | str_repeat("\x80", 1 << 22);
var_dump(strlen($text));
halvok_fenci($text, $dict);
echo "not reached\n";
?>
--CLEAN--
<?php
@unlink(__DIR__ . '/memory_limit_governs_working_memory.dat');
?>
--EXPECTF--
small: 20d6d0b9fac8cb20d6d0b9fa
int(4194304)

Fatal error: Allowed memory size of 33554432 bytes exhausted (tried to allocate %d bytes) in %s on line %d
after: 20d6d0b9fac8cb20d6d0b9fa
peak below the limit: true
