--TEST--
Symlinks to dictionaries, directories, FIFOs, sockets and devices, and FIFOs with a writer: only a regular file is read, nothing blocks
--EXTENSIONS--
halvok5
--FILE--
<?php
require __DIR__ . '/dictionaries.inc';
$base = __DIR__ . '/hostile_symlinks_and_fifos';
// A real dictionary: first character 0xD6D0, its pair 0xD6D0B9FA is a word
// and has the word list 0xD6D0B9FAC8CB ("|" ends each word, 0 ends the list).
file_put_contents("$base.dat", halvok_test_zhongguo_dictionary());
@mkdir("$base.dir");
foreach (['fifo', 'busyfifo'] as $f) {
    exec('mkfifo ' . escapeshellarg("$base.$f"), $out, $rc);
    if ($rc !== 0) echo "mkfifo failed\n";
}
// Socket paths are short (108 bytes): this one lives in the temporary directory.
$sock = sys_get_temp_dir() . '/hostile_symlinks_and_fifos.sock';
@unlink($sock);
$server = stream_socket_server("unix://$sock", $errno, $errstr);
if ($server === false) echo "no unix socket: $errstr\n";
$links = [
    'link' => "$base.dat",
    'chain' => "$base.link",
    'loop1' => "$base.loop2",
    'loop2' => "$base.loop1",
    'dirchain' => "$base.dirlink",
    'dirlink' => "$base.dir",
    'fifolink' => "$base.fifo",
    'busyfifolink' => "$base.busyfifo",
    'socklink' => $sock,
    'zerolink' => '/dev/zero',
    'rootlink' => '/',
];
foreach ($links as $name => $target) @symlink($target, "$base.$name");

// A writer blocked in opening the FIFO, with a whole dictionary to send: a
// reader that took the FIFO for a file would get real dictionary bytes.
function writer(string $fifo, string $dict)
{
    $p = proc_open(['sh', '-c', 'exec cat "$0" > "$1" 2>/dev/null', $dict, $fifo], [], $pipes);
    usleep(200000);  // let it reach its open
    return $p;
}

// The GBK text 0xD6D0B9FAC8CB; with a usable dictionary it finds words.
$text = "\xD6\xD0\xB9\xFA\xC8\xCB";
$message = HALVOK_TEST_NO_DICTIONARY;
$cases = [
    'symlink to a dictionary (control)' => "$base.link",
    'symlink to a symlink to a dictionary' => "$base.chain",
    'symlink loop' => "$base.loop1",
    'symlink to a symlink to a directory' => "$base.dirchain",
    'symlink to /' => "$base.rootlink",
    'symlink to a FIFO without a writer' => "$base.fifolink",
    'FIFO with a waiting writer' => "$base.busyfifo",
    'symlink to a FIFO with a waiting writer' => "$base.busyfifolink",
    'unix socket' => $sock,
    'symlink to a unix socket' => "$base.socklink",
    'symlink to /dev/zero' => "$base.zerolink",
];
foreach ($cases as $label => $path) {
    $w = str_contains($label, 'waiting writer') ? writer("$base.busyfifo", "$base.dat") : null;
    $r = halvok_fenci($text, $path);
    echo "$label: ", $r === $message ? 'message' : 'GBK hex ' . bin2hex($r), "\n";
    if ($w) {
        proc_terminate($w, 9);
        proc_close($w);
    }
}
?>
--CLEAN--
<?php
$base = __DIR__ . '/hostile_symlinks_and_fifos';
@unlink(sys_get_temp_dir() . '/hostile_symlinks_and_fifos.sock');
foreach (['dat', 'fifo', 'busyfifo', 'link', 'chain', 'loop1', 'loop2', 'dirchain', 'dirlink',
          'fifolink', 'busyfifolink', 'socklink', 'zerolink', 'rootlink'] as $ext) {
    @unlink("$base.$ext");
}
@rmdir("$base.dir");
?>
--EXPECT--
symlink to a dictionary (control): GBK hex 20d6d0b9fac8cb20d6d0b9fa
symlink to a symlink to a dictionary: GBK hex 20d6d0b9fac8cb20d6d0b9fa
symlink loop: message
symlink to a symlink to a directory: message
symlink to /: message
symlink to a FIFO without a writer: message
FIFO with a waiting writer: message
symlink to a FIFO with a waiting writer: message
unix socket: message
symlink to a unix socket: message
symlink to /dev/zero: message
