// SPDX-License-Identifier: MIT
#include "dict_walker.h"

#include <algorithm>
#include <cstring>

#include "dict_format.h"
#include "dict_writer.h"
#include "halvok5_types.h"
#include "word_rules.h"

namespace halvok5 {
namespace {

// Table and list offsets from here up are reported and not followed, even when the file is long
// enough to hold them.
constexpr uint64_t kHighOffset = 1ull << 31;
// Runs of '?' at least this long are skipped in one step.
constexpr uint64_t kLongRun = 64;
// Second-level entries read per chunk.
constexpr uint64_t kChunkEntries = 4096;
// Stands for "no known tail to join", so ListReader::Read goes on to the terminal word.
constexpr uint64_t kNoStop = UINT64_MAX;

// Adds a list's tail summary to the words before it.
void Append(ListSummary* acc, const ListSummary& tail) {
  // The counts simply add up and the longest word is a maximum, but end and end_pos are replaced:
  // the tail is the part that reaches the end of the list, so only its ending is valid for the
  // whole.
  acc->words += tail.words;
  acc->empty_words += tail.empty_words;
  acc->ignored += tail.ignored;
  acc->split_words += tail.split_words;
  acc->odd_words += tail.odd_words;
  acc->longest = std::max(acc->longest, tail.longest);
  acc->end = tail.end;
  acc->end_pos = tail.end_pos;
}

// Counts over ranges of cells: a Fenwick tree of `width` counters per cell.
// The counters wrap at 2^16, which keeps the tree at two bytes a counter and
// still gives the exact sum of any range whose true sum stays below 2^16 (a
// table holds at most 65535 entries).
class CountTree {
 public:
  // Row 0 is unused because the tree indexes from 1, hence one row more than there are cells.
  CountTree(size_t cells, size_t width) : n_(cells), w_(width), t_((cells + 1) * width, 0) {}
  void Add(size_t cell, const uint32_t* v, int sign) {
    // i & (~i + 1) is the lowest set bit of i. Adding at cell 4 touches rows 5, 6, 8, 16 and so on
    // up to n_. A negative sign adds the two's complement, which the 16-bit cut turns into a
    // subtraction.
    for (size_t i = cell + 1; i <= n_; i += i & (~i + 1))
      for (size_t k = 0; k < w_; ++k)
        t_[i * w_ + k] = static_cast<uint16_t>(t_[i * w_ + k] + (sign > 0 ? v[k] : 0u - v[k]));
  }
  // Sums of cells [begin, end) into out[0..width). REQUIRES: each below 2^16.
  void Range(size_t begin, size_t end, uint64_t* out) const {
    // Both prefixes may have wrapped, yet their 16-bit difference is right: true prefixes 65539
    // and 65530 are held as 3 and 65530, and 3 - 65530 cut to 16 bits gives 9.
    uint16_t hi[16] = {}, lo[16] = {};
    Prefix(end, hi);
    Prefix(begin, lo);
    for (size_t k = 0; k < w_; ++k) out[k] = static_cast<uint16_t>(hi[k] - lo[k]);
  }

 private:
  // Sums cells [0, end) by clearing the lowest set bit of the index at each step: end = 6 adds
  // rows 6 and 4, and end = 0 adds nothing.
  void Prefix(size_t end, uint16_t* out) const {
    for (size_t i = end; i > 0; i -= i & (~i + 1))
      for (size_t k = 0; k < w_; ++k) out[k] = static_cast<uint16_t>(out[k] + t_[i * w_ + k]);
  }

  // The limit comes from the fixed arrays of 16 counters in Range.
  size_t n_, w_;  // REQUIRES: w_ <= 16
  std::vector<uint16_t> t_;
};

std::string Num(uint64_t v) { return std::to_string(v); }

// Walks the word from its start, since a byte's role depends on what precedes it. A byte of 0x80
// or more takes the following byte with it, whatever that is, so 41 B0 ends in a lone lead while
// B0 41 and B0 A1 do not.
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

// Tests every byte by itself, trail bytes of double-byte characters included.
bool HasSpaceOrControl(const std::string& w) {
  for (char ch : w) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (c <= kSeparator || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

// Relies on the order of the enum: values before kHeaderForeign count as problems, that one and
// those after it as warnings. A new defect must be placed on the right side of it.
bool IsProblem(Defect defect) {
  return static_cast<int>(defect) < static_cast<int>(Defect::kHeaderForeign);
}

// The switch has no default, so a compiler that checks enum switches can point out a defect
// without a label. The "?" at the end is reached only by a value outside the listed cases.
const char* DefectLabel(Defect defect) {
  switch (defect) {
    case Defect::kHeaderCut:
      return "header cut short";
    case Defect::kFirstTablePastEnd:
      return "first-level table runs past the end of the file";
    case Defect::kFirstUnreachable:
      return "first-level entry no text can reach";
    case Defect::kFirstDuplicate:
      return "duplicate first character (later entry never reached)";
    case Defect::kTableOffsetHigh:
      return "second-level table at an offset of 2^31 or more";
    case Defect::kTablePastEnd:
      return "second-level table runs past the end of the file";
    case Defect::kPairUnreachable:
      return "second-level entry no text can reach";
    case Defect::kPairDuplicate:
      return "duplicate second character (later entry never reached)";
    case Defect::kPairDead:
      return "pair entry storing 0xFFFFFFFF (counts as absent)";
    case Defect::kListOffsetHigh:
      return "word-list offset of 2^31 or more";
    case Defect::kListNoEnd:
      return "word list without a terminating 0 byte";
    case Defect::kListLongWord:
      return "word of 40 bytes or more (the rest of the list is lost)";
    case Defect::kListFragment:
      return "bytes after the last '|' of a list (no word)";
    case Defect::kListSplitChar:
      return "word cut inside a double-byte character";
    case Defect::kHeaderForeign:
      return "header not written by halvok-dict";
    case Defect::kNotGbkChar:
      return "table character that is no GBK code";
    case Defect::kPairEmpty:
      return "pair entry without word flag or list (adds nothing)";
    case Defect::kListIgnoredBytes:
      return "'?' bytes in word lists (dropped by the reader)";
    case Defect::kListEmptyWord:
      return "empty words in word lists";
    case Defect::kListOddWord:
      return "listed word with a space or control byte";
  }
  return "?";
}

// These default bodies let a visitor override just the events it needs. With WantsDetail left at
// false, OnDefect receives an empty text and the walker does not build one.
void WalkVisitor::OnPair(const ReachedPair&) {}
bool WalkVisitor::WantsDetail(Defect) { return false; }
void WalkVisitor::OnDefect(Defect, uint64_t, const std::string&) {}
void WalkVisitor::OnSharedPairs(uint16_t, uint64_t, uint64_t) {}

// ---- ListReader

ListReader::ListReader(const DictFile& dict) : dict_(dict) {}

// With the whole file at hand, a position past the end reads as kPastEnd, so ReadWord needs no
// bounds check of its own.
uint8_t ListReader::Byte(uint64_t pos) const {
  if (dict_.whole()) return pos < dict_.size() ? dict_.data()[pos] : kPastEnd;
  return dict_.ByteAt(pos);
}

// Returns the position to go on from after the ignored byte at pos, adding the bytes passed to
// *count. The first call on a whole file scans it once and records the long runs; without the
// whole file runs_ stays empty and each call moves one byte.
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
      // Runs are found in ascending order and do not overlap, so runs_ is already sorted for the
      // binary search below.
      if (j - i >= kLongRun) runs_.emplace_back(i, j);
      i = j;
    }
  }
  // Pairing pos with the largest second value finds the first run that starts after pos, so the
  // run before it is the only one that can hold pos. For a run [100, 300) and pos 150 this adds
  // 150 and returns 300.
  auto it = std::upper_bound(runs_.begin(), runs_.end(), std::make_pair(pos, UINT64_MAX));
  if (it != runs_.begin()) {
    --it;
    if (pos < it->second) {
      *count += it->second - pos;
      return it->second;
    }
  }
  // A byte of a short run, or of a run that was not recorded, is passed alone; the loop in
  // ReadWord calls again for the next one.
  ++*count;
  return pos + 1;
}

// Collects one word into *bytes without its ignored bytes. A word closed by kWordEnd leaves next
// as the start of the following word; otherwise terminal is set and end tells why the list stops.
// In a terminal result *bytes is leftover data, not a word.
ListReader::Word ListReader::ReadWord(uint64_t pos, std::string* bytes) {
  Word w;
  bytes->clear();
  uint64_t q = pos;
  // The counter also steps on continue, so a long run skipped in one go adds just one to
  // bytes_read_.
  for (;; ++bytes_read_) {
    uint8_t c = Byte(q);
    if (c == kIgnored) {
      q = SkipIgnored(q, &w.ignored);
      continue;
    }
    if (c == 0) {
      w.terminal = true;
      // A 0 byte right after a word end closes the list properly; with bytes already collected,
      // those bytes lack their kWordEnd and form a fragment.
      w.end = bytes->empty() ? ListEnd::kZero : ListEnd::kFragment;
      break;
    }
    if (c == kWordEnd) {
      w.next = q + 1;
      break;
    }
    bytes->push_back(static_cast<char>(c));
    // This limit is also what stops a read that has run off the end of the file, where the fill
    // bytes pile up as if they were text. The position tells the two cases apart: at or past the
    // file size the list had no end, before it the word was too long.
    if (bytes->size() > kMaxWordBytes) {
      w.terminal = true;
      w.end = q >= dict_.size() ? ListEnd::kPastEnd : ListEnd::kLongWord;
      break;
    }
    ++q;
  }
  w.stop = q;
  return w;
}

// Ignored bytes count even in a terminal word, but nothing else about its bytes does: it sets only
// how and where the list ends.
void ListReader::AddWord(const Word& w, const std::string& bytes, ListSummary* s) {
  s->ignored += static_cast<uint32_t>(w.ignored);
  if (w.terminal) {
    s->end = w.end;
    // Positions are kept in 32 bits, so a larger one is held at UINT32_MAX instead of wrapping to
    // a small offset.
    s->end_pos = static_cast<uint32_t>(std::min<uint64_t>(w.stop, UINT32_MAX));
  } else if (bytes.empty()) {
    ++s->empty_words;
  } else {
    ++s->words;
    if (EndsInLoneLead(bytes)) ++s->split_words;
    if (HasSpaceOrControl(bytes)) ++s->odd_words;
    s->longest = std::max(s->longest, static_cast<uint8_t>(bytes.size()));
  }
}

// Sums up the list from pos word by word. When a word would start exactly at stop, the summary
// already known from there is appended and reading ends, which spares reading a shared tail again.
ListSummary ListReader::Read(uint64_t pos, uint64_t stop, const ListSummary* at_stop) {
  ListSummary s;
  std::string bytes;
  for (uint64_t q = pos;;) {
    // Tested before the word is read, so a list that begins at stop takes over the stored summary
    // whole.
    if (q == stop && at_stop) {
      Append(&s, *at_stop);
      return s;
    }
    const Word w = ReadWord(q, &bytes);
    AddWord(w, bytes, &s);
    if (w.terminal) return s;
    q = w.next;
  }
}

// Summarises many lists that may share tails. Going from the largest offset down, a list that
// reaches a word start of the list handled before it can reuse that summary, so long shared tails
// are not read again for every list.
void ListReader::Prepare(std::vector<uint64_t> offsets) {
  std::sort(offsets.begin(), offsets.end(), std::greater<uint64_t>());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  prepared_.clear();
  // Where the last list read (the next larger offset) began its whole words,
  // and its summary from there: a smaller list that gets that far goes the
  // same way.
  uint64_t stop = kNoStop;
  ListSummary at_stop;
  std::string bytes;
  for (uint64_t o : offsets) {
    // Offsets outside the file are left out; Summary answers them without a lookup.
    if (o >= dict_.size()) continue;
    // A list may start in the middle of another list's word. Only if the byte before o ends a word
    // will a smaller list arrive exactly at o, which decides below where it can join.
    const bool starts_word = o > 0 && Byte(o - 1) == kWordEnd;
    // The first word is read apart from the rest because it may be a cut piece of a longer word,
    // while everything from its next position on is common to the smaller lists.
    const Word first = ReadWord(o, &bytes);
    ListSummary rest;
    uint64_t next = kNoStop;
    if (!first.terminal) {
      next = first.next;
      rest = Read(next, stop, &at_stop);
    }
    ListSummary all;
    AddWord(first, bytes, &all);
    // Skipped for a terminal first word, as the empty rest would overwrite the ending just stored
    // in all.
    if (!first.terminal) Append(&all, rest);
    prepared_.emplace_back(static_cast<uint32_t>(o), all);
    // Take "ab|cd|" at 100 with lists at 103, 101 and 100. List 103 follows a '|', so stop is 103.
    // List 101 reads "b", joins at 103, and as it starts inside a word stop stays at 103. List 100
    // reads "ab" and joins there too.
    if (starts_word) {
      stop = o;
      at_stop = all;
    } else {
      // After a terminal first word next is kNoStop, so the following list reads on its own; the
      // word it shares with this one ends it too.
      stop = next;
      at_stop = rest;
    }
  }
  // Built in descending order, but the binary search in Summary needs ascending offsets.
  std::reverse(prepared_.begin(), prepared_.end());
}

// Answers from the prepared summaries where it can. An offset that was not given to Prepare is
// read from the file on the spot, with the same result at a higher cost.
ListSummary ListReader::Summary(uint64_t offset) {
  if (offset >= dict_.size()) {
    // Forty bytes of 0xFF end the list.
    ListSummary past;
    past.end = ListEnd::kPastEnd;
    past.end_pos = static_cast<uint32_t>(std::min<uint64_t>(offset + kMaxWordBytes, UINT32_MAX));
    return past;
  }
  auto it = std::lower_bound(
      prepared_.begin(), prepared_.end(), offset,
      [](const std::pair<uint32_t, ListSummary>& e, uint64_t o) { return e.first < o; });
  if (it != prepared_.end() && it->first == offset) return it->second;
  return Read(offset, kNoStop, nullptr);
}

// Calls fn in list order. Empty words are skipped, and the bytes of a terminal word are not passed
// on because they are not a word.
void ListReader::ForEachWord(uint64_t offset, const std::function<void(const std::string&)>& fn) {
  if (offset >= dict_.size()) return;
  std::string bytes;
  for (uint64_t q = offset;;) {
    const Word w = ReadWord(q, &bytes);
    if (w.terminal) return;
    if (!bytes.empty()) fn(bytes);
    q = w.next;
  }
}

// Like ForEachWord, but remembers across calls which word starts have been passed. It stops at the
// first one seen before and returns it: the words from there on were delivered by an earlier call.
// kNoJoin means the list ran to its own end. If offset itself was passed already, fn is not called
// at all.
uint64_t ListReader::ForEachNewWord(uint64_t offset,
                                    const std::function<void(const std::string&)>& fn) {
  if (offset >= dict_.size()) return kNoJoin;
  if (passed_.empty()) passed_.resize(dict_.size(), false);
  std::string bytes;
  for (uint64_t q = offset;;) {
    // A '|' as the last byte of the file makes q equal to the size, which has no slot in passed_.
    if (q < dict_.size()) {
      if (passed_[q]) return q;
      passed_[q] = true;
    }
    const Word w = ReadWord(q, &bytes);
    if (w.terminal) return kNoJoin;
    if (!bytes.empty()) fn(bytes);
    q = w.next;
  }
}

namespace {

constexpr uint32_t kNoCell = UINT32_MAX;
// Grid indices stay below 2^31 / 9 < 2^30: the kind of a packed cell sits above.
constexpr int kKindShift = 30;

// Grid ranges [g0, g1) of entries (the entry at 9g + r for one r) merged into
// runs; cells are numbered contiguously within a run, runs one after another.
struct CellRun {
  // Bounds in grid indices, not bytes: an entry at byte address 100 has r = 1 and g = 11, since
  // 100 = 9 * 11 + 1.
  uint64_t g0, g1;
  uint32_t c0;  // number of its first cell
};

// Ranges [2, 5), [5, 7) and [10, 12) become the runs [2, 7) from cell 0 and [10, 12) from cell 5,
// with *cells = 7. Each input range ends up inside a single run, so a table's entries have
// consecutive cell numbers.
std::vector<CellRun> MergeRanges(std::vector<std::pair<uint64_t, uint64_t>> ranges,
                                 uint32_t* cells) {
  std::sort(ranges.begin(), ranges.end());
  std::vector<CellRun> runs;
  *cells = 0;
  for (const auto& rg : ranges) {
    // Ranges that merely touch are joined too. Sorting by start makes the last run the only one a
    // new range can meet.
    if (!runs.empty() && rg.first <= runs.back().g1) {
      // A range that lies within the run adds no cells; a longer one adds just the part that
      // sticks out.
      if (rg.second > runs.back().g1) {
        *cells += static_cast<uint32_t>(rg.second - runs.back().g1);
        runs.back().g1 = rg.second;
      }
    } else {
      runs.push_back(CellRun{rg.first, rg.second, *cells});
      *cells += static_cast<uint32_t>(rg.second - rg.first);
    }
  }
  return runs;
}

// The cell of grid index g. REQUIRES: a run holds g.
uint32_t CellOf(const std::vector<CellRun>& runs, uint64_t g) {
  // Finds the first run that starts after g and steps back to the one holding it. With the runs
  // [2, 7) and [10, 12), g = 11 gives 5 + (11 - 10) = 6.
  auto it = std::upper_bound(runs.begin(), runs.end(), g,
                             [](uint64_t x, const CellRun& run) { return x < run.g0; });
  --it;
  return static_cast<uint32_t>(it->c0 + (g - it->g0));
}

// For each cell the next cell without an owner, at or after it (path-halving
// union-find), so that painting windows costs each cell once.
class FreeCells {
 public:
  // The extra slot at the end is never given away and points to itself, so From returns `cells`
  // when nothing is free, instead of running off the array.
  explicit FreeCells(uint32_t cells) : next_(cells + 1) {
    for (uint32_t c = 0; c <= cells; ++c) next_[c] = c;
  }
  // Each step shortens the chain by pointing a cell at its successor's successor, which keeps
  // later searches over owned stretches short.
  uint32_t From(uint32_t c) {
    while (next_[c] != c) {
      next_[c] = next_[next_[c]];
      c = next_[c];
    }
    return c;
  }
  void Take(uint32_t c) { next_[c] = c + 1; }

 private:
  std::vector<uint32_t> next_;
};

// The second-level entries of one class of tables, decoded once.
struct Entry {
  uint32_t list = 0;
  uint16_t second = 0;
  uint8_t flag = 0;
  bool reachable = false;  // lead byte 0x80 or above, trail byte not 0
};
struct ClassEntries {
  std::vector<Entry> entry;
  // Within a run, the previous and next cell with the same second character.
  std::vector<uint32_t> prev, next;
};

// Decodes the cells of the runs of entries at 9g + r; *decoded counts them.
ClassEntries DecodeCells(const DictFile& dict, size_t r, const std::vector<CellRun>& runs,
                         uint32_t cells, uint64_t* decoded) {
  // Besides decoding, this links equal second characters within a run. Those links let Sweep move
  // a mark to an earlier occurrence and let DecodeTables tell first entries from duplicates.
  ClassEntries ce;
  ce.entry.resize(cells);
  ce.prev.assign(cells, kNoCell);
  ce.next.assign(cells, kNoCell);
  std::vector<uint32_t> last(65536, kNoCell);
  // Remembers in which run `last` was set, so the 65536 slots need no clearing between runs.
  std::vector<uint32_t> last_run(65536, kNoCell);
  std::vector<uint8_t> buf;
  for (size_t ri = 0; ri < runs.size(); ++ri) {
    const CellRun& run = runs[ri];
    for (uint64_t g0 = run.g0; g0 < run.g1; g0 += kChunkEntries) {
      const uint64_t count = std::min(kChunkEntries, run.g1 - g0);
      buf.resize(count * kSecondEntrySize);
      dict.Read(g0 * kSecondEntrySize + r, buf.size(), buf.data());
      for (uint64_t j = 0; j < count; ++j) {
        const uint8_t* e = &buf[j * kSecondEntrySize];
        // The cell number is the run's first cell, plus the chunk's distance from the run's start,
        // plus the place in the chunk.
        const uint32_t c = static_cast<uint32_t>(run.c0 + (g0 - run.g0) + j);
        Entry& x = ce.entry[c];
        ++*decoded;
        const SecondEntry se = SecondEntry::DecodeFrom(e);
        x.list = se.list;
        x.second = se.ch;
        x.flag = se.flag;
        x.reachable = e[6] >= 0x80 && e[8] != 0;
        // Unreachable cells stay out of the links, so they neither hide a later entry nor count as
        // duplicates.
        if (!x.reachable) continue;
        // With one character at cells 3 and 8 of a run, cell 8 gets prev 3 and cell 3 gets next 8.
        // Across runs no link is made, since no table spans two of them.
        if (last_run[x.second] == ri && last[x.second] != kNoCell) {
          ce.prev[c] = last[x.second];
          ce.next[last[x.second]] = c;
        }
        last[x.second] = c;
        last_run[x.second] = static_cast<uint32_t>(ri);
      }
    }
  }
  return ce;
}

// What one table holds, summed over its entries that are the first of their
// second character in it: the count, then those storing 0xFFFFFFFF, then of
// the live ones: not GBK, word flag set, with a list, adding nothing, with a
// list at 2^31 or more, with a list past the end of the file.
constexpr size_t kWeights = 8;
// Fills v with zeros and ones, so that sums of it are counts. The order must match the one in
// which DecodeTables copies the sums into the window. A dead entry counts in v[0] and v[1] alone,
// and v[6] and v[7] exclude each other.
void Weights(const Entry& x, uint64_t file_size, uint32_t* v) {
  const bool dead = x.list == kNotFound;
  const bool listed = !dead && x.list != kNoWordList;
  v[0] = 1;
  v[1] = dead;
  v[2] = !dead && !IsGbkCode(static_cast<uint8_t>(x.second >> 8), static_cast<uint8_t>(x.second));
  v[3] = !dead && x.flag != 0;
  v[4] = listed;
  v[5] = !dead && x.list == kNoWordList && x.flag == 0;
  v[6] = listed && x.list >= kHighOffset;
  v[7] = listed && x.list < kHighOffset && x.list >= file_size;
}

// A table as cells [l, r) of its class.
struct Span {
  // The window member is an index into windows_, which leads back to the table once the spans have
  // been sorted.
  uint32_t l, r;
  size_t window;
};
struct SpanCounts {
  uint64_t reachable = 0;
  uint64_t sum[kWeights] = {};
};

// Answers every span's counts and gives each cell to the span with the
// highest start that holds it (the first such span in the given order on a
// tie): a sweep from the last cell to the first keeps exactly the first
// occurrences from the current cell on marked in a Fenwick tree.
// REQUIRES: spans sorted by l, highest first. Returns the owner (an index
// into spans) of each cell, kNoCell for cells no span holds.
std::vector<uint32_t> Sweep(const ClassEntries& ce, const std::vector<Span>& spans,
                            uint64_t file_size, std::vector<SpanCounts>* counts) {
  const uint32_t cells = static_cast<uint32_t>(ce.entry.size());
  // Counts of reachable cells before each cell, modulo 2^16 (as the tree).
  std::vector<uint16_t> reach_prefix(cells + 1, 0);
  for (uint32_t c = 0; c < cells; ++c)
    reach_prefix[c + 1] = static_cast<uint16_t>(reach_prefix[c] + ce.entry[c].reachable);
  CountTree tree(cells, kWeights);
  FreeCells free_cells(cells);
  std::vector<uint32_t> owner(cells, kNoCell);
  counts->assign(spans.size(), SpanCounts());
  uint32_t v[kWeights];
  size_t si = 0;
  // The test before the decrement lets the unsigned index visit cell 0 and then stop.
  for (uint32_t c = cells; c-- > 0;) {
    if (ce.entry[c].reachable) {
      Weights(ce.entry[c], file_size, v);
      tree.Add(c, v, +1);
      // Cell c is now the first occurrence from here on, so the next one loses its mark. With one
      // character at 3 and 8, a span starting at 5 was answered while 8 was marked; a span
      // starting at 2 sees only the mark at 3.
      if (ce.next[c] != kNoCell) {
        Weights(ce.entry[ce.next[c]], file_size, v);
        tree.Add(ce.next[c], v, -1);
      }
    }
    // Spans are answered just after their first cell is marked, before smaller cells can take
    // marks away. As they come sorted by falling start, si only moves forward.
    for (; si < spans.size() && spans[si].l == c; ++si) {
      const Span& sp = spans[si];
      uint64_t sum[kWeights];
      tree.Range(sp.l, sp.r, sum);
      SpanCounts& k = (*counts)[si];
      // The wrapped difference is exact because a table holds at most 65535 entries.
      k.reachable = static_cast<uint16_t>(reach_prefix[sp.r] - reach_prefix[sp.l]);
      for (size_t w = 0; w < kWeights; ++w) k.sum[w] = sum[w];
      // Spans with a higher start come first and keep their cells; this one takes only those still
      // free. After Take, From moves on to the next free cell.
      for (uint32_t x = free_cells.From(sp.l); x < sp.r; x = free_cells.From(x)) {
        owner[x] = static_cast<uint32_t>(si);
        free_cells.Take(x);
      }
    }
  }
  return owner;
}

}  // namespace

// ---- DictWalker

DictWalker::DictWalker(const DictFile& dict) : dict_(dict), lists_(dict) {}

// Gives the character in UTF-8 with its bytes in hex behind it, or the hex bytes alone when the
// code is not GBK or cannot be converted.
std::string DictWalker::ShowChar(uint16_t ch) {
  const char bytes[2] = {static_cast<char>(ch >> 8), static_cast<char>(ch & 0xFF)};
  std::string_view b(bytes, 2);
  std::string utf8;
  if (IsGbkCode(static_cast<uint8_t>(bytes[0]), static_cast<uint8_t>(bytes[1])) &&
      codec_.ToUtf8(b, &utf8) == GbkCodec::Status::kOk)
    return ShowBytes(utf8) + " (" + HexBytes(b) + ")";
  return "bytes " + HexBytes(b);
}

// The text comes as a callable because building it costs conversions and strings. It runs only if
// there is a visitor that wants detail for this defect; the defect is counted either way.
template <class What>
void DictWalker::Report(WalkVisitor* v, Defect d, uint64_t pos, What&& what) {
  ReportCount(d, 1);
  if (v) v->OnDefect(d, pos, v->WantsDetail(d) ? std::string(what()) : std::string());
}

// Counts without telling the visitor. WalkWindow calls it directly for entries reported under
// another table, where a count of 0 changes nothing.
void DictWalker::ReportCount(Defect d, uint64_t count) {
  stats_.defects[static_cast<int>(d)] += count;
  if (IsProblem(d)) {
    stats_.problems += count;
  } else {
    stats_.warnings += count;
  }
}

// The order matters: the header gives the entry count for the first table, that table fills
// windows_, and decoding assigns the entries whose list offsets Prepare needs. Only then are the
// windows walked, so that their lists are answered from prepared summaries. The visitor may be
// null.
void DictWalker::Walk(WalkVisitor* v) {
  WalkHeader(v);
  WalkFirstTable(v);
  CountTableBytes();
  std::vector<std::vector<OwnedCell>> owned(windows_.size());
  DecodeTables(&owned);
  std::vector<uint64_t> offsets;
  for (size_t i = 0; i < windows_.size(); ++i) {
    for (OwnedCell packed : owned[i]) {
      const Cell c = Unpack(packed, windows_[i].addr % kSecondEntrySize);
      // Only entries that a lookup can reach bring in a list; those of duplicates and unreachable
      // entries are not walked later either.
      if (c.kind == CellKind::kFirst && c.list != kNotFound && c.list != kNoWordList &&
          c.list < dict_.size())
        offsets.push_back(c.list);
    }
  }
  lists_.Prepare(std::move(offsets));
  // One flag per file offset, so that a list used by several pairs is counted once.
  lists_seen_.assign(dict_.size(), false);
  for (size_t i = 0; i < windows_.size(); ++i) WalkWindow(v, windows_[i], owned[i]);
}

void DictWalker::WalkHeader(WalkVisitor* v) {
  WalkStats& s = stats_;
  const uint64_t size = dict_.size();
  s.file_size = size;
  dict_.Read(0, s.header.size(), s.header.data());
  s.our_header = std::memcmp(s.header.data(), kDictHeader.data(), 4) == 0;
  // Three bytes, highest first: 00 00 01 gives format 1.
  s.format = static_cast<uint32_t>(s.header[4]) << 16 | s.header[5] << 8 | s.header[6];
  s.word_total = dict_.getValue(kWordTotalOffset, 4);
  if (size < kFirstTableOffset)
    Report(v, Defect::kHeaderCut, 0, [&] {
      return "the file has " + Num(size) + " bytes; word_total reads as " + Num(s.word_total);
    });
  // The version is looked at only when the first four bytes match, as it has no meaning in a
  // foreign header. Neither finding stops the walk.
  if (!s.our_header) {
    Report(v, Defect::kHeaderForeign, 0, [&] {
      return "header bytes " +
             HexBytes(
                 std::string_view(reinterpret_cast<const char*>(s.header.data()), s.header.size()));
    });
  } else if (s.format != 1) {
    Report(v, Defect::kHeaderForeign, 4,
           [&] { return "format version " + Num(s.format) + ", this tool knows 1"; });
  }
}

// Walks the entries that begin inside the file, even if word_total claims more. Each character's
// first reachable entry opens a window; later ones and unreachable ones are reported and their
// tables are left alone.
void DictWalker::WalkFirstTable(WalkVisitor* v) {
  WalkStats& s = stats_;
  const uint64_t size = dict_.size();
  const uint64_t n = EntriesInFile(kFirstTableOffset, s.word_total, kFirstEntrySize, size);
  s.first_entries = n;
  const uint64_t table_end = kFirstTableOffset + kFirstEntrySize * s.word_total;
  // The furthest end of anything in use so far, held within the file. Tables and lists raise it
  // later.
  s.reach = std::min(table_end, size);
  if (table_end > size)
    Report(v, Defect::kFirstTablePastEnd, kFirstTableOffset, [&] {
      return "word_total " + Num(s.word_total) + " needs " + Num(table_end) +
             " bytes, the file has " + Num(size) + "; " + Num(n) + " entries begin inside it";
    });

  // Holds the index of the first entry for each character, with -1 for none, as 0 is a valid
  // index.
  std::vector<int64_t> first_seen(65536, -1);
  for (uint64_t k = 0; k < n; ++k) {
    const uint64_t p = kFirstTableOffset + kFirstEntrySize * k;
    uint8_t e[kFirstEntrySize];
    dict_.Read(p, sizeof e, e);
    const FirstEntry fe = FirstEntry::DecodeFrom(e);
    const uint8_t lead = static_cast<uint8_t>(fe.ch >> 8),
                  trail = static_cast<uint8_t>(fe.ch & 0xFF);
    const uint64_t addr = fe.addr;
    const uint64_t num = fe.num;
    const uint16_t ch = fe.ch;
    auto entry = [&] { return "entry " + Num(k) + " at " + Num(p) + ": " + ShowChar(ch); };
    // Checked before the duplicate test, so an unreachable entry is not recorded in first_seen.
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
    // A code outside GBK is reported, but text can still reach it, so its table is walked like any
    // other.
    if (!IsGbkCode(lead, trail)) Report(v, Defect::kNotGbkChar, p, entry);
    AddWindow(v, ch, p, addr, num);
  }
}

// Measures the union of the tables, so shared bytes count once. Tables at [100, 190) and [145,
// 235) add 90 and then, starting from covered = 190, another 45.
void DictWalker::CountTableBytes() {
  const uint64_t size = dict_.size();
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  for (const Window& w : windows_) spans.emplace_back(w.addr, w.addr + kSecondEntrySize * w.m);
  std::sort(spans.begin(), spans.end());
  uint64_t covered = 0;
  for (const auto& sp : spans) {
    // The end is held to the file size because the last entry of a table need only begin inside
    // the file.
    const uint64_t b = std::max(sp.first, covered), e = std::min(sp.second, size);
    if (e > b) stats_.table_bytes += e - b;
    stats_.reach = std::max(stats_.reach, e);
    covered = std::max(covered, sp.second);
  }
}

void DictWalker::AddWindow(WalkVisitor* v, uint16_t first, uint64_t first_pos, uint64_t addr,
                           uint64_t num) {
  const uint64_t size = dict_.size();
  // Returns without adding a window, so nothing in such a table is walked or counted.
  if (addr >= kHighOffset) {
    Report(v, Defect::kTableOffsetHigh, first_pos + 1,
           [&] { return ShowChar(first) + ": table of " + Num(num) + " entries at " + Num(addr); });
    return;
  }
  // A table that runs past the end is reported but kept, cut to the m entries that begin inside
  // the file.
  const uint64_t m = EntriesInFile(addr, num, kSecondEntrySize, size);
  if (addr + kSecondEntrySize * num > size)
    Report(v, Defect::kTablePastEnd, first_pos, [&] {
      return ShowChar(first) + ": " + Num(num) + " entries at " + Num(addr) + " need " +
             Num(addr + kSecondEntrySize * num) + " bytes, the file has " + Num(size) + "; " +
             Num(m) + " begin inside it";
    });
  Window w;
  w.first = first;
  w.first_pos = first_pos;
  w.addr = addr;
  w.m = m;
  windows_.push_back(w);
}

// The entries of all tables are decoded once. Tables whose offsets differ by a
// multiple of 9 share their entries: per such class, the entries the tables
// cover are numbered as cells, and one sweep answers every table's counts.
void DictWalker::DecodeTables(std::vector<std::vector<OwnedCell>>* owned) {
  std::vector<std::vector<size_t>> by_class(kSecondEntrySize);
  // Tables without an entry in the file take no part and own no cells.
  for (size_t i = 0; i < windows_.size(); ++i)
    if (windows_[i].m > 0) by_class[windows_[i].addr % kSecondEntrySize].push_back(i);
  for (size_t r = 0; r < kSecondEntrySize; ++r) {
    const std::vector<size_t>& ws = by_class[r];
    if (ws.empty()) continue;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (size_t i : ws) {
      // Ten entries at 100 and ten at 145 both have r = 1 and cover [11, 21) and [16, 26): one run
      // of 15 cells decoded in place of 20.
      const uint64_t g = windows_[i].addr / kSecondEntrySize;
      ranges.emplace_back(g, g + windows_[i].m);
    }
    uint32_t cells = 0;
    const std::vector<CellRun> runs = MergeRanges(std::move(ranges), &cells);
    const ClassEntries ce = DecodeCells(dict_, r, runs, cells, &entries_decoded_);

    std::vector<Span> spans;
    for (size_t i : ws) {
      const uint32_t l = CellOf(runs, windows_[i].addr / kSecondEntrySize);
      spans.push_back(Span{l, static_cast<uint32_t>(l + windows_[i].m), i});
    }
    // Sweep needs falling starts. The stable sort keeps table order among equal starts, so the
    // table listed first in the first-level table owns the shared cells.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return a.l > b.l; });
    std::vector<SpanCounts> counts;
    const std::vector<uint32_t> owner = Sweep(ce, spans, dict_.size(), &counts);
    for (size_t si = 0; si < spans.size(); ++si) {
      Window& w = windows_[spans[si].window];
      const SpanCounts& k = counts[si];
      // These are totals over the whole table, shared entries included, in the order set by
      // Weights.
      w.reachable = k.reachable;
      w.first_seen = k.sum[0];
      w.dead = k.sum[1];
      w.not_gbk = k.sum[2];
      w.flagged = k.sum[3];
      w.listed = k.sum[4];
      w.empty = k.sum[5];
      w.list_high = k.sum[6];
      w.list_past = k.sum[7];
    }
    // Each cell, as the window that owns it reads it.
    for (const CellRun& run : runs) {
      // Cells are handed out in rising order, so each window later reports its own in file order.
      for (uint64_t g = run.g0; g < run.g1; ++g) {
        const uint32_t c = static_cast<uint32_t>(run.c0 + (g - run.g0));
        if (owner[c] == kNoCell) continue;
        const Span& sp = spans[owner[c]];
        // Whether an entry is a duplicate depends on the table: an earlier cell with the same
        // character matters only if it lies at or after the owner's start. For a link 3 to 8, cell
        // 8 is a duplicate in a table starting at cell 2 but the first in one starting at 5.
        const CellKind kind = !ce.entry[c].reachable                        ? CellKind::kUnreachable
                              : ce.prev[c] != kNoCell && ce.prev[c] >= sp.l ? CellKind::kDuplicate
                                                                            : CellKind::kFirst;
        (*owned)[sp.window].push_back(static_cast<uint32_t>(g) | static_cast<uint32_t>(kind)
                                                                     << kKindShift);
      }
    }
  }
}

// Undoes the packing of DecodeTables: the low 30 bits are the grid index, the two above them the
// kind. The residue comes from the window's address, and the entry is read from the file again, so
// an owned cell costs just four bytes to keep.
DictWalker::Cell DictWalker::Unpack(OwnedCell packed, uint64_t residue) const {
  Cell c;
  const uint64_t g = packed & ((1u << kKindShift) - 1);
  c.kind = static_cast<CellKind>(packed >> kKindShift);
  c.pos = static_cast<uint32_t>(g * kSecondEntrySize + residue);
  uint8_t e[kSecondEntrySize];
  dict_.Read(c.pos, sizeof e, e);
  const SecondEntry se = SecondEntry::DecodeFrom(e);
  c.list = se.list;
  c.second = se.ch;
  c.flag = se.flag;
  return c;
}

// Reports one by one only the entries this window owns, so an entry shared by many tables is shown
// once. What the table holds beyond them is added at the end as bare counts.
void DictWalker::WalkWindow(WalkVisitor* v, const Window& w, const std::vector<OwnedCell>& owned) {
  const uint16_t first = w.first;
  // Tallies of what was reported here one by one, to be taken off the table's totals below.
  uint64_t unreachable = 0, duplicate = 0, dead = 0, not_gbk = 0, pairs = 0, empty = 0,
           list_high = 0, list_past = 0;
  for (OwnedCell packed : owned) {
    const Cell c = Unpack(packed, w.addr % kSecondEntrySize);
    const uint64_t q = c.pos;
    const uint16_t second = c.second;
    auto pair = [&] { return ShowChar(first) + " + " + ShowChar(second) + " at " + Num(q); };
    if (c.kind == CellKind::kUnreachable) {
      ++unreachable;
      Report(v, Defect::kPairUnreachable, q, pair);
      continue;
    }
    if (c.kind == CellKind::kDuplicate) {
      ++duplicate;
      Report(v, Defect::kPairDuplicate, q, pair);
      continue;
    }
    // Tested after reachability and duplicates: a dead entry that is first of its character still
    // hides later ones, so it is the one reported as dead.
    if (c.list == kNotFound) {
      ++dead;
      Report(v, Defect::kPairDead, q, pair);
      continue;
    }
    if (!IsGbkCode(static_cast<uint8_t>(second >> 8), static_cast<uint8_t>(second))) {
      ++not_gbk;
      Report(v, Defect::kNotGbkChar, q, pair);
    }
    ReachedPair rp;
    rp.first = first;
    rp.second = second;
    rp.flag = c.flag;
    rp.list = c.list;
    rp.entry_pos = q;
    ++pairs;
    if (c.list == kNoWordList) {
      if (!c.flag) {
        ++empty;
        Report(v, Defect::kPairEmpty, q, pair);
      }
    } else {
      // These two tests mirror those in WalkList, which does the reporting; they must stay in step
      // or the counts below would be off.
      if (c.list >= kHighOffset) {
        ++list_high;
      } else if (c.list >= dict_.size()) {
        ++list_past;
      }
      WalkList(v, static_cast<uint32_t>(first) << 16 | second, q, c.list);
    }
    if (v) v->OnPair(rp);
  }
  // Entries this table shares with tables walked under another character.
  const uint64_t all_pairs = w.first_seen - w.dead;
  // Owned entries are part of the table and have the same kind in both counts, so these
  // differences cannot go below zero. With 10 entries, 8 of them reachable and 1 unreachable one
  // reported here, 10 - 8 - 1 = 1 more is counted.
  ReportCount(Defect::kPairUnreachable, w.m - w.reachable - unreachable);
  ReportCount(Defect::kPairDuplicate, w.reachable - w.first_seen - duplicate);
  ReportCount(Defect::kPairDead, w.dead - dead);
  ReportCount(Defect::kNotGbkChar, w.not_gbk - not_gbk);
  ReportCount(Defect::kPairEmpty, w.empty - empty);
  ReportCount(Defect::kListOffsetHigh, w.list_high - list_high);
  ReportCount(Defect::kListNoEnd, w.list_past - list_past);
  // The pair totals cover the whole table, so a shared entry counts once for every first character
  // that leads to it.
  stats_.pairs += all_pairs;
  stats_.pair_words += w.flagged;
  stats_.list_pairs += w.listed;
  // Tells the visitor how many live pairs it did not get through OnPair for this character.
  if (v && all_pairs > pairs) v->OnSharedPairs(first, w.first_pos, all_pairs - pairs);
}

// Offsets that cannot be followed are reported for each pair that brings them here; a list inside
// the file is counted and reported only for the first pair that uses it.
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
    Report(v, Defect::kListNoEnd, entry_pos + 1,
           [&] { return who() + " starts past the end of the file"; });
    return;
  }
  // Comes after the size check, which keeps the index within lists_seen_.
  if (lists_seen_[offset]) return;  // counted and reported already
  lists_seen_[offset] = true;
  const ListSummary ls = lists_.Summary(offset);
  WalkStats& s = stats_;
  ++s.lists;
  s.list_words += ls.words;
  // The byte at end_pos belongs to the list, hence the 1: a list at 100 ending at 110 has 11
  // bytes. The cut to the file size covers lists that ran off the end. Lists with a common tail
  // each count it in full.
  s.list_bytes += std::min<uint64_t>(uint64_t{ls.end_pos} + 1, size) - offset;
  s.reach = std::max<uint64_t>(s.reach, std::min<uint64_t>(uint64_t{ls.end_pos} + 1, size));
  // Strictly greater, so the first of several equally long lists keeps the record.
  if (ls.words > s.longest_list) {
    s.longest_list = ls.words;
    s.longest_list_pair = pair;
  }
  s.longest_word = std::max<uint64_t>(s.longest_word, ls.longest);
  // At most one defect comes from how the list ends, placed at the ending; the checks after the
  // switch can add more, placed at the list's start.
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
        return who() + ": no 0 byte before the end of the file; " + Num(ls.words) +
               " words before it";
      });
      break;
  }
  // Reported once per list with the number of words in the text, so defect counts here are counts
  // of lists, not of words or bytes.
  if (ls.split_words)
    Report(v, Defect::kListSplitChar, offset,
           [&] { return who() + ": " + Num(ls.split_words) + " words"; });
  if (ls.ignored)
    Report(v, Defect::kListIgnoredBytes, offset,
           [&] { return who() + ": " + Num(ls.ignored) + " bytes"; });
  if (ls.empty_words)
    Report(v, Defect::kListEmptyWord, offset, [&] { return who() + ": " + Num(ls.empty_words); });
  if (ls.odd_words)
    Report(v, Defect::kListOddWord, offset,
           [&] { return who() + ": " + Num(ls.odd_words) + " words"; });
}

}  // namespace halvok5
