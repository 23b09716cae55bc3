// SPDX-License-Identifier: MIT
#include "seg_section.h"

#include <algorithm>
#include <cstring>

#include "text_codec.h"

namespace halvok5 {
namespace {

// Read one bucket at a time while the buckets needed hold less than this
// share of the records; past it, one read of all the records is cheaper.
constexpr uint64_t kWholeShareDivisor = 4;

std::string Num(uint64_t v) { return std::to_string(v); }

}  // namespace

void PutBig32(uint32_t v, std::string* out) {
  for (int s = 24; s >= 0; s -= 8) out->push_back(static_cast<char>(v >> s));
}

void PutBig64(uint64_t v, std::string* out) {
  for (int s = 56; s >= 0; s -= 8) out->push_back(static_cast<char>(v >> s));
}

void PutVarint(uint64_t v, std::string* out) {
  while (v >= 0x80) {
    out->push_back(static_cast<char>(0x80 | (v & 0x7F)));
    v >>= 7;
  }
  out->push_back(static_cast<char>(v));
}

uint32_t GetBig32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint64_t GetBig64(const uint8_t* p) {
  return static_cast<uint64_t>(GetBig32(p)) << 32 | GetBig32(p + 4);
}

size_t GetVarint(const uint8_t* p, size_t n, uint64_t* v) {
  uint64_t r = 0;
  for (size_t k = 0; k < n && k < kSegMaxVarintBytes; ++k) {
    const uint64_t bits = p[k] & 0x7F;
    if (k == 9 && bits > 1) return 0;  // past 64 bits
    r |= bits << (7 * k);
    if ((p[k] & 0x80) == 0) {
      *v = r;
      return k + 1;
    }
  }
  return 0;
}

int CompareTail(const SegWord& a, size_t skip, std::string_view b) {
  const size_t an = a.word_len - skip;
  const int c = std::memcmp(a.word + skip, b.data(), std::min(an, b.size()));
  if (c != 0) return c;
  return an < b.size() ? -1 : an > b.size() ? 1 : 0;
}

bool ParseBucket(const uint8_t* bytes, size_t n, const SegBucket& bucket,
                 std::vector<SegWord>* out, std::string* why) {
  const std::string where = "the words of U+" + Num(bucket.first) + ": ";
  size_t pos = 0;
  const size_t first = out->size();
  for (uint32_t k = 0; k < bucket.words; ++k) {
    if (n - pos < 3) {
      *why = where + "the records end inside word " + Num(k);
      return false;
    }
    SegWord w;
    w.word_len = bytes[pos];
    w.tag_len = bytes[pos + 1];
    pos += 2;
    const size_t v = GetVarint(bytes + pos, n - pos, &w.freq);
    if (v == 0) {
      *why = where + "word " + Num(k) + " has a bad frequency";
      return false;
    }
    pos += v;
    if (w.word_len == 0 || n - pos < static_cast<size_t>(w.word_len) + w.tag_len) {
      *why = where + "word " + Num(k) + " runs past its records";
      return false;
    }
    w.word = bytes + pos;
    w.tag = bytes + pos + w.word_len;
    pos += static_cast<size_t>(w.word_len) + w.tag_len;
    uint32_t cp = 0;
    const std::string_view text(reinterpret_cast<const char*>(w.word), w.word_len);
    if (Utf8CharAt(text, 0, &cp) == 0 || cp != bucket.first) {
      *why = where + "word " + Num(k) + " starts with another character";
      return false;
    }
    if (out->size() > first && CompareTail(out->back(), 0, text) >= 0) {
      *why = where + "word " + Num(k) + " is out of order";
      return false;
    }
    out->push_back(w);
  }
  if (pos != n) {
    *why = where + "the records hold bytes after the last word";
    return false;
  }
  return true;
}

SegStatus SegSection::Open(const DictFile& dict, std::string* why) {
  const uint64_t size = dict.size();
  if (size < kFirstTableOffset + kSegFooterSize) return SegStatus::kAbsent;
  uint8_t footer[kSegFooterSize];
  dict.Read(size - kSegFooterSize, sizeof footer, footer);
  if (std::memcmp(footer, kSegFooterMagic, sizeof kSegFooterMagic) != 0) return SegStatus::kAbsent;
  const uint64_t section = GetBig32(footer + 8);
  if (section < kSegHeaderSize || section > size - kSegFooterSize - kFirstTableOffset) {
    *why = "the segmentation section's length (" + Num(section) + " bytes) does not fit the file";
    return SegStatus::kDamaged;
  }
  start_ = size - kSegFooterSize - section;
  uint8_t head[kSegHeaderSize];
  dict.Read(start_, sizeof head, head);
  if (std::memcmp(head, kSegMagic, sizeof kSegMagic) != 0) {
    *why = "the segmentation section does not start with its magic bytes";
    return SegStatus::kDamaged;
  }
  total_ = GetBig64(head + 8);
  words_ = GetBig32(head + 16);
  const uint64_t count = GetBig32(head + 20);
  if (count > (section - kSegHeaderSize) / kSegBucketSize) {
    *why = "the segmentation section's table of " + Num(count) + " characters runs past it";
    return SegStatus::kDamaged;
  }
  records_ = start_ + kSegHeaderSize + count * kSegBucketSize;
  records_bytes_ = section - kSegHeaderSize - count * kSegBucketSize;
  std::vector<uint8_t> table(static_cast<size_t>(count * kSegBucketSize));
  dict.Read(start_ + kSegHeaderSize, table.size(), table.data());
  buckets_.resize(static_cast<size_t>(count));
  uint64_t offset = 0, words = 0;
  for (size_t k = 0; k < buckets_.size(); ++k) {
    const uint8_t* e = table.data() + k * kSegBucketSize;
    SegBucket& b = buckets_[k];
    b = {GetBig32(e), GetBig32(e + 4), GetBig32(e + 8), GetBig32(e + 12)};
    if ((k > 0 && b.first <= buckets_[k - 1].first) || b.first > 0x10FFFF) {
      *why = "the segmentation section's characters are out of order at entry " + Num(k);
      return SegStatus::kDamaged;
    }
    if (b.offset != offset || b.bytes > records_bytes_ - offset || b.words == 0 ||
        b.words > b.bytes / 4) {
      *why = "the segmentation section's entry " + Num(k) + " does not match its records";
      return SegStatus::kDamaged;
    }
    offset += b.bytes;
    words += b.words;
  }
  if (offset != records_bytes_ || words != words_) {
    *why = "the segmentation section's records do not add up to its table";
    return SegStatus::kDamaged;
  }
  if (total_ == 0 && words_ != 0) {
    *why = "the segmentation section's total frequency is 0";
    return SegStatus::kDamaged;
  }
  return SegStatus::kOk;
}

SegStatus SegSection::Load(const DictFile& dict, const std::vector<uint32_t>& firsts, std::string* why) {
  std::vector<const SegBucket*> need;
  uint64_t need_bytes = 0, need_words = 0;
  auto it = buckets_.begin();
  for (uint32_t cp : firsts) {
    it = std::lower_bound(it, buckets_.end(), cp,
                          [](const SegBucket& b, uint32_t c) { return b.first < c; });
    if (it == buckets_.end()) break;
    if (it->first != cp) continue;
    need.push_back(&*it);
    need_bytes += it->bytes;
    need_words += it->words;
  }
  const bool whole = need_bytes >= records_bytes_ / kWholeShareDivisor;
  bytes_.assign(static_cast<size_t>(whole ? records_bytes_ : need_bytes), 0);
  loaded_.clear();
  loaded_.reserve(static_cast<size_t>(need_words));
  index_.clear();
  index_.reserve(need.size());
  if (whole) dict.Read(records_, bytes_.size(), bytes_.data());
  size_t at = 0;
  for (const SegBucket* b : need) {
    const uint8_t* p;
    if (whole) {
      p = bytes_.data() + b->offset;
    } else {
      p = bytes_.data() + at;
      dict.Read(records_ + b->offset, b->bytes, bytes_.data() + at);
      at += b->bytes;
    }
    const size_t begin = loaded_.size();
    if (!ParseBucket(p, b->bytes, *b, &loaded_, why)) {
      *why = "damaged segmentation section: " + *why;
      return SegStatus::kDamaged;
    }
    index_.push_back({b->first, begin, loaded_.size()});
  }
  return SegStatus::kOk;
}

SegSection::Span SegSection::WordsOf(uint32_t cp) const {
  auto it = std::lower_bound(index_.begin(), index_.end(), cp,
                             [](const Loaded& l, uint32_t c) { return l.first < c; });
  Span s;
  if (it != index_.end() && it->first == cp) {
    s.begin = loaded_.data() + it->begin;
    s.end = loaded_.data() + it->end;
  }
  return s;
}

uint64_t SegSection::FreqOf(std::string_view word, uint32_t first) const {
  const Span s = WordsOf(first);
  const SegWord* it = std::lower_bound(s.begin, s.end, word, [](const SegWord& w, std::string_view b) {
    return CompareTail(w, 0, b) < 0;
  });
  return it != s.end && CompareTail(*it, 0, word) == 0 ? it->freq : 0;
}

}  // namespace halvok5
