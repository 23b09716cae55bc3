// SPDX-License-Identifier: MIT
// Every text of up to six bytes over a small alphabet, against the reference
// segmenter: the boundary slips random texts rarely hit (a pair formed with
// the text's terminating 0 byte, a trail byte 0x7C or 0x20, a lone lead byte
// at the end) each show up in a few of these cases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "compare.h"
#include "dict_writer.h"
#include "dictionary.h"
#include "reference_segmenter.h"
#include "segmenter.h"

namespace halvok5 {
namespace {

// The text alphabet: 0 (ends the text), space, 'A', '|', and the lead bytes
// B0, D0, D6 (each also a trail byte after another lead byte).
constexpr uint8_t kAlphabet[] = {0x00, 0x20, 0x41, 0x7C, 0xB0, 0xD0, 0xD6};
constexpr size_t kMaxLength = 6;

uint16_t Char(uint8_t lead, uint8_t trail) { return static_cast<uint16_t>(lead << 8 | trail); }

std::string Bytes(uint16_t a, uint16_t b) {
  return {static_cast<char>(a >> 8), static_cast<char>(a), static_cast<char>(b >> 8),
          static_cast<char>(b)};
}

// Characters of the three lead bytes with the trail bytes 00, 20, 7C, FF and
// the text's own, as first and second characters; word flags and lists drawn
// from a fixed seed. List words are the pair followed by up to two bytes of
// the alphabet (so that they can occur in a text of six bytes), or other
// short strings of it; none holds a 0 or a '?'.
DictModel Model() {
  const uint8_t leads[] = {0xB0, 0xD0, 0xD6};
  const uint8_t trails[] = {0x00, 0x20, 0x41, 0x7C, 0xB0, 0xD0, 0xD6, 0xFF};
  const uint8_t word_bytes[] = {0x20, 0x41, 0x7C, 0xB0, 0xD0, 0xD6};
  std::mt19937 rng(12);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  DictModel model;
  for (uint8_t lead : leads) {
    for (uint8_t trail : trails) {
      DictFirst first;
      first.first = Char(lead, trail);
      for (uint8_t lead2 : leads) {
        for (uint8_t trail2 : trails) {
          if (pick(3) == 0) continue;
          DictPair pair;
          pair.second = Char(lead2, trail2);
          pair.flag = static_cast<uint8_t>(pick(2));
          if (pick(2) == 0) {
            std::vector<std::string> words;
            for (int k = pick(3) + 1; k > 0; --k) {
              std::string w = pick(4) ? Bytes(first.first, pair.second) : std::string();
              for (int extra = pick(3) + (w.empty() ? 2 : 0); extra > 0; --extra)
                w.push_back(static_cast<char>(word_bytes[pick(6)]));
              words.push_back(w);
            }
            pair.list = static_cast<int32_t>(model.lists.size());
            model.lists.push_back(EncodeWordList(words));
          }
          first.pairs.push_back(pair);
        }
      }
      model.firsts.push_back(first);
    }
  }
  return model;
}

TEST(ExhaustiveSmallText, EveryTextUpToSixBytesAgreesWithTheReference) {
  const DictModel model = Model();
  // The trail bytes the cases are about are really in the second-level tables.
  for (int trail : {0x00, 0x20, 0x7C, 0xFF}) {
    bool held = false;
    for (const DictFirst& f : model.firsts)
      for (const DictPair& p : f.pairs)
        held |= (p.second & 0xFF) == trail && (p.flag || p.list >= 0);
    EXPECT_TRUE(held) << "no pair with a second trail byte " << trail;
  }
  const std::string dict = SerializeDictionary(model);
  ASSERT_FALSE(dict.empty());
  const std::string path =
      testing::TempDir() + "halvok5_exhaustive_" + std::to_string(::getpid()) + ".dat";
  {
    FILE* fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    ASSERT_EQ(std::fwrite(dict.data(), 1, dict.size(), fp), dict.size());
    std::fclose(fp);
  }
  reference::Stream stream;
  ASSERT_TRUE(reference::OpenStream(path.c_str(), &stream));
  DictFile in_memory;
  in_memory.OpenBytes(std::vector<uint8_t>(dict.begin(), dict.end()));
  DictFile on_disk;
  ASSERT_TRUE(on_disk.Open(path.c_str()));

  size_t cases = 0, with_words = 0;
  std::vector<size_t> digits;
  std::string text;
  for (size_t length = 0; length <= kMaxLength; ++length) {
    digits.assign(length, 0);
    for (;;) {
      text.clear();
      for (size_t d : digits) text.push_back(static_cast<char>(kAlphabet[d]));
      for (bool oneword : {false, true}) {
        const std::string want = reference::Segment(text, stream, oneword);
        const std::string whole =
            Segment(text.data(), text.size(), in_memory, oneword, ReadMode::kWhole);
        const std::string tables =
            Segment(text.data(), text.size(), on_disk, oneword, ReadMode::kTables);
        if (want != whole || want != tables) {
          ADD_FAILURE() << "text " << testgen::Hex(text) << " oneword " << oneword << "\n"
                        << testgen::DescribeDifference(want, want != whole ? whole : tables);
          reference::CloseStream(&stream);
          std::remove(path.c_str());
          return;
        }
        ++cases;
        if (!oneword && !want.empty()) ++with_words;
      }
      size_t k = 0;
      while (k < length && ++digits[k] == sizeof kAlphabet) digits[k++] = 0;
      if (k == length) break;
    }
  }
  reference::CloseStream(&stream);
  std::remove(path.c_str());
  EXPECT_EQ(cases, 2u * 137257u);  // 7^0 + ... + 7^6 texts, with and without oneword
  EXPECT_GT(with_words, 1000u);    // the dictionary answers often
}

}  // namespace
}  // namespace halvok5
