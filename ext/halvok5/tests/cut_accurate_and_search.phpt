--TEST--
halvok_cut gives jieba's tokens without HMM (accurate and search mode), covering the text exactly
--EXTENSIONS--
halvok5
--FILE--
<?php
$dict = __DIR__ . '/cut_words.dat';
// UTF-8 texts; the tokens print as JSON, non-ASCII as \u escapes.
$texts = [
    'a word inside a longer one (Nanjing Yangtze River Bridge)' => "\u{5357}\u{4EAC}\u{5E02}\u{957F}\u{6C5F}\u{5927}\u{6865}",
    'the best route (I came to Tsinghua University in Beijing)' => "\u{6211}\u{6765}\u{5230}\u{5317}\u{4EAC}\u{6E05}\u{534E}\u{5927}\u{5B66}",
    'a listed word at the start (SSL socket)' => "\u{5B89}\u{5168}\u{5957}\u{63A5}\u{5B57}",
    'one long word (People\'s Republic of China)' => "\u{4E2D}\u{534E}\u{4EBA}\u{6C11}\u{5171}\u{548C}\u{56FD}",
    'route against the greedy match (the married and the not yet married)' => "\u{7ED3}\u{5A5A}\u{7684}\u{548C}\u{5C1A}\u{672A}\u{7ED3}\u{5A5A}\u{7684}",
    'ASCII glued, digits, A-share' => "iPhone6s\u{552E}\u{4EF7}4999\u{5143}\u{FF0C}A\u{80A1}\u{4E0A}\u{6DA8}3.5%",
    'characters outside GBK: euro, emoji, beyond the BMP, Hangul, no-break space' => "\u{4EF7}\u{683C}\u{20AC}5 \u{1F600}\u{20BB7} \u{D55C}\u{A0}x",
    'CR LF, LF CR, ideographic space, block punctuation' => "y\r\nz\n\r\u{3000}-+#&_.%",
    'empty' => "",
];
foreach ($texts as $label => $text) {
    $accurate = halvok_cut($text, $dict);
    $search = halvok_cut($text, $dict, HALVOK_SEARCH);
    echo "$label\n";
    echo '  accurate: ', json_encode($accurate), "\n";
    echo '  search:   ', json_encode($search), "\n";
    if (implode('', $accurate) !== $text) echo "  the tokens do not cover the text\n";
}
?>
--EXPECT--
a word inside a longer one (Nanjing Yangtze River Bridge)
  accurate: ["\u5357\u4eac\u5e02","\u957f\u6c5f\u5927\u6865"]
  search:   ["\u5357\u4eac","\u4eac\u5e02","\u5357\u4eac\u5e02","\u957f\u6c5f","\u5927\u6865","\u957f\u6c5f\u5927\u6865"]
the best route (I came to Tsinghua University in Beijing)
  accurate: ["\u6211","\u6765\u5230","\u5317\u4eac","\u6e05\u534e\u5927\u5b66"]
  search:   ["\u6211","\u6765\u5230","\u5317\u4eac","\u6e05\u534e","\u534e\u5927","\u5927\u5b66","\u6e05\u534e\u5927\u5b66"]
a listed word at the start (SSL socket)
  accurate: ["\u5b89\u5168\u5957","\u63a5","\u5b57"]
  search:   ["\u5b89\u5168","\u5168\u5957","\u5b89\u5168\u5957","\u63a5","\u5b57"]
one long word (People's Republic of China)
  accurate: ["\u4e2d\u534e\u4eba\u6c11\u5171\u548c\u56fd"]
  search:   ["\u4e2d\u534e","\u534e\u4eba","\u4eba\u6c11","\u5171\u548c","\u5171\u548c\u56fd","\u4e2d\u534e\u4eba\u6c11\u5171\u548c\u56fd"]
route against the greedy match (the married and the not yet married)
  accurate: ["\u7ed3\u5a5a","\u7684","\u548c","\u5c1a\u672a","\u7ed3\u5a5a","\u7684"]
  search:   ["\u7ed3\u5a5a","\u7684","\u548c","\u5c1a\u672a","\u7ed3\u5a5a","\u7684"]
ASCII glued, digits, A-share
  accurate: ["iPhone6s","\u552e\u4ef7","4999","\u5143","\uff0c","A\u80a1","\u4e0a\u6da8","3",".","5","%"]
  search:   ["iPhone6s","\u552e\u4ef7","4999","\u5143","\uff0c","A\u80a1","\u4e0a\u6da8","3",".","5","%"]
characters outside GBK: euro, emoji, beyond the BMP, Hangul, no-break space
  accurate: ["\u4ef7","\u683c","\u20ac","5"," ","\ud83d\ude00","\ud842\udfb7"," ","\ud55c","\u00a0","x"]
  search:   ["\u4ef7","\u683c","\u20ac","5"," ","\ud83d\ude00","\ud842\udfb7"," ","\ud55c","\u00a0","x"]
CR LF, LF CR, ideographic space, block punctuation
  accurate: ["y","\r\n","z","\n","\r","\u3000","-","+","#","&","_",".","%"]
  search:   ["y","\r\n","z","\n","\r","\u3000","-","+","#","&","_",".","%"]
empty
  accurate: []
  search:   []
