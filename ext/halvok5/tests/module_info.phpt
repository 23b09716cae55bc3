--TEST--
The information table (as php --ri prints it) and the module version
--EXTENSIONS--
halvok5
--FILE--
<?php
ob_start();
(new ReflectionExtension('halvok5'))->info();
$lines = explode("\n", trim(ob_get_clean()));
echo "title: ", array_shift($lines), "\n";
// Labels are GBK: "halvok" + "word segmentation", "version", "home page".
foreach ($lines as $line) {
    if ($line === '') continue;
    [$label, $value] = explode(' => ', $line, 2);
    echo "row (label as GBK hex): ", bin2hex($label), " => ", $value, "\n";
}
echo "phpversion: ", var_export(phpversion('halvok5'), true), "\n";
echo "getVersion: ", var_export((new ReflectionExtension('halvok5'))->getVersion(), true), "\n";
?>
--EXPECT--
title: halvok5
row (label as GBK hex): 68616c766f6bb7d6b4ca => enabled
row (label as GBK hex): b0e6b1be => 0.1
row (label as GBK hex): d6f7d2b3 => https://github.com/halvok5/halvok5
phpversion: '0.1'
getVersion: '0.1'
