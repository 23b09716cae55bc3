// SPDX-License-Identifier: MIT
#include "seg_section.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "prefetch.h"
#include "seeded_hash.h"

namespace halvok5 {
namespace {

// Reads the segmentation section at the end of a dictionary file and turns it into lookup tables
// in memory. Open finds the section through the footer and loads its character table; Load then
// reads the records of the requested characters into bytes_ and lists them in index_. BuildLookups
// copies every pair group of those records into groups_, behind a hash table keyed by character
// pair, and FindPair changes from binary search to that table once it exists. The calls must come
// in that order, since each stage reads members the one before it filled, and the views and
// pointers handed out refer to buffers the section owns.
std::string Num(uint64_t v) { return std::to_string(v); }

}  // namespace

// Appends the low bytes of v, most significant first: 0x1234 with bytes = 2 gives 0x12, 0x34.
// Higher bits of v that do not fit are dropped silently, so the caller must check the range.
void PutBig(uint64_t v, int bytes, std::string* out) {
  for (int s = 8 * (bytes - 1); s >= 0; s -= 8) out->push_back(static_cast<char>(v >> s));
}

// Writes seven bits at a time, lowest first, with the top bit set on every byte but the last: 300
// becomes 0xAC, 0x02. The value 0 still takes one byte.
void PutVarint(uint64_t v, std::string* out) {
  while (v >= 0x80) {
    out->push_back(static_cast<char>(0x80 | (v & 0x7F)));
    v >>= 7;
  }
  out->push_back(static_cast<char>(v));
}

// A group is the pair's own frequency as a varint, followed by its longer words up to end.
bool DecodeGroup(const uint8_t* p, const uint8_t* end, uint64_t* pair_freq, Vec<GroupWord>* out) {
  return GetVarint(&p, end, pair_freq) && DecodeGroupWords(p, end, out);
}

// Each word is a count n, n two-byte units and a varint frequency. Words are appended to out
// without clearing it, and those read before a failure stay there. Their units point into the
// input, so that memory must outlive them.
bool DecodeGroupWords(const uint8_t* p, const uint8_t* end, Vec<GroupWord>* out) {
  while (p < end) {
    const uint32_t n = *p++;
    // The comparison is made on the bytes left, so p never moves past end. A count of 0 is
    // refused, which means every decoded word has a first unit to read.
    if (n == 0 || static_cast<size_t>(end - p) < size_t{2} * n) return false;
    GroupWord w{p, n, 0};
    p += size_t{2} * n;
    if (!GetVarint(&p, end, &w.freq)) return false;
    out->push_back(w);
  }
  return true;
}

// Splits a record into its head, its pair list and the group bytes behind them. The sum is taken
// in 64 bits and checked before anything is read, so group_bytes_ cannot wrap below 0. Nothing is
// copied: bytes must stay in place as long as the view is used.
bool CharRecord::Init(const uint8_t* bytes, const SegBucket& b) {
  const uint64_t head = kSegRecordHead + uint64_t{b.pairs} * kSegPairSize;
  if (head > b.bytes) return false;
  bytes_ = bytes;
  groups_ = bytes + head;
  freq_ = GetBig(bytes, 6);
  pairs_ = b.pairs;
  group_bytes_ = static_cast<uint32_t>(b.bytes - head);
  first_ = b.first;
  return true;
}

// Binary search for the first listed pair whose second character is not below c2; it relies on the
// list ascending. False means either absent or damaged, and damaged is set but never cleared here,
// so the caller starts it at false.
bool CharRecord::FindPair(uint32_t c2, const uint8_t** begin, const uint8_t** end,
                          bool* damaged) const {
  const uint8_t* pairs = bytes_ + kSegRecordHead;
  uint32_t lo = 0, hi = pairs_;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (GetBig(pairs + size_t{mid} * kSegPairSize, 2) < c2)
      lo = mid + 1;
    else
      hi = mid;
  }
  const uint8_t* e = pairs + size_t{lo} * kSegPairSize;
  if (lo == pairs_ || GetBig(e, 2) != c2) return false;
  // An entry stores where its group ends, and the group starts where the previous entry's ends.
  // With stored ends 10 and 25, the first group is [0, 10) and the second [10, 25).
  const uint64_t from = lo == 0 ? 0 : GetBig(e - kSegPairSize + 2, 4);
  const uint64_t to = GetBig(e + 2, 4);
  if (from > to || to > group_bytes_) {
    *damaged = true;
    return false;
  }
  *begin = groups_ + from;
  *end = groups_ + to;
  return true;
}

// The footer is looked at first because the section's start is known only from its length. kAbsent
// leaves why untouched, while kDamaged sets it. Members may already be overwritten when a later
// check fails, so they are meaningful only after kOk.
SegStatus SegSection::Open(const DictFile& dict, std::string* why) {
  const uint64_t size = dict.size();
  if (size < kFirstTableOffset + kSegFooterSize) return SegStatus::kAbsent;
  uint8_t footer[kSegFooterSize];
  dict.Read(size - kSegFooterSize, sizeof footer, footer);
  if (std::memcmp(footer, kSegOldFooterMagic, sizeof kSegOldFooterMagic) == 0) {
    *why = "its segmentation section is of an earlier layout; rebuild it with halvok-dict build";
    return SegStatus::kDamaged;
  }
  if (std::memcmp(footer, kSegFooterMagic, sizeof kSegFooterMagic) != 0) return SegStatus::kAbsent;
  const uint64_t section = GetBig(footer + 8, 4);
  // The size check at the top keeps this subtraction from wrapping below 0.
  if (section < kSegHeaderSize || section > size - kSegFooterSize - kFirstTableOffset) {
    *why = "the segmentation section's length (" + Num(section) + " bytes) does not fit the file";
    return SegStatus::kDamaged;
  }
  const uint64_t start = size - kSegFooterSize - section;
  uint8_t head[kSegHeaderSize];
  dict.Read(start, sizeof head, head);
  if (std::memcmp(head, kSegMagic, sizeof kSegMagic) != 0) {
    *why = "the segmentation section does not start with its magic bytes";
    return SegStatus::kDamaged;
  }
  total_ = GetBig(head + 8, 8);
  words_ = static_cast<uint32_t>(GetBig(head + 16, 4));
  const uint64_t count = GetBig(head + 20, 4);
  records_bytes_ = GetBig(head + 24, 4);
  list_bytes_ = GetBig(head + 28, 4);
  // The three sizes are 4-byte values widened to 64 bits, so the sum cannot wrap. The match also
  // bounds the table allocation below by the size of the file.
  if (kSegHeaderSize + count * kSegCharSize + records_bytes_ + list_bytes_ != section) {
    *why = "the segmentation section's parts do not add up to its length";
    return SegStatus::kDamaged;
  }
  if (total_ == 0 && words_ != 0) {
    *why = "the segmentation section's total frequency is 0";
    return SegStatus::kDamaged;
  }
  // These are absolute file offsets: the table follows the header, the records follow the table,
  // and the word list follows the records.
  table_at_ = start + kSegHeaderSize;
  records_at_ = table_at_ + count * kSegCharSize;
  count_ = static_cast<uint32_t>(count);
  table_.resize(static_cast<size_t>(count * kSegCharSize));
  if (!table_.empty()) dict.Read(table_at_, table_.size(), Raw(&table_));
  return SegStatus::kOk;
}

// An entry holds the character (2 bytes), the record's offset (4) and its pair count (2). The
// record's length is the distance to the next entry's offset, or to records_bytes_ for the last
// one. An offset that goes backwards gives length 0 instead of a huge wrapped value.
SegBucket SegSection::BucketAt(uint32_t k) const {
  const uint8_t* e = table() + size_t{k} * kSegCharSize;
  const uint64_t offset = GetBig(e + 2, 4);
  const uint64_t next = k + 1 < count_ ? GetBig(e + kSegCharSize + 2, 4) : records_bytes_;
  return {static_cast<uint32_t>(GetBig(e, 2)), static_cast<uint32_t>(offset),
          static_cast<uint32_t>(next >= offset ? next - offset : 0),
          static_cast<uint32_t>(GetBig(e + 6, 2))};
}

// Walks the whole table and checks what the searches and record bounds rely on. It reads the table
// alone, not the records' contents.
bool SegSection::ValidateTable(std::string* why) const {
  uint32_t prev = 0;
  for (uint32_t k = 0; k < count_; ++k) {
    const SegBucket b = BucketAt(k);
    if ((k > 0 && b.first <= prev) || !IsSegBlockChar(b.first)) {
      *why = "the segmentation section's characters are out of order at entry " + Num(k);
      return false;
    }
    // The next offset is read again because BucketAt turns a backwards step into length 0, which
    // would hide it from the comparison below.
    const uint8_t* e = table() + size_t{k} * kSegCharSize;
    const uint64_t next = k + 1 < count_ ? GetBig(e + kSegCharSize + 2, 4) : records_bytes_;
    if ((k == 0 && b.offset != 0) || next < b.offset || next > records_bytes_ ||
        kSegRecordHead + uint64_t{b.pairs} * kSegPairSize > b.bytes) {
      *why = "the segmentation section's entry " + Num(k) + " does not match its record";
      return false;
    }
    prev = b.first;
  }
  // With no entries the loop checks nothing, so leftover record bytes have to be caught here.
  if (count_ == 0 && records_bytes_ != 0) {
    *why = "the segmentation section's records do not add up to its table";
    return false;
  }
  return true;
}

// Finds cp at or after *from and leaves *from at the place where the search ended, also when cp is
// absent, so an ascending series of searches moves through the table once. Entries before *from
// are not looked at.
SegStatus SegSection::FindBucket(uint32_t cp, uint32_t* from, SegBucket* out) const {
  // Gallop from *from, then search between the last two steps.
  uint32_t lo = *from, step = 1, hi = lo;
  // Starting at 0, the probes go to entries 0, 1, 3, 7, 15 and so on. Every probed entry below cp
  // moves lo just past it, so the answer ends up between lo and hi.
  while (hi < count_ && GetBig(table() + size_t{hi} * kSegCharSize, 2) < cp) {
    lo = hi + 1;
    // Comparing the distance left with step caps hi at count_ without computing a sum that could
    // overflow.
    hi = count_ - hi > step ? hi + step : count_;
    step *= 2;
  }
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (GetBig(table() + size_t{mid} * kSegCharSize, 2) < cp) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  *from = lo;
  if (lo == count_) return SegStatus::kAbsent;
  const SegBucket b = BucketAt(lo);
  if (b.first != cp) return SegStatus::kAbsent;
  // Testing the offset first keeps the subtraction from wrapping. ValidateTable need not have run
  // for this to hold.
  if (b.offset > records_bytes_ || b.bytes > records_bytes_ - b.offset) return SegStatus::kDamaged;
  *out = b;
  return SegStatus::kOk;
}

// Collects the records to fetch, chooses between one read and several, then sets up a view on each
// record. Characters not in the table are skipped. The list should ascend, because index_ keeps
// its order and BucketOf searches it by halves.
bool SegSection::Load(const DictFile& dict, const std::vector<uint32_t>& firsts) {
  std::vector<SegBucket> need;
  need.reserve(firsts.size());
  uint32_t from = 0, prev = 0;
  for (uint32_t cp : firsts) {
    SegBucket b;
    // The characters ascend, and so do the table's: each search starts
    // where the last one ended (from the start for a list out of order).
    if (cp <= prev) from = 0;
    prev = cp;
    const SegStatus st = FindBucket(cp, &from, &b);
    if (st == SegStatus::kDamaged) return false;
    if (st == SegStatus::kAbsent) continue;
    need.push_back(b);
  }
  // Records are read in the order of their characters; a run of records
  // less than kRecordsReadCallBytes apart in the file is read at once, and all the
  // records with one read when that copies less than the runs cost (a damaged table may list
  // them in any order or overlapping: each run is then read on its own).
  auto joins = [&](size_t k) {
    const uint64_t end = uint64_t{need[k - 1].offset} + need[k - 1].bytes;
    return need[k].offset >= end && need[k].offset - end < kRecordsReadCallBytes;
  };
  uint64_t total = 0, runs = 0;
  for (size_t k = 0; k < need.size(); ++k) {
    const bool joined = k > 0 && joins(k);
    // A joined record adds its own bytes and the gap before it, since the gap is read too. Records
    // at [0, 100) and [130, 200), if joined, count 100 + 100 = 200 bytes and one run.
    total += joined ? uint64_t{need[k].offset} + need[k].bytes -
                          (uint64_t{need[k - 1].offset} + need[k - 1].bytes)
                    : need[k].bytes;
    runs += !joined;
  }
  // Each read is priced as kRecordsReadCallBytes extra bytes, and one read of everything is
  // compared with the sum over the runs. If no record is needed, nothing is read either way.
  const bool whole = records_bytes_ + kRecordsReadCallBytes <= total + runs * kRecordsReadCallBytes;
  index_.clear();
  index_.reserve(need.size());
  if (whole) {
    bytes_.resize(static_cast<size_t>(records_bytes_));
    if (!bytes_.empty()) dict.Read(records_at_, bytes_.size(), Raw(&bytes_));
    // bytes_ mirrors the record area here, so a record's place in it is simply its offset.
    for (const SegBucket& b : need) index_.push_back({b.first, b.offset, b, CharRecord()});
  } else {
    bytes_.resize(static_cast<size_t>(total));
    size_t at = 0;
    for (size_t k = 0; k < need.size();) {
      size_t e = k + 1;
      while (e < need.size() && joins(e)) ++e;
      const uint64_t from = need[k].offset;
      const uint64_t to = uint64_t{need[e - 1].offset} + need[e - 1].bytes;
      if (to > from)
        dict.Read(records_at_ + from, static_cast<size_t>(to - from), Raw(&bytes_) + at);
      // A record keeps its distance from the start of its run: if the run begins at offset 500 and
      // is copied to place 200, a record at offset 530 lands at 230.
      for (size_t j = k; j < e; ++j)
        index_.push_back({need[j].first, at + static_cast<size_t>(need[j].offset - from), need[j],
                          CharRecord()});
      at += static_cast<size_t>(to - from);
      k = e;
    }
  }
  // The views point into bytes_, so they are made once it has its final size, and a later Load
  // invalidates them.
  for (Loaded& l : index_)
    if (!l.view.Init(Raw(&bytes_) + l.at, l.bucket)) return false;
  return true;
}

// The copied view still points into bytes_ and holds until the next Load.
bool SegSection::BucketOf(uint32_t cp, CharRecord* out) const {
  auto it = std::lower_bound(index_.begin(), index_.end(), cp,
                             [](const Loaded& l, uint32_t c) { return l.first < c; });
  if (it == index_.end() || it->first != cp) return false;
  *out = it->view;
  return true;
}

uint32_t SegSection::FindPairSlot(uint32_t key) const {
  return FindPairRef(key >> 16, key & 0xFFFF,
                     static_cast<uint32_t>(PairHome(key, pair_buckets_.size(), *keys_)));
}

// Until BuildLookups has run, the pair is searched in rec and the group lies in bytes_. Afterwards
// rec is ignored and the group returned is the copy in groups_. Both ways report a damaged pair by
// returning false with damaged set.
bool SegSection::FindPair(uint32_t c1, const CharRecord& rec, uint32_t c2, const uint8_t** begin,
                          const uint8_t** end, bool* damaged) const {
  if (pair_buckets_.empty()) return rec.FindPair(c2, begin, end, damaged);
  const uint32_t ref = FindPairSlot(c1 << 16 | c2);
  if (ref == kNoPairRef) return false;
  const uint32_t from = BucketOfRef(ref).from[ref % kPairsPerBucket];
  if (from == kDamagedPair) {
    *damaged = true;
    return false;
  }
  *begin = Raw(groups_) + from;
  *end = Raw(groups_) + HeadAt(from).end;
  return true;
}

bool SegSection::RoutePair(uint32_t c1, uint32_t c2, SegRoutePair* out) const {
  const uint32_t ref = FindPairRef(c1, c2, PairStart(c1, c2));
  if (ref == kNoPairRef) return false;
  RoutePairAt(ref, out);
  return true;
}

namespace {

// Whether a group's decoded longer words w[0, count) ascend strictly (a
// word before every longer word it is a prefix of).
bool WordsAscend(const GroupWord* w, size_t count) {
  for (size_t k = 1; k < count; ++k) {
    // Big-endian units compare as their bytes do.
    const int c = std::memcmp(w[k - 1].units, w[k].units, size_t{2} * std::min(w[k - 1].n, w[k].n));
    // An equal common part is allowed only if the earlier word is shorter. So X then XY passes,
    // while XY then X, or X twice, fails.
    if (c > 0 || (c == 0 && w[k - 1].n >= w[k].n)) return false;
  }
  return true;
}

// 13 becomes 16, while 0 and 16 stay as they are.
constexpr size_t RoundUp8(size_t n) { return (n + 7) & ~size_t{7}; }

}  // namespace

// Works in stages: weights per character, the list of found pairs, the hash table, a pass that
// sizes the groups and a pass that copies them. All results are built in locals and swapped in at
// the end, so an exception on the way leaves the members as they were. Load does not reset these
// tables, so this must run again after another Load, or FindPair keeps answering from the old
// copies.
void SegSection::BuildLookups() {
  const double log_total = SegLogTotal(total_);
  const double no_word = SegWeight(0, log_total);
  Vec<SegRouteChar> by_char(kSegCharSlots, SegRouteChar{no_word, 0, 0, {0, 0}});
  Vec<uint32_t> first_of(kSegCharSlots, 0);  // 1 + place in index_
  uint64_t pairs = 0;
  for (size_t k = 0; k < index_.size(); ++k) {
    const size_t slot = SegCharSlot(index_[k].first);
    // A character met twice keeps its first entry, as the binary search finds it.
    if (slot != kSegCharSlots && first_of[slot] == 0) {
      first_of[slot] = static_cast<uint32_t>(k + 1);
      const uint64_t f = index_[k].view.freq();
      by_char[slot] = {SegWeight(f, log_total), 1, f > 0, {0, 0}};
      pairs += index_[k].view.pairs();
    }
  }
  // Each listed pair with what its search gives (the search misses a pair
  // listed out of order: then so does the table), record by record.
  // A pair's group as offsets in bytes_ (from == kDamagedPair: damaged).
  struct FoundPair {
    uint32_t key;
    uint32_t from;
    uint32_t to;
  };
  Vec<FoundPair> found;
  found.reserve(static_cast<size_t>(pairs));
  const uint8_t* base = Raw(bytes_);
  for (size_t slot = 0; slot < kSegCharSlots; ++slot) {
    if (first_of[slot] == 0) continue;
    const Loaded& l = index_[first_of[slot] - 1];
    const uint8_t* listed = base + l.at + kSegRecordHead;
    for (uint32_t p = 0; p < l.view.pairs(); ++p) {
      const uint32_t c2 = static_cast<uint32_t>(GetBig(listed + size_t{p} * kSegPairSize, 2));
      const uint8_t *b = nullptr, *e = nullptr;
      bool damaged = false;
      const bool listed_pair = l.view.FindPair(c2, &b, &e, &damaged);
      // Damaged pairs mark their bits too, so a test of seconds cannot pass them off as absent.
      // Two bits are set per second character and others may share them: a clear bit rules a pair
      // out, but set bits do not prove it is there. Bit 70, for example, is bit 6 of word 1.
      if (listed_pair || damaged) {
        for (int k = 0; k < 2; ++k) {
          const uint32_t bit = SegSecondBit(c2, k);
          by_char[slot].seconds[bit >> 6] |= uint64_t{1} << (bit & 63);
        }
      }
      if (listed_pair) {
        found.push_back(
            {l.first << 16 | c2, static_cast<uint32_t>(b - base), static_cast<uint32_t>(e - base)});
      } else if (damaged) {
        found.push_back({l.first << 16 | c2, kDamagedPair, 0});
      }
    }
  }
  first_of = Vec<uint32_t>();
  // Doubles until at most three quarters of the slots are taken: 3000 pairs need at least 4000
  // slots. A free slot therefore always remains to end a probe, and the power of two lets a mask
  // do the wrapping. With no pairs one bucket is still made, because FindPair takes an empty table
  // to mean that BuildLookups has not run.
  size_t buckets = 1;
  while (buckets * kPairsPerBucket * 3 < found.size() * 4) buckets *= 2;
  // Slots are numbered in 32 bits (FindPairRef).
  if (buckets * kPairsPerBucket >= kNoPairRef)
    throw MemoryLimitExceeded(buckets * sizeof(PairBucket));
  Vec<PairBucket> table(buckets, PairBucket{});
  // While the table is built, a slot's from is the place of its pair in found.
  // Buckets are brought in a few inserts ahead: the table is far larger
  // than the CPU's caches.
  constexpr size_t kAhead = 16;
  for (size_t k = 0; k < found.size(); ++k) {
    if (k + kAhead < found.size())
      PrefetchLine(&table[PairHome(found[k + kAhead].key, buckets, *keys_)]);
    const uint32_t key = found[k].key;
    for (size_t i = PairHome(key, buckets, *keys_);; i = (i + 1) & (buckets - 1)) {
      PairBucket& bucket = table[i];
      size_t j = 0;
      while (j < kPairsPerBucket && bucket.key[j] != key && bucket.key[j] != 0) ++j;
      // The bucket is full of other keys, so the probe goes on to the next one, wrapping at the
      // end. Key 0 marks a free slot.
      if (j == kPairsPerBucket) continue;
      // A pair listed twice is found the same both times: the first stays.
      if (bucket.key[j] == 0) {
        bucket.key[j] = key;
        bucket.from[j] = static_cast<uint32_t>(k);
      }
      break;
    }
  }
  // Each group is copied after its head; the slots then point at the copy.
  bool routes = true;
  // This pass adds up the space so that groups is allocated once; the copy pass stores pointers
  // into it and it must not move.
  uint64_t group_bytes = 0;
  Vec<GroupWord> group;  // one group's words
  for (const PairBucket& bucket : table) {
    for (size_t j = 0; j < kPairsPerBucket; ++j) {
      if (bucket.key[j] == 0) continue;
      const FoundPair& f = found[bucket.from[j]];
      if (f.from == kDamagedPair) {
        routes = false;
        continue;
      }
      // The first characters of a group to be decoded take 2 bytes a word.
      const size_t len = f.to - f.from;
      size_t firsts = 0;
      // This test is looser than the one in the copy pass, which also requires ascending words and
      // does not count the frequency's bytes. Space may be reserved and left unused, but never too
      // little.
      if (len > kSegWalkedBytes) {
        const uint8_t* rest = base + f.from;
        uint64_t fr = 0;
        group.clear();
        if (GetVarint(&rest, base + f.to, &fr) && DecodeGroupWords(rest, base + f.to, &group))
          firsts = size_t{2} * group.size();
      }
      // A group of 45 bytes with 5 decoded words takes 16 bytes for the first characters (10
      // rounded up), the head, and 48 for the bytes.
      group_bytes += RoundUp8(firsts) + sizeof(PairHead) + RoundUp8(len);
    }
  }
  // Offsets into groups share their field with the kDamagedPair marker, so all of them must stay
  // below it.
  if (group_bytes >= kDamagedPair) throw MemoryLimitExceeded(static_cast<size_t>(group_bytes));
  Vec<RawByte> groups(static_cast<size_t>(group_bytes));
  Vec<RouteWord> words;  // the decoded words kept
  uint8_t* out = Raw(&groups);
  size_t at = 0;
  for (PairBucket& bucket : table) {
    for (size_t j = 0; j < kPairsPerBucket; ++j) {
      if (bucket.key[j] == 0) continue;
      const FoundPair& fp = found[bucket.from[j]];
      if (fp.from == kDamagedPair) {
        bucket.from[j] = kDamagedPair;
        continue;
      }
      const size_t len = fp.to - fp.from;
      const uint8_t* src = base + fp.from;
      const uint8_t* rest = src;
      const uint8_t* end = src + len;
      uint64_t f = 0;
      // With an unreadable frequency the pair counts as frequency 0 with no longer words. Its
      // bytes are still copied unchanged, so a reader of the group meets the same data as in the
      // record.
      if (!GetVarint(&rest, end, &f)) {
        routes = false;
        f = 0;
        rest = end;
      }
      group.clear();
      const bool ascend =
          DecodeGroupWords(rest, end, &group) && WordsAscend(group.data(), group.size());
      if (!ascend) routes = false;
      // Long groups get an array of decoded words; shorter ones are left to be walked in their
      // bytes.
      const bool decoded = ascend && static_cast<size_t>(end - rest) > kSegWalkedBytes;
      // The group's copy: its decoded words' first characters, its head,
      // its bytes; the words then point into the copy.
      const size_t firsts_bytes = decoded ? RoundUp8(size_t{2} * group.size()) : 0;
      // The head sits directly before the group's bytes, so from alone is enough to reach both.
      const size_t from = at + firsts_bytes + sizeof(PairHead);
      if (len) std::memcpy(out + from, src, len);
      // Both offsets count from the start of groups. For from = 40, a 2-byte frequency and a
      // length of 30, they are 42 and 70.
      PairHead h{static_cast<uint32_t>(from + (rest - src)), static_cast<uint32_t>(from + len), 0,
                 0};
      uint32_t thirds = 0;
      for (const GroupWord& w : group)
        thirds |= 1u << SegThirdBit(uint32_t{w.units[0]} << 8 | w.units[1]);
      if (decoded) {
        h.words_begin = static_cast<uint32_t>(words.size());
        for (size_t k = 0; k < group.size(); ++k) {
          const GroupWord& g = group[k];
          // The decoded units point into bytes_; adding their distance from src to the copy's
          // start moves them to the same place in groups.
          const RouteWord w{out + from + (g.units - src), g.n, g.freq > 0,
                            SegWeight(g.freq, log_total)};
          // The first characters lie side by side in native byte order: the bytes 0x4E, 0x2D are
          // stored as the number 0x4E2D.
          new (out + at + 2 * k) uint16_t(static_cast<uint16_t>(w.units[0] << 8 | w.units[1]));
          words.push_back(w);
        }
        h.words_end = static_cast<uint32_t>(words.size());
      }
      // The head is written after the loop because words_end is not known before it.
      std::memcpy(out + from - sizeof(PairHead), &h, sizeof h);
      // The lines after the head's that a walk in place reads.
      const uintptr_t head_line = reinterpret_cast<uintptr_t>(out + from - sizeof(PairHead)) / 64;
      const uintptr_t last_line =
          reinterpret_cast<uintptr_t>(out + (decoded ? from : h.end) - 1) / 64;
      const uint32_t lines = static_cast<uint32_t>(std::min<uintptr_t>(last_line - head_line, 2));
      // A group that breaks the layout leaves the routes off: its words are
      // then never walked from here, and every third character may continue.
      bucket.thirds[j] = ascend ? thirds : ~0u;
      bucket.weight[j] = SegWeight(f, log_total);
      // Every slot has four bits in the shared flags: slot 1 uses bits 4 to 7. The bits are ORed
      // in so that the slots before it keep theirs.
      bucket.flags |=
          ((f > 0 ? kFlagWord : 0) | (decoded ? kFlagDecoded : 0) | lines << kFlagLinesShift)
          << (4 * j);
      // From here on the slot holds an offset into groups and no longer a place in found.
      bucket.from[j] = static_cast<uint32_t>(from);
      at = from + RoundUp8(len);
    }
  }
  found = Vec<FoundPair>();
  Vec<double> small(kSmallWeights);
  for (size_t f = 0; f < kSmallWeights; ++f) small[f] = SegWeight(f, log_total);
  // Swapping exchanges the buffers without moving their elements, so the unit pointers in the
  // route words stay valid.
  by_char_.swap(by_char);
  pair_buckets_.swap(table);
  groups_.swap(groups);
  route_words_.swap(words);
  small_weights_.swap(small);
  log_total_ = log_total;
  // False after any damaged pair, unreadable frequency, or group that does not decode or ascend.
  routes_ = routes;
}

// Meant to be called twice for a pair with other work in between: step 0 requests its home bucket,
// and a later step reads that bucket and requests the group's head. It changes no result, and does
// nothing before BuildLookups.
void SegSection::PrefetchPair(uint32_t c1, uint32_t c2, int step) const {
  if (pair_buckets_.empty()) return;
  const uint32_t key = c1 << 16 | c2;
  if (step == 0) {
    PrefetchLine(&pair_buckets_[PairHome(key, pair_buckets_.size(), *keys_)]);
    return;
  }
  const uint32_t ref = FindPairSlot(key);
  if (ref == kNoPairRef) return;
  const uint32_t from = BucketOfRef(ref).from[ref % kPairsPerBucket];
  if (from != kDamagedPair) PrefetchLine(Raw(groups_) + from - sizeof(PairHead));
}

// The word list follows the records directly. Open must have succeeded, as the place and size come
// from its members.
bool SegSection::ReadList(const DictFile& dict, std::string* out) const {
  out->assign(static_cast<size_t>(list_bytes_), '\0');
  if (!out->empty())
    dict.Read(records_at_ + records_bytes_, out->size(), reinterpret_cast<uint8_t*>(&(*out)[0]));
  return true;
}

// The table and the records are adjacent in the file, so one read fetches both. In out, a record
// with offset o starts at count_ * kSegCharSize + o.
bool SegSection::ReadIndex(const DictFile& dict, std::string* out) const {
  out->assign(static_cast<size_t>(count_ * kSegCharSize + records_bytes_), '\0');
  if (!out->empty()) dict.Read(table_at_, out->size(), reinterpret_cast<uint8_t*>(&(*out)[0]));
  return true;
}

}  // namespace halvok5
