// SPDX-License-Identifier: MIT
// Walking a dictionary file with the lookups' own rules (layout in
// ext/halvok5/dictionary.h): which pairs and words a text can reach, and every
// defect that hides or loses part of what the file holds.
//
// Reachable means: a first-level entry that begins inside the file, whose
// character has a lead byte of 0x80 or above and a trail byte other than 0
// (the scan looks up nothing else) and that is the first entry for its
// character; in its table, likewise, the first entry for each second
// character, unless it stores the not-found offset 0xFFFFFFFF. Bytes at or
// past the end of the file read as 0xFF, as for the reader.
//
// The walk visits each reachable pair once. A crafted file may hold about a
// billion of them in a few hundred kilobytes; the walk stays linear in that
// number, and word lists are read once per starting offset (lists that share
// their tail share the work), so it always ends.
#ifndef HALVOK5_DICT_WALKER_H_
#define HALVOK5_DICT_WALKER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dictionary.h"
#include "gbk_codec.h"

namespace halvok5 {

// Defects a walk reports. Problems first: the file holds something the
// reader never sees, or loses; then warnings: read as written, but nothing
// this tool writes.
enum class Defect : int {
  kHeaderCut = 0,      // shorter than 11 bytes: missing header bytes read as 0xFF
  kFirstTablePastEnd,  // the first-level table runs past the end of the file
  kFirstUnreachable,   // lead byte below 0x80 or trail byte 0: never looked up
  kFirstDuplicate,     // a first character listed again: the later entry is never reached
  kTableOffsetHigh,    // a second-level table at 2^31 or more
  kTablePastEnd,       // a second-level table runs past the end of the file
  kPairUnreachable,    // second character with lead below 0x80 or trail 0
  kPairDuplicate,      // a second character listed again in one table
  kPairDead,           // stores 0xFFFFFFFF: the pair counts as absent, flag included
  kListOffsetHigh,     // a word-list offset of 2^31 or more
  kListNoEnd,          // a list runs into the end of the file without a 0 byte
  kListLongWord,       // a word over 39 bytes: the rest of the list is lost
  kListFragment,       // bytes after the last '|' before the 0 byte: no word
  kListSplitChar,      // a word ends inside a double-byte character (a trail byte 0x7C)
  kHeaderForeign,      // warning: a header this tool did not write
  kNotGbkChar,         // warning: a table character that is no GBK code
  kPairEmpty,          // warning: flag 0 and no list: the entry adds nothing
  kListIgnoredBytes,   // warning: '?' bytes, which the reader drops
  kListEmptyWord,      // warning: an empty word ("||")
  kListOddWord,        // warning: a word with a space or control byte
};
constexpr int kDefectCount = 20;

bool IsProblem(Defect defect);
// Short description of the kind ("duplicate first character").
const char* DefectLabel(Defect defect);

// How the reader's walk through one word list ends.
enum class ListEnd {
  kZero,      // at a 0 byte right after a '|' (or at once)
  kFragment,  // at a 0 byte, dropping bytes not ended by '|'
  kLongWord,  // at a word of 40 bytes or more inside the file
  kPastEnd,   // past the end of the file, which reads as 0xFF
};

struct ListSummary {
  uint64_t words = 0;        // non-empty words, each as the reader returns it
  uint64_t empty_words = 0;
  uint64_t ignored = 0;      // '?' bytes dropped
  uint64_t split_words = 0;  // words that end in a lone lead byte
  uint64_t odd_words = 0;    // words with a space or control byte
  uint64_t longest = 0;      // bytes of the longest word
  ListEnd end = ListEnd::kZero;
  uint64_t end_pos = 0;      // position of the byte that ends the list
};

// Reads word lists as the lookups do, remembering what it read by offset.
// Not shared between threads; the dictionary must outlive it.
class ListReader {
 public:
  explicit ListReader(const DictFile& dict);

  // What the reader sees in the list at offset.
  const ListSummary& Summary(uint64_t offset);

  // Calls fn for each non-empty word of the list at offset, in list order.
  void ForEachWord(uint64_t offset, const std::function<void(const std::string&)>& fn);

 private:
  struct Node {
    std::string word;       // bytes read, '?' dropped
    bool terminal = false;  // no '|' ended the word: the list ends here
    ListEnd end = ListEnd::kZero;
    uint64_t next = 0;      // where the next word starts (not terminal)
    uint64_t stop = 0;      // position of the byte that ended this node
    uint64_t ignored = 0;
  };

  uint8_t Byte(uint64_t pos) const;
  // First position at or after pos that is not '?' (pos holds a '?').
  uint64_t SkipIgnored(uint64_t pos, uint64_t* count);
  uint32_t NodeAt(uint64_t pos);

  const DictFile& dict_;
  std::vector<Node> nodes_;
  std::vector<ListSummary> summaries_;
  std::vector<bool> summarised_;
  std::unordered_map<uint64_t, uint32_t> node_at_;
  bool runs_found_ = false;
  std::vector<std::pair<uint64_t, uint64_t>> runs_;  // long runs of '?': [begin, end)
};

// A pair a text can reach.
struct ReachedPair {
  uint16_t first = 0;     // lead byte << 8 | trail byte
  uint16_t second = 0;
  uint8_t flag = 0;       // as stored; nonzero: the pair is a word
  uint32_t list = 0;      // word-list offset; 1: no list
  uint64_t entry_pos = 0; // position of its second-level entry
};

struct WalkStats {
  uint64_t file_size = 0;
  std::array<uint8_t, 7> header{};
  bool our_header = false;   // magic "HLVK"
  uint32_t format = 0;       // version in our header (bytes 4..6)
  uint32_t word_total = 0;
  uint64_t first_entries = 0;  // first-level entries that begin inside the file
  uint64_t first_chars = 0;    // first-level entries a text can reach
  uint64_t table_bytes = 0;    // bytes of their second-level tables inside the file,
                               // once per table offset
  uint64_t pairs = 0;          // pairs a text can reach
  uint64_t pair_words = 0;     // among them, pairs that are words
  uint64_t list_pairs = 0;     // among them, pairs with a word list
  uint64_t lists = 0;          // distinct word lists they reach
  uint64_t list_words = 0;     // words in those lists
  uint64_t list_bytes = 0;     // bytes of those lists up to the byte that ends each
  uint64_t longest_list = 0;   // words in the longest list
  uint32_t longest_list_pair = 0;
  uint64_t longest_word = 0;   // bytes of the longest listed word
  uint64_t problems = 0;
  uint64_t warnings = 0;
  std::array<uint64_t, kDefectCount> defects{};
};

class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;
  // Each reachable pair once, in lookup order (first-level table order, then
  // second-level table order).
  virtual void OnPair(const ReachedPair& pair);
  // Whether OnDefect wants the message for the next defect of this kind
  // (building messages for a file with millions of defects costs time).
  virtual bool WantsDetail(Defect defect);
  // One defect at a file position; what names the entry or list at fault,
  // empty when WantsDetail said no.
  virtual void OnDefect(Defect defect, uint64_t pos, const std::string& what);
};

class DictWalker {
 public:
  // The walk reads dict through its pointer when it is loaded whole (fast),
  // through pread otherwise.
  explicit DictWalker(const DictFile& dict);

  // Walks the file once, filling stats(). visitor may be null.
  void Walk(WalkVisitor* visitor);

  const WalkStats& stats() const { return stats_; }
  ListReader& lists() { return lists_; }

  // A character for messages: the character in UTF-8 and its GBK bytes in hex
  // ("X (D6 D0)"), or "bytes D6 20" when they are no GBK character.
  std::string ShowChar(uint16_t ch);

 private:
  template <class What>
  void Report(WalkVisitor* v, Defect d, uint64_t pos, What&& what);
  void WalkTable(WalkVisitor* v, uint16_t first, uint64_t first_pos, uint64_t addr, uint64_t num);
  void WalkList(WalkVisitor* v, uint32_t pair, uint64_t entry_pos, uint64_t offset);

  const DictFile& dict_;
  ListReader lists_;
  GbkCodec codec_;
  WalkStats stats_;
  std::vector<uint32_t> second_seen_;  // stamp per second character
  uint32_t stamp_ = 0;
  std::unordered_set<uint64_t> lists_seen_;
  std::unordered_set<uint64_t> tables_seen_;
};

}  // namespace halvok5

#endif  // HALVOK5_DICT_WALKER_H_
