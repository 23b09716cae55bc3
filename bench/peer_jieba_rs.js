// SPDX-License-Identifier: MIT
// A benchmark peer: jieba-rs (npm @node-rs/jieba) cut without HMM on UTF-8
// text, dictionary loaded once. The protocol of Peer in bench/lib.php: "ready
// SECONDS" once loaded, then per line "PATH" on stdin one segmentation of that
// file's text, answered "SECONDS TOKENS" (the segmentation alone, timed here).
//   NODE_PATH=DIR/node_modules node peer_jieba_rs.js
'use strict';
const fs = require('fs');
const readline = require('readline');

const t0 = process.hrtime.bigint();
const { Jieba } = require('@node-rs/jieba');
const { dict } = require('@node-rs/jieba/dict');
const jieba = Jieba.withDict(dict);
const seconds = (from) => Number(process.hrtime.bigint() - from) / 1e9;
process.stdout.write(`ready ${seconds(t0).toFixed(6)}\n`);

let last = null;
let text = '';
readline.createInterface({ input: process.stdin }).on('line', (path) => {
  if (path !== last) {
    text = fs.readFileSync(path, 'utf8');
    last = path;
  }
  const t = process.hrtime.bigint();
  const tokens = jieba.cut(text, false);
  process.stdout.write(`${seconds(t).toFixed(9)} ${tokens.length}\n`);
});
