// SPDX-License-Identifier: MIT
// libFuzzer target for halvok_cut's core: a segmentation section written from
// words taken from the input, then (as the input says) damaged at a few bytes
// or replaced by raw input bytes, and a text, UTF-8 or GBK. Every input must
// give "no section", "damaged", or tokens within the text that cover it in
// order (accurate mode); for an undamaged section the tokens must equal those
// of the plain reference below, which follows jieba's rules with a map, and
// any section must cut the same when kept whole with its lookups.
// Inputs are capped at 4 KiB: the section's cost is linear, longer inputs
// only slow the search down.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cutter.h"
#include "seg_section.h"
#include "seg_section_tool.h"
#include "text_codec.h"

namespace {

using halvok5::CharText;
using halvok5::Token;

void Fail(const char* what) {
  std::fprintf(stderr, "\nfuzz_cut: %s\n", what);
  std::abort();
}

bool InBlock(uint32_t c) {
  return (c >= 0x4E00 && c <= 0x9FD5) || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z') || c == '+' || c == '#' || c == '&' || c == '.' || c == '_' ||
         c == '%' || c == '-';
}

bool IsAlnum(uint32_t c) {
  return c < 0x80 && InBlock(c) && c != '+' && c != '#' && c != '&' && c != '.' && c != '_' &&
         c != '%' && c != '-';
}

// jieba's accurate mode without HMM, written plainly: a map of every word
// and every prefix of one (prefixes at 0), the graph, the route, the glue.
std::vector<Token> Reference(const CharText& t, const std::map<std::string, uint64_t>& freq,
                             uint64_t total) {
  std::vector<Token> out;
  const double log_total = std::log(static_cast<double>(total));
  auto chars = [&](size_t b, size_t e) {
    return std::string(t.utf8.substr(t.Utf8At(b), t.Utf8At(e) - t.Utf8At(b)));
  };
  const size_t n = t.size();
  for (size_t i = 0; i < n;) {
    if (!InBlock(t.cp[i])) {
      const size_t e = (t.cp[i] == '\r' && i + 1 < n && t.cp[i + 1] == '\n') ? i + 2 : i + 1;
      out.push_back({t.Src(i), t.Src(e) - t.Src(i)});
      i = e;
      continue;
    }
    size_t e = i;
    while (e < n && InBlock(t.cp[e])) ++e;
    std::vector<std::vector<size_t>> dag(e - i);
    for (size_t k = i; k < e; ++k) {
      for (size_t j = k; j < e; ++j) {
        auto it = freq.find(chars(k, j + 1));
        if (it == freq.end()) break;
        if (it->second) dag[k - i].push_back(j);
      }
      if (dag[k - i].empty()) dag[k - i].push_back(k);
    }
    std::vector<double> score(e - i + 1, 0.0);
    std::vector<size_t> next(e - i);
    for (size_t k = e; k-- > i;) {
      bool first = true;
      for (size_t j : dag[k - i]) {
        auto it = freq.find(chars(k, j + 1));
        const double f = it != freq.end() && it->second ? static_cast<double>(it->second) : 1.0;
        const double s = std::log(f) - log_total + score[j + 1 - i];
        if (first || s > score[k - i] || (s == score[k - i] && j + 1 > next[k - i])) {
          score[k - i] = s;
          next[k - i] = j + 1;
          first = false;
        }
      }
    }
    size_t glue = e;
    for (size_t x = i; x < e;) {
      const size_t y = next[x - i];
      if (y == x + 1 && IsAlnum(t.cp[x])) {
        if (glue == e) glue = x;
      } else {
        if (glue != e) out.push_back({t.Src(glue), t.Src(x) - t.Src(glue)});
        glue = e;
        out.push_back({t.Src(x), t.Src(y) - t.Src(x)});
      }
      x = y;
    }
    if (glue != e) out.push_back({t.Src(glue), t.Src(e) - t.Src(glue)});
    i = e;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return -1;
  const uint8_t mode = data[0];
  const bool search = mode & 1, gbk = mode & 2, raw = mode & 4;
  size_t damage = (mode >> 3) & 3;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::pair<uint16_t, uint8_t>> hits;
  for (; damage > 0 && rest.size() >= 3; --damage) {
    hits.push_back(
        {static_cast<uint16_t>(static_cast<uint8_t>(rest[0]) << 8 | static_cast<uint8_t>(rest[1])),
         static_cast<uint8_t>(rest[2])});
    rest.erase(0, 3);
  }
  // The text, then the words (or the raw file), separated by a 0 byte.
  const size_t cut = rest.find('\0');
  const std::string text = rest.substr(0, cut);
  const std::string tail = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
  if (!gbk && halvok5::FindInvalidUtf8(text) != std::string::npos) return -1;

  std::string file = std::string("HLVK\0\0\1\0\0\0\0", 11);
  std::map<std::string, uint64_t> freq;
  uint64_t total = 0;
  if (raw) {
    file = tail;
  } else {
    // Words: lines "word" whose first byte gives the frequency (0..15).
    halvok5::SegSectionBuilder b;
    size_t at = 0;
    while (at < tail.size()) {
      size_t nl = tail.find('\n', at);
      if (nl == std::string::npos) nl = tail.size();
      const std::string line = tail.substr(at, nl - at);
      at = nl + 1;
      if (line.size() < 2) continue;
      const uint64_t f = static_cast<uint8_t>(line[0]) & 15;
      const std::string word = line.substr(1);
      if (!b.Add(word, f, "")) continue;
      freq[word] = f;
      for (size_t k = 1; k < word.size(); ++k)
        if (!freq.count(word.substr(0, k))) freq[word.substr(0, k)] = 0;
    }
    total = b.total();
    file += b.Serialize();
  }
  const bool damaged_file = raw || !hits.empty();
  for (const auto& [pos, value] : hits)
    if (pos < file.size()) file[pos] = static_cast<char>(file[pos] ^ (value | 1));

  halvok5::DictFile dict;
  dict.OpenBytes(std::vector<uint8_t>(file.begin(), file.end()));
  halvok5::SegSection section;
  std::string why;
  const halvok5::SegStatus st = section.Open(dict, &why);
  if (st == halvok5::SegStatus::kAbsent && !damaged_file && total > 0)
    Fail("a written section was not found");
  if (st != halvok5::SegStatus::kOk) return 0;
  CharText chars;
  if (gbk) {
    halvok5::DecodeGbk(text, &chars);
  } else {
    halvok5::DecodeUtf8(text, &chars);
  }
  if (!section.Load(dict, halvok5::BlockCharacters(chars))) {
    if (!damaged_file) Fail("a written section was damaged at loading");
    return 0;
  }
  bool damaged = false;
  const halvok5::Vec<Token> tokens = halvok5::Cut(chars, section, search, &damaged);
  if (damaged && !damaged_file) Fail("a written section was damaged at cutting");
  size_t covered = 0;
  for (const Token& tok : tokens) {
    if (tok.length == 0 || tok.offset > text.size() || tok.length > text.size() - tok.offset)
      Fail("a token outside the text");
    if (!search) {
      if (tok.offset != covered) Fail("a gap or an overlap");
      covered += tok.length;
    }
  }
  if (!search && covered != text.size()) Fail("the tokens do not cover the text");
  // The section kept whole with its lookups, as the dictionary cache keeps
  // it, must cut the same.
  halvok5::SegSection kept;
  if (kept.Open(dict, &why) == halvok5::SegStatus::kOk && kept.ValidateTable(&why)) {
    std::vector<uint32_t> all;
    for (uint32_t k = 0; k < kept.bucket_count(); ++k) all.push_back(kept.BucketAt(k).first);
    if (kept.Load(dict, all)) {
      kept.BuildLookups();
      bool kept_damaged = false;
      const halvok5::Vec<Token> again = halvok5::Cut(chars, kept, search, &kept_damaged);
      bool same = kept_damaged == damaged && again.size() == tokens.size();
      for (size_t k = 0; same && k < again.size(); ++k)
        same = again[k].offset == tokens[k].offset && again[k].length == tokens[k].length;
      if (!same) Fail("the section kept with its lookups cuts otherwise");
    }
  }
  if (!search && !damaged_file && !damaged) {
    const std::vector<Token> want = Reference(chars, freq, total ? total : 1);
    bool same = want.size() == tokens.size();
    for (size_t k = 0; same && k < want.size(); ++k)
      same = want[k].offset == tokens[k].offset && want[k].length == tokens[k].length;
    if (!same) Fail("the tokens differ from the reference");
  }
  return 0;
}
