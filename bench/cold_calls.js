// SPDX-License-Identifier: MIT
// jieba-rs (npm @node-rs/jieba, no HMM) in the cold-call harness: times single
// cuts of the text as bench/cold_calls.php times halvok_cut, its dictionary
// loaded once before.
//   NODE_PATH=DIR/node_modules node bench/cold_calls.js TEXT.utf8 [sleep|spin|tight] [CALLS]
// Prints the median microseconds per call.
'use strict';
const fs = require('fs');
const { Jieba } = require('@node-rs/jieba');
const { dict } = require('@node-rs/jieba/dict');

const [textPath, mode = 'sleep', callsArg = '200'] = process.argv.slice(2);
const calls = Number(callsArg);
const text = fs.readFileSync(textPath, 'utf8');
const jieba = Jieba.withDict(dict);
const now = () => process.hrtime.bigint();
const pause = new Int32Array(new SharedArrayBuffer(4));

for (let k = 0; k < 5; k++) jieba.cut(text, false);
const t = [];
for (let k = 0; k < calls; k++) {
  if (mode === 'sleep') {
    Atomics.wait(pause, 0, 0, 20);
  } else if (mode === 'spin') {
    const until = now() + 20000000n;
    while (now() < until) {
    }
  }
  const t0 = now();
  jieba.cut(text, false);
  t.push(Number(now() - t0) / 1000);
}
t.sort((a, b) => a - b);
console.log(t[Math.floor(t.length / 2)].toFixed(1));
