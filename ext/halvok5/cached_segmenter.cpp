// SPDX-License-Identifier: MIT
#include "cached_segmenter.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "halvok5_types.h"
#include "item_list.h"
#include "prefetch.h"
#include "segmenter.h"
#include "text_walk.h"
#include "word_table.h"

namespace halvok5 {
namespace {

// Only runs of this many bytes or more are remembered; shorter ones are
// stepped over.
constexpr uint64_t kMinRun = 16;

bool IsSeparator(uint8_t c) { return c == kWordEnd || c == kIgnored; }
bool IsIgnored(uint8_t c) { return c == kIgnored; }

// A position in a table the text's bytes can name: both lead bytes >= 0x80 and
// no byte 0 (the text ends at its first 0).
bool Queriable(uint8_t lead, uint8_t trail) { return lead >= 0x80 && trail != 0; }

// The four-byte windows of a text at every byte offset, as a bit set that may
// hold false positives: a word whose last four bytes it does not hold cannot
// occur in the text. A false positive only sends a word on to the exact test,
// so the hash need not be keyed.
class TextGrams {
 public:
  TextGrams(const uint8_t* s, size_t n) {
    while (shift_ > 6 && (uint64_t{1} << (32 - shift_)) < n * 16) --shift_;
    bits_.assign(((uint64_t{1} << (32 - shift_)) + 63) / 64, 0);
    for (size_t i = 0; i + 4 <= n; ++i) {
      uint32_t h = Slot(DecodeBig32(s + i));
      bits_[h >> 6] |= uint64_t{1} << (h & 63);
    }
  }
  bool MayHold(uint32_t gram) const {
    uint32_t h = Slot(gram);
    return bits_[h >> 6] >> (h & 63) & 1;
  }

 private:
  uint32_t Slot(uint32_t gram) const { return (gram * 0x9E3779B1u) >> shift_; }
  unsigned shift_ = 16;  // 2^16 bits at least, 2^26 at most
  Vec<uint64_t> bits_;
};

// Texts up to this size reach few enough words that one pass comparing them
// at the places of their last bytes beats WordsInText's indexes (measured on
// prose with jieba's dictionary: about 1.5x faster at 2 and 20 KB, slower
// from 200 KB on).
constexpr size_t kShortText = 64u << 10;

// The block of working memory a short text's call cuts its arrays from, per
// text byte.
constexpr size_t kArenaBytesPerTextByte = 48;

// Sets (*found)[k] when the word of the node dict.node(at[k]) occurs in the
// text s[0..n) (s[n] == 0; the nodes' words distinct). The few words a short
// text reaches are settled by the places of their last four bytes, in one
// pass over the text. Returns false, leaving the answer to WordsInText, when
// the text is longer than kShortText, a word is shorter than four bytes, or
// the comparisons would pass a bound linear in the text and the words (many
// words sharing their last bytes, met often).
bool ShortTextOccurrences(const CachedDictionary& dict, const Vec<uint32_t>& at, const uint8_t* s,
                          size_t n, Vec<bool>* found) {
  constexpr uint32_t kNone = FlatMap::kAbsent;  // also ends each chain of same
  if (n > kShortText) return false;
  const uint32_t count = static_cast<uint32_t>(at.size());
  for (uint32_t node : at)
    if (dict.word_length(dict.node(node)) < 4) return false;
  FlatMap by_gram(count);  // last four bytes -> the newest word ending so
  Vec<uint32_t> same(count, kNone);
  // A filter over the words' last grams, 16 bits per word (2^12 at least).
  unsigned shift = 20;
  while (shift > 6 && (uint64_t{1} << (32 - shift)) < uint64_t{count} * 16) --shift;
  Vec<uint64_t> bits(((uint64_t{1} << (32 - shift)) + 63) / 64, 0);
  auto slot = [shift](uint32_t gram) { return (gram * 0x9E3779B1u) >> shift; };
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t g = dict.node(at[k]).gram;
    uint32_t head = by_gram.Insert(g, k);
    if (head != k) {
      same[k] = head;
      by_gram.Assign(g, k);
    }
    bits[slot(g) >> 6] |= uint64_t{1} << (slot(g) & 63);
  }
  found->assign(count, false);
  uint64_t work = 0, bound = uint64_t{n} / 2 + 16 * uint64_t{count};
  for (size_t i = 0; i + 4 <= n; ++i) {
    uint32_t g = DecodeBig32(s + i);
    if (!(bits[slot(g) >> 6] >> (slot(g) & 63) & 1)) continue;
    for (uint32_t k = by_gram.Find(g); k != kNone; k = same[k]) {
      if (++work > bound) return false;
      const CachedDictionary::Node& w = dict.node(at[k]);
      size_t len = dict.word_length(w);
      if (!(*found)[k] && i + 4 >= len &&
          std::memcmp(s + i + 4 - len, dict.word_bytes(w), len) == 0)
        (*found)[k] = true;
    }
  }
  return true;
}

// The list of items t + at[k], in order, each appended unless its bytes occur
// in the list already (ItemList's rule), its index sized once for them all.
Bytes AppendAllIfAbsent(const char* t, const Vec<uint32_t>& at, size_t width) {
  ItemList list(width, at.size());
  for (uint32_t i : at) list.AppendIfAbsent(t + i);
  return list.Take();
}

// AppendAllIfAbsent(t, at, 4) for the places of distinct pairs. A window of
// the list that holds no separator lies inside one entry, so a pair without
// one occurs in the list only as an earlier, equal pair: with no separator
// among them, every pair is appended and no index is needed.
Bytes DistinctPairsList(const char* t, const Vec<uint32_t>& at) {
  for (uint32_t i : at)
    if (std::memchr(t + i, kSeparator, 4)) return AppendAllIfAbsent(t, at, 4);
  Bytes list;
  list.reserve(at.size() * 5);
  for (uint32_t i : at) AppendEntry(&list, t + i, 4);
  return list;
}

// Up to this many byte comparisons, the list words are settled by searching
// the list itself for each (the few dozen words of a short text), not
// through FoundList's index of every substring.
constexpr uint64_t kDirectListSteps = uint64_t{1} << 18;

// The list of the present words (occurs[c] set) in sequence order, list by
// list (ends), each appended unless it occurs in the list as it stood before
// its own list began (FoundList's rule), by a search of the list per word.
// Returns false, building nothing, when the searches could pass
// kDirectListSteps.
bool DirectFoundList(const CachedDictionary& dict, const Vec<uint32_t>& candidates,
                     const Vec<bool>& occurs, const Vec<uint32_t>& sequence,
                     const Vec<uint32_t>& ends, Bytes* out) {
  uint64_t tries = 0, bytes = 0, longest = 0;
  for (uint32_t c : sequence) {
    if (!occurs[c]) continue;
    const uint64_t n = dict.word_length(dict.node(candidates[c]));
    ++tries;
    bytes += n + 1;
    longest = std::max(longest, n);
  }
  if (tries * bytes * longest > kDirectListSteps) return false;
  Bytes list;
  list.reserve(static_cast<size_t>(bytes));
  size_t k = 0;
  for (uint32_t end : ends) {
    const std::string_view before(list.data(), list.size());
    for (; k < end; ++k) {
      if (!occurs[sequence[k]]) continue;
      const CachedDictionary::Node& w = dict.node(candidates[sequence[k]]);
      const std::string_view word(dict.word_bytes(w), dict.word_length(w));
      if (before.find(word) == std::string_view::npos) AppendEntry(&list, word.data(), word.size());
    }
  }
  *out = std::move(list);
  return true;
}

// The same list through FoundList, for any number of words.
Bytes IndexedFoundList(const CachedDictionary& dict, const Vec<uint32_t>& candidates,
                       const Vec<bool>& occurs, const Vec<uint32_t>& sequence,
                       const Vec<uint32_t>& ends) {
  WordTable present;
  Vec<uint32_t> present_id(candidates.size(), FlatMap::kAbsent);
  for (uint32_t k = 0; k < candidates.size(); ++k) {
    if (!occurs[k]) continue;
    const CachedDictionary::Node& w = dict.node(candidates[k]);
    present_id[k] = present.Intern(dict.word_bytes(w), dict.word_length(w));
  }
  if (present.size() == 0) return Bytes();
  FoundList found(present, Vec<bool>(present.size(), true));
  size_t k = 0;
  for (uint32_t end : ends) {
    size_t before = found.bytes().size();
    // Words added from this same list are not tested against each other.
    for (; k < end; ++k) {
      uint32_t id = present_id[sequence[k]];
      if (id != FlatMap::kAbsent && !found.Contains(id))
        found.Add(present.bytes(id), present.length(id));
    }
    if (found.bytes().size() != before) found.Commit();
  }
  return found.Take();
}

}  // namespace

// Builds one CachedDictionary from the file's bytes.
class CachedDictionaryBuilder {
 public:
  CachedDictionaryBuilder(const uint8_t* bytes, uint64_t size, CachedDictionary* out)
      : b_(bytes), size_(size), d_(out) {}

  void Run() {
    MeasureRuns();
    ResolveTables();
    for (const Stored& p : expanded_) d_->pair_slots_[p.at].answer = Answer(p);
    expanded_ = Vec<Stored>();
    for (const Stored& p : shared_) d_->shared_answers_.push_back(Answer(p));
    shared_ = Vec<Stored>();
    if (nodes_.size() >= CachedDictionary::kNoChain) throw MemoryLimitExceeded(0);
    nodes_at_ = FlatMap();
    heads_ = FlatMap();
    Vec<CachedDictionary::Node> nodes(nodes_.size());
    for (size_t n = 0; n < nodes_.size(); ++n) {
      const Parsed& p = nodes_[n];
      nodes[n].gram = p.gram;
      nodes[n].meta = p.word;
      if (p.next == n + 1) continue;
      nodes[n].meta |= CachedDictionary::Node::kStop;
      if (p.next != kEnd) d_->joins_.Insert(static_cast<uint32_t>(n) + 1, p.next + 1);
    }
    for (uint32_t n : entries_) nodes[n].meta |= CachedDictionary::Node::kEntry;
    entries_ = Vec<uint32_t>();
    nodes_ = Vec<Parsed>();
    d_->nodes_.assign(nodes.begin(), nodes.end());
    words_ = WordTable();
    word_at_ = Vec<uint32_t>();
    d_->word_store_.assign(word_store_.begin(), word_store_.end());
  }

 private:
  // A pair's entry as stored, until its chain is parsed; at: its slot, or its
  // index among the shared entries.
  struct Stored {
    uint32_t at;
    uint32_t list;
    uint8_t flag;
  };
  static constexpr uint32_t kEnd = CachedDictionary::kEnd;

  struct Table {
    uint16_t first;  // lead1 << 8 | trail1
    uint64_t start;
    uint64_t count;
  };

  uint8_t ByteAt(uint64_t pos) const { return pos < size_ ? b_[pos] : kPastEnd; }

  static Stored StoredOf(const uint8_t* e, uint32_t at) {
    const SecondEntry s = SecondEntry::DecodeFrom(e);
    return Stored{at, s.list, s.flag};
  }

  // The packed answer of a pair: a pair without a list answers as one the
  // dictionary does not hold.
  uint32_t Answer(const Stored& p) {
    if (p.list == kNotFound) return CachedDictionary::kNoAnswer;
    return CachedDictionary::Pack(p.flag != 0, Chain(p.list));
  }

  // Records every maximal run of separators, and of '?' bytes, of kMinRun
  // bytes or more: one pass over the file.
  void MeasureRuns() {
    for (uint64_t p = 0; p < size_;) {
      if (!IsSeparator(b_[p])) {
        ++p;
        continue;
      }
      uint64_t q = p;
      while (q < size_ && IsSeparator(b_[q])) ++q;
      if (q - p >= kMinRun) AddRun(&separator_runs_, p, q);
      for (uint64_t r = p; r < q;) {
        if (!IsIgnored(b_[r])) {
          ++r;
          continue;
        }
        uint64_t e = r;
        while (e < q && IsIgnored(b_[e])) ++e;
        if (e - r >= kMinRun) AddRun(&ignored_runs_, r, e);
        r = e;
      }
      p = q;
    }
  }

  static void AddRun(Vec<uint32_t>* runs, uint64_t start, uint64_t end) {
    runs->push_back(static_cast<uint32_t>(start));
    runs->push_back(static_cast<uint32_t>(end));
  }

  // The first position at or after pos whose byte fails in_run.
  template <typename InRun>
  uint64_t Skip(uint64_t pos, const Vec<uint32_t>& runs, InRun in_run) const {
    for (uint64_t k = 0; k <= kMinRun; ++k, ++pos)
      if (!in_run(ByteAt(pos))) return pos;
    // pos lies in a run of more than kMinRun bytes, which MeasureRuns recorded.
    size_t lo = 0, hi = runs.size() / 2;  // first run starting after pos
    while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      if (runs[2 * mid] <= pos)
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo > 0 && pos < runs[2 * (lo - 1) + 1]) return runs[2 * (lo - 1) + 1];
    while (in_run(ByteAt(pos))) ++pos;
    return pos;
  }

  void ResolveTables() {
    uint8_t total[4];
    for (int k = 0; k < 4; ++k) total[k] = ByteAt(kWordTotalOffset + k);
    uint64_t n = EntriesInFile(kFirstTableOffset, DecodeBig32(total), kFirstEntrySize, size_);
    FlatMap seen(1024);
    Vec<Table> tables;
    for (uint64_t k = 0; k < n; ++k) {
      const FirstEntry e = FirstEntry::DecodeFrom(b_ + kFirstTableOffset + k * kFirstEntrySize);
      if (!Queriable(static_cast<uint8_t>(e.ch >> 8), static_cast<uint8_t>(e.ch))) continue;
      uint32_t fresh = static_cast<uint32_t>(tables.size());
      if (seen.Insert(uint32_t{e.ch} + 1, fresh) != fresh) continue;  // the first entry wins
      tables.push_back(Table{e.ch, e.addr, EntriesInFile(e.addr, e.num, kSecondEntrySize, size_)});
    }
    seen = FlatMap();

    // Tables that share entries with another (same start modulo the entry
    // size, overlapping) form clusters; every other table is expanded.
    Vec<uint32_t> order;
    for (uint32_t t = 0; t < tables.size(); ++t)
      if (tables[t].count > 0) order.push_back(t);
    auto end_of = [&](uint32_t t) { return tables[t].start + tables[t].count * kSecondEntrySize; };
    auto residue = [&](uint32_t t) { return tables[t].start % kSecondEntrySize; };
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t c) {
      return residue(a) != residue(c) ? residue(a) < residue(c) : tables[a].start < tables[c].start;
    });
    Vec<size_t> cluster_starts;  // clusters of order[], each up to the next start
    Vec<uint64_t> cluster_ends;
    size_t expanded = 0;
    for (size_t i = 0; i < order.size();) {
      uint64_t cluster_end = end_of(order[i]);
      size_t j = i + 1;
      while (j < order.size() && residue(order[j]) == residue(order[i]) &&
             tables[order[j]].start < cluster_end) {
        cluster_end = std::max(cluster_end, end_of(order[j]));
        ++j;
      }
      if (j == i + 1) expanded += tables[order[i]].count;
      cluster_starts.push_back(i);
      cluster_ends.push_back(cluster_end);
      i = j;
    }
    cluster_starts.push_back(order.size());
    size_t slots = 16;
    while (slots < expanded * 2) slots *= 2;
    d_->pair_slots_.assign(slots, CachedDictionary::PairSlot{0, CachedDictionary::kNoAnswer});
    expanded_.reserve(expanded);
    Vec<std::pair<uint64_t, Stored>> shared;
    for (size_t c = 0; c + 1 < cluster_starts.size(); ++c) {
      size_t i = cluster_starts[c], j = cluster_starts[c + 1];
      if (j == i + 1)
        Expand(tables[order[i]]);
      else
        IndexShared(tables, order, i, j, cluster_ends[c], &shared);
    }
    std::sort(shared.begin(), shared.end(),
              [](const std::pair<uint64_t, Stored>& a, const std::pair<uint64_t, Stored>& c) {
                return a.first < c.first;
              });
    d_->shared_keys_.reserve(shared.size());
    d_->shared_answers_.reserve(shared.size());
    shared_.reserve(shared.size());
    for (const auto& s : shared) {
      d_->shared_keys_.push_back(s.first);
      shared_.push_back(s.second);
    }
  }

  // Every pair of a table that shares no entry: the first entry per key wins.
  void Expand(const Table& t) {
    for (uint64_t j = 0; j < t.count; ++j) {
      const uint8_t* e = b_ + t.start + j * kSecondEntrySize;
      if (!Queriable(e[6], e[8])) continue;
      uint32_t pair = uint32_t{t.first} << 16 | uint32_t{e[6]} << 8 | e[8];
      Vec<CachedDictionary::PairSlot>& slots = d_->pair_slots_;
      size_t mask = slots.size() - 1, i = d_->Home(pair);
      while (slots[i].pair != 0 && slots[i].pair != pair) i = (i + 1) & mask;
      if (slots[i].pair == pair) continue;
      slots[i].pair = pair;
      expanded_.push_back(StoredOf(e, static_cast<uint32_t>(i)));
    }
  }

  // The entries of the cluster of tables order[begin..end) (one residue, their
  // union ending at cluster_end), each once, keyed for binary search.
  void IndexShared(const Vec<Table>& tables, const Vec<uint32_t>& order, size_t begin, size_t end,
                   uint64_t cluster_end, Vec<std::pair<uint64_t, Stored>>* out) {
    uint64_t start = tables[order[begin]].start;
    uint64_t residue = start % kSecondEntrySize;
    for (uint64_t p = start; p < cluster_end; p += kSecondEntrySize) {
      const uint8_t* e = b_ + p;
      if (!Queriable(e[6], e[8])) continue;
      uint64_t key = residue << 48 | uint64_t{e[6]} << 40 | uint64_t{e[8]} << 32 | p;
      out->emplace_back(key, StoredOf(e, 0));
    }
    for (size_t i = begin; i < end; ++i) {
      const Table& t = tables[order[i]];
      d_->shared_firsts_.Insert(uint32_t{t.first} + 1,
                                static_cast<uint32_t>(d_->shared_ranges_.size()));
      d_->shared_ranges_.push_back(
          CachedDictionary::Range{t.start, t.start + t.count * kSecondEntrySize});
    }
  }

  // The chain of the list at offset, parsed as a call parses it: '?' dropped,
  // '|' ends each word, the list ends at a 0 byte or at a word of 40 bytes or
  // more, and a last word without '|' is dropped. Positions parsed before are
  // linked, not parsed again.
  uint32_t Chain(uint32_t offset) {
    if (offset == kNotFound || offset == kNoWordList) return kEnd;
    uint32_t memo = heads_.Find(offset + 1);
    if (memo != FlatMap::kAbsent) return memo - 1;
    uint32_t head = kEnd, last = kEnd;
    uint64_t pos = Skip(offset, separator_runs_, IsSeparator);
    for (;;) {
      uint32_t node =
          pos < size_ ? nodes_at_.Find(static_cast<uint32_t>(pos) + 1) : FlatMap::kAbsent;
      if (node == FlatMap::kAbsent) {
        if (ByteAt(pos) == 0) break;
        char word[kMaxWordBytes + 1];
        size_t len = 0;
        uint8_t c;
        uint64_t at = pos;
        for (;;) {
          c = ByteAt(at);
          if (c == kIgnored) {
            at = Skip(at, ignored_runs_, IsIgnored);
            continue;
          }
          if (c == 0 || c == kWordEnd) break;
          word[len++] = static_cast<char>(c);
          ++at;
          if (len > kMaxWordBytes) break;
        }
        if (c != kWordEnd || len > kMaxWordBytes) break;
        // A word that ends with '|' lies inside the file, so pos < size_.
        node = static_cast<uint32_t>(nodes_.size());
        uint32_t gram = len < 4 ? 0 : DecodeBig32(reinterpret_cast<const uint8_t*>(word) + len - 4);
        nodes_.push_back(Parsed{WordAt(word, len), kEnd, gram});
        nodes_at_.Insert(static_cast<uint32_t>(pos) + 1, node);
        if (last == kEnd)
          head = node;
        else
          nodes_[last].next = node;
        last = node;
        pos = Skip(at + 1, separator_runs_, IsSeparator);
        continue;
      }
      if (last == kEnd)
        head = node;
      else
        nodes_[last].next = node;
      entries_.push_back(node);  // a join
      break;
    }
    heads_.Insert(offset + 1, head + 1);
    if (head != kEnd) entries_.push_back(head);
    return head;
  }

  // Where the word w[0..n) lies in word_bytes_, placed there on first sight.
  uint32_t WordAt(const char* w, size_t n) {
    uint32_t id = words_.Intern(w, n);
    if (id == word_at_.size()) {
      // A node has 30 bits for the place: a dictionary with more distinct
      // word bytes does not fit.
      if (word_store_.size() + n + 1 > CachedDictionary::Node::kWord) throw MemoryLimitExceeded(n);
      word_at_.push_back(static_cast<uint32_t>(word_store_.size()));
      word_store_.push_back(static_cast<char>(n));
      word_store_.append(w, n);
    }
    return word_at_[id];
  }

  const uint8_t* b_;
  uint64_t size_;
  CachedDictionary* d_;
  Vec<uint32_t> separator_runs_, ignored_runs_;  // start, end of each run, ascending
  FlatMap nodes_at_;                             // position + 1 -> node of the word starting there
  FlatMap heads_;          // list offset + 1 -> first node + 1 (0: empty list)
  Vec<uint32_t> entries_;  // the entry points, with repeats
  Vec<Stored> expanded_;   // the expanded pairs, in the order of the file
  Vec<Stored> shared_;     // the shared tables' entries, in the order of shared_keys_
  struct Parsed {
    uint32_t word;  // place in word_store_
    uint32_t next;  // kEnd
    uint32_t gram;
  };
  Vec<Parsed> nodes_;      // the entry's nodes while they are parsed
  WordTable words_;        // their distinct words, while they are parsed
  Vec<uint32_t> word_at_;  // word id -> place in word_store_
  Bytes word_store_;
};

std::shared_ptr<const CachedDictionary> CachedDictionary::Build(const uint8_t* bytes, uint64_t size,
                                                                size_t limit, size_t* kept_bytes) {
  if (limit < sizeof(CachedDictionary)) return nullptr;
  CallBudget budget(limit - sizeof(CachedDictionary), BudgetUse::kKept);
  try {
    std::shared_ptr<CachedDictionary> d = KeptEntry(new CachedDictionary);
    CachedDictionaryBuilder(bytes, size, d.get()).Run();
    d->indexed_ = true;
    *kept_bytes = budget.used() + sizeof(CachedDictionary);
    return d;
  } catch (const MemoryLimitExceeded&) {
    return nullptr;
  }
}

std::shared_ptr<const CachedDictionary> CachedDictionary::Unindexed() {
  CallBudget own;  // its empty indexes are not the call's memory either
  return KeptEntry<const CachedDictionary>(new CachedDictionary);
}

CachedDictionary::PairInfo CachedDictionary::Find(uint32_t pair) const {
  return FindFrom(pair, pair_slots_.empty() ? 0 : Home(pair));
}

CachedDictionary::PairInfo CachedDictionary::FindFrom(uint32_t pair, size_t home) const {
  if (!pair_slots_.empty()) {
    size_t mask = pair_slots_.size() - 1;
    for (size_t i = home;; i = (i + 1) & mask) {
      if (pair_slots_[i].pair == pair) return Unpack(pair_slots_[i].answer);
      if (pair_slots_[i].pair == 0) break;
    }
  }
  const PairInfo none = Unpack(kNoAnswer);
  if (shared_ranges_.empty()) return none;
  uint32_t r = shared_firsts_.Find((pair >> 16) + 1);
  if (r == FlatMap::kAbsent) return none;
  const Range& range = shared_ranges_[r];
  uint64_t prefix = (range.start % kSecondEntrySize) << 16 | (pair & 0xFFFF);
  auto it = std::lower_bound(shared_keys_.begin(), shared_keys_.end(), prefix << 32 | range.start);
  if (it == shared_keys_.end() || *it >> 32 != prefix || (*it & 0xFFFFFFFFu) >= range.end)
    return none;
  return Unpack(shared_answers_[static_cast<size_t>(it - shared_keys_.begin())]);
}

void CachedDictionary::FindAll(const uint32_t* pairs, size_t n, PairInfo* out) const {
  if (pair_slots_.empty()) {
    for (size_t k = 0; k < n; ++k) out[k] = Find(pairs[k]);
    return;
  }
  // A run is short enough for its homes to stay on the stack and its lines in
  // the first-level cache, long enough for its first lines to have arrived
  // when its first probe starts.
  constexpr size_t kRun = 128;
  const size_t mask = pair_slots_.size() - 1;
  size_t homes[kRun];
  for (size_t begin = 0; begin < n; begin += kRun) {
    const size_t end = std::min(n, begin + kRun);
    for (size_t k = begin; k < end; ++k) {
      size_t home = Home(pairs[k]);
      homes[k - begin] = home;
      PrefetchLine(&pair_slots_[home]);
      PrefetchLine(&pair_slots_[(home + 3) & mask]);
    }
    for (size_t k = begin; k < end; ++k) out[k] = FindFrom(pairs[k], homes[k - begin]);
  }
}

void CachedDictionary::PrefetchNode(uint32_t n) const { PrefetchLine(&nodes_[n]); }

void CachedDictionary::PrefetchWord(const Node& node) const {
  PrefetchLine(&word_store_[node.word()]);
}

std::string SegmentCached(const char* input, size_t len, const CachedDictionary& dict,
                          bool oneword) {
  // A short text's arrays, about 40 bytes a text byte in all, in one block.
  // Declared first, so that it outlives every container of the call.
  std::unique_ptr<CallArena> arena;
  if (len <= kShortText) arena.reset(new CallArena(len * kArenaBytesPerTextByte));
  const void* nul = std::memchr(input, 0, len);
  if (nul) len = static_cast<size_t>(static_cast<const char*>(nul) - input);
  Bytes text(input, len);  // owns the terminating 0 the walk looks ahead to
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text.c_str());
  const char* t = text.c_str();

  // The pairs in order of first sight; the chains of their lists in that order.
  // A short text's index has room for every pair to be distinct (at most one
  // per two text bytes), so it never grows on the way; a long text repeats its
  // pairs, and an index sized for all of them would be mostly empty slots that
  // each insert misses the cache on: it starts at about the distinct pairs of
  // prose and grows with them.
  FlatMap pairs_seen(len <= kShortText ? len / 2 : std::min<size_t>(len / 4, 1 << 16));
  Vec<uint32_t> firsts;               // where each distinct pair is first seen
  Vec<uint32_t> singles, pair_words;  // where the items of string1 and string2 stand
  firsts.reserve(len / 2);
  auto add_pair = [&](size_t i) {
    uint32_t fresh = static_cast<uint32_t>(firsts.size());
    if (pairs_seen.Insert(PairAt(s + i), fresh) != fresh) return;
    // Grown to the pairs the whole text would have, not at each doubling.
    if (pairs_seen.Full()) pairs_seen.Reserve(ProjectedPairs(fresh, i, len));
    firsts.push_back(static_cast<uint32_t>(i));
    if (oneword) singles.push_back(static_cast<uint32_t>(i));
  };
  if (oneword)
    WalkText(s, len, add_pair, [&](size_t i) { singles.push_back(static_cast<uint32_t>(i)); });
  else
    WalkTextPairs(s, len, add_pair);
  pairs_seen = FlatMap();

  // The pairs resolved together, in order, and the chain heads' lines asked
  // for as they are found, so that the misses overlap.
  Vec<CachedDictionary::PairInfo> infos(firsts.size());
  {
    Vec<uint32_t> keys(firsts.size());
    for (size_t k = 0; k < firsts.size(); ++k) keys[k] = PairAt(s + firsts[k]);
    dict.FindAll(keys.data(), keys.size(), infos.data());
  }
  Vec<uint32_t> heads;
  heads.reserve(firsts.size());
  pair_words.reserve(firsts.size());
  for (size_t k = 0; k < firsts.size(); ++k) {
    const CachedDictionary::PairInfo p = infos[k];
    if (p.word) pair_words.push_back(firsts[k]);
    if (p.head == CachedDictionary::kEnd) continue;
    dict.PrefetchNode(p.head);
    heads.push_back(p.head);
  }
  infos = Vec<CachedDictionary::PairInfo>();
  firsts = Vec<uint32_t>();

  // The words each list reaches that may occur in the text, in list order.
  // A node walked before starts a rest of a list that was replayed in full
  // already: it adds nothing. Walks meet only at entry points, so only those
  // are remembered.
  Bytes string3;
  if (!heads.empty()) {
    TextGrams grams(s, len);
    FlatMap walked(heads.size() * 2);
    Vec<uint32_t> candidates;                // nodes of distinct words, in order of first sight
    FlatMap candidate_of(heads.size() * 2);  // word offset + 1 -> index in candidates
    Vec<uint32_t> sequence, ends;            // indexes in candidates, list by list
    sequence.reserve(heads.size() * 2);
    ends.reserve(heads.size());
    for (uint32_t n : heads) {
      while (n != CachedDictionary::kEnd) {
        const CachedDictionary::Node& node = dict.node(n);
        if (node.entry()) {
          size_t before = walked.size();
          walked.Insert(n + 1, 0);
          if (walked.size() == before) break;
        }
        if (node.gram == 0 || grams.MayHold(node.gram)) {
          uint32_t fresh = static_cast<uint32_t>(candidates.size());
          uint32_t k = candidate_of.Insert(node.word() + 1, fresh);
          if (k == fresh) {
            candidates.push_back(n);
            dict.PrefetchWord(node);  // for the occurrence tests
          }
          sequence.push_back(k);
        }
        n = dict.next(n);
      }
      ends.push_back(static_cast<uint32_t>(sequence.size()));
    }
    walked = FlatMap();
    candidate_of = FlatMap();

    Vec<bool> occurs;
    if (!ShortTextOccurrences(dict, candidates, s, len, &occurs)) {
      WordTable words;  // ids follow candidates' order, the words being distinct
      words.Reserve(candidates.size());
      for (uint32_t c : candidates) {
        const CachedDictionary::Node& w = dict.node(c);
        words.Intern(dict.word_bytes(w), dict.word_length(w));
      }
      occurs = WordsInText(words, s, len);
    }
    // Only the words that occur are looked for in the growing list.
    if (!DirectFoundList(dict, candidates, occurs, sequence, ends, &string3))
      string3 = IndexedFoundList(dict, candidates, occurs, sequence, ends);
  }

  Bytes string2 = DistinctPairsList(t, pair_words);
  pair_words = Vec<uint32_t>();
  Bytes string1 = AppendAllIfAbsent(t, singles, 2);
  singles = Vec<uint32_t>();

  size_t size = string3.size() + string2.size() + string1.size();
  CallBudget::Charge(size);  // the result, until the caller takes it over
  std::string out;
  out.reserve(size);
  out.append(string3.data(), string3.size());
  out.append(string2.data(), string2.size());
  out.append(string1.data(), string1.size());
  CallBudget::Release(size);
  return out;
}

namespace {

// Reads the whole file of dict into *bytes (0xFF past its end, then
// kPadding more) and checks with a second fstat that it did not change
// meanwhile.
bool ReadStable(DictFile& dict, const FileStamp& stamp, std::vector<uint8_t>* bytes) {
  bytes->resize(static_cast<size_t>(dict.size()) + DictFile::kPadding, kPastEnd);
  dict.Read(0, static_cast<size_t>(dict.size()), bytes->data());
  FileStamp after;
  return StampOf(dict.descriptor(), &after) && after == stamp;
}

}  // namespace

std::string SegmentWithCache(DictCache& cache, const char* path, const char* text, size_t len,
                             DictFile& dict, bool oneword) {
  FileStamp stamp;
  if (!dict.Stamp(&stamp)) return Segment(text, len, dict, oneword);
  std::string made;
  const std::string_view key = CacheKeyView(path, &made);
  // The scan's entries are CachedDictionary (their kind's only type).
  auto entry = std::static_pointer_cast<const CachedDictionary>(cache.Find(key, stamp));
  if (!entry) {
    if (stamp.size != dict.size() || stamp.size + DictFile::kPadding > cache.limit() ||
        MayChangeUnseen(stamp, cache.Now()))
      return Segment(text, len, dict, oneword);
    std::vector<uint8_t> bytes;
    if (!ReadStable(dict, stamp, &bytes)) return Segment(text, len, dict, oneword);
    size_t kept = 0;
    entry = CachedDictionary::Build(bytes.data(), dict.size(), cache.limit(), &kept);
    bytes = std::vector<uint8_t>();
    if (!entry) {
      entry = CachedDictionary::Unindexed();
      kept = sizeof(CachedDictionary) + key.size();
    }
    cache.Put(std::string(key), stamp, entry, kept);
  }
  if (!entry->indexed()) return Segment(text, len, dict, oneword);
  return SegmentCached(text, len, *entry, oneword);
}

namespace {

// The scan's entry for path whose stamp one stat of path gives (*seen), or
// nullptr.
std::shared_ptr<const CachedDictionary> CurrentEntryAt(DictCache& cache, const char* path,
                                                       FileStamp* seen) {
  if (!StampOfPath(path, seen)) return nullptr;
  std::string made;
  // The scan's entries are CachedDictionary (their kind's only type).
  return std::static_pointer_cast<const CachedDictionary>(
      cache.FindIfCurrent(CacheKeyView(path, &made), *seen));
}

}  // namespace

bool SegmentFromCurrentEntry(DictCache& cache, const char* path, const char* text, size_t len,
                             bool oneword, std::string* out) {
  FileStamp seen;
  std::shared_ptr<const CachedDictionary> entry = CurrentEntryAt(cache, path, &seen);
  if (!entry || !entry->indexed() || seen.size < kFirstTableOffset) return false;
  *out = SegmentCached(text, len, *entry, oneword);
  return true;
}

bool SegmentWithCacheAt(DictCache& cache, const char* path, const char* text, size_t len,
                        bool oneword, std::string* out) {
  FileStamp seen;
  std::shared_ptr<const CachedDictionary> entry = CurrentEntryAt(cache, path, &seen);
  if (entry && entry->indexed()) {
    *out = SegmentCached(text, len, *entry, oneword);
    return true;
  }
  DictFile dict;
  if (!dict.Open(path)) return false;
  // An entry that says the file cannot be indexed was looked up already.
  *out = entry ? Segment(text, len, dict, oneword)
               : SegmentWithCache(cache, path, text, len, dict, oneword);
  return true;
}

}  // namespace halvok5
