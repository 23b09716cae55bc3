--TEST--
halvok_find gives halvok_fenci's words as an array, in UTF-8 or GBK; a dictionary's halvok_fenci answers are the same with and without the segmentation section
--EXTENSIONS--
halvok5
--FILE--
<?php
$with = __DIR__ . '/cut_words.dat';
$without = __DIR__ . '/cut_words_old.dat';
// Each text in GBK and in UTF-8.
$texts = [
    'Nanjing Yangtze River Bridge' => ["\xC4\xCF\xBE\xA9\xCA\xD0\xB3\xA4\xBD\xAD\xB4\xF3\xC7\xC5", "\u{5357}\u{4EAC}\u{5E02}\u{957F}\u{6C5F}\u{5927}\u{6865}"],
    'I came to Tsinghua University in Beijing' => ["\xCE\xD2\xC0\xB4\xB5\xBD\xB1\xB1\xBE\xA9\xC7\xE5\xBB\xAA\xB4\xF3\xD1\xA7", "\u{6211}\u{6765}\u{5230}\u{5317}\u{4EAC}\u{6E05}\u{534E}\u{5927}\u{5B66}"],
    'People\'s Republic of China, twice, with ASCII between' => ["\xD6\xD0\xBB\xAA\xC8\xCB\xC3\xF1\xB9\xB2\xBA\xCD\xB9\xFA abc \xD6\xD0\xBB\xAA\xC8\xCB\xC3\xF1\xB9\xB2\xBA\xCD\xB9\xFA", "\u{4E2D}\u{534E}\u{4EBA}\u{6C11}\u{5171}\u{548C}\u{56FD} abc \u{4E2D}\u{534E}\u{4EBA}\u{6C11}\u{5171}\u{548C}\u{56FD}"],
    'research into the origin of life' => ["\xD1\xD0\xBE\xBF\xC9\xFA\xC3\xFC\xC6\xF0\xD4\xB4", "\u{7814}\u{7A76}\u{751F}\u{547D}\u{8D77}\u{6E90}"],
    'no word' => ["\xB5\xC4\xB5\xC4\xB5\xC4", "\u{7684}\u{7684}\u{7684}"],
];
function words(string $fenci): array
{
    return $fenci === '' ? [] : explode(' ', substr($fenci, 1));
}
foreach ($texts as $label => [$gbk, $utf8]) {
    foreach ([false, true] as $oneword) {
        $fenci = halvok_fenci($gbk, $with, $oneword);
        $same = $fenci === halvok_fenci($gbk, $without, $oneword) ? 'same' : 'DIFFERENT';
        $flags = $oneword ? HALVOK_CHARS : 0;
        $find = halvok_find($gbk, $with, $flags | HALVOK_GBK);
        $fromUtf8 = halvok_find($utf8, $with, $flags);
        printf("%s%s: %d entries, without the section %s, GBK %s, UTF-8 %s\n", $label, $oneword ? ' (chars)' : '',
               count($find), $same, $find === words($fenci) ? 'same' : 'DIFFERENT',
               count($fromUtf8) === count($find) ? 'same count' : 'DIFFERENT');
    }
    echo '  ', json_encode(halvok_find($utf8, $with)), "\n";
}
// In UTF-8 a character GBK cannot encode splits pairs as ASCII does: Beijing
// with a euro sign, an emoji or Hangul inside, then University after an emoji.
foreach (["\u{5317}\u{20AC}\u{4EAC}", "\u{5317}\u{1F600}\u{4EAC}", "\u{5317}\u{D55C}\u{4EAC}\u{1F600}\u{5927}\u{5B66}"] as $text) {
    echo json_encode(halvok_find($text, $with, HALVOK_CHARS)), "\n";
}
?>
--EXPECT--
Nanjing Yangtze River Bridge: 7 entries, without the section same, GBK same, UTF-8 same count
Nanjing Yangtze River Bridge (chars): 14 entries, without the section same, GBK same, UTF-8 same count
  ["\u5357\u4eac\u5e02","\u957f\u6c5f\u5927\u6865","\u5357\u4eac","\u4eac\u5e02","\u5e02\u957f","\u957f\u6c5f","\u5927\u6865"]
I came to Tsinghua University in Beijing: 6 entries, without the section same, GBK same, UTF-8 same count
I came to Tsinghua University in Beijing (chars): 15 entries, without the section same, GBK same, UTF-8 same count
  ["\u6e05\u534e\u5927\u5b66","\u6765\u5230","\u5317\u4eac","\u6e05\u534e","\u534e\u5927","\u5927\u5b66"]
People's Republic of China, twice, with ASCII between: 6 entries, without the section same, GBK same, UTF-8 same count
People's Republic of China, twice, with ASCII between (chars): 13 entries, without the section same, GBK same, UTF-8 same count
  ["\u4e2d\u534e\u4eba\u6c11\u5171\u548c\u56fd","\u4e2d\u534e\u4eba\u6c11","\u4e2d\u534e","\u534e\u4eba","\u4eba\u6c11","\u5171\u548c"]
research into the origin of life: 4 entries, without the section same, GBK same, UTF-8 same count
research into the origin of life (chars): 10 entries, without the section same, GBK same, UTF-8 same count
  ["\u7814\u7a76\u751f","\u7814\u7a76","\u751f\u547d","\u8d77\u6e90"]
no word: 0 entries, without the section same, GBK same, UTF-8 same count
no word (chars): 1 entries, without the section same, GBK same, UTF-8 same count
  []
["\u5317","\u4eac"]
["\u5317","\u4eac"]
["\u5927\u5b66","\u5317","\u4eac","\u5927","\u5b66"]
