// SPDX-License-Identifier: MIT
// Word lists as one call reads them: parsed into shared chains of words, so
// that lists which overlap in the file are parsed once. The byte rules: '?' is
// dropped wherever it stands, '|' ends each word, the list ends at a 0 byte or
// at a word of 40 bytes or more, and a last word without '|' is dropped.
//
// Cost: every byte of the lists reached is parsed a bounded number of times
// (runs of '|' and '?' once, however many lists start inside them). Memory:
// 8 bytes per word read, plus the words kept.
#ifndef HALVOK5_WORD_LISTS_H_
#define HALVOK5_WORD_LISTS_H_

#include <cstdint>
#include <deque>
#include <map>

#include "budget.h"
#include "dictionary.h"
#include "flat_hash.h"
#include "word_index.h"
#include "word_table.h"

namespace halvok5 {

// Ends of runs of bytes of one kind, remembered so that a run is scanned once
// however often it is entered. Only runs of kMinRun bytes or more are kept.
class RunEnds {
 public:
  static constexpr uint64_t kMinRun = 16;
  // The first position at or after pos whose byte fails in_run. held(p,
  // &count) gives the bytes from p on that are in memory (as byte_at gives
  // them) and their count, or nullptr: those are scanned in place.
  template <typename ByteAt, typename Held, typename InRun>
  uint64_t Skip(uint64_t pos, ByteAt byte_at, Held held, InRun in_run);

 private:
  std::map<uint64_t, uint64_t, std::less<uint64_t>,
           BudgetAllocator<std::pair<const uint64_t, uint64_t>>>
      runs_;  // start -> end of scanned stretches, disjoint
};

// Word lists as chains of nodes. A node stands for the list as read from one
// position: its first word and the node where the rest begins. Positions are
// the first bytes of words, after any '|' and '?' bytes, so the list read from
// a position is the same whichever list reached it.
class WordLists {
 public:
  static constexpr uint32_t kEnd = 0xFFFFFFFFu;
  static constexpr uint32_t kNoWord = 0xFFFFFFFFu;
  // A word that does not occur in the text (known only with a matcher).
  static constexpr uint32_t kAbsentWord = 0xFFFFFFFEu;

  // Words go to words; with a matcher, only those it does not find absent
  // from the text (the others become kAbsentWord).
  WordLists(DictFile& dict, WordTable* words, TextMatcher* matcher = nullptr)
      : reader_(dict, kListWindow), size_(dict.size()), words_(words), matcher_(matcher) {}

  // Parses the list at offset ('?' dropped, '|' ends each word, the list ends
  // at a 0 byte or at a word of 40 bytes or more, a last word without '|' is
  // dropped) and returns its first node, or kEnd for an empty list. Parts read
  // before are linked, not read again. REQUIRES: offsets come in ascending
  // order (so the file is read front to back).
  uint32_t Add(uint64_t offset);

  // The next read of the file away from the bytes held takes at least bytes
  // (WindowedReader::ReadAhead): how far the lists to be added next reach.
  void ReadAhead(size_t bytes) { reader_.ReadAhead(bytes); }

  // Frees what only Add needs; no list may be added after.
  void DoneAdding() {
    pos_ = Column();
    last_found_ = kEnd;
    separator_runs_ = RunEnds();
    ignored_runs_ = RunEnds();
  }

  size_t size() const { return word_.size(); }
  // The word id of node (kNoWord: the list ends there without a word;
  // kAbsentWord: a word not in the text).
  uint32_t word(uint32_t node) const { return word_[node]; }
  // The node after node, or kEnd.
  uint32_t next(uint32_t node) const {
    if (!(chain_end_[node >> 6] >> (node & 63) & 1)) return node + 1;
    uint32_t to = link_.Find(node + 1);
    return to == FlatMap::kAbsent ? kEnd : to;
  }
  // Whether the matcher found word id present (false: undecided, or no matcher).
  bool present(uint32_t id) const { return id < settled_.size() && settled_[id]; }

 private:
  using Column = std::deque<uint32_t, BudgetAllocator<uint32_t>>;
  // The most one read of the lists takes.
  static constexpr size_t kListWindow = 64 << 10;

  // The first position at or after pos whose byte is neither '|' nor '?'.
  uint64_t SkipSeparators(uint64_t pos);
  uint8_t Byte(uint64_t pos) { return reader_.ByteAt(pos); }
  // The node that starts at pos, or kEnd. REQUIRES: pos <= frontier_.
  uint32_t NodeAt(uint64_t pos);
  // Ends the chain at node, continuing at next (kEnd: the list ends).
  void EndChain(uint32_t node, uint32_t next);

  WindowedReader reader_;
  uint64_t size_;  // of the file; below 2^31, so positions fit 32 bits
  WordTable* words_;
  TextMatcher* matcher_;
  Vec<uint8_t> settled_;  // word id -> the matcher found it present
  Column word_;           // node -> word id
  Column
      pos_;  // node -> position, non-decreasing; a node no chain can enter repeats the one before
  Vec<uint64_t> chain_end_;     // bit per node: the chain does not go on at node + 1
  FlatMap link_;                // chain-end node + 1 -> the node it goes on at
  uint32_t last_found_ = kEnd;  // the node NodeAt found last
  bool any_ = false;            // some node can be entered
  uint64_t frontier_ = 0;       // the last position of a node that can be entered
  RunEnds separator_runs_, ignored_runs_;
};

}  // namespace halvok5

#endif  // HALVOK5_WORD_LISTS_H_
