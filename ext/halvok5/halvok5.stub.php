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
 * Lists the dictionary words found in a GBK text. Returns -1 when the
 * arguments do not match, the GBK "dictionary file not found" message when
 * the dictionary cannot be opened.
 */
function halvok_fenci(string $string, string $dat, bool $oneword = false): string|int {}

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
