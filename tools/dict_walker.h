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
// Cost: every walk reads each byte of the file a bounded number of times and
// keeps its memory within a small multiple of the file's size, whatever the
// file holds (measured on crafted 8 MiB files: 13 to 21 MB; 78 MB for tables
// that cover the whole file at all nine offsets modulo 9). A crafted file of
// a few hundred kilobytes can make about two billion pairs reachable
// (thousands of first characters sharing, or overlapping, one table of 65535
// entries): each second-level entry is decoded once per offset modulo 9 it is
// read at, and the counts of every table are answered from those decodings (a
// Fenwick tree over first occurrences, O(log n) per entry). Word lists are
// read once per chain of words: lists that share their tail, or that start
// inside another list, share the work.
#ifndef HALVOK5_DICT_WALKER_H_
#define HALVOK5_DICT_WALKER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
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
  uint32_t words = 0;  // non-empty words, each as the reader returns it
  uint32_t empty_words = 0;
  uint32_t ignored = 0;      // '?' bytes dropped
  uint32_t split_words = 0;  // words that end in a lone lead byte
  uint32_t odd_words = 0;    // words with a space or control byte
  uint32_t end_pos = 0;      // position of the byte that ends the list
  uint8_t longest = 0;       // bytes of the longest word
  ListEnd end = ListEnd::kZero;
};

// Reads word lists as the lookups do. Not shared between threads; the
// dictionary must outlive it.
class ListReader {
 public:
  explicit ListReader(const DictFile& dict);

  // Reads the lists at these offsets (inside the file), each chain of words
  // once: taken in decreasing order, a list stops where the next larger one
  // started its run of whole words, and borrows the rest of its summary.
  void Prepare(std::vector<uint64_t> offsets);

  // What the reader sees in the list at offset: prepared, or read now (cost:
  // the length of the list).
  ListSummary Summary(uint64_t offset);

  // Calls fn for each non-empty word of the list at offset, in list order.
  void ForEachWord(uint64_t offset, const std::function<void(const std::string&)>& fn);

  // As ForEachWord, but stops at a word an earlier call of this method passed
  // (the rest of this list was given there) and returns its position; returns
  // kNoJoin when the list ended first.
  static constexpr uint64_t kNoJoin = UINT64_MAX;
  uint64_t ForEachNewWord(uint64_t offset, const std::function<void(const std::string&)>& fn);

  // Bytes examined so far (a run of '?' skipped in one step counts once): the
  // work, for tests of the bound.
  uint64_t bytes_read() const { return bytes_read_; }

 private:
  struct Word {
    bool terminal = false;  // no '|' ended the word: the list ends here
    ListEnd end = ListEnd::kZero;
    uint64_t next = 0;  // where the next word starts (not terminal)
    uint64_t stop = 0;  // position of the byte that ended this word
    uint64_t ignored = 0;
  };

  uint8_t Byte(uint64_t pos) const;
  // First position at or after pos that is not '?' (pos holds a '?').
  uint64_t SkipIgnored(uint64_t pos, uint64_t* count);
  // Reads the word starting at pos into *bytes ('?' dropped).
  Word ReadWord(uint64_t pos, std::string* bytes);
  // Adds one word read by ReadWord to a summary of what follows it.
  static void AddWord(const Word& w, const std::string& bytes, ListSummary* s);
  // Summary of the list at pos, read until it ends or reaches stop (a word
  // start whose summary is *at_stop).
  ListSummary Read(uint64_t pos, uint64_t stop, const ListSummary* at_stop);

  const DictFile& dict_;
  std::vector<std::pair<uint32_t, ListSummary>> prepared_;  // by offset, ascending
  std::vector<bool> passed_;                                // word starts ForEachNewWord passed
  bool runs_found_ = false;
  std::vector<std::pair<uint64_t, uint64_t>> runs_;  // long runs of '?': [begin, end)
  uint64_t bytes_read_ = 0;
};

// A pair a text can reach.
struct ReachedPair {
  uint16_t first = 0;  // lead byte << 8 | trail byte
  uint16_t second = 0;
  uint8_t flag = 0;        // as stored; nonzero: the pair is a word
  uint32_t list = 0;       // word-list offset; 1: no list
  uint64_t entry_pos = 0;  // position of its second-level entry
};

struct WalkStats {
  uint64_t file_size = 0;
  std::array<uint8_t, 7> header{};
  bool our_header = false;  // magic "HLVK"
  uint32_t format = 0;      // version in our header (bytes 4..6)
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
  uint64_t reach = 0;          // one past the farthest byte inside the file that the
                               // first-level table, a reachable table or list holds
  uint64_t longest_list = 0;   // words in the longest list
  uint32_t longest_list_pair = 0;
  uint64_t longest_word = 0;  // bytes of the longest listed word
  uint64_t problems = 0;
  uint64_t warnings = 0;
  std::array<uint64_t, kDefectCount> defects{};
};

class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;
  // Each second-level entry that holds a reachable pair once, in lookup order
  // (first-level table order, then second-level table order), with the first
  // character whose table reaches it last among the tables that hold it (the
  // one starting at the highest offset).
  virtual void OnPair(const ReachedPair& pair);
  // The count of further pairs that first reaches through entries already
  // given to OnPair under another first character (tables shared or
  // overlapping); they are counted in the stats, not passed one by one.
  virtual void OnSharedPairs(uint16_t first, uint64_t first_pos, uint64_t pairs);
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
  // Second-level entries decoded by the walk (the work, for tests of the bound).
  uint64_t entries_decoded() const { return entries_decoded_; }
  ListReader& lists() { return lists_; }

  // A character for messages: the character in UTF-8 and its GBK bytes in hex
  // ("X (D6 D0)"), or "bytes D6 20" when they are no GBK character.
  std::string ShowChar(uint16_t ch);

 private:
  // One reachable first character's second-level table: entries [0, m) at
  // addr that begin inside the file, and what the lookups find in them.
  struct Window {
    uint16_t first = 0;
    uint64_t first_pos = 0;
    uint64_t addr = 0;
    uint64_t m = 0;
    // Entries with a reachable second character; first occurrences of their
    // second character in this table, and among those: 0xFFFFFFFF (dead), and
    // of the live ones: not GBK, word flag set, with a list, adding nothing,
    // with a list at 2^31 or more, with a list past the end of the file.
    uint64_t reachable = 0, first_seen = 0, dead = 0, not_gbk = 0, flagged = 0, listed = 0,
             empty = 0;
    uint64_t list_high = 0, list_past = 0;
  };
  // A second-level entry, given with the window that owns it (the last one,
  // by table offset, of the windows that hold it).
  enum class CellKind : uint8_t { kUnreachable, kDuplicate, kFirst };
  struct Cell {
    uint32_t pos = 0;
    uint32_t list = 0;
    uint16_t second = 0;
    uint8_t flag = 0;
    CellKind kind = CellKind::kUnreachable;
  };
  // How a window keeps the entries it owns, four bytes each: the entry's grid
  // index g (it sits at 9g + the table's offset modulo 9) in the low 30 bits,
  // its CellKind above them.
  using OwnedCell = uint32_t;
  // The entry of a packed cell, read again from the file.
  Cell Unpack(OwnedCell packed, uint64_t residue) const;
  template <class What>
  void Report(WalkVisitor* v, Defect d, uint64_t pos, What&& what);
  void ReportCount(Defect d, uint64_t count);
  void WalkHeader(WalkVisitor* v);
  // Each first-level entry; one window for each reachable first character.
  void WalkFirstTable(WalkVisitor* v);
  // The bytes of the windows' tables inside the file, each byte once.
  void CountTableBytes();
  void AddWindow(WalkVisitor* v, uint16_t first, uint64_t first_pos, uint64_t addr, uint64_t num);
  void DecodeTables(std::vector<std::vector<OwnedCell>>* owned);
  void WalkWindow(WalkVisitor* v, const Window& w, const std::vector<OwnedCell>& owned);
  void WalkList(WalkVisitor* v, uint32_t pair, uint64_t entry_pos, uint64_t offset);

  const DictFile& dict_;
  ListReader lists_;
  GbkCodec codec_;
  WalkStats stats_;
  std::vector<Window> windows_;
  std::vector<bool> lists_seen_;  // by list offset
  uint64_t entries_decoded_ = 0;
};

}  // namespace halvok5

#endif  // HALVOK5_DICT_WALKER_H_
