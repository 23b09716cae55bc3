// SPDX-License-Identifier: MIT
// Writes the seed corpus of the fuzz targets:
//   OUTDIR/segment/*.bin     raw inputs (fuzz_check.h layout): a small real
//                            dictionary with real texts, and damaged copies of it
//   OUTDIR/structured/*.bin  byte strings for the structure-aware target
// Usage: make_fuzz_corpus OUTDIR (the directories must exist). The output is
// the same on every run.
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dict_format.h"
#include "dict_writer.h"
#include "fuzz_check.h"

namespace halvok5 {
namespace fuzzcheck {
namespace {

// Real words (GBK): China, Chinese person, the Chinese people, the people, we,
// our, everyone, peace, world, world peace, Beijing, Peking University,
// university, student, university student, renminbi, today, weather, weather
// forecast, very good.
const char* const kWords[] = {
    "\xD6\xD0\xB9\xFA",
    "\xD6\xD0\xB9\xFA\xC8\xCB",
    "\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1",
    "\xC8\xCB\xC3\xF1",
    "\xCE\xD2\xC3\xC7",
    "\xCE\xD2\xC3\xC7\xB5\xC4",
    "\xB4\xF3\xBC\xD2",
    "\xBA\xCD\xC6\xBD",
    "\xCA\xC0\xBD\xE7",
    "\xCA\xC0\xBD\xE7\xBA\xCD\xC6\xBD",
    "\xB1\xB1\xBE\xA9",
    "\xB1\xB1\xBE\xA9\xB4\xF3\xD1\xA7",
    "\xB4\xF3\xD1\xA7",
    "\xD1\xA7\xC9\xFA",
    "\xB4\xF3\xD1\xA7\xC9\xFA",
    "\xC8\xCB\xC3\xF1\xB1\xD2",
    "\xBD\xF1\xCC\xEC",
    "\xCC\xEC\xC6\xF8",
    "\xCC\xEC\xC6\xF8\xD4\xA4\xB1\xA8",
    "\xBA\xDC\xBA\xC3",
};

// Real sentences (GBK): "I am Chinese"; "China and China"; "We are all the
// Chinese people, today the weather in Beijing is very good."; "World peace is
// everyone's wish."; "A Peking University student said: today's weather
// forecast is very good"; and zhong, 'a', guo.
const char* const kTexts[] = {
    "\xCE\xD2\xCA\xC7\xD6\xD0\xB9\xFA\xC8\xCB",
    "\xD6\xD0\xB9\xFA\xBA\xCD\xD6\xD0\xB9\xFA",
    "\xCE\xD2\xC3\xC7\xB6\xBC\xCA\xC7\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1\xA3\xAC\xBD\xF1\xCC\xEC"
    "\xB1\xB1\xBE\xA9\xB5\xC4\xCC\xEC\xC6\xF8\xBA\xDC\xBA\xC3\xA1\xA3",
    "\xCA\xC0\xBD\xE7\xBA\xCD\xC6\xBD\xCA\xC7\xB4\xF3\xBC\xD2\xB5\xC4\xD0\xC4\xD4\xB8\xA1\xA3",
    "\xB1\xB1\xBE\xA9\xB4\xF3\xD1\xA7\xB5\xC4\xD1\xA7\xC9\xFA\xCB\xB5:\xBD\xF1\xCC\xEC\xCC\xEC"
    "\xC6\xF8\xD4\xA4\xB1\xA8\xBA\xDC\xBA\xC3",
    "\xD6\xD0"
    "a"
    "\xB9\xFA",
};

// A dictionary of the words above, grouped the way the format asks: each
// two-character word is a pair with its flag set, each longer word goes into
// the word list of its first two characters.
std::string RealDictionary() {
  std::vector<std::string> words(std::begin(kWords), std::end(kWords));
  DictModel model = GroupWordsByFirstPair(words);
  return SerializeDictionary(model);
}

// The one-pair dictionary many seeds share: "zhong" with a
// second-level entry "guo", flag 1, and the list "Chinese person|Chinese speech|".
std::string OnePairDictionary(const std::string& list) {
  DictModel model;
  DictFirst f;
  f.first = 0xD6D0;
  DictPair p;
  p.second = 0xB9FA;
  p.flag = 1;
  p.list = 0;
  f.pairs.push_back(p);
  model.firsts.push_back(f);
  model.lists.push_back(list);
  return SerializeDictionary(model);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace
}  // namespace fuzzcheck
}  // namespace halvok5

int main(int argc, char** argv) {
  using namespace halvok5;
  using namespace halvok5::fuzzcheck;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_corpus OUTDIR\n");
    return 2;
  }
  const std::string out = argv[1];
  std::vector<std::pair<std::string, FuzzCase>> seeds;
  auto add = [&](const std::string& name, const std::string& dict, const std::string& text,
                 bool oneword) {
    FuzzCase c;
    c.dict = dict;
    c.text = text;
    c.oneword = oneword;
    seeds.emplace_back(name, c);
  };

  // Worked example, "zhong guo and zhong guo", the list filter examples.
  const std::string person = "\xD6\xD0\xB9\xFA\xC8\xCB";  // Chinese person
  const std::string speech = "\xD6\xD0\xB9\xFA\xBB\xB0";  // Chinese speech
  add("worked_example", OnePairDictionary(person + "|" + speech + "|"), kTexts[0], true);
  add("same_pair_twice", OnePairDictionary(person + "|" + speech + "|"), kTexts[1], true);
  add("question_mark_dropped", OnePairDictionary("\xD6\xD0?\xB9\xFA\xC8\xCB|"), kTexts[0], false);
  add("final_word_without_bar", OnePairDictionary(person), kTexts[0], false);
  add("bar_trail_byte", OnePairDictionary("\x83|\xD6\xD0|"), std::string(kTexts[0]) + "\x83",
      false);
  add("word_of_39_bytes", OnePairDictionary(std::string(39, 'a') + "|" + person + "|"),
      std::string(kTexts[0]) + std::string(39, 'a'), false);
  add("word_of_40_bytes",
      OnePairDictionary(person + "|" + std::string(40, 'a') + "|" + speech + "|"),
      std::string(kTexts[0]) + speech, false);

  // The real dictionary against real texts.
  const std::string real = RealDictionary();
  for (size_t k = 0; k < sizeof kTexts / sizeof kTexts[0]; ++k)
    add("real_text_" + std::to_string(k), real, kTexts[k], k % 2 == 0);
  std::string all;
  for (const char* t : kTexts) all += t;
  add("real_text_embedded_nul", real, std::string(kTexts[2]) + std::string(1, '\0') + kTexts[3],
      true);
  add("real_text_lone_lead_byte", real, std::string(kTexts[2]) + "\xD6", true);
  add("real_text_utf8", real, "\xE4\xB8\xAD\xE5\x9B\xBD\xE4\xBA\xBA",
      true);  // "Chinese person" in UTF-8

  // Damaged copies of the real dictionary.
  add("empty_dictionary", "", all, true);
  add("header_only", real.substr(0, 11), all, true);
  add("cut_in_header", real.substr(0, 9), all, true);
  const size_t first_end = kFirstTableOffset + kFirstEntrySize * (static_cast<uint8_t>(real[10]));
  add("cut_in_first_table", real.substr(0, first_end - 3), all, true);
  add("cut_in_second_table", real.substr(0, first_end + 13), all, true);
  add("cut_in_word_list", real.substr(0, real.size() - 5), all, true);
  add("last_list_without_nul", real.substr(0, real.size() - 1), all, true);
  std::string d = real;
  SetBig32(&d, kWordTotalOffset, 0xFFFFFFFFu);
  add("word_total_huge", d, all, true);
  d = real;
  SetBig32(&d, kWordTotalOffset, 0);
  add("word_total_zero", d, all, true);
  d = real;
  SetBig32(&d, kFirstTableOffset + kFirstAddrAt, 0xFFFFFFF8u);  // first entry's table near 2^32
  d[17] = d[18] = '\xFF';                                       // with 65535 entries
  add("table_near_2_32", d, all, true);
  d = real;
  SetBig32(&d, first_end + kSecondListAt,
           static_cast<uint32_t>(real.size() + 100));  // a list past the end
  add("list_past_end", d, all, true);
  d = real;
  SetBig32(&d, first_end + kSecondListAt, 0);  // a list read from the start of the file
  add("list_at_offset_0", d, all, true);
  d = real;
  SetBig32(&d, first_end + kSecondListAt, 0xFFFFFFFFu);
  add("list_offset_not_found", d, all, true);

  std::mt19937 rng(20240607);
  std::string noise(2000, '\0');
  for (char& ch : noise) ch = static_cast<char>(rng());
  add("random_bytes", noise, all, true);
  add("ascii_file", std::string(600, 'x') + "\nplain text, not a dictionary\n", all, true);

  int written = 0;
  for (const auto& s : seeds) {
    if (!WriteFile(out + "/segment/" + s.first + ".bin", JoinRawInput(s.second))) {
      std::fprintf(stderr, "cannot write %s/segment/%s.bin\n", out.c_str(), s.first.c_str());
      return 1;
    }
    ++written;
  }
  // The structure-aware target reads choices from bytes: seeds of a few
  // lengths, from a fixed seed.
  const size_t lengths[] = {8, 32, 64, 128, 256, 512, 1024, 2048};
  for (size_t k = 0; k < sizeof lengths / sizeof lengths[0]; ++k) {
    std::string bytes(lengths[k], '\0');
    for (char& ch : bytes) ch = static_cast<char>(rng());
    if (!WriteFile(out + "/structured/random_" + std::to_string(lengths[k]) + ".bin", bytes)) {
      std::fprintf(stderr, "cannot write %s/structured\n", out.c_str());
      return 1;
    }
    ++written;
  }
  std::printf("make_fuzz_corpus: %d seeds written to %s\n", written, out.c_str());
  return 0;
}
