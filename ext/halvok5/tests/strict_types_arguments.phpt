--TEST--
Under strict_types a scalar of the wrong type is a mismatch: warning and -1
--EXTENSIONS--
halvok5
--FILE--
<?php
declare(strict_types=1);

set_error_handler(function (int $no, string $message) {
    echo "  ", $no === E_WARNING ? 'E_WARNING' : "level $no", ": $message\n";
    return true;
});

$missing = __DIR__ . '/strict_types_arguments.missing';
$cases = [
    'int as text' => [123, $missing],
    'int as path' => ['abc', 7],
    'int as oneword' => ['abc', $missing, 1],
    'exact types' => ['abc', $missing, true],
];
foreach ($cases as $label => $args) {
    $r = halvok_fenci(...$args);
    // Strings are GBK: shown as hex.
    echo "$label: ", is_string($r) ? 'string ' . bin2hex($r) : 'int ' . $r, "\n";
}
?>
--EXPECT--
  E_WARNING: halvok_fenci(): Argument #1 ($string) must be of type string, int given
int as text: int -1
  E_WARNING: halvok_fenci(): Argument #2 ($dat) must be of type string, int given
int as path: int -1
  E_WARNING: halvok_fenci(): Argument #3 ($oneword) must be of type bool, int given
int as oneword: int -1
exact types: string b4edcef3cce1cabea3bac3bbd5d2b5bdb4cabfe2cec4bcfe21
