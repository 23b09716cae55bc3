// SPDX-License-Identifier: MIT
// Segmentation from a dictionary's derived data, kept between calls.
//
// A CachedDictionary is built once from all bytes of one version of a file:
//   - every pair the dictionary can answer, resolved as a call resolves it
//     (the first matching first-level entry, then the first matching entry of
//     its second-level table), with its word flag and word-list offset;
//   - every word list those pairs name, parsed once into chains of interned
//     words (a node per position where a word starts: its word and the node
//     where the rest of the list begins), so lists that overlap share nodes.
// Second-level tables that share entries with another (damaged files) are not
// expanded pair by pair: their entries are indexed once, sorted by key and
// position, and a pair of theirs is found by binary search.
//
// Build: linear in the file (runs of '|' and '?' are measured once, so a list
// that starts inside one does not scan it again; the entries of shared tables
// are sorted, m log m in their number), memory a small multiple of the file,
// counted against a limit. A call then costs its text and the chains it
// reaches: one lookup per distinct pair, a walk over the chains of its lists
// (each node once), and the byte-substring tests of the words reached whose
// last four bytes occur in the text.
//
// A call that finds the CPU caches cold pays for each memory line it reads,
// so the entry is laid out to need few and the call asks for them together:
// a pair's answer sits beside its key, eight slots a line; a node is eight
// bytes and a chain's nodes follow one another; a word's length byte and
// bytes lie together; the large arrays sit on huge pages (the entry is built
// on a budget for kept data, budget.h). The
// call looks up the text's distinct pairs together, asking for a run's slot
// lines before it probes any (a probe's branch on a line still on its way
// would hold back the loads after it), asks for each chain head's node as
// its pair is resolved and for each candidate word's bytes during the chain
// walk, before it reads them, and takes a short text's arrays from one
// block (CallArena) rather than from the C library's free lists.
#ifndef HALVOK5_CACHED_SEGMENTER_H_
#define HALVOK5_CACHED_SEGMENTER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "budget.h"
#include "dict_cache.h"
#include "dictionary.h"
#include "flat_hash.h"
#include "found_list.h"
#include "seeded_hash.h"
#include "word_index.h"

namespace halvok5 {

class CachedDictionary : public CacheItem {
 public:
  static constexpr uint32_t kEnd = 0xFFFFFFFFu;

  // What a call takes from one pair: whether its word flag is set, and the
  // first node of its list's chain (kEnd when the list holds no word). A
  // pair the dictionary does not hold, or holds without a list, has neither.
  struct PairInfo {
    bool word;
    uint32_t head;
  };

  // Builds from bytes[0..size) (the file as read; bytes[size..size + 16)
  // must be 0xFF) with at most limit bytes of memory, counted on a budget of
  // its own, never the calling thread's. Returns nullptr when it would take
  // more (so also for more than 2^31 - 2 chain nodes or 1 GB of distinct
  // word bytes); *kept_bytes is the memory the result keeps. The result is freed
  // outside any call's budget too, on whichever thread drops it last.
  static std::shared_ptr<const CachedDictionary> Build(const uint8_t* bytes, uint64_t size,
                                                       size_t limit, size_t* kept_bytes);

  // An entry that says the file cannot be indexed within the limit: calls on
  // it run as without the cache.
  static std::shared_ptr<const CachedDictionary> Unindexed();

  bool indexed() const { return indexed_; }

  // The pair lead1 << 24 | trail1 << 16 | lead2 << 8 | trail2 as a text meets
  // it. REQUIRES: pair != 0.
  PairInfo Find(uint32_t pair) const;
  // out[k] = Find(pairs[k]) for k < n. The slots' lines of a run of pairs are
  // asked for before any of them is probed: a probe's branch on a line still
  // on its way would otherwise hold back the loads of the probes after it.
  void FindAll(const uint32_t* pairs, size_t n, PairInfo* out) const;

  // A node of a list's chain, eight bytes: the word's last four bytes
  // big-endian (0 when it is shorter: the bytes a call tests first), and in
  // meta where the word lies in the entry's word store (one place per
  // distinct word, so equal words have equal places), whether a walk may
  // enter the node other than from the one before it (it heads a list or
  // another list's chain joins there), and whether the chain goes on
  // elsewhere than at the next node, or ends.
  struct Node {
    static constexpr uint32_t kEntry = 0x80000000u, kStop = 0x40000000u, kWord = 0x3FFFFFFFu;
    uint32_t gram;
    uint32_t meta;
    bool entry() const { return (meta & kEntry) != 0; }
    uint32_t word() const { return meta & kWord; }
  };
  const Node& node(uint32_t n) const { return nodes_[n]; }
  // The node after n on its chain, or kEnd.
  uint32_t next(uint32_t n) const {
    if (!(nodes_[n].meta & Node::kStop)) return n + 1;
    uint32_t to = joins_.Find(n + 1);
    return to == FlatMap::kAbsent ? kEnd : to - 1;
  }
  // Asks for the memory line node(n) reads.
  void PrefetchNode(uint32_t n) const;
  // The bytes of a node's word, and their number.
  const char* word_bytes(const Node& node) const { return &word_store_[node.word() + 1]; }
  size_t word_length(const Node& node) const {
    return static_cast<uint8_t>(word_store_[node.word()]);
  }
  // Asks for the memory line of a node's word.
  void PrefetchWord(const Node& node) const;

 private:
  friend class CachedDictionaryBuilder;
  CachedDictionary() = default;

  // A PairInfo in 32 bits: the word flag in bit 31, the head below it
  // (kNoChain for kEnd). Unheld pairs read as kNoAnswer.
  static constexpr uint32_t kWordBit = 0x80000000u, kNoChain = 0x7FFFFFFFu;
  static constexpr uint32_t kNoAnswer = kNoChain;
  static uint32_t Pack(bool word, uint32_t head) {
    return (word ? kWordBit : 0) | (head == kEnd ? kNoChain : head);
  }
  static PairInfo Unpack(uint32_t v) {
    uint32_t head = v & kNoChain;
    return PairInfo{(v & kWordBit) != 0, head == kNoChain ? kEnd : head};
  }
  // A pair of a table that shares no entry with its packed answer, eight to
  // a line; pair 0 marks an empty slot.
  struct PairSlot {
    uint32_t pair;
    uint32_t answer;
  };
  size_t Home(uint32_t pair) const { return HashKey32(pair, *keys_) & (pair_slots_.size() - 1); }
  // Find(pair) with its probe started at home == Home(pair).
  PairInfo FindFrom(uint32_t pair, size_t home) const;

  bool indexed_ = false;
  const HashKeys* keys_ = &ProcessHashKeys();
  // Open addressing by the process's keyed hash, linear probing, a power of
  // two slots at most half full (a miss usually reads one line).
  Vec<PairSlot> pair_slots_;
  FlatMap shared_firsts_;  // first character + 1 -> index in shared_ranges_
  struct Range {
    uint64_t start, end;  // entries at start, start + 9, ... below end
  };
  Vec<Range> shared_ranges_;
  Vec<uint64_t> shared_keys_;     // start % 9 << 48 | second character << 32 | position, sorted
  Vec<uint32_t> shared_answers_;  // packed, in the order of shared_keys_
  Vec<Node> nodes_;
  FlatMap joins_;         // node + 1 -> next node + 1, where a chain goes on elsewhere
  Vec<char> word_store_;  // each distinct word: its length byte, then its bytes
};

// Segments text[0..len) against a cached dictionary: the same bytes as
// Segment gives on the file the entry was built from. The call's working
// memory counts against the thread's CallBudget. REQUIRES: dict.indexed().
std::string SegmentCached(const char* text, size_t len, const CachedDictionary& dict, bool oneword);

// The call with the cache on: answers from the cache's entry for path when
// the file opened as dict is still the version it was built from, otherwise
// builds one from dict (read whole) and keeps it, unless the file is larger
// than the cache's limit, changed within kSettleSeconds, or changes while it
// is read; those calls, and files that cannot be examined, run Segment.
std::string SegmentWithCache(DictCache& cache, const char* path, const char* text, size_t len,
                             DictFile& dict, bool oneword);

// As SegmentWithCache for the file at path, which it opens only when needed:
// while one stat of path gives the stamp of a kept, indexed entry, the call
// answers from it and opens nothing (a file changed in any way, its mode or
// owner too, has another stamp). False, *out untouched, when the call must
// open the file and cannot, or it is no regular file.
bool SegmentWithCacheAt(DictCache& cache, const char* path, const char* text, size_t len,
                        bool oneword, std::string* out);

// The answer from the kept, indexed entry whose stamp one stat of path
// gives, opening nothing. False (*out untouched) when there is none, or the
// file is shorter than the dictionary's header (the caller opens it and says
// so).
bool SegmentFromCurrentEntry(DictCache& cache, const char* path, const char* text, size_t len,
                             bool oneword, std::string* out);

}  // namespace halvok5

#endif  // HALVOK5_CACHED_SEGMENTER_H_
