--TEST--
Reflection shows halvok_fenci's parameters (untyped and optional: the function checks its arguments itself), and named arguments use their names
--EXTENSIONS--
halvok5
--FILE--
<?php
$f = new ReflectionFunction('halvok_fenci');
echo $f;
echo "extension: ", $f->getExtensionName(), "\n";
echo "internal: ", var_export($f->isInternal(), true), "\n";
echo "required: ", $f->getNumberOfRequiredParameters(), " of ", $f->getNumberOfParameters(), "\n";
foreach ($f->getParameters() as $p) {
    echo "#", $p->getPosition(), " $", $p->getName(), ": ", $p->getType(),
        $p->isDefaultValueAvailable() ? " = " . var_export($p->getDefaultValue(), true) : "",
        $p->isVariadic() ? " (variadic)" : "", "\n";
}
echo "returns: ", $f->getReturnType(), "\n";

$missing = __DIR__ . '/module_reflection.missing';
// The message for a missing dictionary, as GBK hex, proves the path reached $dat.
echo "by name, out of order: ", bin2hex(halvok_fenci(dat: $missing, string: 'abc')), "\n";
echo "oneword by name: ", bin2hex(halvok_fenci('abc', $missing, oneword: true)), "\n";
try {
    halvok_fenci('abc', $missing, words: true);
} catch (Error $e) {
    echo "unknown name: ", get_class($e), ": ", $e->getMessage(), "\n";
}
?>
--EXPECT--
Function [ <internal:halvok5> function halvok_fenci ] {

  - Parameters [4] {
    Parameter #0 [ <optional> $string = <default> ]
    Parameter #1 [ <optional> $dat = <default> ]
    Parameter #2 [ <optional> $oneword = false ]
    Parameter #3 [ <optional> ...$more ]
  }
  - Return [ string|int ]
}
extension: halvok5
internal: true
required: 0 of 4
#0 $string: 
#1 $dat: 
#2 $oneword:  = false
#3 $more:  (variadic)
returns: string|int
by name, out of order: b4edcef3cce1cabea3bac3bbd5d2b5bdb4cabfe2cec4bcfe21
oneword by name: b4edcef3cce1cabea3bac3bbd5d2b5bdb4cabfe2cec4bcfe21
unknown name: Error: Unknown named parameter $words
