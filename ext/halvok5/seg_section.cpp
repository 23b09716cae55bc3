// SPDX-License-Identifier: MIT
#include "seg_section.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "text_codec.h"

namespace halvok5 {
namespace {

// Read bucket by bucket while the buckets needed hold less than this share
// of all of them; past it, one read of the whole is cheaper.
constexpr uint64_t kWholeShareDivisor = 4;
// Buckets closer than this in the file are read with one read.
constexpr uint64_t kMergeGap = 4096;
// Past this many buckets a call looks them up by a table, not a search.
constexpr size_t kSlotTableFrom = 512;

std::string Num(uint64_t v) { return std::to_string(v); }

std::string CodePoint(uint32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

}  // namespace

void PutBig(uint64_t v, int bytes, std::string* out) {
  for (int s = 8 * (bytes - 1); s >= 0; s -= 8) out->push_back(static_cast<char>(v >> s));
}

bool BucketView::Init(const uint8_t* bytes, const SegBucket& b) {
  if (b.bytes < 4) return false;
  const uint64_t seconds = GetBig(bytes, 4);
  const uint64_t head = 4 + seconds * kSegSecondSize + uint64_t{b.words} * kSegEntrySize;
  if (seconds > b.bytes || head > b.bytes) return false;
  seconds_ = bytes + 4;
  seconds_count_ = static_cast<uint32_t>(seconds);
  entries_ = seconds_ + size_t{seconds_count_} * kSegSecondSize;
  pool_ = bytes + head;
  words_ = b.words;
  pool_bytes_ = static_cast<uint32_t>(b.bytes - head);
  first_ = b.first;
  return true;
}

uint32_t BucketView::StartOf(uint32_t k) const {
  if (k >= seconds_count_) return words_;
  const uint64_t at = GetBig(seconds_ + size_t{k} * kSegSecondSize + 4, 4);
  return at < words_ ? static_cast<uint32_t>(at) : words_;
}

void BucketView::SecondRange(uint32_t cp, uint32_t* lo, uint32_t* hi) const {
  uint32_t a = 0, z = seconds_count_;
  while (a < z) {
    const uint32_t mid = a + (z - a) / 2;
    if (SecondAt(mid) < cp)
      a = mid + 1;
    else
      z = mid;
  }
  if (a == seconds_count_ || SecondAt(a) != cp) {
    *lo = *hi = 0;
    return;
  }
  *lo = StartOf(a);
  *hi = StartOf(a + 1);
  if (*hi < *lo) *hi = *lo;
}

bool BucketView::Tail(uint32_t j, std::string_view* tail) const {
  const uint8_t* e = Entry(j);
  const uint64_t at = GetBig(e, 4);
  const uint64_t n = e[10];
  if (at > pool_bytes_ || n > pool_bytes_ - at) return false;
  *tail = std::string_view(reinterpret_cast<const char*>(pool_ + at), static_cast<size_t>(n));
  return true;
}

bool BucketView::Tag(uint32_t j, std::string_view* tag) const {
  const uint8_t* e = Entry(j);
  const uint64_t at = GetBig(e, 4) + e[10];
  const uint64_t n = e[11];
  if (at > pool_bytes_ || n > pool_bytes_ - at) return false;
  *tag = std::string_view(reinterpret_cast<const char*>(pool_ + at), static_cast<size_t>(n));
  return true;
}

bool ValidateBucket(const BucketView& b, std::string* why) {
  const std::string where = "the words of " + CodePoint(b.first()) + ": ";
  for (uint32_t k = 0; k < b.seconds(); ++k) {
    if (k > 0 && b.SecondAt(k) <= b.SecondAt(k - 1)) {
      *why = where + "second character " + Num(k) + " is out of order";
      return false;
    }
  }
  std::string_view prev;
  for (uint32_t j = 0; j < b.words(); ++j) {
    std::string_view tail, tag;
    if (!b.Tail(j, &tail) || !b.Tag(j, &tag)) {
      *why = where + "word " + Num(j) + " lies outside its pool";
      return false;
    }
    uint32_t second = 0;
    if (FindInvalidUtf8(tail) != std::string_view::npos ||
        (!tail.empty() && (Utf8CharAt(tail, 0, &second) == 0 || second == 0))) {
      *why = where + "word " + Num(j) + " is not UTF-8";
      return false;
    }
    if (j > 0 && !(prev < tail)) {
      *why = where + "word " + Num(j) + " is out of order";
      return false;
    }
    uint32_t lo, hi;
    b.SecondRange(second, &lo, &hi);
    if (j < lo || j >= hi) {
      *why = where + "word " + Num(j) + " is not where the head puts its second character";
      return false;
    }
    prev = tail;
  }
  return true;
}

SegStatus SegSection::Open(const DictFile& dict, std::string* why) {
  const uint64_t size = dict.size();
  if (size < kFirstTableOffset + kSegFooterSize) return SegStatus::kAbsent;
  uint8_t footer[kSegFooterSize];
  dict.Read(size - kSegFooterSize, sizeof footer, footer);
  if (std::memcmp(footer, kSegFooterMagic, sizeof kSegFooterMagic) != 0) return SegStatus::kAbsent;
  const uint64_t section = GetBig(footer + 8, 4);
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
  if (count > (section - kSegHeaderSize) / kSegBucketSize) {
    *why = "the segmentation section's table of " + Num(count) + " characters runs past it";
    return SegStatus::kDamaged;
  }
  buckets_at_ = start + kSegHeaderSize + count * kSegBucketSize;
  buckets_bytes_ = section - kSegHeaderSize - count * kSegBucketSize;
  count_ = static_cast<uint32_t>(count);
  table_.resize(static_cast<size_t>(count * kSegBucketSize));
  dict.Read(start + kSegHeaderSize, table_.size(), table_.data());
  if (total_ == 0 && words_ != 0) {
    *why = "the segmentation section's total frequency is 0";
    return SegStatus::kDamaged;
  }
  return SegStatus::kOk;
}

SegBucket SegSection::BucketAt(uint32_t k) const {
  const uint8_t* e = table_.data() + size_t{k} * kSegBucketSize;
  return {static_cast<uint32_t>(GetBig(e, 4)), static_cast<uint32_t>(GetBig(e + 4, 4)),
          static_cast<uint32_t>(GetBig(e + 8, 4)), static_cast<uint32_t>(GetBig(e + 12, 4))};
}

bool SegSection::ValidateTable(std::string* why) const {
  uint64_t offset = 0, words = 0;
  uint32_t prev = 0;
  for (uint32_t k = 0; k < count_; ++k) {
    const SegBucket b = BucketAt(k);
    if ((k > 0 && b.first <= prev) || b.first == 0 || b.first > 0x10FFFF ||
        (b.first >= 0xD800 && b.first < 0xE000)) {
      *why = "the segmentation section's characters are out of order at entry " + Num(k);
      return false;
    }
    if (b.offset != offset || b.bytes > buckets_bytes_ - offset || b.words == 0 ||
        b.words > b.bytes / kSegEntrySize) {
      *why = "the segmentation section's entry " + Num(k) + " does not match its words";
      return false;
    }
    prev = b.first;
    offset += b.bytes;
    words += b.words;
  }
  if (offset != buckets_bytes_ || words != words_) {
    *why = "the segmentation section's words do not add up to its table";
    return false;
  }
  return true;
}

SegStatus SegSection::FindBucket(uint32_t cp, SegBucket* out) const {
  uint32_t lo = 0, hi = count_;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const uint32_t at =
        static_cast<uint32_t>(GetBig(table_.data() + size_t{mid} * kSegBucketSize, 4));
    if (at < cp) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == count_) return SegStatus::kAbsent;
  const SegBucket b = BucketAt(lo);
  if (b.first != cp) return SegStatus::kAbsent;
  if (b.offset > buckets_bytes_ || b.bytes > buckets_bytes_ - b.offset || b.words == 0 ||
      b.words > b.bytes / kSegEntrySize)
    return SegStatus::kDamaged;
  *out = b;
  return SegStatus::kOk;
}

bool SegSection::Load(const DictFile& dict, const std::vector<uint32_t>& firsts) {
  std::vector<SegBucket> need;
  uint64_t need_bytes = 0;
  for (uint32_t cp : firsts) {
    SegBucket b;
    const SegStatus st = FindBucket(cp, &b);
    if (st == SegStatus::kDamaged) return false;
    if (st == SegStatus::kAbsent) continue;
    need.push_back(b);
    need_bytes += b.bytes;
  }
  const bool whole = need_bytes >= buckets_bytes_ / kWholeShareDivisor;
  index_.clear();
  index_.reserve(need.size());
  if (whole) {
    bytes_.resize(static_cast<size_t>(buckets_bytes_));
    dict.Read(buckets_at_, bytes_.size(), bytes_.data());
    for (const SegBucket& b : need) index_.push_back({b.first, b.offset, b, BucketView()});
  } else {
    // Buckets are read in the order of their characters; a run of buckets
    // close together in the file is read at once (a damaged table may list
    // them in any order or overlapping: each run is then read on its own).
    auto joins = [&](size_t k) {
      const uint64_t end = uint64_t{need[k - 1].offset} + need[k - 1].bytes;
      return need[k].offset >= end && need[k].offset - end < kMergeGap;
    };
    uint64_t total = 0;
    for (size_t k = 0; k < need.size(); ++k)
      total += k > 0 && joins(k) ? uint64_t{need[k].offset} + need[k].bytes -
                                       (uint64_t{need[k - 1].offset} + need[k - 1].bytes)
                                 : need[k].bytes;
    bytes_.resize(static_cast<size_t>(total));
    size_t at = 0;
    for (size_t k = 0; k < need.size();) {
      size_t e = k + 1;
      while (e < need.size() && joins(e)) ++e;
      const uint64_t from = need[k].offset;
      const uint64_t to = uint64_t{need[e - 1].offset} + need[e - 1].bytes;
      dict.Read(buckets_at_ + from, static_cast<size_t>(to - from), bytes_.data() + at);
      for (size_t j = k; j < e; ++j)
        index_.push_back({need[j].first, at + static_cast<size_t>(need[j].offset - from), need[j],
                          BucketView()});
      at += static_cast<size_t>(to - from);
      k = e;
    }
  }
  for (Loaded& l : index_)
    if (!l.view.Init(bytes_.data() + l.at, l.bucket)) return false;
  slot_.clear();
  if (index_.size() >= kSlotTableFrom) {
    slot_.assign(0x10000, -1);
    for (size_t k = 0; k < index_.size(); ++k)
      if (index_[k].first < 0x10000) slot_[index_[k].first] = static_cast<int32_t>(k);
  }
  return true;
}

bool SegSection::BucketOf(uint32_t cp, BucketView* out) const {
  size_t k;
  if (!slot_.empty() && cp < 0x10000) {
    if (slot_[cp] < 0) return false;
    k = static_cast<size_t>(slot_[cp]);
  } else {
    auto it = std::lower_bound(index_.begin(), index_.end(), cp,
                               [](const Loaded& l, uint32_t c) { return l.first < c; });
    if (it == index_.end() || it->first != cp) return false;
    k = static_cast<size_t>(it - index_.begin());
  }
  *out = index_[k].view;
  return true;
}

}  // namespace halvok5
