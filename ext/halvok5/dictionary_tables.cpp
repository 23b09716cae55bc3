// SPDX-License-Identifier: MIT
#include "dictionary_tables.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define HALVOK5_KEY_SCAN_AVX2 1
#endif

namespace halvok5 {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr size_t kChunkBytes = 1u << 20;
// Tables closer together than this are kept in one run with the bytes
// between them, so that many small tables take few pieces of a read.
constexpr uint64_t kKeepGap = 1u << 10;
// Tables of one sweep are read ahead of it up to this many bytes in all.
constexpr uint64_t kPrefetchLimit = 4u << 20;
// The window ResolvePairs reads through, and so the most one such read takes.
constexpr uint64_t kTablesReadMost = 64u << 10;

// The bytes of the tables one sweep needs, read before it, so that the
// sweep's passes (one per entry alignment) over the same bytes read them once:
// only the tables' own bytes (and gaps under kKeepGap) are kept, tables close
// together in the file taking one read between them (DictFile::ReadPieces). Nothing is read when
// they add up to more than kPrefetchLimit or the call's budget lacks room.
class Prefetch {
 public:
  // extents: [start, end) of each table, ascending by start.
  void Load(const DictFile& dict, const Vec<std::pair<uint64_t, uint64_t>>& extents) {
    Vec<Run> runs;
    uint64_t total = 0;
    for (const auto& e : extents) {
      if (!runs.empty() && e.first <= runs.back().end + kKeepGap) {
        if (e.second > runs.back().end) {
          total += e.second - runs.back().end;
          runs.back().end = e.second;
        }
      } else {
        runs.push_back(Run{e.first, e.second, 0});
        total += e.second - e.first;
      }
      if (total > kPrefetchLimit) return;
    }
    if (total == 0 || !CallBudget::Fits(total)) return;
    // Left uninitialised: every byte is read into.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[total]);
    if (!bytes) return;
    CallBudget::Charge(total);
    charged_ = total;
    bytes_ = std::move(bytes);
    Vec<DictFile::Piece> pieces(runs.size());
    size_t at = 0;
    for (size_t k = 0; k < runs.size(); ++k) {
      runs[k].at = at;
      pieces[k] = DictFile::Piece{runs[k].start, runs[k].end, bytes_.get() + at};
      at += runs[k].end - runs[k].start;
    }
    dict.ReadPieces(pieces.data(), pieces.size());
    runs_ = std::move(runs);
  }

  Prefetch() = default;
  Prefetch(const Prefetch&) = delete;
  Prefetch& operator=(const Prefetch&) = delete;
  ~Prefetch() { CallBudget::Release(charged_); }

  // The bytes [pos, pos + n) when one run holds them all, else nullptr.
  const uint8_t* At(uint64_t pos, uint64_t n) const {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), pos,
                               [](uint64_t p, const Run& r) { return p < r.start; });
    if (it == runs_.begin()) return nullptr;
    --it;
    if (pos + n > it->end) return nullptr;
    return bytes_.get() + it->at + (pos - it->start);
  }

 private:
  struct Run {
    uint64_t start, end;
    size_t at;  // in bytes_
  };
  Vec<Run> runs_;
  std::unique_ptr<uint8_t[]> bytes_;
  size_t charged_ = 0;
};

// The most keys FirstOfKeys compares at once.
constexpr size_t kFewKeys = 8;

// The first j < n whose second-level entry (bytes + 9j) has one of keys[0..nk)
// (nk <= kFewKeys, no key 0), or n. Reads only the n entries' bytes.
size_t FirstOfKeysScalar(const uint8_t* bytes, size_t n, const uint16_t* keys, size_t nk) {
  for (size_t j = 0; j < n; ++j) {
    const uint16_t k = SecondEntry::KeyOf(bytes + j * kSecondEntrySize);
    for (size_t x = 0; x < nk; ++x)
      if (keys[x] == k) return j;
  }
  return n;
}

#ifdef HALVOK5_KEY_SCAN_AVX2
// As FirstOfKeysScalar, eight entries at a time: a 32-byte load at an
// entry's lead byte holds the keys of it and the three after it.
__attribute__((target("avx2"))) size_t FirstOfKeysAvx2(const uint8_t* bytes, size_t n,
                                                       const uint16_t* keys, size_t nk) {
  // Each lane's first two 16-bit words: trail byte low, lead byte high; the
  // other bytes are 0, which no key equals.
  const __m256i pick =
      _mm256_setr_epi8(2, 0, 11, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 4, 2, 13, 11,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  __m256i want[kFewKeys];
  for (size_t x = 0; x < nk; ++x) want[x] = _mm256_set1_epi16(static_cast<short>(keys[x]));
  size_t j = 0;
  // The second load ends 2 bytes past entry j + 7: a ninth entry must follow.
  for (; j + 9 <= n; j += 8) {
    const uint8_t* lead = bytes + j * kSecondEntrySize + 6;
    const __m256i a =
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lead)), pick);
    const __m256i b = _mm256_shuffle_epi8(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lead + 4 * kSecondEntrySize)), pick);
    const __m256i v = _mm256_unpacklo_epi32(a, b);
    __m256i hit = _mm256_cmpeq_epi16(v, want[0]);
    for (size_t x = 1; x < nk; ++x) hit = _mm256_or_si256(hit, _mm256_cmpeq_epi16(v, want[x]));
    if (_mm256_movemask_epi8(hit) != 0) break;
  }
  return j + FirstOfKeysScalar(bytes + j * kSecondEntrySize, n - j, keys, nk);
}

size_t FirstOfKeys(const uint8_t* bytes, size_t n, const uint16_t* keys, size_t nk) {
  return FirstOfKeysAvx2(bytes, n, keys, nk);
}
bool FewKeyScanPays() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}
#else
size_t FirstOfKeys(const uint8_t* bytes, size_t n, const uint16_t* keys, size_t nk) {
  return FirstOfKeysScalar(bytes, n, keys, nk);
}
// Without vector compares the bitmap's test is as fast.
bool FewKeyScanPays() { return false; }
#endif

struct FirstKey {
  static constexpr size_t kSize = kFirstEntrySize;
  static uint16_t Of(const uint8_t* entry) { return FirstEntry::KeyOf(entry); }
};
struct SecondKey {
  static constexpr size_t kSize = kSecondEntrySize;
  static uint16_t Of(const uint8_t* entry) { return SecondEntry::KeyOf(entry); }
};

// Entries of one table: `count` entries of the sweep's size from `start`.
struct Range {
  uint64_t start;
  uint64_t count;
};

// One search: the first entry in file order with `key` among range `range`'s.
struct Query {
  uint32_t range;
  uint16_t key;
};

// The bytes of the entry a query found; ok is false when none was.
struct FoundEntry {
  bool ok = false;
  uint8_t bytes[kSecondEntrySize];
};

// Answers every query with one sweep over the union of the ranges: ranges that
// share entries (one table that many first-level entries point at, tables that
// overlap) cost their entries once. A query becomes pending for its key when
// the sweep reaches its range's start, and is settled by the next entry with
// that key: found when that entry still lies inside its range. So each entry
// is read and tested once and each query settled once.
template <typename KeyFn>
class EntrySweep {
 public:
  EntrySweep(const DictFile& dict, WindowedReader* reader) : dict_(dict), reader_(reader) {}

  FilledVec<FoundEntry> Run(const Vec<Range>& ranges, const FilledVec<Query>& queries) {
    FilledVec<FoundEntry> found(queries.size());
    if (queries.empty()) return found;
    found_ = &found;
    ranges_ = &ranges;
    queries_ = &queries;
    // Queries of each range, and the ranges in order of their start (grouped
    // by the start's place within an entry, since only those share entries).
    first_query_.assign(ranges.size(), kNone);
    next_query_.assign(queries.size(), kNone);
    for (uint32_t q = static_cast<uint32_t>(queries.size()); q-- > 0;) {
      next_query_[q] = first_query_[queries[q].range];
      first_query_[queries[q].range] = q;
    }
    Vec<uint32_t> order;
    order.reserve(ranges.size());
    for (uint32_t r = 0; r < ranges.size(); ++r)
      if (ranges[r].count > 0 && first_query_[r] != kNone) order.push_back(r);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      uint64_t ca = ranges[a].start % entry_size_, cb = ranges[b].start % entry_size_;
      return ca != cb ? ca < cb : ranges[a].start < ranges[b].start;
    });
    // Starts of one residue are swept in one pass, front to back, through
    // the reader's window: only passes at several alignments read ahead.
    const bool one_pass = order.empty() || ranges[order.front()].start % entry_size_ ==
                                               ranges[order.back()].start % entry_size_;
    if (!dict_.whole() && !one_pass) {
      Vec<std::pair<uint64_t, uint64_t>> extents;
      extents.reserve(order.size());
      for (uint32_t r : order) {
        uint64_t start = std::max(ranges[r].start, dict_.held());
        if (start < End(r)) extents.emplace_back(start, End(r));
      }
      std::sort(extents.begin(), extents.end());
      prefetch_.Load(dict_, extents);
    }
    pending_next_.assign(queries.size(), kNone);
    maybe_.assign(65536 / 64, 0);
    for (size_t i = 0; i < order.size();) {
      size_t j = i;
      uint64_t residue = ranges[order[i]].start % entry_size_;
      while (j < order.size() && ranges[order[j]].start % entry_size_ == residue) ++j;
      SweepClass(order, i, j);
      i = j;
    }
    return found;
  }

 private:
  uint64_t End(uint32_t r) const { return (*ranges_)[r].start + (*ranges_)[r].count * entry_size_; }

  // How many bytes a window read at range order[i]'s start should take: the
  // ranges from it on, each starting less than kScanReadGapBytes past the end of
  // those before; the whole window when they reach past it. Asked for ascending i, the run's
  // end only moves forward, so all the answers of a class cost one pass.
  size_t Reach(const Vec<uint32_t>& order, size_t i, size_t end) {
    const uint64_t start = (*ranges_)[order[i]].start;
    if (ahead_ < i || ahead_end_ == 0) {
      ahead_ = i;
      ahead_end_ = End(order[i]);
    }
    while (ahead_ + 1 < end) {
      const uint32_t next = order[ahead_ + 1];
      if ((*ranges_)[next].start >= ahead_end_ + kScanReadGapBytes) break;
      if (End(next) - start > kTablesReadMost) return kTablesReadMost;
      ahead_end_ = std::max(ahead_end_, End(next));
      ++ahead_;
    }
    return static_cast<size_t>(std::min(ahead_end_ - start, kTablesReadMost));
  }

  // Sweeps the ranges order[begin..end), whose starts share one residue.
  void SweepClass(const Vec<uint32_t>& order, size_t begin, size_t end) {
    size_t queries = 0;
    for (size_t i = begin; i < end; ++i)
      for (uint32_t q = first_query_[order[i]]; q != kNone; q = next_query_[q]) ++queries;
    // Many queries take a head for every key, in an array that costs a
    // fill per class but no hashing; few take a map sized for them.
    direct_ = queries >= kDirectHeads;
    if (direct_)
      heads_by_key_.assign(65536, kNone);
    else
      pending_head_ = FlatMap(queries < 65536 ? queries : 65536);
    uint64_t covered = 0;  // end of the ranges begun so far
    uint64_t p = 0;
    ahead_ = begin;
    ahead_end_ = 0;
    for (size_t i = begin; i < end || p < covered;) {
      if (p >= covered) {
        p = (*ranges_)[order[i]].start;
        reader_->ReadAhead(Reach(order, i, end));
        // A range that shares no entry with another answers its own
        // queries: the first entry in it with each key.
        const uint32_t r = order[i];
        if ((i + 1 == end || (*ranges_)[order[i + 1]].start >= End(r)) && TakeFew(r)) {
          Scan(p, End(r));
          few_ = 0;
          p = covered = End(r);
          ++i;
          continue;
        }
      }
      while (i < end && (*ranges_)[order[i]].start <= p) {
        uint32_t r = order[i++];
        for (uint32_t q = first_query_[r]; q != kNone; q = next_query_[q]) Pend(q);
        covered = std::max(covered, End(r));
      }
      uint64_t stop = covered;
      if (i < end) stop = std::min(stop, (*ranges_)[order[i]].start);
      Scan(p, stop);
      p = stop;
    }
    // Queries still pending found nothing.
  }

  // Makes range r's queries the few searched alone, when few enough and the
  // compare pays. Those are never pended: queries left pending by ranges
  // before reach past their own ranges' ends, so they could only be
  // settled as not found, as they are left.
  bool TakeFew(uint32_t r) {
    if (entry_size_ != kSecondEntrySize || !FewKeyScanPays()) return false;
    size_t n = 0;
    for (uint32_t q = first_query_[r]; q != kNone; q = next_query_[q]) {
      if (n == kFewKeys) return false;
      few_query_[n] = q;
      few_keys_[n++] = (*queries_)[q].key;
    }
    few_ = n;
    return n > 0;
  }

  // Settles each of the few queries whose key an entry among bytes' n has,
  // the first such entry taken; true once none is left.
  bool ScanFew(const uint8_t* bytes, size_t n) {
    for (size_t j = 0;;) {
      j += FirstOfKeys(bytes + j * entry_size_, n - j, few_keys_, few_);
      if (j >= n) return false;
      const uint8_t* entry = bytes + j * entry_size_;
      const uint16_t k = KeyFn::Of(entry);
      for (size_t x = 0; x < few_;) {
        if (few_keys_[x] != k) {
          ++x;
          continue;
        }
        FoundEntry& f = (*found_)[few_query_[x]];
        f.ok = true;
        std::memcpy(f.bytes, entry, entry_size_);
        --few_;
        few_keys_[x] = few_keys_[few_];
        few_query_[x] = few_query_[few_];
      }
      if (few_ == 0) return true;
      ++j;
    }
  }

  void Pend(uint32_t q) {
    uint16_t key = (*queries_)[q].key;
    if (direct_) {
      pending_next_[q] = heads_by_key_[key];
      heads_by_key_[key] = q;
      maybe_[key >> 6] |= uint64_t{1} << (key & 63);
      return;
    }
    uint32_t fresh = q;
    uint32_t head = pending_head_.Insert(uint32_t{key} + 1, fresh);
    if (head == fresh) {
      pending_next_[q] = kNone;
    } else {
      // Put q at the front of the key's list.
      pending_next_[q] = head;
      pending_head_.Assign(uint32_t{key} + 1, q);
    }
    maybe_[key >> 6] |= uint64_t{1} << (key & 63);
  }

  // Tests the entries at p, p + size, ... below stop.
  void Scan(uint64_t p, uint64_t stop) {
    while (p < stop) {
      if (dict_.whole()) {
        ScanBytes(p, dict_.data() + p, static_cast<size_t>((stop - p) / entry_size_));
        return;
      }
      if (p < dict_.held()) {  // entries that begin in the bytes held read in place
        size_t n = static_cast<size_t>(std::min<uint64_t>(
            (stop - p) / entry_size_, (dict_.held() - p + entry_size_ - 1) / entry_size_));
        if (ScanBytes(p, dict_.data() + p, n)) return;
        p += n * entry_size_;
        continue;
      }
      if (const uint8_t* bytes = prefetch_.At(p, stop - p)) {
        ScanBytes(p, bytes, static_cast<size_t>((stop - p) / entry_size_));
        return;
      }
      // Entries inside a hole of a sparse file are all 0 bytes, and no key
      // searched for has a lead byte below 0x80: skip them unread (looked
      // for only in stretches too long to read in one piece).
      uint64_t data = stop - p > kChunkBytes ? dict_.NextDataAt(p) : p;
      if (data > p) {
        uint64_t skip = (data - p) / entry_size_;
        p += skip * entry_size_;
        if (skip > 0) continue;
      }
      size_t n = static_cast<size_t>(
          std::min<uint64_t>((stop - p) / entry_size_, kChunkBytes / entry_size_));
      if (const uint8_t* bytes = reader_->Span(p, n * entry_size_)) {
        if (ScanBytes(p, bytes, n)) return;
        p += n * entry_size_;
        continue;
      }
      chunk_.resize(n * entry_size_);
      reader_->Read(p, chunk_.size(), chunk_.data());
      if (ScanBytes(p, chunk_.data(), n)) return;
      p += n * entry_size_;
    }
  }

  // Tests n entries of bytes, the first at p; true when the few queries
  // searched alone are all settled (nothing further need be read).
  bool ScanBytes(uint64_t p, const uint8_t* bytes, size_t n) {
    if (few_ != 0) return ScanFew(bytes, n);
    ScanMaybe(p, bytes, n);
    return false;
  }

  void ScanMaybe(uint64_t p, const uint8_t* bytes, size_t n) {
    const uint64_t* maybe = maybe_.data();
    for (size_t j = 0;; ++j) {
      // Most entries match no pending key: test them in a loop of their own.
      // Four at a time, so that their loads overlap; the one that matched is
      // found again below.
      for (; j + 4 <= n; j += 4) {
        const uint8_t* e = bytes + j * entry_size_;
        const uint16_t k0 = KeyFn::Of(e), k1 = KeyFn::Of(e + entry_size_),
                       k2 = KeyFn::Of(e + 2 * entry_size_), k3 = KeyFn::Of(e + 3 * entry_size_);
        if ((maybe[k0 >> 6] >> (k0 & 63) | maybe[k1 >> 6] >> (k1 & 63) |
             maybe[k2 >> 6] >> (k2 & 63) | maybe[k3 >> 6] >> (k3 & 63)) &
            1)
          break;
      }
      uint16_t k = 0;
      for (; j < n; ++j) {
        k = KeyFn::Of(bytes + j * entry_size_);
        if (maybe[k >> 6] >> (k & 63) & 1) break;
      }
      if (j == n) return;
      Settle(p + j * entry_size_, bytes + j * entry_size_, k);
    }
  }

  // Settles the queries pending for key k with the entry at p.
  void Settle(uint64_t p, const uint8_t* entry, uint16_t k) {
    maybe_[k >> 6] &= ~(uint64_t{1} << (k & 63));
    uint32_t q;
    if (direct_) {
      q = heads_by_key_[k];
      heads_by_key_[k] = kNone;
    } else {
      q = pending_head_.Find(uint32_t{k} + 1);
      pending_head_.Assign(uint32_t{k} + 1, kNone);
    }
    for (; q != kNone; q = pending_next_[q]) {
      if (p >= End((*queries_)[q].range)) continue;
      FoundEntry& f = (*found_)[q];
      f.ok = true;
      std::memcpy(f.bytes, entry, entry_size_);
    }
  }

  const DictFile& dict_;
  WindowedReader* reader_;
  static constexpr size_t entry_size_ = KeyFn::kSize;
  FilledVec<FoundEntry>* found_ = nullptr;
  const Vec<Range>* ranges_ = nullptr;
  const FilledVec<Query>* queries_ = nullptr;
  Vec<uint32_t> first_query_, next_query_;  // queries of each range
  // From this many queries in a class on, their heads are kept by key.
  static constexpr size_t kDirectHeads = 8192;
  bool direct_ = false;
  FlatMap pending_head_{16};    // key + 1 -> first pending query (kNone: none)
  Vec<uint32_t> heads_by_key_;  // key -> first pending query (kNone: none), when direct_
  Vec<uint32_t> pending_next_;
  Vec<uint64_t> maybe_;  // bit per key: some query is pending for it
  // The queries of one range searched alone, and their keys (few_ of each).
  size_t few_ = 0;
  uint32_t few_query_[kFewKeys] = {};
  uint16_t few_keys_[kFewKeys] = {};
  Vec<uint8_t> chunk_;
  Prefetch prefetch_;
  size_t ahead_ = 0;        // the last range of the run Reach found
  uint64_t ahead_end_ = 0;  // the end of that run's ranges
};

// Orders v (pair << 32 | number) by the pairs' first characters, its top 16
// bits, ascending: std::sort for a few values; two stable counting passes, on
// the trail byte then on the lead byte, with 256 counters each, so that a
// short text touches little memory; one pass with a counter per character
// once the values outnumber those counters. Pairs of one first character may
// come in any order.
void GroupByFirst(FilledVec<uint64_t>* v) {
  if (v->size() < 64) {
    std::sort(v->begin(), v->end());
    return;
  }
  FilledVec<uint64_t> other(v->size());
  if (v->size() >= (1u << 14)) {
    Vec<uint32_t> start(65537, 0);
    for (uint64_t x : *v) ++start[(x >> 48) + 1];
    for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    for (uint64_t x : *v) other[start[x >> 48]++] = x;
    v->swap(other);
    return;
  }
  for (unsigned shift = 48; shift <= 56; shift += 8) {
    uint32_t start[257] = {};
    for (uint64_t x : *v) ++start[(x >> shift & 0xFF) + 1];
    for (size_t d = 1; d < 257; ++d) start[d] += start[d - 1];
    for (uint64_t x : *v) other[start[x >> shift & 0xFF]++] = x;
    v->swap(other);
  }
}

}  // namespace

FilledVec<PairEntry> ResolvePairs(DictFile& dict, const Vec<uint32_t>& pairs) {
  FilledVec<PairEntry> entries(pairs.size());
  if (pairs.empty()) return entries;
  WindowedReader reader(dict, kTablesReadMost);
  FilledVec<uint64_t> packed(pairs.size());  // pair << 32 | its number, to group by first character
  for (uint32_t k = 0; k < pairs.size(); ++k) packed[k] = uint64_t{pairs[k]} << 32 | k;
  GroupByFirst(&packed);
  FilledVec<uint32_t> sorted(pairs.size());
  for (size_t k = 0; k < packed.size(); ++k) sorted[k] = static_cast<uint32_t>(packed[k] >> 32);

  // The first-level table: one range, one query per first character.
  Vec<uint16_t> firsts;
  for (uint32_t pair : sorted) {
    uint16_t f = static_cast<uint16_t>(pair >> 16);
    if (firsts.empty() || firsts.back() != f) firsts.push_back(f);
  }
  Vec<Range> first_range(
      1,
      Range{kFirstTableOffset, EntriesInFile(kFirstTableOffset, dict.getValue(kWordTotalOffset, 4),
                                             kFirstEntrySize, dict.size())});
  FilledVec<Query> first_queries(firsts.size());
  for (size_t f = 0; f < firsts.size(); ++f) first_queries[f] = Query{0, firsts[f]};
  FilledVec<FoundEntry> tables =
      EntrySweep<FirstKey>(dict, &reader).Run(first_range, first_queries);
  first_queries = FilledVec<Query>();

  // Second-level tables: one range per first character found, one query per pair.
  Vec<Range> ranges(firsts.size(), Range{0, 0});
  for (size_t f = 0; f < firsts.size(); ++f) {
    if (!tables[f].ok) continue;
    FirstEntry e = FirstEntry::DecodeFrom(tables[f].bytes);
    ranges[f] = Range{e.addr, EntriesInFile(e.addr, e.num, kSecondEntrySize, dict.size())};
  }
  tables = FilledVec<FoundEntry>();
  FilledVec<Query> queries(sorted.size());
  for (size_t k = 0, f = 0; k < sorted.size(); ++k) {
    while (firsts[f] != static_cast<uint16_t>(sorted[k] >> 16)) ++f;
    queries[k] = Query{static_cast<uint32_t>(f), static_cast<uint16_t>(sorted[k])};
  }
  FilledVec<FoundEntry> found = EntrySweep<SecondKey>(dict, &reader).Run(ranges, queries);

  // Back to the callers' order.
  for (size_t k = 0; k < sorted.size(); ++k) {
    if (!found[k].ok) continue;
    SecondEntry e = SecondEntry::DecodeFrom(found[k].bytes);
    entries[static_cast<uint32_t>(packed[k])] = PairEntry{e.list, e.flag};
  }
  return entries;
}

}  // namespace halvok5
