--TEST--
halvok_fenci() answers arguments that do not match (string, string [, bool]) with a warning and -1
--EXTENSIONS--
halvok5
--FILE--
<?php
set_error_handler(function (int $no, string $message) {
    $kind = [E_WARNING => 'E_WARNING', E_DEPRECATED => 'E_DEPRECATED'][$no] ?? "level $no";
    echo "  $kind: $message\n";
    return true;
});

function show(mixed $r): string {
    // Strings are GBK: shown as hex.
    return is_string($r) ? 'string ' . bin2hex($r) : get_debug_type($r) . ' ' . var_export($r, true);
}

$missing = __DIR__ . '/fenci_bad_arguments.missing';
$throwing = new class {
    public function __toString(): string { throw new RuntimeException('from __toString'); }
};

$cases = [
    'no arguments' => [],
    'one argument' => ['abc'],
    'four arguments' => ['abc', $missing, true, 1],
    'array as text' => [[], $missing],
    'array as path' => ['abc', []],
    'array as oneword' => ['abc', $missing, []],
    'object as text' => [new stdClass, $missing],
    'resource as path' => ['abc', fopen('php://memory', 'r')],
    'float as oneword' => ['abc', $missing, 1.5],
    // What the host decides on its own, unchanged.
    'null as text (host deprecation, then coerced)' => [null, $missing],
    'int as text (coerced)' => [123, $missing],
    'string as oneword (coerced)' => ['abc', $missing, 'yes'],
    'unknown named argument' => ['abc', $missing, 'flag' => true],
    'named argument repeats a positional one' => ['abc', 'string' => 'x'],
    'required argument left out by name' => ['dat' => $missing],
];

foreach ($cases as $label => $args) {
    echo "$label:\n";
    try {
        $r = halvok_fenci(...$args);
        echo "  result: ", show($r), "\n";
    } catch (Throwable $e) {
        echo "  thrown: ", get_class($e), ": ", $e->getMessage(), "\n";
    }
}

// An exception already pending (from __toString) gets no warning added. A
// user error handler would not be called then, so watch the host's own record.
restore_error_handler();
ini_set('display_errors', '0');
error_clear_last();
echo "text whose __toString throws:\n";
try {
    halvok_fenci($throwing, $missing);
} catch (Throwable $e) {
    echo "  thrown: ", get_class($e), ": ", $e->getMessage(), "\n";
}
echo "  last error: ", var_export(error_get_last(), true), "\n";
?>
--EXPECT--
no arguments:
  E_WARNING: halvok_fenci() expects at least 2 arguments, 0 given
  result: int -1
one argument:
  E_WARNING: halvok_fenci() expects at least 2 arguments, 1 given
  result: int -1
four arguments:
  E_WARNING: halvok_fenci() expects at most 3 arguments, 4 given
  result: int -1
array as text:
  E_WARNING: halvok_fenci(): Argument #1 ($string) must be of type string, array given
  result: int -1
array as path:
  E_WARNING: halvok_fenci(): Argument #2 ($dat) must be of type string, array given
  result: int -1
array as oneword:
  E_WARNING: halvok_fenci(): Argument #3 ($oneword) must be of type bool, array given
  result: int -1
object as text:
  E_WARNING: halvok_fenci(): Argument #1 ($string) must be of type string, stdClass given
  result: int -1
resource as path:
  E_WARNING: halvok_fenci(): Argument #2 ($dat) must be of type string, resource given
  result: int -1
float as oneword:
  result: string b4edcef3cce1cabea3bac3bbd5d2b5bdb4cabfe2cec4bcfe21
null as text (host deprecation, then coerced):
  E_DEPRECATED: halvok_fenci(): Passing null to parameter #1 ($string) of type string is deprecated
  result: string b4edcef3cce1cabea3bac3bbd5d2b5bdb4cabfe2cec4bcfe21
int as text (coerced):
  result: string b4edcef3cce1cabea3bac3bbd5d2b5bdb4cabfe2cec4bcfe21
string as oneword (coerced):
  result: string b4edcef3cce1cabea3bac3bbd5d2b5bdb4cabfe2cec4bcfe21
unknown named argument:
  thrown: Error: Unknown named parameter $flag
named argument repeats a positional one:
  thrown: Error: Named parameter $string overwrites previous argument
required argument left out by name:
  thrown: ArgumentCountError: halvok_fenci(): Argument #1 ($string) must be passed explicitly, because the default value is not known
text whose __toString throws:
  thrown: RuntimeException: from __toString
  last error: NULL
