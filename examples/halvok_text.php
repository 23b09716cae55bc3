<?php
// SPDX-License-Identifier: MIT
// Tags and search terms for a UTF-8 site with the halvok5 module: functions
// to include into your own code (examples/cut.php is a page that uses them).
//
//   require __DIR__ . '/halvok_text.php';
//   $tags = halvok_tags($article, '/srv/dict/jieba.dat');
//
// The dictionary must carry the segmentation section that "halvok-dict build"
// writes (unless told --no-section). Errors are exceptions: HalvokException
// for a dictionary that cannot be used (its message names the path and the
// cause), ValueError for text that is not UTF-8.

declare(strict_types=1);

/**
 * The words of a text, in order, as jieba's accurate mode finds them, with
 * spaces and punctuation left out.
 *
 * @return list<string>
 */
function halvok_words_of(string $utf8, string $dictPath): array
{
    return array_values(array_filter(halvok_cut($utf8, $dictPath), 'halvok_is_word'));
}

/**
 * The distinct words of a text, most frequent first, at most $limit: tags.
 * Single characters are left out unless they are letters or digits.
 *
 * @return list<string>
 */
function halvok_tags(string $utf8, string $dictPath, int $limit = 10): array
{
    $counts = [];
    foreach (halvok_words_of($utf8, $dictPath) as $w) {
        if (preg_match('/^.$/us', $w) === 1 && preg_match('/^[A-Za-z0-9]$/', $w) !== 1) continue;
        $counts[$w] = ($counts[$w] ?? 0) + 1;
    }
    arsort($counts);
    return array_slice(array_map('strval', array_keys($counts)), 0, $limit);
}

/**
 * Search terms for an index: jieba's search mode, where the shorter words
 * inside a long one come before it, once each.
 *
 * @return list<string>
 */
function halvok_search_terms(string $utf8, string $dictPath): array
{
    $terms = array_filter(halvok_cut($utf8, $dictPath, HALVOK_SEARCH), 'halvok_is_word');
    return array_values(array_unique($terms));
}

/** True for a token that holds a letter, digit or Han character. */
function halvok_is_word(string $token): bool
{
    return preg_match('/[\p{L}\p{N}]/u', $token) === 1;
}
