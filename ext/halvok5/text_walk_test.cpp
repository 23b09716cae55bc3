// SPDX-License-Identifier: MIT
#include "text_walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace halvok5 {
namespace {

// Each call as 'p' or 's' and its position, in order.
using Calls = std::vector<std::pair<char, size_t>>;

Calls BlockWalk(const std::string& text) {
  Calls calls;
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text.data());
  WalkText(
      s, text.size(), [&](size_t i) { calls.emplace_back('p', i); },
      [&](size_t i) { calls.emplace_back('s', i); });
  return calls;
}

Calls PairWalk(const std::string& text) {
  Calls calls;
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text.data());
  WalkTextPairs(s, text.size(), [&](size_t i) { calls.emplace_back('p', i); });
  return calls;
}

Calls PairsOf(Calls calls) {
  Calls pairs;
  for (const auto& c : calls)
    if (c.first == 'p') pairs.push_back(c);
  return pairs;
}

Calls ByteWalk(const std::string& text) {
  Calls calls;
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text.data());
  WalkTextBytes(
      s, 0, text.size(), [&](size_t i) { calls.emplace_back('p', i); },
      [&](size_t i) { calls.emplace_back('s', i); });
  return calls;
}

// Texts of runs of high and low bytes of every length around the 64-byte
// blocks' edges: a run's parity, a trail byte below 0x80, a lead ending a
// block or the text, a single before an ASCII byte.
TEST(WalkText, BlocksCallAsByteByByte) {
  std::mt19937 rng(7);
  const struct {
    int high_run;   // longest run of bytes >= 0x80
    int low_run;    // longest run of bytes < 0x80
    size_t length;  // longest text
  } shapes[] = {{3, 2, 300}, {70, 3, 600}, {140, 1, 1000}, {9, 9, 400}, {1, 1, 260}};
  for (const auto& shape : shapes) {
    for (int round = 0; round < 400; ++round) {
      std::string text;
      const size_t length = rng() % (shape.length + 1);
      while (text.size() < length) {
        const bool high = rng() % 2;
        const int run = 1 + static_cast<int>(rng() % (high ? shape.high_run : shape.low_run));
        for (int k = 0; k < run && text.size() < length; ++k)
          text.push_back(static_cast<char>(high ? 0x80 + rng() % 0x7F : 1 + rng() % 0x7F));
      }
      SCOPED_TRACE(testing::Message() << "length " << text.size() << " round " << round);
      const Calls bytewise = ByteWalk(text);
      ASSERT_EQ(BlockWalk(text), bytewise);
      ASSERT_EQ(PairWalk(text), PairsOf(bytewise));
    }
  }
}

// Real text in both kinds of characters, at every shift of the blocks' edges.
TEST(WalkText, GbkProseAtEveryOffset) {
  // Chinese words, full-width punctuation and ASCII words, in GBK, repeated.
  const std::string piece =
      "\xD6\xD0\xCE\xC4 GBK text, \xB1\xEA\xB5\xE3\xA3\xBA\xA1\xB8\xBB\xEC\xBA\xCF\xA1\xB9"
      "ASCII \xD3\xEB\xBA\xBA\xD7\xD6\xA1\xA3\n";
  std::string text;
  while (text.size() < 700) text += piece;
  for (size_t skip = 0; skip < 70; ++skip) {
    std::string shifted = text.substr(skip);
    SCOPED_TRACE(skip);
    Calls calls = BlockWalk(shifted);
    ASSERT_EQ(calls, ByteWalk(shifted));
    ASSERT_EQ(PairWalk(shifted), PairsOf(calls));
    if (skip == 0) {
      EXPECT_EQ(calls.front(), std::make_pair('p', size_t{0}));
    }
  }
}

}  // namespace
}  // namespace halvok5
