--TEST--
halvok_cut with HALVOK_GBK cuts GBK text as its UTF-8 form, and HALVOK_OFFSETS gives each token's byte offset
--EXTENSIONS--
halvok5
--FILE--
<?php
$dict = __DIR__ . '/cut_words.dat';
// GBK texts, tokens shown as hex.
$texts = [
    'Nanjing Yangtze River Bridge' => "\xC4\xCF\xBE\xA9\xCA\xD0\xB3\xA4\xBD\xAD\xB4\xF3\xC7\xC5",
    'A-share up 3.5%' => "A\xB9\xC9\xC9\xCF\xD5\xC73.5%",
    'the byte 0x80 (the euro sign), a lone lead byte, 0xFF, then the full-width comma' => "\xBC\xDB\xB8\xF1\x805\x81\xFF\xA3\xAC",
];
foreach ($texts as $label => $text) {
    echo "$label\n";
    foreach ([HALVOK_GBK, HALVOK_GBK | HALVOK_SEARCH] as $flags) {
        $plain = halvok_cut($text, $dict, $flags);
        $pairs = halvok_cut($text, $dict, $flags | HALVOK_OFFSETS);
        echo $flags & HALVOK_SEARCH ? '  search:  ' : '  accurate:';
        foreach ($pairs as [$token, $offset]) {
            echo ' ', bin2hex($token), '@', $offset;
            if (substr($text, $offset, strlen($token)) !== $token) echo '(wrong offset)';
        }
        echo "\n";
        if (array_column($pairs, 0) !== $plain) echo "  HALVOK_OFFSETS changes the tokens\n";
    }
    if (implode('', halvok_cut($text, $dict, HALVOK_GBK)) !== $text) echo "  the tokens do not cover the text\n";
}
// UTF-8 offsets are byte offsets too: the Chinese "Beijing" is 6 bytes.
echo json_encode(halvok_cut("\u{5317}\u{4EAC} x", $dict, HALVOK_OFFSETS)), "\n";
?>
--EXPECT--
Nanjing Yangtze River Bridge
  accurate: c4cfbea9cad0@0 b3a4bdadb4f3c7c5@6
  search:   c4cfbea9@0 bea9cad0@2 c4cfbea9cad0@0 b3a4bdad@6 b4f3c7c5@10 b3a4bdadb4f3c7c5@6
A-share up 3.5%
  accurate: 41b9c9@0 c9cfd5c7@3 33@7 2e@8 35@9 25@10
  search:   41b9c9@0 c9cfd5c7@3 33@7 2e@8 35@9 25@10
the byte 0x80 (the euro sign), a lone lead byte, 0xFF, then the full-width comma
  accurate: bcdb@0 b8f1@2 80@4 35@5 81@6 ff@7 a3ac@8
  search:   bcdb@0 b8f1@2 80@4 35@5 81@6 ff@7 a3ac@8
[["\u5317\u4eac",0],[" ",6],["x",7]]
