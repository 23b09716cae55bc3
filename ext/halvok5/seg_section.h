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
//         +0 code point of the words' first character, +4 offset of its records
//         from the records' start, +8 records' bytes, +12 words
//     +24+16B  records, bucket after bucket, each bucket's words in ascending
//         byte order, none twice, each starting with the bucket's character:
//         word bytes n (1: 1..255), tag bytes t (1), frequency (LEB128, at most
//         10 bytes), the word's UTF-8 bytes (n), the tag (t)
// A reader checks every length and offset against the section and every
// bucket it uses against the rules above; a file without a footer has no
// section, one whose footer or records break a rule has a damaged one.
#ifndef HALVOK5_SEG_SECTION_H_
#define HALVOK5_SEG_SECTION_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary.h"

namespace halvok5 {

constexpr char kSegFooterMagic[8] = {'H', 'L', 'V', 'K', 'C', 'U', 'T', '1'};
constexpr char kSegMagic[8] = {'H', 'L', 'V', 'K', 'S', 'E', 'G', '1'};
constexpr size_t kSegFooterSize = 16;
constexpr size_t kSegHeaderSize = 24;
constexpr size_t kSegBucketSize = 16;
constexpr size_t kSegMaxWordBytes = 255;
constexpr size_t kSegMaxTagBytes = 255;
constexpr size_t kSegMaxVarintBytes = 10;
// Frequency of a word given without one (plain lists, bare jieba lines).
constexpr uint64_t kSegDefaultFreq = 1;

// Big-endian and LEB128 coding of the section's integers.
void PutBig32(uint32_t v, std::string* out);
void PutBig64(uint64_t v, std::string* out);
void PutVarint(uint64_t v, std::string* out);
uint32_t GetBig32(const uint8_t* p);
uint64_t GetBig64(const uint8_t* p);
// Decodes a LEB128 value from p[0..n); returns its length, 0 when it does not
// end within n bytes or within kSegMaxVarintBytes, or overflows 64 bits.
size_t GetVarint(const uint8_t* p, size_t n, uint64_t* v);

// One word of a bucket, pointing into the bytes the section read.
struct SegWord {
  const uint8_t* word;
  const uint8_t* tag;
  uint64_t freq;
  uint8_t word_len;
  uint8_t tag_len;
};

struct SegBucket {
  uint32_t first;    // code point of the first character
  uint32_t offset;   // from the records' start
  uint32_t bytes;
  uint32_t words;
};

// Parses the records of one bucket (bytes[0..n)) into *out, checking every
// rule of the layout (first must be the code point its words start with).
// Returns false, with the reason in *why, when one fails.
bool ParseBucket(const uint8_t* bytes, size_t n, const SegBucket& bucket,
                 std::vector<SegWord>* out, std::string* why);

enum class SegStatus { kOk, kAbsent, kDamaged };

// The section of one open dictionary, read for one call. Not shared between
// threads; holds only what Open and Load read.
class SegSection {
 public:
  // Reads and checks the footer, header and bucket table (one read of the
  // table). kAbsent: no footer; kDamaged: *why says what is wrong.
  SegStatus Open(const DictFile& dict, std::string* why);

  uint64_t total() const { return total_; }
  uint32_t words() const { return words_; }
  const std::vector<SegBucket>& buckets() const { return buckets_; }

  // Reads and checks the buckets of these first characters (ascending,
  // distinct; characters without a bucket are left out): each with one read,
  // or the whole section with one read when they need a large part of it.
  // kDamaged with *why when a bucket breaks a rule. May throw std::bad_alloc.
  SegStatus Load(const DictFile& dict, const std::vector<uint32_t>& firsts, std::string* why);

  // The loaded words of first character cp, in ascending byte order (empty
  // when cp has no bucket or was not loaded).
  struct Span {
    const SegWord* begin = nullptr;
    const SegWord* end = nullptr;
  };
  Span WordsOf(uint32_t cp) const;

  // Frequency of the loaded word with exactly these bytes, 0 when absent.
  // REQUIRES: word is non-empty and its first character's bucket is loaded.
  uint64_t FreqOf(std::string_view word, uint32_t first) const;

 private:
  uint64_t start_ = 0;          // file offset of the section
  uint64_t records_ = 0;        // file offset of the records
  uint64_t records_bytes_ = 0;
  uint64_t total_ = 0;
  uint32_t words_ = 0;
  std::vector<SegBucket> buckets_;
  std::vector<uint8_t> bytes_;  // the records read
  std::vector<SegWord> loaded_;
  struct Loaded {
    uint32_t first;
    size_t begin, end;  // in loaded_
  };
  std::vector<Loaded> index_;   // ascending by first
};

// Compares a's bytes after skip with the bytes of b (shorter first when one
// is the start of the other); the words a sorted bucket is ordered by.
int CompareTail(const SegWord& a, size_t skip, std::string_view b);

}  // namespace halvok5

#endif  // HALVOK5_SEG_SECTION_H_
