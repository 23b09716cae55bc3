<?php

/** @generate-class-entries */

/**
 * @var int
 * @cvalue HALVOK5_FLAG_SEARCH
 */
const HALVOK_SEARCH = UNKNOWN;

/**
 * @var int
 * @cvalue HALVOK5_FLAG_GBK
 */
const HALVOK_GBK = UNKNOWN;

/**
 * @var int
 * @cvalue HALVOK5_FLAG_OFFSETS
 */
const HALVOK_OFFSETS = UNKNOWN;

/**
 * @var int
 * @cvalue HALVOK5_FLAG_CHARS
 */
const HALVOK_CHARS = UNKNOWN;

/**
 * Lists the dictionary words found in a GBK text ($string), with the
 * dictionary at $dat, and with $oneword every distinct character too. Returns
 * -1 (after a warning) when the arguments are not (string, string [, bool]),
 * the GBK "dictionary file not found" message when the dictionary cannot be
 * opened. The parameters are declared as accepting anything (mixed here,
 * untyped in the generated header: scripts/gen-arginfo) because the function
 * checks them itself and answers a mismatch with -1 instead of throwing.
 */
function halvok_fenci(mixed $string = UNKNOWN, mixed $dat = UNKNOWN, mixed $oneword = false, mixed ...$more): string|int {}

/**
 * Splits a text into tokens by the dictionary's segmentation section, in
 * order, covering the text. Flags: HALVOK_SEARCH, HALVOK_GBK, HALVOK_OFFSETS.
 * @throws HalvokException when the dictionary cannot be used
 * @throws ValueError for invalid UTF-8, unknown flags or a path with a 0 byte
 */
function halvok_cut(string $text, string $dictionary, int $flags = 0): array {}

/**
 * halvok_fenci's answer as a list of words. Flags: HALVOK_GBK, HALVOK_CHARS.
 * @throws HalvokException when the dictionary cannot be used
 * @throws ValueError for invalid UTF-8, unknown flags or a path with a 0 byte
 */
function halvok_find(string $text, string $dictionary, int $flags = 0): array {}

/** A dictionary that cannot be used; the message names its path and the cause. */
class HalvokException extends RuntimeException
{
}
