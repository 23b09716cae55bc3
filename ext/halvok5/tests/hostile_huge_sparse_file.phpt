--TEST--
A sparse file of 64 GiB or 1 TiB whose header promises 2^32-1 entries: the call answers like an empty dictionary, without asking for gigabytes
--EXTENSIONS--
halvok5
--FILE--
<?php
// Such files cost no disk space: all but their first block is a hole that
// reads as 0 bytes. A disk image or a database file passed by mistake looks
// the same to the reader: a size of gigabytes and a header that means nothing.
$path = __DIR__ . '/hostile_huge_sparse_file.dat';
// "China person" (GBK); with oneword every character is listed.
$text = "\xD6\xD0\xB9\xFA\xC8\xCB";
file_put_contents("$path.empty", '');
$empty = halvok_fenci($text, "$path.empty", true);
echo "empty file (control), GBK hex: ", bin2hex($empty), "\n";

foreach (['64 GiB' => 64 << 30, '1 TiB' => 1 << 40] as $label => $size) {
    $fh = fopen($path, 'wb');
    fwrite($fh, "HLVK\0\0\1\xFF\xFF\xFF\xFF");
    if (!ftruncate($fh, $size)) echo "cannot make a sparse file of $label\n";
    fclose($fh);
    clearstatcache();
    try {
        $r = halvok_fenci($text, $path, true);
        echo "$label: ", $r === $empty ? 'same as an empty file' : 'GBK hex ' . bin2hex($r), "\n";
    } catch (Throwable $e) {
        echo "$label: ", get_class($e), ": ", $e->getMessage(), "\n";
    }
}
?>
--CLEAN--
<?php
@unlink(__DIR__ . '/hostile_huge_sparse_file.dat');
@unlink(__DIR__ . '/hostile_huge_sparse_file.dat.empty');
?>
--EXPECT--
empty file (control), GBK hex: 20d6d020b9fa20c8cb
64 GiB: same as an empty file
1 TiB: same as an empty file
