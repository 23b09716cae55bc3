--TEST--
Reflection shows halvok_cut, halvok_find, their flag constants and HalvokException; named arguments work
--EXTENSIONS--
halvok5
--FILE--
<?php
foreach (['halvok_cut', 'halvok_find'] as $name) {
    echo new ReflectionFunction($name);
}
foreach (['HALVOK_SEARCH', 'HALVOK_GBK', 'HALVOK_OFFSETS', 'HALVOK_CHARS'] as $c) echo "$c = ", constant($c), "\n";
$class = new ReflectionClass('HalvokException');
echo 'HalvokException: internal ', var_export($class->isInternal(), true), ', extension ', $class->getExtensionName(),
    ', parent ', $class->getParentClass()->getName(), ', final ', var_export($class->isFinal(), true), "\n";
echo json_encode(halvok_cut(dictionary: __DIR__ . '/cut_words.dat', text: "\u{5317}\u{4EAC}", flags: HALVOK_OFFSETS)), "\n";
?>
--EXPECT--
Function [ <internal:halvok5> function halvok_cut ] {

  - Parameters [3] {
    Parameter #0 [ <required> string $text ]
    Parameter #1 [ <required> string $dictionary ]
    Parameter #2 [ <optional> int $flags = 0 ]
  }
  - Return [ array ]
}
Function [ <internal:halvok5> function halvok_find ] {

  - Parameters [3] {
    Parameter #0 [ <required> string $text ]
    Parameter #1 [ <required> string $dictionary ]
    Parameter #2 [ <optional> int $flags = 0 ]
  }
  - Return [ array ]
}
HALVOK_SEARCH = 1
HALVOK_GBK = 2
HALVOK_OFFSETS = 4
HALVOK_CHARS = 8
HalvokException: internal true, extension halvok5, parent RuntimeException, final false
[["\u5317\u4eac",0]]
