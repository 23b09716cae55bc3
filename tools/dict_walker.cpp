// SPDX-License-Identifier: MIT
#include "dict_walker.h"

#include <algorithm>
#include <cstring>

#include "dict_writer.h"
#include "halvok5_types.h"
#include "word_rules.h"

namespace halvok5 {
namespace {

constexpr uint64_t kHighOffset = 1ull << 31;
// Runs of '?' at least this long are skipped in one step.
constexpr uint64_t kLongRun = 64;
// Second-level entries read per chunk.
constexpr uint64_t kChunkEntries = 4096;

std::string Num(uint64_t v) { return std::to_string(v); }

bool EndsInLoneLead(const std::string& w) {
  size_t i = 0;
  while (i < w.size()) {
    if (static_cast<uint8_t>(w[i]) < 0x80) {
      ++i;
    } else {
      if (i + 1 == w.size()) return true;
      i += 2;
    }
  }
  return false;
}

bool HasSpaceOrControl(const std::string& w) {
  for (char ch : w) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (c <= kSeparator || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

bool IsProblem(Defect defect) { return static_cast<int>(defect) < static_cast<int>(Defect::kHeaderForeign); }

const char* DefectLabel(Defect defect) {
  switch (defect) {
    case Defect::kHeaderCut: return "header cut short";
    case Defect::kFirstTablePastEnd: return "first-level table runs past the end of the file";
    case Defect::kFirstUnreachable: return "first-level entry no text can reach";
    case Defect::kFirstDuplicate: return "duplicate first character (later entry never reached)";
    case Defect::kTableOffsetHigh: return "second-level table at an offset of 2^31 or more";
    case Defect::kTablePastEnd: return "second-level table runs past the end of the file";
    case Defect::kPairUnreachable: return "second-level entry no text can reach";
    case Defect::kPairDuplicate: return "duplicate second character (later entry never reached)";
    case Defect::kPairDead: return "pair entry storing 0xFFFFFFFF (counts as absent)";
    case Defect::kListOffsetHigh: return "word-list offset of 2^31 or more";
    case Defect::kListNoEnd: return "word list without a terminating 0 byte";
    case Defect::kListLongWord: return "word of 40 bytes or more (the rest of the list is lost)";
    case Defect::kListFragment: return "bytes after the last '|' of a list (no word)";
    case Defect::kListSplitChar: return "word cut inside a double-byte character";
    case Defect::kHeaderForeign: return "header not written by halvok-dict";
    case Defect::kNotGbkChar: return "table character that is no GBK code";
    case Defect::kPairEmpty: return "pair entry without word flag or list (adds nothing)";
    case Defect::kListIgnoredBytes: return "'?' bytes in word lists (dropped by the reader)";
    case Defect::kListEmptyWord: return "empty words in word lists";
    case Defect::kListOddWord: return "listed word with a space or control byte";
  }
  return "?";
}

void WalkVisitor::OnPair(const ReachedPair&) {}
bool WalkVisitor::WantsDetail(Defect) { return false; }
void WalkVisitor::OnDefect(Defect, uint64_t, const std::string&) {}

// ---- ListReader

ListReader::ListReader(const DictFile& dict) : dict_(dict) {}

uint8_t ListReader::Byte(uint64_t pos) const {
  if (dict_.whole()) return pos < dict_.size() ? dict_.data()[pos] : kPastEnd;
  return dict_.ByteAt(pos);
}

uint64_t ListReader::SkipIgnored(uint64_t pos, uint64_t* count) {
  if (!runs_found_ && dict_.whole()) {
    runs_found_ = true;
    const uint8_t* d = dict_.data();
    const uint64_t n = dict_.size();
    for (uint64_t i = 0; i < n;) {
      if (d[i] != kIgnored) {
        ++i;
        continue;
      }
      uint64_t j = i;
      while (j < n && d[j] == kIgnored) ++j;
      if (j - i >= kLongRun) runs_.emplace_back(i, j);
      i = j;
    }
  }
  auto it = std::upper_bound(runs_.begin(), runs_.end(), std::make_pair(pos, UINT64_MAX));
  if (it != runs_.begin()) {
    --it;
    if (pos < it->second) {
      *count += it->second - pos;
      return it->second;
    }
  }
  ++*count;
  return pos + 1;
}

uint32_t ListReader::NodeAt(uint64_t pos) {
  auto it = node_at_.find(pos);
  if (it != node_at_.end()) return it->second;
  Node n;
  uint64_t q = pos;
  for (;;) {
    uint8_t c = Byte(q);
    if (c == kIgnored) {
      q = SkipIgnored(q, &n.ignored);
      continue;
    }
    if (c == 0) {
      n.terminal = true;
      n.end = n.word.empty() ? ListEnd::kZero : ListEnd::kFragment;
      break;
    }
    if (c == kWordEnd) {
      n.next = q + 1;
      break;
    }
    n.word.push_back(static_cast<char>(c));
    if (n.word.size() > kMaxWordBytes) {
      n.terminal = true;
      n.end = q >= dict_.size() ? ListEnd::kPastEnd : ListEnd::kLongWord;
      break;
    }
    ++q;
  }
  n.stop = q;
  uint32_t index = static_cast<uint32_t>(nodes_.size());
  nodes_.push_back(std::move(n));
  summaries_.emplace_back();
  summarised_.push_back(false);
  node_at_.emplace(pos, index);
  return index;
}

const ListSummary& ListReader::Summary(uint64_t offset) {
  if (offset >= dict_.size()) {
    // Forty bytes of 0xFF end the list; nothing is kept per offset out there.
    static ListSummary past;
    past = ListSummary();
    past.end = ListEnd::kPastEnd;
    past.end_pos = offset + kMaxWordBytes;
    return past;
  }
  std::vector<uint32_t> chain;
  uint32_t idx = NodeAt(offset);
  while (!summarised_[idx]) {
    chain.push_back(idx);
    if (nodes_[idx].terminal) break;
    idx = NodeAt(nodes_[idx].next);
  }
  // Fill from the end of the chain back to its start.
  for (size_t k = chain.size(); k-- > 0;) {
    uint32_t i = chain[k];
    const Node& n = nodes_[i];
    ListSummary s;
    if (n.terminal) {
      s.end = n.end;
      s.end_pos = n.stop;
    } else {
      s = summaries_[node_at_.at(n.next)];
      if (n.word.empty()) {
        ++s.empty_words;
      } else {
        ++s.words;
        if (EndsInLoneLead(n.word)) ++s.split_words;
        if (HasSpaceOrControl(n.word)) ++s.odd_words;
        s.longest = std::max<uint64_t>(s.longest, n.word.size());
      }
    }
    s.ignored += n.ignored;
    summaries_[i] = s;
    summarised_[i] = true;
  }
  return summaries_[node_at_.at(offset)];
}

void ListReader::ForEachWord(uint64_t offset, const std::function<void(const std::string&)>& fn) {
  if (offset >= dict_.size()) return;
  uint32_t idx = NodeAt(offset);
  while (!nodes_[idx].terminal) {
    if (!nodes_[idx].word.empty()) fn(nodes_[idx].word);
    idx = NodeAt(nodes_[idx].next);
  }
}

// ---- DictWalker

DictWalker::DictWalker(const DictFile& dict) : dict_(dict), lists_(dict), second_seen_(65536, 0) {}

std::string DictWalker::ShowChar(uint16_t ch) {
  const char bytes[2] = {static_cast<char>(ch >> 8), static_cast<char>(ch & 0xFF)};
  std::string_view b(bytes, 2);
  std::string utf8;
  if (IsGbkCode(static_cast<uint8_t>(bytes[0]), static_cast<uint8_t>(bytes[1])) &&
      codec_.ToUtf8(b, &utf8) == GbkCodec::Status::kOk)
    return ShowBytes(utf8) + " (" + HexBytes(b) + ")";
  return "bytes " + HexBytes(b);
}

template <class What>
void DictWalker::Report(WalkVisitor* v, Defect d, uint64_t pos, What&& what) {
  ++stats_.defects[static_cast<int>(d)];
  if (IsProblem(d)) {
    ++stats_.problems;
  } else {
    ++stats_.warnings;
  }
  if (v) v->OnDefect(d, pos, v->WantsDetail(d) ? std::string(what()) : std::string());
}

void DictWalker::Walk(WalkVisitor* v) {
  WalkStats& s = stats_;
  const uint64_t size = dict_.size();
  s.file_size = size;
  dict_.Read(0, s.header.size(), s.header.data());
  s.our_header = std::memcmp(s.header.data(), kDictHeader.data(), 4) == 0;
  s.format = static_cast<uint32_t>(s.header[4]) << 16 | s.header[5] << 8 | s.header[6];
  s.word_total = dict_.getValue(kWordTotalOffset, 4);
  if (size < kFirstTableOffset)
    Report(v, Defect::kHeaderCut, 0, [&] {
      return "the file has " + Num(size) + " bytes; word_total reads as " + Num(s.word_total);
    });
  if (!s.our_header) {
    Report(v, Defect::kHeaderForeign, 0, [&] {
      return "header bytes " +
             HexBytes(std::string_view(reinterpret_cast<const char*>(s.header.data()), s.header.size()));
    });
  } else if (s.format != 1) {
    Report(v, Defect::kHeaderForeign, 4,
           [&] { return "format version " + Num(s.format) + ", this tool knows 1"; });
  }

  const uint64_t n = EntriesInFile(kFirstTableOffset, s.word_total, kFirstEntrySize, size);
  s.first_entries = n;
  const uint64_t table_end = kFirstTableOffset + kFirstEntrySize * s.word_total;
  if (table_end > size)
    Report(v, Defect::kFirstTablePastEnd, kFirstTableOffset, [&] {
      return "word_total " + Num(s.word_total) + " needs " + Num(table_end) + " bytes, the file has " +
             Num(size) + "; " + Num(n) + " entries begin inside it";
    });

  std::vector<int64_t> first_seen(65536, -1);
  for (uint64_t k = 0; k < n; ++k) {
    const uint64_t p = kFirstTableOffset + kFirstEntrySize * k;
    uint8_t e[kFirstEntrySize];
    dict_.Read(p, sizeof e, e);
    const uint8_t lead = e[0], trail = e[5];
    const uint64_t addr = static_cast<uint64_t>(e[1]) << 24 | e[2] << 16 | e[3] << 8 | e[4];
    const uint64_t num = static_cast<uint64_t>(e[6]) << 8 | e[7];
    const uint16_t ch = static_cast<uint16_t>(lead << 8 | trail);
    auto entry = [&] { return "entry " + Num(k) + " at " + Num(p) + ": " + ShowChar(ch); };
    if (lead < 0x80 || trail == 0) {
      Report(v, Defect::kFirstUnreachable, p, entry);
      continue;
    }
    if (first_seen[ch] >= 0) {
      Report(v, Defect::kFirstDuplicate, p,
             [&] { return entry() + " again (first at entry " + Num(first_seen[ch]) + ")"; });
      continue;
    }
    first_seen[ch] = static_cast<int64_t>(k);
    ++s.first_chars;
    if (!IsGbkCode(lead, trail)) Report(v, Defect::kNotGbkChar, p, entry);
    WalkTable(v, ch, p, addr, num);
  }
}

void DictWalker::WalkTable(WalkVisitor* v, uint16_t first, uint64_t first_pos, uint64_t addr,
                           uint64_t num) {
  const uint64_t size = dict_.size();
  if (addr >= kHighOffset) {
    Report(v, Defect::kTableOffsetHigh, first_pos + 1,
           [&] { return ShowChar(first) + ": table of " + Num(num) + " entries at " + Num(addr); });
    return;
  }
  const uint64_t m = EntriesInFile(addr, num, kSecondEntrySize, size);
  if (addr + kSecondEntrySize * num > size)
    Report(v, Defect::kTablePastEnd, first_pos, [&] {
      return ShowChar(first) + ": " + Num(num) + " entries at " + Num(addr) + " need " +
             Num(addr + kSecondEntrySize * num) + " bytes, the file has " + Num(size) + "; " + Num(m) +
             " begin inside it";
    });
  if (addr < size && tables_seen_.insert(addr).second)
    stats_.table_bytes += std::min(kSecondEntrySize * num, size - addr);

  if (++stamp_ == 0) {
    std::fill(second_seen_.begin(), second_seen_.end(), 0);
    stamp_ = 1;
  }
  std::vector<uint8_t> buf;
  for (uint64_t j0 = 0; j0 < m; j0 += kChunkEntries) {
    const uint64_t count = std::min(kChunkEntries, m - j0);
    buf.resize(count * kSecondEntrySize);
    dict_.Read(addr + j0 * kSecondEntrySize, buf.size(), buf.data());
    for (uint64_t j = 0; j < count; ++j) {
      const uint8_t* e = &buf[j * kSecondEntrySize];
      const uint64_t q = addr + (j0 + j) * kSecondEntrySize;
      const uint8_t lead = e[6], flag = e[7], trail = e[8];
      const uint32_t list = static_cast<uint32_t>(e[1]) << 24 | e[2] << 16 | e[3] << 8 | e[4];
      const uint16_t second = static_cast<uint16_t>(lead << 8 | trail);
      auto pair = [&] { return ShowChar(first) + " + " + ShowChar(second) + " at " + Num(q); };
      if (lead < 0x80 || trail == 0) {
        Report(v, Defect::kPairUnreachable, q, pair);
        continue;
      }
      if (second_seen_[second] == stamp_) {
        Report(v, Defect::kPairDuplicate, q, pair);
        continue;
      }
      second_seen_[second] = stamp_;
      if (list == kNotFound) {
        Report(v, Defect::kPairDead, q, pair);
        continue;
      }
      if (!IsGbkCode(lead, trail)) Report(v, Defect::kNotGbkChar, q, pair);
      ReachedPair rp;
      rp.first = first;
      rp.second = second;
      rp.flag = flag;
      rp.list = list;
      rp.entry_pos = q;
      ++stats_.pairs;
      if (flag) ++stats_.pair_words;
      if (list == kNoWordList) {
        if (!flag) Report(v, Defect::kPairEmpty, q, pair);
      } else {
        ++stats_.list_pairs;
        WalkList(v, static_cast<uint32_t>(first) << 16 | second, q, list);
      }
      if (v) v->OnPair(rp);
    }
  }
}

void DictWalker::WalkList(WalkVisitor* v, uint32_t pair, uint64_t entry_pos, uint64_t offset) {
  const uint64_t size = dict_.size();
  auto who = [&] {
    return ShowChar(static_cast<uint16_t>(pair >> 16)) + " + " +
           ShowChar(static_cast<uint16_t>(pair & 0xFFFF)) + ": list at " + Num(offset);
  };
  if (offset >= kHighOffset) {
    Report(v, Defect::kListOffsetHigh, entry_pos + 1, who);
    return;
  }
  if (offset >= size) {
    Report(v, Defect::kListNoEnd, entry_pos + 1, [&] { return who() + " starts past the end of the file"; });
    return;
  }
  if (!lists_seen_.insert(offset).second) return;  // counted and reported already
  const ListSummary ls = lists_.Summary(offset);
  WalkStats& s = stats_;
  ++s.lists;
  s.list_words += ls.words;
  s.list_bytes += std::min(ls.end_pos + 1, size) - offset;
  if (ls.words > s.longest_list) {
    s.longest_list = ls.words;
    s.longest_list_pair = pair;
  }
  s.longest_word = std::max(s.longest_word, ls.longest);
  switch (ls.end) {
    case ListEnd::kZero:
      break;
    case ListEnd::kFragment:
      Report(v, Defect::kListFragment, ls.end_pos, [&] {
        return who() + ": bytes before the 0 byte at " + Num(ls.end_pos) + " are not ended by '|'";
      });
      break;
    case ListEnd::kLongWord:
      Report(v, Defect::kListLongWord, ls.end_pos, [&] {
        return who() + ": a word of 40 bytes or more ends the list at " + Num(ls.end_pos) + "; " +
               Num(ls.words) + " words before it";
      });
      break;
    case ListEnd::kPastEnd:
      Report(v, Defect::kListNoEnd, ls.end_pos, [&] {
        return who() + ": no 0 byte before the end of the file; " + Num(ls.words) + " words before it";
      });
      break;
  }
  if (ls.split_words)
    Report(v, Defect::kListSplitChar, offset, [&] { return who() + ": " + Num(ls.split_words) + " words"; });
  if (ls.ignored)
    Report(v, Defect::kListIgnoredBytes, offset, [&] { return who() + ": " + Num(ls.ignored) + " bytes"; });
  if (ls.empty_words)
    Report(v, Defect::kListEmptyWord, offset, [&] { return who() + ": " + Num(ls.empty_words); });
  if (ls.odd_words)
    Report(v, Defect::kListOddWord, offset, [&] { return who() + ": " + Num(ls.odd_words) + " words"; });
}

}  // namespace halvok5
