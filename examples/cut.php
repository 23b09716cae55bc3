<?php
// SPDX-License-Identifier: MIT
// A page a web server can serve: paste a UTF-8 text, get its tokens, tags and
// search terms. The dictionary is named by the environment variable
// HALVOK_DICT (for PHP-FPM: env[HALVOK_DICT] = /srv/dict/jieba.dat in the
// pool) and must carry the segmentation section that "halvok-dict build"
// writes (unless told --no-section). To try it:
//
//   HALVOK_DICT=/srv/dict/jieba.dat php -d extension=halvok5 -S 127.0.0.1:8080 -t examples
//   then open http://127.0.0.1:8080/cut.php

declare(strict_types=1);

require __DIR__ . '/halvok_text.php';

header('Content-Type: text/html; charset=UTF-8');

function h(string $s): string
{
    return htmlspecialchars($s, ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8');
}

$dict = getenv('HALVOK_DICT') ?: '/srv/dict/jieba.dat';
$text = isset($_POST['text']) && is_string($_POST['text']) ? $_POST['text'] : '';
$error = null;
$tokens = $tags = $terms = [];
if ($text !== '') {
    try {
        $tokens = halvok_cut($text, $dict);
        $tags = halvok_tags($text, $dict);
        $terms = halvok_search_terms($text, $dict);
    } catch (ValueError $e) {
        http_response_code(400);
        $error = 'The text is not UTF-8.';
    } catch (HalvokException $e) {
        // The message names the server's path: log it, show less.
        error_log($e->getMessage());
        http_response_code(500);
        $error = 'The dictionary cannot be used; see the server log.';
    }
}
?>
<!DOCTYPE html>
<html lang="en">
<head><meta charset="UTF-8"><title>halvok_cut</title></head>
<body>
<form method="post">
  <textarea name="text" rows="8" cols="80"><?= h($text) ?></textarea><br>
  <button type="submit">Cut</button>
</form>
<?php if ($error !== null): ?>
  <p class="error"><?= h($error) ?></p>
<?php elseif ($text !== ''): ?>
  <h2>Tokens</h2>
  <p class="tokens"><?= implode(' | ', array_map('h', $tokens)) ?></p>
  <h2>Tags</h2>
  <p class="tags"><?= implode(', ', array_map('h', $tags)) ?></p>
  <h2>Search terms</h2>
  <p class="terms"><?= implode(' ', array_map('h', $terms)) ?></p>
<?php endif; ?>
</body>
</html>
