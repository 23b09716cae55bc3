// SPDX-License-Identifier: MIT
#include "word_lists.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace halvok5 {

namespace {

// The bytes a word's scan looks at in place: the longest word and the byte
// that ends it, rounded up to whole 16-byte loads.
constexpr size_t kWordScanBytes = 48;
static_assert(kWordScanBytes >= kMaxWordBytes + 2, "a word, its '|' and the byte after");

// The index of the first of p[0..kMaxWordBytes] that ends a word (0, '|' or
// '?'), or kMaxWordBytes + 1 when none does. REQUIRES: p[0..kWordScanBytes)
// readable.
inline size_t WordStop(const uint8_t* p) {
#ifdef __SSE2__
  const __m128i bar = _mm_set1_epi8(static_cast<char>(kWordEnd));
  const __m128i ignored = _mm_set1_epi8(static_cast<char>(kIgnored));
  const __m128i zero = _mm_setzero_si128();
  for (size_t k = 0; k < kWordScanBytes; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i stop = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, bar), _mm_cmpeq_epi8(v, ignored)), _mm_cmpeq_epi8(v, zero));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
    if (mask != 0)
      return std::min<size_t>(k + static_cast<size_t>(__builtin_ctz(mask)), kMaxWordBytes + 1);
  }
  return kMaxWordBytes + 1;
#else
  size_t len = 0;
  while (len <= kMaxWordBytes && p[len] != 0 && p[len] != kWordEnd && p[len] != kIgnored) ++len;
  return len;
#endif
}

}  // namespace

template <typename ByteAt, typename Held, typename InRun>
uint64_t RunEnds::Skip(uint64_t pos, ByteAt byte_at, Held held, InRun in_run) {
  // A position inside a stretch scanned before is settled without a read.
  auto inside = runs_.upper_bound(pos);
  if (inside != runs_.begin() && pos < std::prev(inside)->second) return std::prev(inside)->second;
  for (uint64_t k = 0; k < kMinRun; ++k, ++pos)
    if (!in_run(byte_at(pos))) return pos;
  uint64_t begin = pos;
  auto next = runs_.upper_bound(pos);
  if (next != runs_.begin()) {
    auto before = std::prev(next);
    if (pos < before->second) return before->second;
  }
  // Scan up to the next stretch scanned before, then take its end.
  uint64_t limit = next == runs_.end() ? ~uint64_t{0} : next->first;
  while (pos < limit) {
    size_t count = 0;
    const uint8_t* p = held(pos, &count);
    if (!p || count == 0) {
      if (!in_run(byte_at(pos))) break;
      ++pos;
      continue;
    }
    const size_t stop = static_cast<size_t>(std::min<uint64_t>(count, limit - pos));
    size_t k = 0;
    while (k < stop && in_run(p[k])) ++k;
    pos += k;
    if (k < stop) break;
  }
  if (pos == limit) {
    pos = next->second;
    runs_.erase(next);
  }
  runs_.emplace(begin, pos);
  return pos;
}

uint64_t WordLists::SkipSeparators(uint64_t pos) {
  // Short runs, and most lists' first bytes, are settled in place.
  size_t avail = 0;
  if (const uint8_t* p = reader_.Peek(pos, &avail)) {
    for (size_t k = 0; k < avail && k < RunEnds::kMinRun; ++k)
      if (p[k] != kWordEnd && p[k] != kIgnored) return pos + k;
  }
  return separator_runs_.Skip(
      pos, [this](uint64_t p) { return Byte(p); },
      [this](uint64_t p, size_t* count) { return reader_.Peek(p, count); },
      [](uint8_t c) { return c == kWordEnd || c == kIgnored; });
}

uint32_t WordLists::NodeAt(uint64_t pos) {
  // Lists that start inside one run of separators all reach the run's end:
  // the node found last is kept (nodes only append, so it stays the first
  // at its position).
  if (last_found_ != kEnd && pos_[last_found_] == pos) return last_found_;
  auto it = std::lower_bound(pos_.begin(), pos_.end(), static_cast<uint32_t>(pos));
  if (it == pos_.end() || *it != pos) return kEnd;
  last_found_ = static_cast<uint32_t>(it - pos_.begin());
  return last_found_;
}

void WordLists::EndChain(uint32_t node, uint32_t next) {
  chain_end_[node >> 6] |= uint64_t{1} << (node & 63);
  if (next != kEnd) link_.Insert(node + 1, next);
}

uint32_t WordLists::Add(uint64_t offset) {
  uint32_t head = kEnd;
  uint32_t last = kEnd;  // the newest node of this list
  char word[kMaxWordBytes + 1];
  // The bytes the reader holds from held_at on (Peek), taken again after
  // anything that may read: most words of a list are parsed in place there.
  const uint8_t* held = nullptr;
  uint64_t held_at = 0;
  size_t held_count = 0;
  for (uint64_t pos = SkipSeparators(offset);;) {
    // Every position up to the frontier that a chain reaches after its first
    // word is a node already (the chain that set the frontier passed every
    // '|' before it), so only a list's first position may be new there.
    // Past the end of the file every byte reads 0xFF: such a list ends within
    // one word, and no other list is linked to it.
    bool inside = pos < size_;
    if (inside && any_ && pos <= frontier_) {
      uint32_t known = NodeAt(pos);
      if (known != kEnd) {
        if (last == kEnd) return known;
        EndChain(last, known);
        return head;
      }
    }
    if (!held || pos < held_at || pos - held_at >= held_count) {
      // (A node's first byte was read and was not 0: it is looked up first,
      // so that lists which reach it need no read there.)
      if (Byte(pos) == 0) break;  // the list ends between words
      held = reader_.Peek(pos, &held_count);
      held_at = pos;
    } else if (held[pos - held_at] == 0) {
      break;
    }
    bool enterable = inside && (!any_ || pos > frontier_);
    // The node's word is pushed once known (kNoWord where the list ends).
    uint32_t node = static_cast<uint32_t>(word_.size());
    pos_.push_back(enterable ? static_cast<uint32_t>(pos) : (pos_.empty() ? 0 : pos_.back()));
    if (node % 64 == 0) chain_end_.push_back(0);
    if (enterable) {
      any_ = true;
      frontier_ = pos;
    }
    if (head == kEnd) head = node;
    last = node;
    size_t len = 0;
    uint8_t c = 0;
    // Most words hold no '?': they are taken in place where the reader holds
    // them, without a copy. A word with one, or near the end of the bytes
    // held, goes on byte by byte (reading as before).
    const uint8_t* w = reinterpret_cast<const uint8_t*>(word);
    bool scanned = false;
    const uint8_t* run = held ? held + (pos - held_at) : nullptr;
    const size_t avail = held ? held_count - static_cast<size_t>(pos - held_at) : 0;
    if (run && avail >= kWordScanBytes) {
      len = WordStop(run);
      pos += len;
      if (len > kMaxWordBytes || run[len] != kIgnored) {
        scanned = true;
        c = len > kMaxWordBytes ? 0 : run[len];
        w = run;
      } else {
        std::memcpy(word, run, len);
      }
    }
    if (!scanned) held = nullptr;  // what follows may read
    while (!scanned) {
      c = Byte(pos);
      if (c == kIgnored) {
        pos = ignored_runs_.Skip(
            pos, [this](uint64_t p) { return Byte(p); },
            [this](uint64_t p, size_t* count) { return reader_.Peek(p, count); },
            [](uint8_t b) { return b == kIgnored; });
        continue;
      }
      if (c == 0 || c == kWordEnd) break;
      word[len++] = static_cast<char>(c);
      ++pos;
      if (len > kMaxWordBytes) break;
    }
    if (c != kWordEnd || len > kMaxWordBytes) {  // no word: the list ends
      word_.push_back(kNoWord);
      break;
    }
    TextMatcher::Verdict verdict = TextMatcher::kUndecided;
    if (matcher_) verdict = matcher_->Settle(w, len);
    if (verdict == TextMatcher::kAbsent) {
      word_.push_back(kAbsentWord);
    } else {
      uint32_t id = words_->Intern(reinterpret_cast<const char*>(w), len);
      word_.push_back(id);
      if (matcher_) {
        if (id >= settled_.size()) settled_.resize(id + 1, 0);
        settled_[id] = verdict == TextMatcher::kPresent;
      }
    }
    // The byte after a word's '|' held in place (len + 1 < kWordScanBytes)
    // starts the next word unless it is a separator too.
    if (scanned && run[len + 1] != kWordEnd && run[len + 1] != kIgnored) {
      ++pos;
      continue;
    }
    held = nullptr;
    pos = SkipSeparators(pos + 1);
  }
  if (last != kEnd) EndChain(last, kEnd);
  return head;
}

}  // namespace halvok5
