--TEST--
With halvok5.cache_size set, calls answer as without the cache: a settled file is cached and hit, a file rewritten in place or deleted is seen at the next call, open_basedir still applies
--EXTENSIONS--
halvok5
--INI--
halvok5.cache_size=16M
--FILE--
<?php
require __DIR__ . '/dictionaries.inc';
$base = __DIR__ . '/cache_answers_as_without_it';


function stats(): string
{
    ob_start();
    (new ReflectionExtension('halvok5'))->info();
    preg_match_all('/^cache (entries|hits|misses|revalidations) => (\d+)$/m', ob_get_clean(), $m, PREG_SET_ORDER);
    return implode(', ', array_map(fn($r) => "$r[1] $r[2]", $m));
}

// Words (GBK): zhongguo (China) with "Chinese person", "the Chinese people";
// renmin (the people) with "renminbi". $b has the same size, but its lists
// are the same words in the other order and renmin is no word.
$a = halvok_test_dictionary([
    "\xD6\xD0" => [["\xB9\xFA", 1, ["\xD6\xD0\xB9\xFA\xC8\xCB", "\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1"]]],
    "\xC8\xCB" => [["\xC3\xF1", 1, ["\xC8\xCB\xC3\xF1\xB1\xD2"]]],
]);
$b = halvok_test_dictionary([
    "\xD6\xD0" => [["\xB9\xFA", 1, ["\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1", "\xD6\xD0\xB9\xFA\xC8\xCB"]]],
    "\xC8\xCB" => [["\xC3\xF1", 0, ["\xC8\xCB\xC3\xF1\xB1\xD2"]]],
]);
// "The Chinese people use renminbi."
$text = "\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1\xD3\xC3\xC8\xCB\xC3\xF1\xB1\xD2\xA1\xA3";

file_put_contents("$base.settled.dat", $a);
// A file changed within the last seconds is never cached, since a change in
// the same clock tick would not show in its times: let this one settle.
sleep(4);
file_put_contents("$base.fresh.dat", $a);

echo "fresh (not cached): ", bin2hex(halvok_fenci($text, "$base.fresh.dat")), "\n";
echo "  ", stats(), "\n";
echo "settled, first call: ", bin2hex(halvok_fenci($text, "$base.settled.dat")), "\n";
echo "settled, second call: ", bin2hex(halvok_fenci($text, "$base.settled.dat")), "\n";
echo "settled, oneword: ", bin2hex(halvok_fenci($text, "$base.settled.dat", true)), "\n";
echo "  ", stats(), "\n";

$fh = fopen("$base.settled.dat", 'r+');
fwrite($fh, $b);
fclose($fh);
echo "rewritten in place: ", bin2hex(halvok_fenci($text, "$base.settled.dat")), "\n";
file_put_contents("$base.fresh-b.dat", $b);  // answered uncached: changed just now
echo "  the same as b without the cache: ",
    var_export(halvok_fenci($text, "$base.settled.dat") === halvok_fenci($text, "$base.fresh-b.dat"), true), "\n";
echo "  ", stats(), "\n";

unlink("$base.settled.dat");
echo "deleted: ", bin2hex(halvok_fenci($text, "$base.settled.dat")), "\n";

ini_set('open_basedir', __DIR__ . '/nowhere');
$r = halvok_fenci($text, "$base.fresh.dat");
echo "outside open_basedir: ", bin2hex($r), "\n";
?>
--CLEAN--
<?php
foreach (['settled', 'fresh', 'fresh-b'] as $k) @unlink(__DIR__ . "/cache_answers_as_without_it.$k.dat");
?>
--EXPECTF--
fresh (not cached): 20d6d0b9fac8cb20d6d0b9fac8cbc3f120c8cbc3f1b1d220d6d0b9fa20c8cbc3f1
  entries 0, hits 0, misses 1, revalidations 0
settled, first call: 20d6d0b9fac8cb20d6d0b9fac8cbc3f120c8cbc3f1b1d220d6d0b9fa20c8cbc3f1
settled, second call: 20d6d0b9fac8cb20d6d0b9fac8cbc3f120c8cbc3f1b1d220d6d0b9fa20c8cbc3f1
settled, oneword: 20d6d0b9fac8cb20d6d0b9fac8cbc3f120c8cbc3f1b1d220d6d0b9fa20c8cbc3f120d6d020b9fa20c8cb20c3f120d3c320b1d220a1a3
  entries 1, hits 2, misses 2, revalidations 0
rewritten in place: 20d6d0b9fac8cbc3f120d6d0b9fac8cb20c8cbc3f1b1d220d6d0b9fa
  the same as b without the cache: true
  entries 0, hits 2, misses 4, revalidations 1
deleted: b4edcef3cce1cabea3bac3bbd5d2b5bdb4cabfe2cec4bcfe21

Warning: halvok_fenci(): open_basedir restriction in effect. File(%s) is not within the allowed path(s): (%s) in %s on line %d
outside open_basedir: b4edcef3cce1cabea3bac3bbd5d2b5bdb4cabfe2cec4bcfe21
