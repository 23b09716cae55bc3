--TEST--
The module loads with its one setting at its default (the cache off) and halvok_fenci() works at once
--EXTENSIONS--
halvok5
--FILE--
<?php
$ext = new ReflectionExtension('halvok5');
echo "name: ", $ext->getName(), "\n";
echo "ini entries: ", json_encode($ext->getINIEntries()), "\n";
echo "functions: ", implode(', ', array_keys($ext->getFunctions())), "\n";
echo "classes: ", json_encode($ext->getClassNames()), "\n";
echo "constants: ", json_encode($ext->getConstants()), "\n";
echo "dependencies: ", json_encode($ext->getDependencies()), "\n";
// The first call of the process, with nothing set up before it.
$r = halvok_fenci('abc', __DIR__ . '/module_loads_without_configuration.missing');
echo "first call (GBK hex): ", bin2hex($r), "\n";
?>
--EXPECT--
name: halvok5
ini entries: {"halvok5.cache_size":"0"}
functions: halvok_fenci, halvok_cut, halvok_find
classes: ["HalvokException"]
constants: {"HALVOK_SEARCH":1,"HALVOK_GBK":2,"HALVOK_OFFSETS":4,"HALVOK_CHARS":8}
dependencies: []
first call (GBK hex): b4edcef3cce1cabea3bac3bbd5d2b5bdb4cabfe2cec4bcfe21
