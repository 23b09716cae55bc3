--TEST--
halvok5.cache_size takes bytes with PHP's K/M/G shorthand at start-up only; 0 (the default) or a negative value leaves the cache off and its rows out of the information table
--EXTENSIONS--
halvok5
--FILE--
<?php
// Each setting in a PHP of its own, as a start-up setting must be.
$probe = 'echo var_export(ini_get("halvok5.cache_size"), true), " ";'
    . 'ob_start(); (new ReflectionExtension("halvok5"))->info();'
    . 'preg_match("/^cache size limit \\(bytes\\) => (\\d+)$/m", ob_get_clean(), $m);'
    . 'echo $m ? "limit $m[1]" : "off", " ", var_export(ini_set("halvok5.cache_size", "1M"), true), "\n";';
foreach (['', '0', '4096', '1K', '64M', '1G', '-1', '12abc'] as $value) {
    $setting = $value === '' ? '' : ' -d ' . escapeshellarg("halvok5.cache_size=$value");
    $cmd = escapeshellarg(PHP_BINARY) . ' -n -d ' . escapeshellarg('extension_dir=' . ini_get('extension_dir'))
        . ' -d extension=halvok5' . $setting . ' -r ' . escapeshellarg($probe) . ' 2>&1';
    echo $value === '' ? '(not set)' : $value, ": ", trim(shell_exec($cmd)), "\n";
}
?>
--EXPECT--
(not set): '0' off false
0: '0' off false
4096: '4096' limit 4096 false
1K: '1K' limit 1024 false
64M: '64M' limit 67108864 false
1G: '1G' limit 1073741824 false
-1: '0' off false
12abc: Warning: Invalid "halvok5.cache_size" setting. Invalid quantity "12abc": unknown multiplier "c", interpreting as "12" for backwards compatibility in Unknown on line 0
'12abc' limit 12 false
