--TEST--
memory_limit governs halvok_cut's working memory, its tokens and the array made of them, with the cache on as off: a call that would pass it fails as PHP fails, and the next call works
--EXTENSIONS--
halvok5
--INI--
memory_limit=32M
halvok5.cache_size=16M
--FILE--
<?php
$dict = __DIR__ . '/cut_words.dat';
$beijing = "\u{5317}\u{4EAC}";  // Beijing, UTF-8

register_shutdown_function(function () use ($dict, $beijing) {
    // The process goes on serving: a later call gets its answer.
    echo "after: ", json_encode(halvok_cut($beijing, $dict, HALVOK_OFFSETS)), "\n";
    echo "peak below the limit: ", var_export(memory_get_peak_usage(true) <= 32 << 20, true), "\n";
});

echo "small: ", json_encode(halvok_cut($beijing, $dict)), "\n";
// A quarter of a million one-letter tokens: their array fits, their
// [token, offset] pairs would take far more than the 32M the script may use.
$text = str_repeat("a ", 1 << 17);
var_dump(strlen($text));
echo "accurate: ", count(halvok_cut($text, $dict)), " tokens\n";
halvok_cut($text, $dict, HALVOK_OFFSETS);
echo "not reached\n";
?>
--EXPECTF--
small: ["\u5317\u4eac"]
int(262144)
accurate: 262144 tokens

Fatal error: Allowed memory size of 33554432 bytes exhausted (tried to allocate %d bytes) in %s on line %d
after: [["\u5317\u4eac",0]]
peak below the limit: true
