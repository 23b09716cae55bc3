// SPDX-License-Identifier: MIT
#include "generator.h"

namespace halvok5 {
namespace testgen {

// Draws dictionaries and matching texts from one seeded engine, so the seed, the shape and the
// order of calls fix the output, and adding or moving a draw changes what a seed yields. The
// constructor picks the alphabet that all later characters come from. Dictionary then leaves its
// model and word pool behind, and Text splices pairs and words from them, so it follows the
// Dictionary call it should match. After an empty, junk or header-only dictionary the model is
// empty and Text uses alphabet characters instead.
Generator::Generator(uint64_t seed, Shape shape) : rng_(seed), shape_(shape) {
  for (int k = 0; k < shape_.alphabet; ++k) {
    uint8_t lead = static_cast<uint8_t>(Uniform(0x81, 0xFE));
    uint8_t trail = static_cast<uint8_t>(Uniform(0x40, 0xFE));
    int odd = Uniform(0, 23);
    if (odd == 0) trail = 0x7C;  // a trail byte that splits list words
    if (odd == 1) trail = 0xFF;
    if (odd == 2) lead = 0xFF;
    if (odd == 3) trail = 0x20;  // not GBK, but bytes a text may hold
    if (odd == 4) trail = 0x00;  // a pair entry only the text's terminating 0 could match
    // Repeats are kept, so the alphabet may hold fewer distinct characters than its size, and
    // first-level entries or pairs can repeat too.
    alphabet_.push_back(static_cast<uint16_t>(lead << 8 | trail));
  }
}

// Needs an alphabet of at least one character, as an empty one would ask for the invalid range 0
// to -1.
uint16_t Generator::Char() { return alphabet_[Uniform(0, static_cast<int>(alphabet_.size()) - 1)]; }

std::string Generator::CharBytes() {
  uint16_t c = Char();
  return std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
}

std::string Generator::Word() {
  std::string w;
  int kind = Uniform(0, 19);
  if (kind == 0) {  // exactly 39 or 40+ bytes
    // For 39, nineteen characters fill 38 bytes and one 'a' completes the word; for 40, twenty
    // characters fit exactly.
    size_t target = Chance(0.5) ? 39 : static_cast<size_t>(Uniform(40, 44));
    while (w.size() + 2 <= target) w += CharBytes();
    while (w.size() < target) w.push_back('a');
    return w;
  }
  int chars = Uniform(1, 4);
  for (int k = 0; k < chars; ++k) {
    w += CharBytes();
    if (Chance(0.05)) w.push_back(static_cast<char>(Uniform('a', 'c')));
    if (Chance(0.04)) w.push_back('?');
  }
  if (Chance(0.05)) w = w.substr(0, 1);  // a single byte
  return w;
}

std::string Generator::List() {
  std::string list;
  int n = Uniform(0, 6);
  for (int k = 0; k < n; ++k) {
    // Reusing earlier words puts the same word into several lists, or twice into one.
    std::string w = Chance(0.2) && !words_.empty()
                        ? words_[Uniform(0, static_cast<int>(words_.size()) - 1)]
                        : Word();
    // Recorded before any '?' or '|' is added, so the pool holds the bare word. The unterminated
    // last word below is not recorded.
    words_.push_back(w);
    list += w;
    if (Chance(0.03)) list += "?";
    list += '|';
    if (Chance(0.03)) list += '|';  // an empty word
  }
  if (Chance(0.15)) list += Word();  // a last word without its '|'
  return list;
}

std::string Generator::Dictionary() {
  model_ = DictModel();
  words_.clear();
  int kind = Uniform(0, 29);
  if (kind == 0) return std::string();
  if (kind == 1) {
    std::string junk(static_cast<size_t>(Uniform(1, 200)), '\0');
    for (char& c : junk) c = static_cast<char>(Uniform(0, 255));
    return junk;
  }
  // The explicit length 7 keeps the embedded 0 bytes, which a plain C string would end at.
  if (kind == 2) return std::string("HLVK\0\0\1", 7).substr(0, static_cast<size_t>(Uniform(0, 7)));

  // Lists come before the entries because pairs refer to them by index. With 5 firsts and 5 pairs
  // the upper bound is 25 / 4 + 2 = 8 lists, and several pairs may share one.
  int lists = Uniform(0, shape_.firsts * shape_.pairs / 4 + 2);
  for (int k = 0; k < lists; ++k) model_.lists.push_back(List());
  int firsts = Uniform(0, shape_.firsts);
  for (int f = 0; f < firsts; ++f) {
    DictFirst first;
    first.first = Chance(0.9) ? Char() : static_cast<uint16_t>(Uniform(0, 0xFFFF));
    int pairs = Uniform(0, shape_.pairs);
    for (int p = 0; p < pairs; ++p) {
      DictPair pair;
      pair.second = Char();
      int flag = Uniform(0, 9);
      // Four in ten flags are 0, five are 1, and one is some other nonzero byte.
      pair.flag = static_cast<uint8_t>(flag < 4 ? 0 : flag < 9 ? 1 : Uniform(2, 255));
      int list = Uniform(0, 19);
      if (list < 4 || model_.lists.empty()) {
        pair.list = kNoList;
      } else if (list == 4) {
        pair.raw = true;
        const uint32_t raws[] = {0, 0xFFFFFFFFu, 0xFFFFFFF0u, 0x7FFFFFFFu, 0x80000000u, 5, 11};
        pair.raw_offset = raws[Uniform(0, 6)];
      } else {
        pair.list = Uniform(0, static_cast<int>(model_.lists.size()) - 1);
      }
      first.pairs.push_back(pair);
    }
    model_.firsts.push_back(first);
  }
  std::string bytes = SerializeDictionary(model_);
  // Only the serialized bytes are damaged. The model stays as built, so Text still draws from the
  // intended entries.
  if (Chance(shape_.damage)) Damage(&bytes);
  return bytes;
}

void Generator::Damage(std::string* bytes) {
  switch (Uniform(0, 5)) {
    case 0:  // cut at a random point
      bytes->resize(static_cast<size_t>(Uniform(0, static_cast<int>(bytes->size()))));
      break;
    case 1:  // flip a few bytes
      for (int k = Uniform(1, 4); k > 0 && !bytes->empty(); --k)
        (*bytes)[Uniform(0, static_cast<int>(bytes->size()) - 1)] =
            static_cast<char>(Uniform(0, 255));
      break;
    case 2:  // word_total far larger than the table
      if (bytes->size() >= 11) (*bytes)[7] = (*bytes)[8] = static_cast<char>(0xFF);
      break;
    case 3:  // num 0xFFFF in the first entry
      if (bytes->size() >= 19) (*bytes)[17] = (*bytes)[18] = static_cast<char>(0xFF);
      break;
    case 4:  // a table offset near 2^32
      // Byte 15 is the highest of the offset, which therefore lands between 0xF0FFFFFF and
      // 0xFFFFFFFF.
      if (bytes->size() >= 16) {
        (*bytes)[12] = (*bytes)[13] = (*bytes)[14] = static_cast<char>(0xFF);
        (*bytes)[15] = static_cast<char>(Uniform(0xF0, 0xFF));
      }
      break;
    default:  // drop the final 0 of the last list and cut inside it
      if (bytes->size() > 3) bytes->resize(bytes->size() - static_cast<size_t>(Uniform(1, 3)));
      break;
  }
}

std::string Generator::Text() {
  std::string t;
  for (int k = 0; k < shape_.text_chars; ++k) {
    int kind = Uniform(0, 39);
    // Half the steps give a plain alphabet character. Kinds 38 and 39 append nothing, and kinds 26
    // to 29 fall through to the ASCII branch when the word pool is empty.
    if (kind < 20 || model_.firsts.empty()) {
      t += CharBytes();
    } else if (kind < 26) {  // a pair the dictionary holds
      const DictFirst& f = model_.firsts[Uniform(0, static_cast<int>(model_.firsts.size()) - 1)];
      t.push_back(static_cast<char>(f.first >> 8));
      t.push_back(static_cast<char>(f.first & 0xFF));
      // A first character without pairs goes in alone, and whatever the next step appends follows
      // it.
      if (!f.pairs.empty()) {
        uint16_t c = f.pairs[Uniform(0, static_cast<int>(f.pairs.size()) - 1)].second;
        t.push_back(static_cast<char>(c >> 8));
        t.push_back(static_cast<char>(c & 0xFF));
      }
    } else if (kind < 30 && !words_.empty()) {
      std::string w = words_[Uniform(0, static_cast<int>(words_.size()) - 1)];
      // A '?' in a list word is left out, so "ab?c" enters the text as "abc".
      for (char c : w)
        if (c != '?') t.push_back(c);
    } else if (kind < 34) {
      t.push_back(static_cast<char>(Uniform(0, 3) == 0 ? ' ' : Uniform('a', 'c')));
    } else if (kind < 38) {  // a lead byte followed by an odd second byte
      const uint8_t odd[] = {0x20, 0x3F, 0x7C, 0x80, 0xA1, 0xFF};
      t.push_back(static_cast<char>(Uniform(0x81, 0xFF)));
      t.push_back(static_cast<char>(odd[Uniform(0, 5)]));
    }
    if (Chance(shape_.nul)) t.push_back('\0');  // everything after the first 0 is not text
  }
  if (Chance(0.1))
    t.push_back(static_cast<char>(Uniform(0x80, 0xFF)));  // a trailing lone lead byte
  return t;
}

}  // namespace testgen
}  // namespace halvok5
