--TEST--
halvok_cut returns each token's bytes whatever its length and wherever it lies, the text's last bytes included
--EXTENSIONS--
halvok5
--FILE--
<?php
$dict = __DIR__ . '/cut_words.dat';
$wrong = 0;
// A run of letters and digits is one token: runs of 1 to 20 bytes, alone, at
// the start, in the middle and at the end of texts of every length near 16.
for ($len = 1; $len <= 20; $len++) {
    $run = substr(str_repeat('a1b2c3d4e5', 2), 0, $len);
    foreach (['', ' ', ' x ', str_repeat('-', 14)] as $before) {
        foreach (['', ' ', str_repeat('.', 15)] as $after) {
            $text = $before . $run . $after;
            $tokens = halvok_cut($text, $dict);
            $pairs = halvok_cut($text, $dict, HALVOK_OFFSETS);
            if (!in_array($run, $tokens, true) || implode('', $tokens) !== $text) $wrong++;
            foreach ($pairs as [$token, $offset])
                if (substr($text, $offset, strlen($token)) !== $token) $wrong++;
        }
    }
}
echo "$wrong wrong\n";
// Chinese words of two to five characters (6 to 15 bytes), repeated, last.
$text = str_repeat("\u{5357}\u{4EAC}\u{5E02}\u{957F}\u{6C5F}\u{5927}\u{6865}", 3);
$tokens = halvok_cut($text, $dict);
var_dump(implode('', $tokens) === $text);
var_dump(array_column(halvok_cut($text, $dict, HALVOK_OFFSETS), 0) === $tokens);
?>
--EXPECT--
0 wrong
bool(true)
bool(true)
