// SPDX-License-Identifier: MIT
// The scan walks the text once, collecting its distinct pairs in order of
// first sight, which are then looked up in the dictionary all together. In
// that order they fill the lists of characters and of pair words and record,
// in order of discovery, the word lists the pairs open. Those lists are
// parsed, the words of all of them are looked for in the text with one more
// walk over it, and the lists are then replayed in order against the list of
// words found.
//
// A pair met again needs no work: its character and its pair entry are already
// in their lists, and every word of its list that occurs in the text was added
// to the words found when the list was first read (a word not added then either
// does not occur in the text or already occurred in the words found, which only
// grow). For the same reason a list, or the rest of a list, that was replayed
// before (two pairs may share a list, and lists may overlap in the file) adds
// nothing and is not replayed again.
#include "segmenter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dictionary_tables.h"
#include "flat_hash.h"
#include "seeded_hash.h"
#include "found_list.h"
#include "item_list.h"
#include "prefetch.h"
#include "text_walk.h"
#include "word_index.h"
#include "word_lists.h"

namespace halvok5 {
namespace {

// The distinct pairs of a text, as a set of their keys alone (4 bytes a
// slot), so that a long text's set stays half the size of a map with values
// and mostly within a core's own cache. Slots come in buckets of four, which
// one comparison tests together, so that a pair met again is mostly told at
// its first bucket without a branch on each slot; a bucket is picked by the
// process's keyed hash, and one with no room passes its pairs on to the next.
// 0 marks an empty slot (no pair is 0: its lead bytes are not). When it
// fills, it grows to hold the distinct pairs the whole text would have at
// the rate seen so far, so that a text of ever new pairs (random ones) moves
// its keys once or twice, not once for each doubling.
class PairSet {
 public:
  // expected: the distinct pairs to make room for; text: the text's bytes.
  PairSet(size_t expected, size_t text) : keys_(&ProcessHashKeys()), text_(text) {
    slots_.assign(HashSlotsFor(expected), 0);
    mask_ = slots_.size() / kBucket - 1;
  }
  // Adds pair, found at text byte at; whether it was new. REQUIRES: pair != 0.
  bool Add(uint32_t pair, size_t at) {
    const uint64_t h = HashKey32(pair, *keys_);
    for (size_t b = h & mask_;; b = (b + 1) & mask_) {
      uint32_t* bucket = &slots_[b * kBucket];
      if (Matches(bucket, pair)) return false;
      const unsigned empty = Matches(bucket, 0);
      if (empty == 0) continue;
      if (HashSlotsFull(size_, slots_.size())) {
        Grow(at);
        Put(pair, h);
      } else {
        bucket[LowestBit(empty)] = pair;
      }
      ++size_;
      return true;
    }
  }

 private:
  static constexpr size_t kBucket = 4;

  // Bit k set iff bucket[k] == key, for k < kBucket.
  static unsigned Matches(const uint32_t* bucket, uint32_t key) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bucket));
    const __m128i eq = _mm_cmpeq_epi32(v, _mm_set1_epi32(static_cast<int>(key)));
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(eq)));
#else
    unsigned bits = 0;
    for (size_t k = 0; k < kBucket; ++k) bits |= unsigned{bucket[k] == key} << k;
    return bits;
#endif
  }

  // Puts a key not in the set (hash: h) in the first slot free for it.
  void Put(uint32_t key, uint64_t h) {
    for (size_t b = h & mask_;; b = (b + 1) & mask_) {
      uint32_t* bucket = &slots_[b * kBucket];
      if (const unsigned empty = Matches(bucket, 0)) {
        bucket[LowestBit(empty)] = key;
        return;
      }
    }
  }

  // Room for at least twice the keys, and for those the text would have in
  // all if the rest of it brought new ones as the bytes before at did
  // (a text has at most one pair for every two bytes).
  HALVOK5_NOINLINE void Grow(size_t at) {
    FilledVec<uint32_t> old(
        std::max(slots_.size() * 2, HashSlotsFor(ProjectedPairs(size_, at, text_))), 0);
    old.swap(slots_);
    mask_ = slots_.size() / kBucket - 1;
    for (uint32_t key : old)
      if (key != 0) Put(key, HashKey32(key, *keys_));
  }

  const HashKeys* keys_;
  size_t text_;
  FilledVec<uint32_t> slots_;  // buckets of kBucket slots; a power of two of them
  size_t mask_ = 0;            // the buckets' number - 1
  size_t size_ = 0;
};

// For every word of words, whether it occurs in the text: the matcher's
// verdict where it gave one, WordsInText for the rest (on the matcher's gram
// places, not gathered again).
Vec<bool> WordsLeftUndecided(const WordTable& words, const WordLists& lists,
                             const TextMatcher& matcher, const uint8_t* text, size_t n) {
  Vec<bool> in_text(words.size(), false);
  WordTable undecided;
  Vec<uint32_t> ids;
  for (uint32_t id = 0; id < words.size(); ++id) {
    if (lists.present(id)) {
      in_text[id] = true;
    } else {
      undecided.Intern(words.bytes(id), words.length(id));
      ids.push_back(id);
    }
  }
  if (ids.empty()) return in_text;
  Vec<bool> found = WordsInText(undecided, text, n, matcher.grams());
  for (uint32_t k = 0; k < ids.size(); ++k) in_text[ids[k]] = found[k];
  return in_text;
}

// Lists prose reaches in jieba's dictionary take about 130 bytes each: a
// read at a list takes in the lists that follow it less than kScanReadGapBytes
// apart, and kListBytes past the last of them.
constexpr uint64_t kListBytes = 1024;
constexpr uint64_t kListsReadMost = 64 << 10;

// How many bytes a read at each list of by_offset (offset << 32 | number,
// ascending, offsets distinct) should take, asked for k = 0, 1, 2, ... in
// turn: the run of lists from k on, each less than kScanReadGapBytes past the one
// before, and kListBytes more; kListsReadMost when that is more. The run's end only
// moves forward, so all the answers together cost one pass over the lists.
class ListsReach {
 public:
  explicit ListsReach(const Vec<uint64_t>& by_offset) : by_offset_(by_offset) {}
  size_t At(size_t k) {
    if (last_ < k) last_ = k;
    const uint64_t start = by_offset_[k] >> 32;
    while (last_ + 1 < by_offset_.size()) {
      const uint64_t here = by_offset_[last_] >> 32, next = by_offset_[last_ + 1] >> 32;
      if (next - here >= kScanReadGapBytes) break;
      if (next + kListBytes - start > kListsReadMost) return kListsReadMost;
      ++last_;
    }
    const uint64_t end = (by_offset_[last_] >> 32) + kListBytes;
    return static_cast<size_t>(std::min(end - start, kListsReadMost));
  }

 private:
  const Vec<uint64_t>& by_offset_;
  size_t last_ = 0;
};

// The words the lists contribute, in order: for each list, its words that occur
// in the text and did not occur in the words found before that list was read.
Bytes CollectListWords(DictFile& dict, const Vec<uint32_t>& offsets, const uint8_t* text,
                       size_t n) {
  // A short text settles most words as they are read, so that only the few
  // that occur in it (and the few it cannot settle at once) are kept.
  std::unique_ptr<TextMatcher> matcher;
  if (n <= TextMatcher::kMaxText) matcher.reset(new TextMatcher(text, n));
  // The lists prose reaches in jieba's dictionary hold five words or more
  // each; the room made ahead stays small beside a long text's own memory
  // whatever its lists hold.
  WordTable words;
  words.Reserve(matcher ? offsets.size() / 4 : std::min<size_t>(offsets.size() * 6, 1u << 16));
  WordLists lists(dict, &words, matcher.get());
  // Parsed in the order of their offsets; replayed below in the order found.
  Vec<uint64_t> by_offset(offsets.size());
  for (uint32_t k = 0; k < offsets.size(); ++k) by_offset[k] = uint64_t{offsets[k]} << 32 | k;
  std::sort(by_offset.begin(), by_offset.end());
  Vec<uint32_t> heads(offsets.size());
  ListsReach reach(by_offset);
  for (size_t k = 0; k < by_offset.size(); ++k) {
    lists.ReadAhead(reach.At(k));
    heads[static_cast<uint32_t>(by_offset[k])] = lists.Add(by_offset[k] >> 32);
  }
  by_offset = Vec<uint64_t>();
  lists.DoneAdding();
  // The lists are read: what follows needs the call's memory more than the copy.
  dict.DropHead();
  if (words.size() == 0) return Bytes();

  Vec<bool> in_text =
      matcher ? WordsLeftUndecided(words, lists, *matcher, text, n) : WordsInText(words, text, n);
  matcher.reset();
  FoundList found(words, in_text);
  Vec<bool> replayed(lists.size(), false);
  for (uint32_t node : heads) {
    size_t before = found.bytes().size();
    for (; node != WordLists::kEnd && !replayed[node]; node = lists.next(node)) {
      replayed[node] = true;
      uint32_t id = lists.word(node);
      // Words added from this same list are not tested against each other.
      if (id < words.size() && in_text[id] && !found.Contains(id))
        found.Add(words.bytes(id), words.length(id));
    }
    if (found.bytes().size() != before) found.Commit();
  }
  return found.Take();
}

}  // namespace

std::string Segment(const char* input, size_t len, DictFile& dict, bool oneword, ReadMode mode) {
  const void* nul = std::memchr(input, 0, len);
  if (nul) len = static_cast<size_t>(static_cast<const char*>(nul) - input);
  // Every read below stays inside input[0..len): the text is not copied.
  const uint8_t* s = reinterpret_cast<const uint8_t*>(input);
  const char* t = input;

  // The one walk: the distinct pairs in order of first sight (texts repeat
  // their pairs: the index starts at about the distinct pairs of prose, one
  // for every four or five bytes up to 20 KB, one for every twelve at 200 KB,
  // and grows with them)
  // and, with oneword, the characters that start no pair, each with the
  // number of distinct pairs seen before it, so that the characters of both
  // kinds can be listed in the order of the text.
  struct Single {
    size_t pairs_before;
    size_t at;
  };
  PairSet pair_index(std::min<size_t>(std::min(len / 4, 2048 + len / 16), 1 << 16), len);
  Vec<uint32_t> distinct;
  Vec<Single> singles;
  // Inlined: a call for each pair cost 10% at 2 MB.
  auto add_pair = [&](size_t i) HALVOK5_ALWAYS_INLINE {
    uint32_t pair = PairAt(s + i);
    if (pair_index.Add(pair, i)) distinct.push_back(pair);
  };
  if (oneword) {
    WalkText(s, len, add_pair, [&](size_t i) { singles.push_back(Single{distinct.size(), i}); });
  } else {
    WalkTextPairs(s, len, add_pair);
  }
  pair_index = PairSet(0, 0);

  if (mode == ReadMode::kWhole) {
    dict.LoadWhole();
  } else if (mode == ReadMode::kAuto && !distinct.empty()) {
    // The segmentation section after the word lists is never read here.
    uint64_t end = dict.ScanEnd();
    if (ShouldReadWhole(end, len)) dict.LoadHead(end);
  }
  FilledVec<PairEntry> entries = ResolvePairs(dict, distinct);

  // The lists, in the order of the text: a pair met again adds nothing, so
  // each distinct pair is taken at its first sight.
  // Prose holds about one distinct character for every few pairs, and one
  // pair word and one word list for every three pairs up to 2 KB, every four
  // at 20 KB, every six at 200 KB and every eight or nine at 2 MB: indexes
  // sized for more would mostly cost their memory's first touch and misses.
  const size_t few = distinct.size() / 4, fewer = 512 + distinct.size() / 8;
  ItemList string1(2, oneword ? few : 0), string2(4, std::min(few, fewer));
  FlatMap lists_seen(std::min(2 * few, fewer));
  Vec<uint32_t> list_offsets;
  size_t next_single = 0;
  for (uint32_t k = 0; k < distinct.size(); ++k) {
    const char pair[4] = {static_cast<char>(distinct[k] >> 24),
                          static_cast<char>(distinct[k] >> 16), static_cast<char>(distinct[k] >> 8),
                          static_cast<char>(distinct[k])};
    if (oneword) {
      for (; next_single < singles.size() && singles[next_single].pairs_before <= k; ++next_single)
        string1.AppendIfAbsent(t + singles[next_single].at);
      string1.AppendIfAbsent(pair);
    }
    const PairEntry& p = entries[k];
    if (p.list == kNotFound) continue;
    if (p.flag != 0) string2.AppendIfAbsent(pair);
    uint32_t fresh = static_cast<uint32_t>(list_offsets.size());
    // p.list is never kNotFound here, so p.list + 1 is never 0.
    if (p.list != kNoWordList && lists_seen.Insert(p.list + 1, fresh) == fresh)
      list_offsets.push_back(p.list);
  }
  for (; next_single < singles.size(); ++next_single)
    string1.AppendIfAbsent(t + singles[next_single].at);
  singles = Vec<Single>();
  Bytes string3 = CollectListWords(dict, list_offsets, s, len);

  size_t size = string3.size() + string2.bytes().size() + (oneword ? string1.bytes().size() : 0);
  CallBudget::Charge(size);  // the result, until the caller takes it over
  std::string out;
  out.reserve(size);
  out.append(string3.data(), string3.size());
  out.append(string2.bytes().data(), string2.bytes().size());
  if (oneword) out.append(string1.bytes().data(), string1.bytes().size());
  CallBudget::Release(size);
  return out;
}

}  // namespace halvok5
