// SPDX-License-Identifier: MIT
// Writes the files of the fault-injection test into OUTDIR:
//   text.gbk                 a GBK text (real prose, no ASCII byte in it)
//   dict_NAME.dat            dictionaries written by tools/dict_writer.h,
//                            each with a segmentation section of its words
//   dict_NAME.expect0/1      the reference segmenter's answer for the text,
//                            oneword false / true
//   dict_NAME.cut0/1         halvok_cut's tokens of the text (GBK) without
//                            the cache, accurate / search mode, joined by
//                            spaces (the text holds none)
// Usage: make_fault_dicts OUTDIR. The output is the same on every run.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "budget.h"
#include "cut_call.h"
#include "dict_writer.h"
#include "reference_segmenter.h"
#include "seg_section_tool.h"
#include "text_codec.h"

namespace {

using halvok5::DictFirst;
using halvok5::DictModel;
using halvok5::DictPair;

// "We are all the Chinese people; today the weather in Beijing is very good.
// A Peking University student said: today's weather forecast is very good;
// world peace is everyone's wish. The People's Bank of China issues the
// renminbi; university students study Chinese culture and world history."
const char kText[] =
    "\xCE\xD2\xC3\xC7\xB6\xBC\xCA\xC7\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1\xA3\xAC\xBD\xF1\xCC\xEC"
    "\xB1\xB1\xBE\xA9\xB5\xC4\xCC\xEC\xC6\xF8\xBA\xDC\xBA\xC3\xA1\xA3\xB1\xB1\xBE\xA9\xB4\xF3"
    "\xD1\xA7\xB5\xC4\xD1\xA7\xC9\xFA\xCB\xB5\xA3\xBA\xBD\xF1\xCC\xEC\xCC\xEC\xC6\xF8\xD4\xA4"
    "\xB1\xA8\xBA\xDC\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\xBA\xCD\xC6\xBD\xCA\xC7\xB4\xF3\xBC\xD2"
    "\xB5\xC4\xD0\xC4\xD4\xB8\xA1\xA3\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1\xD2\xF8\xD0\xD0\xB7\xA2"
    "\xD0\xD0\xC8\xCB\xC3\xF1\xB1\xD2\xA3\xAC\xB4\xF3\xD1\xA7\xC9\xFA\xC3\xC7\xD4\xDA\xD1\xA7"
    "\xCF\xB0\xD6\xD0\xB9\xFA\xCE\xC4\xBB\xAF\xBA\xCD\xCA\xC0\xBD\xE7\xC0\xFA\xCA\xB7\xA1\xA3";

// A model holding the given words as the format groups them: a two-character
// word is a pair with its flag set, a longer one goes into the list of its
// first two characters. reverse: the first-level table in descending order.
DictModel ModelOf(const std::vector<std::string>& words, bool reverse) {
  DictModel model = halvok5::GroupWordsByFirstPair(words);
  if (reverse) model.firsts.assign(model.firsts.rbegin(), model.firsts.rend());
  return model;
}

// Words cut from the text: every run of 2 to max_chars characters starting
// at every step-th character, and the same runs reversed (which mostly do not
// occur in the text, so lists also hold words that are not found).
std::vector<std::string> TextWords(const std::string& text, size_t max_chars, size_t step) {
  std::vector<std::string> words;
  for (size_t at = 0; at + 4 <= text.size(); at += 2 * step) {
    for (size_t n = 2; n <= max_chars && at + 2 * n <= text.size(); ++n) {
      std::string w = text.substr(at, 2 * n);
      words.push_back(w);
      std::string r;
      for (size_t k = w.size(); k >= 2; k -= 2) r += w.substr(k - 2, 2);
      words.push_back(r);
    }
  }
  return words;
}

// The segmentation section of these GBK words, with frequencies of their own.
std::string SectionOf(const std::vector<std::string>& words) {
  halvok5::SegSectionBuilder b;
  for (size_t k = 0; k < words.size(); ++k)
    b.Add(halvok5::GbkToUtf8(words[k]), 10 + k * 37 % 1000, "");
  return b.Serialize();
}

// halvok_cut's tokens of text by the dictionary at path, joined by spaces.
bool CutFile(const std::string& text, const std::string& path, bool search, std::string* out) {
  halvok5::Vec<halvok5::Token> tokens;
  std::string cause;
  if (!halvok5::CutText(text, path.c_str(), true, search, nullptr, &tokens, &cause)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), cause.c_str());
    return false;
  }
  out->clear();
  for (const halvok5::Token& t : tokens) {
    if (!out->empty()) *out += ' ';
    out->append(text, t.offset, t.length);
  }
  return true;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fault_dicts OUTDIR\n");
    return 2;
  }
  const std::string out = argv[1];
  const std::string text(kText);
  // Real words: China, Chinese person, the Chinese people, the people,
  // Beijing, Peking University, university, student, weather forecast.
  const std::vector<std::string> real = {
      "\xD6\xD0\xB9\xFA", "\xD6\xD0\xB9\xFA\xC8\xCB", "\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1",
      "\xC8\xCB\xC3\xF1", "\xB1\xB1\xBE\xA9",         "\xB1\xB1\xBE\xA9\xB4\xF3\xD1\xA7",
      "\xB4\xF3\xD1\xA7", "\xD1\xA7\xC9\xFA",         "\xCC\xEC\xC6\xF8\xD4\xA4\xB1\xA8"};
  const std::vector<std::pair<std::string, std::vector<std::string>>> words = {
      {"small", real}, {"large", TextWords(text, 6, 1)}, {"sparse", TextWords(text, 4, 3)}};
  if (!WriteFile(out + "/text.gbk", text)) {
    std::fprintf(stderr, "cannot write %s/text.gbk\n", out.c_str());
    return 1;
  }
  for (const auto& d : words) {
    const std::string path = out + "/dict_" + d.first + ".dat";
    std::string bytes = halvok5::SerializeDictionary(ModelOf(d.second, d.first == "sparse"));
    if (!bytes.empty()) bytes += SectionOf(d.second);
    if (bytes.empty() || !WriteFile(path, bytes)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    for (int oneword = 0; oneword < 2; ++oneword) {
      std::string answer;
      if (!halvok5::reference::SegmentFile(text, path.c_str(), oneword != 0, &answer) ||
          !WriteFile(out + "/dict_" + d.first + ".expect" + std::to_string(oneword), answer)) {
        std::fprintf(stderr, "cannot segment with %s\n", path.c_str());
        return 1;
      }
      std::string tokens;
      if (!CutFile(text, path, oneword != 0, &tokens) ||
          !WriteFile(out + "/dict_" + d.first + ".cut" + std::to_string(oneword), tokens)) {
        std::fprintf(stderr, "cannot cut with %s\n", path.c_str());
        return 1;
      }
    }
    std::printf("dict_%s.dat: %zu bytes\n", d.first.c_str(), bytes.size());
  }
  return 0;
}
