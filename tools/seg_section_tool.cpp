// SPDX-License-Identifier: MIT
#include "seg_section_tool.h"

#include <cstdio>
#include <tuple>

#include "text_codec.h"

namespace halvok5 {
namespace {

// Builds the segmentation section from collected words, and checks a stored section by building
// its index again. SegSectionBuilder keeps the words in a sorted map; Serialize writes them out as
// a list and has IndexOf derive the character table and records in the same order, through
// RecordWriter. WalkSegSection goes the other way: ParseList reads the stored list, IndexOf
// rebuilds the index from it, and a differing byte marks the section damaged. A change to the
// index bytes therefore makes sections written before it fail the walk. The limit below keeps
// sizes and offsets within their four-byte fields.
constexpr uint64_t kMaxSection = uint64_t{1} << 31;

std::string CodePoint(uint32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

// The code points of a word when all of them can form blocks, else false.
bool BlockUnits(std::string_view word, std::vector<uint32_t>* units) {
  units->clear();
  for (size_t i = 0; i < word.size();) {
    uint32_t cp = 0;
    const size_t n = Utf8CharAt(word, i, &cp);
    // The zero length must end the loop, since i would otherwise stop advancing.
    if (n == 0 || !IsSegBlockChar(cp)) return false;
    units->push_back(cp);
    i += n;
  }
  return true;
}

// Appends one record: the character's own frequency, its pairs, their groups.
class RecordWriter {
 public:
  void Start(uint64_t freq) {
    freq_ = freq;
    pairs_.clear();
    groups_.clear();
  }
  // REQUIRES: words of the record ascending, those of one pair together.
  void Add(const std::vector<uint32_t>& u, uint64_t freq) {
    if (u.size() == 1) {
      freq_ = freq;
      return;
    }
    if (pairs_.empty() || pairs_.back().first != u[1]) {
      // A pair's end is known only when the next pair begins; Finish closes the last one. Ends
      // count bytes from the start of groups_.
      if (!pairs_.empty()) pairs_.back().second = groups_.size();
      pairs_.push_back({u[1], 0});
      // Each group opens with the frequency of the two-character word itself, which sorts before
      // its extensions. 0 means there is no such word, as IndexOf drops words of frequency 0. For
      // X (5), XY (3), XYZ (2), freq_ is 5 and the group of Y holds 3, then 1, Z, 2.
      PutVarint(u.size() == 2 ? freq : 0, &groups_);
    }
    if (u.size() == 2) return;
    groups_.push_back(static_cast<char>(u.size() - 2));
    for (size_t k = 2; k < u.size(); ++k) PutBig(u[k], 2, &groups_);
    PutVarint(freq, &groups_);
  }
  uint32_t pairs() const { return static_cast<uint32_t>(pairs_.size()); }
  void Finish(std::string* out) {
    if (!pairs_.empty()) pairs_.back().second = groups_.size();
    PutBig(freq_, 6, out);
    for (const auto& [c2, end] : pairs_) {
      PutBig(c2, 2, out);
      PutBig(end, 4, out);
    }
    *out += groups_;
  }

 private:
  uint64_t freq_ = 0;
  std::vector<std::pair<uint32_t, uint64_t>> pairs_;  // second character, end of its group
  std::string groups_;
};

}  // namespace

bool SegSectionBuilder::Add(std::string_view utf8, uint64_t freq, std::string_view tag) {
  uint32_t first = 0;
  if (utf8.empty() || tag.size() > kSegMaxTagBytes ||
      FindInvalidUtf8(utf8) != std::string_view::npos || utf8.find('\0') != std::string_view::npos)
    return false;
  const size_t n = Utf8CharAt(utf8, 0, &first);
  if (utf8.size() - n > kSegMaxTailBytes) return false;
  if (Utf8CharCount(utf8) > kSegMaxWordChars) return false;
  // A repeated word overwrites its entry while the total still grows: 3 and then 5 leave a
  // frequency of 5 and a total of 8.
  Entry& e = words_[std::string(utf8)];
  e.freq = freq;
  e.tag.assign(tag.data(), tag.size());
  // The comparison is made by subtraction because the sum itself could wrap; the total stops at
  // UINT64_MAX.
  total_ = freq > UINT64_MAX - total_ ? UINT64_MAX : total_ + freq;
  return true;
}

bool SegSectionBuilder::IndexOf(const std::vector<std::pair<std::string_view, uint64_t>>& words,
                                std::string* table, std::string* records) {
  table->clear();
  records->clear();
  RecordWriter record;
  uint32_t first = 0;
  bool open = false;
  auto finish = [&]() {
    if (!open) return;
    PutBig(first, 2, table);
    // Must run before Finish appends the record, so that the size is the offset where the record
    // starts. The pair count is stored here because the record does not carry it.
    PutBig(records->size(), 4, table);
    PutBig(record.pairs(), 2, table);
    record.Finish(records);
    open = false;
  };
  std::vector<uint32_t> units;
  for (const auto& [word, freq] : words) {
    // Such words stay in the word list only and get no place in the index.
    if (freq == 0 || !BlockUnits(word, &units)) continue;
    if (!open || units[0] != first) {
      finish();
      // Tested before a record is opened, so the offset finish() later stores for it is below
      // 2^31.
      if (records->size() + table->size() >= kMaxSection) return false;
      first = units[0];
      // The frequency stays 0 unless the one-character word exists; it sorts first in its record
      // and then sets it.
      record.Start(0);
      open = true;
    }
    record.Add(units, freq < kSegMaxFreq ? freq : kSegMaxFreq);
  }
  finish();
  return records->size() + table->size() < kMaxSection;
}

std::string SegSectionBuilder::Serialize() const {
  std::vector<std::pair<std::string_view, uint64_t>> words;
  words.reserve(words_.size());
  std::string list;
  for (const auto& [word, e] : words_) {
    const uint64_t freq = e.freq < kSegMaxFreq ? e.freq : kSegMaxFreq;
    words.emplace_back(word, freq);
    // One byte is enough: 32 characters of at most four bytes make 128.
    list.push_back(static_cast<char>(word.size()));
    list += word;
    PutBig(freq, 6, &list);
    list.push_back(static_cast<char>(e.tag.size()));
    list += e.tag;
    if (list.size() >= kMaxSection) return std::string();
  }
  std::string table, records;
  if (!IndexOf(words, &table, &records)) return std::string();
  std::string out(kSegMagic, sizeof kSegMagic);
  PutBig(total_, 8, &out);
  PutBig(words_.size(), 4, &out);
  PutBig(table.size() / kSegCharSize, 4, &out);
  PutBig(records.size(), 4, &out);
  PutBig(list.size(), 4, &out);
  PutBig(0, 8, &out);
  if (out.size() + table.size() + records.size() + list.size() >= kMaxSection) return std::string();
  out += table;
  out += records;
  out += list;
  // Taken before the footer is appended, so the stored size leaves the footer out; WalkSegSection
  // adds kSegFooterSize back.
  const uint64_t section = out.size();
  out.append(kSegFooterMagic, sizeof kSegFooterMagic);
  PutBig(section, 4, &out);
  PutBig(0, 4, &out);
  return out;
}

namespace {

// Parses the word list; false with the reason in *why.
bool ParseList(std::string_view list, uint32_t count,
               std::vector<std::tuple<std::string_view, uint64_t, std::string_view>>* out,
               std::string* why) {
  const auto* p = reinterpret_cast<const uint8_t*>(list.data());
  const size_t n = list.size();
  size_t at = 0;
  std::string_view prev;
  while (at < n) {
    const std::string where = "the segmentation section's word " + std::to_string(out->size());
    const size_t b = p[at];
    // The 7 is six bytes of frequency and one of tag length, so a three-byte word needs 10 bytes
    // after its length byte. Passing this also keeps the subtraction in the tag check from
    // wrapping.
    if (b == 0 || n - at - 1 < b + 7) {
      *why = where + " runs past its list";
      return false;
    }
    const std::string_view word = list.substr(at + 1, b);
    const uint64_t freq = GetBig(p + at + 1 + b, 6);
    const size_t t = p[at + 1 + b + 6];
    if (n - (at + 1 + b + 7) < t) {
      *why = where + " runs past its list";
      return false;
    }
    const std::string_view tag = list.substr(at + 1 + b + 7, t);
    if (FindInvalidUtf8(word) != std::string_view::npos ||
        word.find('\0') != std::string_view::npos || Utf8CharCount(word) > kSegMaxWordChars) {
      *why = where + " is not a word of at most 32 UTF-8 characters";
      return false;
    }
    // Strictly ascending, so a duplicate is refused too; IndexOf relies on equal first characters
    // and pairs being adjacent.
    if (!out->empty() && !(prev < word)) {
      *why = where + " is out of order";
      return false;
    }
    out->emplace_back(word, freq, tag);
    prev = word;
    at += 1 + b + 7 + t;
  }
  if (out->size() != count) {
    *why = "the segmentation section holds " + std::to_string(out->size()) +
           " words where its header says " + std::to_string(count);
    return false;
  }
  return true;
}

}  // namespace

SegWalk WalkSegSection(
    const DictFile& dict,
    const std::function<void(std::string_view, uint64_t, std::string_view)>& each) {
  SegWalk walk;
  SegSection section;
  walk.status = section.Open(dict, &walk.problem);
  if (walk.status != SegStatus::kOk) return walk;
  // Set ahead of the checks so that each early return below reports damage; only a matching index
  // sets kOk again.
  walk.status = SegStatus::kDamaged;
  if (!section.ValidateTable(&walk.problem)) return walk;
  std::string list, stored;
  section.ReadList(dict, &list);
  section.ReadIndex(dict, &stored);
  // The views point into list, which must stay unchanged while they are in use.
  std::vector<std::tuple<std::string_view, uint64_t, std::string_view>> words;
  if (!ParseList(list, section.words(), &words, &walk.problem)) return walk;
  std::vector<std::pair<std::string_view, uint64_t>> plain;
  plain.reserve(words.size());
  for (const auto& [word, freq, tag] : words) plain.emplace_back(word, freq);
  std::string table, records;
  if (!SegSectionBuilder::IndexOf(plain, &table, &records) || table + records != stored) {
    // Name the first character whose entry or record differs.
    const std::string built = table + records;
    // Ends at the first differing byte, or at the shorter length when one index is a prefix of the
    // other.
    size_t d = 0;
    while (d < built.size() && d < stored.size() && built[d] == stored[d]) ++d;
    uint32_t cp = 0;
    if (d < table.size()) {
      // The division rounds down to the start of the entry: with 8-byte entries, byte 19 belongs
      // to the one at 16.
      cp = static_cast<uint32_t>(GetBig(
          reinterpret_cast<const uint8_t*>(table.data()) + d / kSegCharSize * kSegCharSize, 2));
    } else {
      for (size_t k = 0; k * kSegCharSize < table.size(); ++k) {
        const auto* e = reinterpret_cast<const uint8_t*>(table.data()) + k * kSegCharSize;
        // Record offsets count from the end of the table, hence the added table size. The loop
        // keeps the last character whose record starts at or before d; with an empty table cp
        // stays 0.
        if (table.size() + GetBig(e + 2, 4) > d) break;
        cp = static_cast<uint32_t>(GetBig(e, 2));
      }
    }
    walk.problem =
        "the index of the segmentation section does not match its word list at " + CodePoint(cp);
    return walk;
  }
  walk.status = SegStatus::kOk;
  uint8_t footer[kSegFooterSize];
  dict.Read(dict.size() - kSegFooterSize, sizeof footer, footer);
  walk.bytes = kSegFooterSize + GetBig(footer + 8, 4);
  walk.total = section.total();
  walk.words = words.size();
  uint32_t last_first = 0;
  for (const auto& [word, freq, tag] : words) {
    uint32_t first = 0;
    Utf8CharAt(word, 0, &first);
    // Sorted words keep equal first characters together, so comparing with the previous one counts
    // each once. Words left out of the index count as well.
    if (walk.characters == 0 || first != last_first) ++walk.characters;
    last_first = first;
    if (word.size() > walk.longest_word) walk.longest_word = word.size();
    if (freq == 0) ++walk.zero_freq;
    // Reached only after the whole section has passed, so a damaged one never calls each.
    if (each) each(word, freq, tag);
  }
  return walk;
}

}  // namespace halvok5
