--TEST--
Entries of /proc and /dev as the dictionary: devices, directories and pipes give the message, /proc files read as the size they report
--EXTENSIONS--
halvok5
--FILE--
<?php
require __DIR__ . '/dictionaries.inc';
$base = __DIR__ . '/hostile_proc_and_dev_entries';
file_put_contents("$base.empty", '');
$message = HALVOK_TEST_NO_DICTIONARY;
// "We are the Chinese people" (GBK), no space in it.
$text = "\xCE\xD2\xC3\xC7\xCA\xC7\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1";
$empty = halvok_fenci($text, "$base.empty", true);
echo "empty file (control), GBK hex: ", bin2hex($empty), "\n";

function describe($r, string $text, string $message, string $empty): string
{
    if (!is_string($r)) return 'not a string';
    if ($r === $message) return 'message';
    if ($r === $empty) return 'same as an empty file';
    $ok = $r === '' || ($r[0] === ' ' && !in_array(false, array_map(
        fn($e) => $e !== '' && str_contains($text, $e), explode(' ', substr($r, 1))), true));
    return $ok ? 'well formed' : 'MALFORMED ' . bin2hex($r);
}

// A pipe of our own, so that /proc/self/fd surely lists one.
$child = proc_open(['sleep', '30'], [0 => ['pipe', 'r'], 1 => ['pipe', 'w']], $pipes);

$cases = [
    // Regular files whose size reads as 0: nothing of them is read.
    '/proc/self/status' => '/proc/self/status',
    '/proc/self/maps' => '/proc/self/maps',
    '/proc/self/mem (reads fail)' => '/proc/self/mem',
    // A symlink to the running PHP binary: megabytes of machine code.
    '/proc/self/exe' => '/proc/self/exe',
    '/proc/self (directory)' => '/proc/self',
    '/proc/self/fd (directory)' => '/proc/self/fd',
    '/proc/self/cwd (symlink to a directory)' => '/proc/self/cwd',
    '/dev/zero' => '/dev/zero',
    '/dev/urandom' => '/dev/urandom',
    '/dev/full' => '/dev/full',
    '/dev/null' => '/dev/null',
    '/dev/tty' => '/dev/tty',
    '/dev/shm (directory)' => '/dev/shm',
    '/dev/fd (symlink to a directory)' => '/dev/fd',
];
foreach ($cases as $label => $path) {
    $d = describe(halvok_fenci($text, $path, true), $text, $message, $empty);
    // What the binary's bytes happen to match is not this test's business.
    if ($path === '/proc/self/exe' && $d === 'same as an empty file') $d = 'well formed';
    echo "$label: $d\n";
}

// Every pipe and socket the process holds, named through /proc/self/fd.
$seen = 0;
$answers = [];
foreach (glob('/proc/self/fd/*') as $fd) {
    $target = @readlink($fd);
    if ($target === false || !preg_match('/^(pipe|socket):/', $target)) continue;
    ++$seen;
    $answers[describe(halvok_fenci($text, $fd, true), $text, $message, $empty)] = true;
}
echo "pipes and sockets under /proc/self/fd: ", $seen > 0 ? implode(', ', array_keys($answers)) : 'none found', "\n";
proc_terminate($child);
foreach ($pipes as $p) fclose($p);
proc_close($child);
?>
--CLEAN--
<?php
@unlink(__DIR__ . '/hostile_proc_and_dev_entries.empty');
?>
--EXPECT--
empty file (control), GBK hex: 20ced220c3c720cac720d6d020b9fa20c8cb20c3f1
/proc/self/status: same as an empty file
/proc/self/maps: same as an empty file
/proc/self/mem (reads fail): same as an empty file
/proc/self/exe: well formed
/proc/self (directory): message
/proc/self/fd (directory): message
/proc/self/cwd (symlink to a directory): message
/dev/zero: message
/dev/urandom: message
/dev/full: message
/dev/null: message
/dev/tty: message
/dev/shm (directory): message
/dev/fd (symlink to a directory): message
pipes and sockets under /proc/self/fd: message
