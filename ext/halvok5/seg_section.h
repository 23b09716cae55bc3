// SPDX-License-Identifier: MIT
// The segmentation section: every word of a dictionary's input with its
// frequency and tag, for halvok_cut. It sits after the word lists, where the
// text scan never reads, and is found through a footer in the file's last
// 16 bytes. Integers unsigned, big-endian; offsets from the section's start.
//
//   footer (last 16 bytes of the file):
//     +0  8  "HLVKCUT1"   +8  4  section bytes S (the S bytes before the footer)
//     +12 4  0
//   section:
//     +0  8  "HLVKSEG1"   +8  8  total (the sum of the input lines' frequencies)
//     +16 4  words        +20 4  buckets B
//     +24 16*B  bucket table, ascending by first character, no two alike:
//         +0 code point of its words' first character, +4 offset of the
//         bucket from the buckets' start, +8 the bucket's bytes, +12 words W
//     +24+16B  the buckets, one after another. A bucket:
//         +0 4  S, the number of distinct second characters
//         +4 8*S  for each second character, ascending: its code point (4; 0
//            for the word of one character), the index of its first entry (4)
//         then W entries of 12 bytes, in ascending order of the words' UTF-8
//         bytes, none twice (so grouped by second character):
//            +0 offset in the pool (4) of the word's bytes after its first
//            character (its tail, n bytes) followed by its tag (t bytes),
//            +4 frequency (6, at most 2^48 - 1), +10 n (1), +11 t (1)
//         then the pool.
// Reading a word checks its bytes against the pool; a reader finds a word by
// binary search in place, without parsing the bucket first. A file without a
// footer has no section; one whose footer, header, table or bucket heads
// break the layout, or whose words point outside their pool, has a damaged
// one. Words out of order, or second characters that do not match the words,
// make lookups miss, never read out of bounds (check finds them:
// ValidateBucket).
#ifndef HALVOK5_SEG_SECTION_H_
#define HALVOK5_SEG_SECTION_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "budget.h"
#include "dictionary.h"

namespace halvok5 {

constexpr char kSegFooterMagic[8] = {'H', 'L', 'V', 'K', 'C', 'U', 'T', '1'};
constexpr char kSegMagic[8] = {'H', 'L', 'V', 'K', 'S', 'E', 'G', '1'};
constexpr size_t kSegFooterSize = 16;
constexpr size_t kSegHeaderSize = 24;
constexpr size_t kSegBucketSize = 16;
constexpr size_t kSegSecondSize = 8;
constexpr size_t kSegEntrySize = 12;
constexpr size_t kSegMaxTailBytes = 255;
// No word holds more characters: the writer leaves longer ones out and a
// reader never walks further, which bounds the work per text position.
constexpr size_t kSegMaxWordChars = 32;
constexpr size_t kSegMaxTagBytes = 255;
constexpr uint64_t kSegMaxFreq = (uint64_t{1} << 48) - 1;
// Frequency of a word given without one (plain lists, bare jieba lines).
constexpr uint64_t kSegDefaultFreq = 1;

// Big-endian coding of the section's integers.
void PutBig(uint64_t v, int bytes, std::string* out);
inline uint64_t GetBig(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int k = 0; k < bytes; ++k) v = v << 8 | p[k];
  return v;
}

struct SegBucket {
  uint32_t first;   // code point of the first character
  uint32_t offset;  // from the buckets' start
  uint32_t bytes;
  uint32_t words;
};

// One bucket as read into memory: its second characters, entries and pool,
// in place.
class BucketView {
 public:
  BucketView() = default;
  // False when the bucket's head says more than its bytes hold.
  bool Init(const uint8_t* bytes, const SegBucket& b);

  uint32_t words() const { return words_; }
  uint32_t first() const { return first_; }
  uint32_t seconds() const { return seconds_count_; }
  uint32_t SecondAt(uint32_t k) const {
    return static_cast<uint32_t>(GetBig(seconds_ + size_t{k} * kSegSecondSize, 4));
  }
  // The entries [*lo, *hi) of the words whose second character is cp (an
  // empty range when there are none).
  void SecondRange(uint32_t cp, uint32_t* lo, uint32_t* hi) const;
  uint64_t Freq(uint32_t j) const { return GetBig(Entry(j) + 4, 6); }
  // The word's bytes after its first character; false (and nothing) when they
  // lie outside the pool.
  bool Tail(uint32_t j, std::string_view* tail) const;
  bool Tag(uint32_t j, std::string_view* tag) const;

 private:
  const uint8_t* Entry(uint32_t j) const { return entries_ + size_t{j} * kSegEntrySize; }
  // The first entry of second character k, at most words().
  uint32_t StartOf(uint32_t k) const;

  const uint8_t* seconds_ = nullptr;
  const uint8_t* entries_ = nullptr;
  const uint8_t* pool_ = nullptr;
  uint32_t seconds_count_ = 0;
  uint32_t words_ = 0;
  uint32_t pool_bytes_ = 0;
  uint32_t first_ = 0;
};

// Checks every rule of the layout for one bucket: tails inside the pool,
// valid UTF-8, second characters ascending that match the words and start
// where their words start, the words strictly ascending.
// Returns false with the reason in *why. Linear in the bucket's bytes.
bool ValidateBucket(const BucketView& bucket, std::string* why);

enum class SegStatus { kOk, kAbsent, kDamaged };

// The section of one open dictionary, read for one call. Not shared between
// threads; holds only what Open and Load read.
class SegSection {
 public:
  // Reads and checks the footer and header, and reads the bucket table (one
  // read). kAbsent: no footer; kDamaged: *why says what is wrong. Each
  // bucket's entry is checked when a lookup meets it (ValidateTable checks
  // them all).
  SegStatus Open(const DictFile& dict, std::string* why);

  uint64_t total() const { return total_; }
  uint32_t words() const { return words_; }
  uint32_t bucket_count() const { return count_; }
  // Entry k of the bucket table. REQUIRES: k < bucket_count().
  SegBucket BucketAt(uint32_t k) const;

  // Checks the whole bucket table: characters ascending, buckets one after
  // another filling the section, words adding up. Linear in the table.
  bool ValidateTable(std::string* why) const;

  // Reads the buckets of these first characters (ascending, distinct;
  // characters without a bucket are left out): neighbouring buckets with one
  // read, or the whole section with one read when they need a large part of
  // it. Returns false when the table entry or the head of one of their
  // buckets breaks the layout.
  // May throw std::bad_alloc.
  bool Load(const DictFile& dict, const std::vector<uint32_t>& firsts);

  // The loaded bucket of first character cp; false when cp has none or it was
  // not loaded.
  bool BucketOf(uint32_t cp, BucketView* out) const;

 private:
  // The entry of first character cp: kOk, kAbsent when there is none,
  // kDamaged when it does not lie within the section.
  SegStatus FindBucket(uint32_t cp, SegBucket* out) const;

  uint64_t buckets_at_ = 0;  // file offset of the buckets
  uint64_t buckets_bytes_ = 0;
  uint64_t total_ = 0;
  uint32_t words_ = 0;
  uint32_t count_ = 0;
  Vec<uint8_t> table_;  // the bucket table as read
  Vec<uint8_t> bytes_;  // the buckets read
  struct Loaded {
    uint32_t first;
    size_t at;  // in bytes_
    SegBucket bucket;
    BucketView view;
  };
  Vec<Loaded> index_;  // ascending by first
  Vec<int32_t> slot_;  // index_ position by code point below 2^16 (large loads), -1: none
};

}  // namespace halvok5

#endif  // HALVOK5_SEG_SECTION_H_
