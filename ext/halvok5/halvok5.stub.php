<?php

/**
 * Lists the dictionary words found in a GBK text. Returns -1 when the
 * arguments do not match, the GBK "dictionary file not found" message when
 * the dictionary cannot be opened.
 */
function halvok_fenci(string $string, string $dat, bool $oneword = false): string|int {}
