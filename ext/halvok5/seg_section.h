// SPDX-License-Identifier: MIT
// The segmentation section: every word of a dictionary's input with its
// frequency and tag, for halvok_cut. It sits after the word lists, where the
// text scan never reads, and is found through a footer in the file's last
// 16 bytes. Integers unsigned, big-endian unless said otherwise; offsets from
// the start of the part named.
//
//   footer (last 16 bytes of the file):
//     +0  8  "HLVKCUT2"   +8  4  section bytes S (the S bytes before the footer)
//     +12 4  0
//   section:
//     +0  8  "HLVKSEG2"   +8  8  total (the sum of the input lines' frequencies)
//     +16 4  words (of the word list)   +20 4  characters C of the index
//     +24 4  index records' bytes R     +28 4  word list's bytes L
//     +32 8  0
//     +40 8*C  character table, ascending by character, none twice:
//         +0 2 the character, +2 4 offset of its record in the records,
//         +6 2 P, the number of its pairs
//     +40+8C  the records (R bytes), one after another in the table's order;
//         a record ends where the next begins. A record:
//         +0 6  frequency of the character as a word of its own (0: none)
//         +6 6*P  its pairs, ascending by second character: the second
//                 character (2), the end of its group from the groups' start (4)
//         then the groups, one after another. A group, the words that begin
//         with its pair:
//           the pair's frequency as a word (varint; 0: none), then the longer
//           words, ascending, none twice: n, the characters after the pair (1),
//           those characters (2 each), the frequency (varint)
//     +40+8C+R  the word list (L bytes), every word, ascending by UTF-8 bytes,
//         none twice: bytes b (1), the word (b), frequency (6), tag bytes t
//         (1), the tag (t)
//   varint: 7 bits a byte, low bits first, the high bit set on every byte but
//   the last; at most 7 bytes.
// The index (table and records) holds just what a cut reads: the words of
// characters that can form blocks (IsSegBlockChar) with a frequency above
// 0, each character in 16 bits. The word list holds everything else check,
// info and dump need. A cut reads the character table, then the records of
// the text's characters, in place. A file without a footer has no section;
// one whose footer or header break the layout has a damaged one. A record
// that breaks the layout makes lookups in it miss and is reported; words out
// of order make lookups miss, never read out of bounds (check finds every
// difference between the index and the word list: it rebuilds the index from
// the list and compares).
#ifndef HALVOK5_SEG_SECTION_H_
#define HALVOK5_SEG_SECTION_H_

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "budget.h"
#include "dictionary.h"
#include "prefetch.h"
#include "seeded_hash.h"

namespace halvok5 {

constexpr char kSegFooterMagic[8] = {'H', 'L', 'V', 'K', 'C', 'U', 'T', '2'};
constexpr char kSegMagic[8] = {'H', 'L', 'V', 'K', 'S', 'E', 'G', '2'};
// The magic bytes of the earlier layout, recognised only to say that such a
// file must be built again.
constexpr char kSegOldFooterMagic[8] = {'H', 'L', 'V', 'K', 'C', 'U', 'T', '1'};
constexpr size_t kSegFooterSize = 16;
constexpr size_t kSegHeaderSize = 40;
constexpr size_t kSegCharSize = 8;
constexpr size_t kSegRecordHead = 6;
constexpr size_t kSegPairSize = 6;
constexpr size_t kSegMaxVarint = 7;
constexpr size_t kSegMaxTailBytes = 255;
// No word holds more characters: the writer leaves longer ones out and a
// reader never walks further, which bounds the work per text position.
constexpr size_t kSegMaxWordChars = 32;
constexpr size_t kSegMaxTagBytes = 255;
constexpr uint64_t kSegMaxFreq = (uint64_t{1} << 48) - 1;
// Frequency of a word given without one (plain lists, bare jieba lines).
constexpr uint64_t kSegDefaultFreq = 1;

// The value as a double in memory. Where the floating-point unit keeps more
// precision than double (x87), each step of a route's score is rounded as
// Python rounds it, so routes and ties come out as jieba's.
inline double SegRounded(double x) {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
  volatile double v = x;
  return v;
#else
  return x;
#endif
}
// log(total), and the route's weight of a word of frequency freq:
// log(freq or 1) - log(total), 0 standing for "no word" as 1 does.
inline double SegLogTotal(uint64_t total) {
  return SegRounded(std::log(static_cast<double>(total)));
}
inline double SegLogFreq(uint64_t freq) {
  return freq <= 1 ? 0.0 : SegRounded(std::log(static_cast<double>(freq)));
}
inline double SegWeight(uint64_t freq, double log_total) {
  return SegRounded(SegLogFreq(freq) - log_total);
}

// Big-endian coding of the section's integers.
void PutBig(uint64_t v, int bytes, std::string* out);
inline uint64_t GetBig(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int k = 0; k < bytes; ++k) v = v << 8 | p[k];
  return v;
}
// Appends v (at most kSegMaxFreq) as a varint.
void PutVarint(uint64_t v, std::string* out);
// Reads a varint from [*p, end), moving *p past it; false when it runs past
// end or over kSegMaxVarint bytes. Inline: a route's walk of a group in
// place reads one a word.
inline bool GetVarint(const uint8_t** p, const uint8_t* end, uint64_t* v) {
  const uint8_t* q = *p;
  uint64_t x = 0;
  for (unsigned shift = 0; shift < 7 * kSegMaxVarint; shift += 7) {
    if (q == end) return false;
    const uint8_t b = *q++;
    x |= uint64_t{b & 0x7Fu} << shift;
    if (!(b & 0x80)) {
      *v = x;
      *p = q;
      return true;
    }
  }
  return false;
}

// A character that can be part of a block: U+4E00..U+9FD5, ASCII letters and
// digits, and "+#&._%-".
inline bool IsSegBlockChar(uint32_t c) {
  if (c >= 0x80) return c >= 0x4E00 && c <= 0x9FD5;
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' ||
         c == '#' || c == '&' || c == '.' || c == '_' || c == '%' || c == '-';
}

// One entry of the character table.
struct SegBucket {
  uint32_t first;   // the character
  uint32_t offset;  // of its record, from the records' start
  uint32_t bytes;   // of its record
  uint32_t pairs;
};

// A longer word of a group: its characters after the pair, in place.
struct GroupWord {
  const uint8_t* units;  // n 16-bit characters, big-endian
  uint32_t n;
  uint64_t freq;
};

// A decoded longer word as a route walks it (a kept section's, or a call's
// own): its characters after the pair, whether it is a word (its frequency
// is above 0) and its weight.
struct RouteWord {
  const uint8_t* units;  // n 16-bit characters, big-endian
  uint32_t n;
  bool word;
  double weight;
};

// Appends the longer words of a group's bytes [p, end) to *out, and gives
// the pair's own frequency in *pair_freq. False (with what was read so far)
// when the bytes break the layout. May throw std::bad_alloc.
bool DecodeGroup(const uint8_t* p, const uint8_t* end, uint64_t* pair_freq, Vec<GroupWord>* out);
// The same for the longer words alone: [p, end) starts after the pair's
// frequency.
bool DecodeGroupWords(const uint8_t* p, const uint8_t* end, Vec<GroupWord>* out);

// The two bits (k = 0, 1) of SegRouteChar::seconds that second character
// c2 sets: for prose, two bits of 128 rule out about a third more of the
// pairs that begin no word than one.
inline uint32_t SegSecondBit(uint32_t c2, int k) {
  return (c2 * (k == 0 ? 0x9E3779B1u : 0x85EBCA6Bu) + (k == 0 ? 0u : 0x7F4A7C15u)) >> 25;
}

// What a route needs of a block character: its weight, whether it has a
// record (and so may begin pairs), whether it is a word of its own, and two
// bits (SegSecondBit) for the second character of each of its pairs, so that
// most pairs no word begins with are known without their lookup. Two to a
// cache line.
struct SegRouteChar {
  double weight;
  uint32_t has_record;
  uint32_t word;
  uint64_t seconds[2];
  // False when no pair of this character has second character c2.
  bool MayPair(uint32_t c2) const {
    const uint32_t a = SegSecondBit(c2, 0), b = SegSecondBit(c2, 1);
    return (seconds[a >> 6] >> (a & 63) & seconds[b >> 6] >> (b & 63) & 1) != 0;
  }
};

// The bit of SegRoutePair::thirds that the character c3 after a pair sets,
// and whether thirds has it: false when no longer word of the pair
// continues with block character c3.
inline uint32_t SegThirdBit(uint32_t c3) { return (c3 * 0x9E3779B1u) >> 27; }
inline bool SegThirdsMayHold(uint32_t thirds, uint32_t c3) {
  return (thirds >> SegThirdBit(c3) & 1) != 0;
}

// What a route needs of a pair, all in its slot: its weight as a word of its
// own (word: its frequency is above 0), and a bit (SegThirdBit) for the
// character after the pair of each of its longer words, so that the words of
// most pairs a text holds are known not to continue there without reading
// them.
struct SegRoutePair {
  double weight;
  bool word;
  uint32_t thirds;
  bool MayContinue(uint32_t c3) const { return SegThirdsMayHold(thirds, c3); }
};

// A pair's longer words: either the group's bytes after the pair's frequency
// [rest, rest_end), walked in place, or (count > 0, for groups of more than
// kSegWalkedBytes) decoded, words[0, count), with the first character of
// each in firsts[0, count) (packed, for the search of the first step).
struct SegRouteWords {
  const uint8_t* rest;
  const uint8_t* rest_end;
  const RouteWord* words;
  const uint16_t* firsts;
  uint32_t count;
};
// Groups of at most this many bytes of longer words are walked in place.
constexpr size_t kSegWalkedBytes = 64;

// Place of a block character in tables by character: ASCII first, then
// U+4E00..U+9FD5; kSegCharSlots for any other.
constexpr size_t kSegCharSlots = 0x80 + (0x9FD5 - 0x4E00 + 1);
inline size_t SegCharSlot(uint32_t cp) {
  if (cp < 0x80) return cp;
  return cp >= 0x4E00 && cp <= 0x9FD5 ? 0x80 + (cp - 0x4E00) : kSegCharSlots;
}

// One character's record as read into memory, in place. The accessors
// REQUIRE that Init succeeded.
class CharRecord {
 public:
  CharRecord() = default;
  // False when the record's head says more than its bytes hold. Reads the
  // character's frequency then, so that a pass over many records overlaps
  // their first misses.
  bool Init(const uint8_t* bytes, const SegBucket& b);

  uint32_t first() const { return first_; }
  uint64_t freq() const { return freq_; }
  uint32_t pairs() const { return pairs_; }
  // The bytes [*begin, *end) of the group of second character c2; false
  // when there is none. *damaged is set when the group lies outside the
  // record.
  bool FindPair(uint32_t c2, const uint8_t** begin, const uint8_t** end, bool* damaged) const;

 private:
  const uint8_t* bytes_ = nullptr;
  const uint8_t* groups_ = nullptr;
  uint64_t freq_ = 0;
  uint32_t pairs_ = 0;
  uint32_t group_bytes_ = 0;
  uint32_t first_ = 0;
};

enum class SegStatus { kOk, kAbsent, kDamaged };

// The section of one open dictionary, read for one call. Not shared between
// threads; holds only what Open and Load read.
class SegSection {
 public:
  // Reads and checks the footer and header, and reads the character table
  // (one read). kAbsent: no footer; kDamaged: *why says what is wrong (a
  // file of the earlier layout included). Each table entry is checked when a
  // lookup meets it (ValidateTable checks them all).
  SegStatus Open(const DictFile& dict, std::string* why);

  uint64_t total() const { return total_; }
  uint32_t words() const { return words_; }
  // Entries of the character table (the characters with a record).
  uint32_t bucket_count() const { return count_; }
  // Entry k of the character table. REQUIRES: k < bucket_count().
  SegBucket BucketAt(uint32_t k) const;

  // Checks the whole character table: characters ascending and of blocks,
  // records one after another filling their part, each head inside its
  // record. Linear in the table.
  bool ValidateTable(std::string* why) const;

  // Reads the records of these characters (ascending, distinct; characters
  // without a record are left out): records close together with one read,
  // or all of them with one read when the reads they need would cost more
  // (each call counted as a copy of kRecordsReadCallBytes). Returns false
  // when the table entry or the head of one of them breaks the layout.
  // May throw std::bad_alloc.
  bool Load(const DictFile& dict, const std::vector<uint32_t>& firsts);
  // What a read call costs Load, as bytes copied, for a call with the CPU's
  // caches cold (dictionary.h, beside kScanReadGapBytes): a 2 KB text's
  // records take 134 reads of 0.74 MB in all, against 32 reads of 1.7 MB at
  // the warm 16 KB, 14% less time cold, the same warm.
  static constexpr uint64_t kRecordsReadCallBytes = 4u << 10;

  // The loaded record of character cp; false when cp has none or it was not
  // loaded. A binary search: a cut looks each character up once.
  bool BucketOf(uint32_t cp, CharRecord* out) const;

  // For a section whose records stay loaded between calls: a table by block
  // character of what a route needs of it (SegRouteChar), and a seeded hash
  // table of every pair of the loaded records, holding what
  // CharRecord::FindPair's search gives with what a route needs of the pair
  // beside it, so that a lookup touches a line or two. Linear in the records
  // (a pair's search once each, its group copied and walked once). REQUIRES:
  // every record loaded, the table validated (ValidateTable). May throw
  // std::bad_alloc, leaving the section as it was.
  void BuildLookups();
  bool has_lookups() const { return !by_char_.empty(); }
  // With the lookups, when every pair's group keeps to the layout with its
  // words strictly ascending (so a walk in place and a search over the
  // decoded words find the same words): RoutePair answers for every pair.
  bool has_routes() const { return routes_; }
  // With the lookups: block character cp as a route needs it.
  // REQUIRES: has_lookups(), IsSegBlockChar(cp).
  const SegRouteChar& RouteChar(uint32_t cp) const;
  // With the routes: the pair c1 c2 as a route needs it; false when no word
  // begins with it. REQUIRES: has_routes().
  bool RoutePair(uint32_t c1, uint32_t c2, SegRoutePair* out) const;
  // The same in steps, so that a pass over many pairs takes each pair's hash
  // once and overlaps the misses of all: PairStart hashes the pair (where
  // its search starts), FindPairRef searches from there and gives the
  // pair's slot (kNoPairRef: no word begins with it), RoutePairAt reads it,
  // and RouteWordsAt the longer words (REQUIRES: thirds != 0). The Prefetch
  // calls bring in what the next step reads (as hints), PrefetchPairRef for
  // a text whose character after the pair is c3 (0: none in the block);
  // none changes an answer.
  // REQUIRES: has_routes(); a ref from FindPairRef of this section.
  static constexpr uint32_t kNoPairRef = 0xFFFFFFFFu;
  uint32_t PairStart(uint32_t c1, uint32_t c2) const;
  void PrefetchPairStart(uint32_t start) const;
  uint32_t FindPairRef(uint32_t c1, uint32_t c2, uint32_t start) const;
  void PrefetchPairRef(uint32_t ref, uint32_t c3) const;
  void RoutePairAt(uint32_t ref, SegRoutePair* out) const;
  void RouteWordsAt(uint32_t ref, SegRouteWords* out) const;
  // SegWeight(freq) for this section's total (small frequencies from a
  // table). REQUIRES: has_lookups().
  double RouteWeight(uint64_t freq) const {
    return freq < kSmallWeights ? small_weights_[freq] : SegWeight(freq, log_total_);
  }
  // The group of the pair c1 c2, as rec.FindPair(c2) gives it, where rec is
  // c1's record as BucketOf gives it; with the lookups, rec is not read.
  bool FindPair(uint32_t c1, const CharRecord& rec, uint32_t c2, const uint8_t** begin,
                const uint8_t** end, bool* damaged) const;
  // Start bringing into the CPU cache, with the lookups (otherwise nothing),
  // what RouteChar(cp) reads, and what FindPair and RoutePair for the pair
  // c1 c2 read at step 0 (its slot) and 1 (its group, found in the slot
  // brought in at step 0). Hints, for passes over many lookups at once.
  void PrefetchChar(uint32_t cp) const;
  void PrefetchPair(uint32_t c1, uint32_t c2, int step) const;

  // The section's word list, read whole (for check, info and dump): false
  // when its length does not fit the section. May throw std::bad_alloc.
  bool ReadList(const DictFile& dict, std::string* out) const;
  // The character table and records as stored, read whole.
  // May throw std::bad_alloc.
  bool ReadIndex(const DictFile& dict, std::string* out) const;

 private:
  // Uninitialised bytes: filled by a read right after they are made.
  struct RawByte {
    RawByte() {}
    uint8_t v;
  };
  // The entry of character cp, searched from entry *from on (left at the
  // first entry not below cp): kOk, kAbsent when there is none, kDamaged
  // when its record does not lie within the records.
  SegStatus FindBucket(uint32_t cp, uint32_t* from, SegBucket* out) const;
  // The bytes of v (nullptr when it is empty: never dereferenced then).
  template <typename Array>
  static uint8_t* Raw(Array* v) {
    return reinterpret_cast<uint8_t*>(v->data());
  }
  template <typename Array>
  static const uint8_t* Raw(const Array& v) {
    return reinterpret_cast<const uint8_t*>(v.data());
  }
  const uint8_t* table() const { return reinterpret_cast<const uint8_t*>(table_.data()); }

  uint64_t table_at_ = 0;    // file offset of the character table
  uint64_t records_at_ = 0;  // file offset of the records
  uint64_t records_bytes_ = 0;
  uint64_t list_bytes_ = 0;
  uint64_t total_ = 0;
  uint32_t words_ = 0;
  uint32_t count_ = 0;
  Vec<RawByte> table_;        // the character table as read
  FilledVec<RawByte> bytes_;  // the records read, each run of them with one read
  struct Loaded {
    uint32_t first;
    size_t at;  // in bytes_
    SegBucket bucket;
    CharRecord view;
  };
  Vec<Loaded> index_;  // ascending by first

  // BuildLookups: per block character (CharSlot), its SegRouteChar; per
  // pair c1 << 16 | c2 (0: an empty slot), where its group starts in
  // groups_ (kDamagedPair when the search marks it damaged) and what a route
  // needs of it (SegRoutePair). Pairs sit in buckets of a cache line each,
  // probed bucket after bucket, so a lookup, found or not, reads one line
  // unless its bucket is full. In groups_ each group is led by its PairHead,
  // on the same line as the group's start.
  static constexpr uint32_t kDamagedPair = 0xFFFFFFFFu;
  static constexpr size_t kPairsPerBucket = 3;
  static constexpr size_t kSmallWeights = 1024;
  // Per slot j, bits 4j.. of PairBucket::flags: the pair is a word, its
  // words are decoded, and how many lines after its head's line a walk of
  // its group in place reads (0 to 2).
  static constexpr uint32_t kFlagWord = 1, kFlagDecoded = 2;
  static constexpr unsigned kFlagLinesShift = 2;
  struct PairBucket {
    uint32_t key[kPairsPerBucket];
    uint32_t from[kPairsPerBucket];
    uint32_t thirds[kPairsPerBucket];
    uint32_t flags;
    double weight[kPairsPerBucket];
  };
  static_assert(sizeof(PairBucket) == 64, "a bucket is a cache line");
  uint32_t SlotFlags(const PairBucket& b, size_t j) const { return b.flags >> (4 * j) & 15; }
  // Before each group in groups_ (8-byte aligned): where its longer words
  // start and its bytes end in groups_, and the range of its decoded words
  // in route_words_ (empty: walked in place). Before the head of a group
  // whose words are decoded: the first character of each of them
  // (FirstsOf), so that a short list shares the head's lines.
  struct PairHead {
    uint32_t rest;
    uint32_t end;
    uint32_t words_begin;
    uint32_t words_end;
  };
  static size_t PairHome(uint32_t key, size_t buckets, const HashKeys& keys);
  // The slot of key (as FindPairRef numbers them), or kNoPairRef.
  // REQUIRES: the lookups built.
  uint32_t FindPairSlot(uint32_t key) const;
  const PairBucket& BucketOfRef(uint32_t ref) const { return pair_buckets_[ref / kPairsPerBucket]; }
  PairHead HeadAt(uint32_t from) const {
    PairHead h;
    std::memcpy(&h, Raw(groups_) + from - sizeof(PairHead), sizeof h);
    return h;
  }
  Vec<SegRouteChar> by_char_;
  Vec<PairBucket> pair_buckets_;  // at most 3/4 of the slots used
  // The process's hash keys, held here so that a lookup's hash needs no call.
  const HashKeys* keys_ = &ProcessHashKeys();
  Vec<RawByte> groups_;
  // The first characters of the count decoded words of the group at from
  // in groups_.
  const uint16_t* FirstsOf(uint32_t from, size_t count) const {
    return reinterpret_cast<const uint16_t*>(Raw(groups_) + from - sizeof(PairHead) -
                                             ((size_t{2} * count + 7) & ~size_t{7}));
  }
  Vec<RouteWord> route_words_;
  Vec<double> small_weights_;  // SegWeight(f) for f < kSmallWeights
  double log_total_ = 0;
  bool routes_ = false;
};

inline const SegRouteChar& SegSection::RouteChar(uint32_t cp) const {
  return by_char_[SegCharSlot(cp)];
}

inline size_t SegSection::PairHome(uint32_t key, size_t buckets, const HashKeys& keys) {
  return static_cast<size_t>(HashKey32(key, keys)) & (buckets - 1);
}

inline uint32_t SegSection::PairStart(uint32_t c1, uint32_t c2) const {
  return static_cast<uint32_t>(PairHome(c1 << 16 | c2, pair_buckets_.size(), *keys_));
}

inline void SegSection::PrefetchPairStart(uint32_t start) const {
  PrefetchLine(&pair_buckets_[start]);
}

inline uint32_t SegSection::FindPairRef(uint32_t c1, uint32_t c2, uint32_t start) const {
  const uint32_t key = c1 << 16 | c2;
  for (size_t i = start;; i = (i + 1) & (pair_buckets_.size() - 1)) {
    const PairBucket& b = pair_buckets_[i];
    for (size_t j = 0; j < kPairsPerBucket; ++j) {
      if (b.key[j] == key) return static_cast<uint32_t>(i * kPairsPerBucket + j);
      if (b.key[j] == 0) return kNoPairRef;
    }
  }
}

inline void SegSection::PrefetchPairRef(uint32_t ref, uint32_t c3) const {
  if (ref == kNoPairRef || c3 == 0) return;
  const PairBucket& b = BucketOfRef(ref);
  const size_t j = ref % kPairsPerBucket;
  // Only the groups whose longer words may continue with the text's next
  // character are read: for most pairs of prose, none do.
  if (!SegThirdsMayHold(b.thirds[j], c3)) return;
  // Every line the route reads there: the head, which sits anywhere in its
  // line, and a group walked in place (at most kSegWalkedBytes after the
  // pair's frequency), so at most three; of a longer group, the start of
  // its decoded words' search.
  const uint32_t flags = SlotFlags(b, j);
  const uint8_t* head = Raw(groups_) + b.from[j] - sizeof(PairHead);
  // A decoded group's first characters end at its head: the two lines
  // before it hold those of up to 64 words, where the search begins.
  if ((flags & kFlagDecoded) && head - Raw(groups_) >= 128) {
    PrefetchLine(head - 64);
    PrefetchLine(head - 128);
  }
  const uintptr_t first = reinterpret_cast<uintptr_t>(head) & ~uintptr_t{63};
  const uint32_t lines = flags >> kFlagLinesShift;
  PrefetchLine(head);
  if (lines > 0) PrefetchLine(reinterpret_cast<const void*>(first + 64));
  if (lines > 1) PrefetchLine(reinterpret_cast<const void*>(first + 128));
}

inline void SegSection::RoutePairAt(uint32_t ref, SegRoutePair* out) const {
  const PairBucket& b = BucketOfRef(ref);
  const size_t j = ref % kPairsPerBucket;
  out->weight = b.weight[j];
  out->word = (SlotFlags(b, j) & kFlagWord) != 0;
  out->thirds = b.thirds[j];
}

inline void SegSection::RouteWordsAt(uint32_t ref, SegRouteWords* out) const {
  const uint32_t from = BucketOfRef(ref).from[ref % kPairsPerBucket];
  const uint8_t* base = Raw(groups_);
  const PairHead h = HeadAt(from);
  out->rest = base + h.rest;
  out->rest_end = base + h.end;
  out->words = route_words_.data() + h.words_begin;
  out->count = h.words_end - h.words_begin;
  out->firsts = FirstsOf(from, out->count);
}

inline void SegSection::PrefetchChar(uint32_t cp) const {
  if (by_char_.empty()) return;
  const size_t slot = SegCharSlot(cp);
  if (slot != kSegCharSlots) PrefetchLine(&by_char_[slot]);
}

}  // namespace halvok5

#endif  // HALVOK5_SEG_SECTION_H_
