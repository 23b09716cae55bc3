--TEST--
Reflection shows halvok_fenci's parameters, and named arguments use their names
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
        $p->isOptional() ? " = " . var_export($p->getDefaultValue(), true) : "", "\n";
}
echo "returns: ", $f->getReturnType(), "\n";

$missing = __DIR__ . '/module_reflection.missing';
// The message for a missing dictionary, as GBK hex, proves the path reached $dat.
echo "by name, out of order: ", bin2hex(halvok_fenci(dat: $missing, string: 'abc')), "\n";
echo "oneword by name: ", bin2hex(halvok_fenci('abc', $missing, oneword: true)), "\n";
?>
--EXPECT--
Function [ <internal:halvok5> function halvok_fenci ] {

  - Parameters [3] {
    Parameter #0 [ <required> string $string ]
    Parameter #1 [ <required> string $dat ]
    Parameter #2 [ <optional> bool $oneword = false ]
  }
  - Return [ string|int ]
}
extension: halvok5
internal: true
required: 2 of 3
#0 $string: string
#1 $dat: string
#2 $oneword: bool = false
returns: string|int
by name, out of order: b4edcef3cce1cabea3bac3bbd5d2b5bdb4cabfe2cec4bcfe21
oneword by name: b4edcef3cce1cabea3bac3bbd5d2b5bdb4cabfe2cec4bcfe21
