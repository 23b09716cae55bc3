// SPDX-License-Identifier: MIT
#include "cutter.h"

#include "budget.h"
#include "flat_hash.h"
#include "prefetch.h"
#include "seeded_hash.h"
#include <algorithm>
#include <string_view>

namespace halvok5 {
namespace {

bool IsAsciiAlnum(uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool InBlock(uint32_t c) { return IsSegBlockChar(c); }

// The index of the lowest bit set. REQUIRES: bits != 0.
inline uint32_t LowestBit(uint64_t bits) {
#if defined(__GNUC__) || defined(__clang__)
  return static_cast<uint32_t>(__builtin_ctzll(bits));
#else
  uint32_t k = 0;
  while (!(bits >> k & 1)) ++k;
  return k;
#endif
}

// Characters whose lookups are brought into the cache at once, and the
// characters of a text warmed so: past them most lookups are of characters
// and pairs the call has met already, whose lines are in the cache.
constexpr size_t kWarmAhead = 256;
constexpr size_t kWarmedChars = 2048;

// Texts of fewer characters list theirs by sorting them; from
// kMarkedCharsFrom on, by a byte for each character below U+10000.
constexpr size_t kSortedCharsBelow = 256;
constexpr size_t kMarkedCharsFrom = size_t{1} << 14;

// Unit d (the character d places after the pair) of word w, or -1 when the
// word ends sooner (it sorts first).
inline int32_t UnitAt(const RouteWord& w, uint32_t d) {
  return d < w.n ? static_cast<int32_t>(w.units[2 * d] << 8 | w.units[2 * d + 1]) : -1;
}

// The first j in [lo, hi) where below(j) is false (below holds for a
// prefix of the range), searching forward in steps 1, 2, 4, ...
template <typename Below>
HALVOK5_NOINLINE uint32_t Gallop(uint32_t lo, uint32_t hi, Below below) {
  uint32_t step = 1, a = lo;
  while (a < hi && below(a)) {
    lo = a + 1;
    a = hi - a > step ? a + step : hi;
    step *= 2;
  }
  // below is false at a (or a == hi) and true before lo.
  while (lo < a) {
    const uint32_t mid = lo + (a - lo) / 2;
    if (below(mid))
      lo = mid + 1;
    else
      a = mid;
  }
  return lo;
}

// The first j in [lo, hi) where above(j) is true (above holds for a
// suffix of the range), searching backward from hi.
template <typename Above>
HALVOK5_NOINLINE uint32_t GallopBack(uint32_t lo, uint32_t hi, Above above) {
  uint32_t step = 1, z = hi;
  while (z > lo && above(z - 1)) {
    hi = z - 1;
    z = z - lo > step ? z - step : lo;
    step *= 2;
  }
  // above is false at z - 1 (or z == lo) and true from hi on.
  while (z < hi) {
    const uint32_t mid = z + (hi - z) / 2;
    if (above(mid))
      hi = mid;
    else
      z = mid + 1;
  }
  return hi;
}

// Ranges of at most this many words are narrowed by a scan.
constexpr uint32_t kScanAtMost = 8;

// Keeps, of the words [*lo, *hi) (sorted, sharing their first d characters
// after the pair), those whose character d is c. A short range is scanned; a
// longer one gallops from both ends, so a step that keeps most of the range
// costs a few comparisons. Always inlined: the walk calls it at every step.
HALVOK5_ALWAYS_INLINE inline void Narrow(const RouteWord* w, uint32_t d, int32_t c, uint32_t* lo,
                                         uint32_t* hi) {
  if (*hi - *lo <= kScanAtMost) {
    uint32_t a = *lo;
    while (a < *hi && UnitAt(w[a], d) < c) ++a;
    uint32_t z = a;
    while (z < *hi && UnitAt(w[z], d) == c) ++z;
    *lo = a;
    *hi = z;
    return;
  }
  // Most steps drop at most the word that ends there and keep the rest: the
  // first two words and the last are tested before any search.
  const auto below = [&](uint32_t j) { return UnitAt(w[j], d) < c; };
  const auto above = [&](uint32_t j) { return UnitAt(w[j], d) > c; };
  uint32_t a = *lo, z = *hi;
  if (below(a) && ++a < z && below(a)) a = Gallop(a + 1, z, below);
  if (a < z && above(z - 1)) z = GallopBack(a, z - 1, above);
  *lo = a;
  *hi = z;
}

// Calls found(n, j) for each word w[j] of the decoded words [lo, hi) (sorted)
// of a pair whose n characters after the pair are text[0, n) (avail of them
// at most) and whose frequency is above 0; words [lo, hi) share their first
// from_d characters with the text.
template <typename Found>
void WalkDecoded(const RouteWord* w, uint32_t lo, uint32_t hi, const uint32_t* text, size_t avail,
                 Found found, uint32_t from_d = 0) {
  for (uint32_t d = from_d; lo < hi && d < avail; ++d) {
    Narrow(w, d, static_cast<int32_t>(text[d]), &lo, &hi);
    // The word that ends here sorts first of those left.
    if (lo < hi && w[lo].n == d + 1 && w[lo].word) found(d + 1, lo);
  }
}

// The same for the decoded words w[0, count) of a pair, their first
// characters packed in firsts[0, count): the first step is a search of those.
template <typename Found>
void WalkWords(const RouteWord* w, const uint16_t* firsts, uint32_t count, const uint32_t* text,
               size_t avail, Found found) {
  const uint16_t* lo = std::lower_bound(firsts, firsts + count, text[0]);
  const uint16_t* hi = std::upper_bound(lo, firsts + count, text[0]);
  const uint32_t a = static_cast<uint32_t>(lo - firsts);
  if (lo < hi && w[a].n == 1 && w[a].word) found(1, a);
  WalkDecoded(w, a, static_cast<uint32_t>(hi - firsts), text, avail, found, 1);
}

// The same for the longer words of a group in place, [q, end) (ascending),
// calling found(n, freq) with the word's frequency; sets *damaged when they
// break the layout.
template <typename Found>
void WalkInPlace(const uint8_t* q, const uint8_t* end, const uint32_t* text, size_t avail,
                 bool* damaged, Found found) {
  while (q < end) {
    const uint32_t n = *q++;
    if (n == 0 || static_cast<size_t>(end - q) < size_t{2} * n) {
      *damaged = true;
      return;
    }
    const uint8_t* units = q;
    q += size_t{2} * n;
    uint64_t freq = 0;
    if (!GetVarint(&q, end, &freq)) {
      *damaged = true;
      return;
    }
    const uint32_t u0 = uint32_t{units[0]} << 8 | units[1];
    // The words ascend: none further on begins with text[0].
    if (u0 > text[0]) return;
    if (u0 < text[0] || n > avail) continue;
    uint32_t d = 1;
    while (d < n && (uint32_t{units[2 * d]} << 8 | units[2 * d + 1]) == text[d]) ++d;
    if (d == n && freq) found(n, freq);
  }
}

// Brings into the cache, many lookups at a time, what the section's
// lookups of the characters and pairs of the block characters cp[b, e)
// read (each step after the one before has had time to arrive), ahead of
// the route asking for them one after another.
void Warm(const SegSection& section, const uint32_t* cp, size_t b, size_t e) {
  if (!section.has_lookups()) return;
  for (int step = 0; step < 2; ++step) {
    for (size_t i = b; i < e; ++i) {
      if (!InBlock(cp[i])) continue;
      if (step == 0) section.PrefetchChar(cp[i]);
      if (i + 1 < e && InBlock(cp[i + 1])) section.PrefetchPair(cp[i], cp[i + 1], step);
    }
  }
}

// The words of the section a call has met, each looked up once: a
// character's own weight and record, and for a pair its weight and its
// longer words (matched in place when the pair is met the first time,
// decoded when it is met again). Keyed by the process's seeded hash
// (seeded_hash.h), so a text cannot make the lookups collide.
class Lexicon {
 public:
  struct Pair {
    bool word;  // the pair is a word itself, of this weight:
    double weight;
    // Its longer words: until met a second time, in place in the bytes
    // [rest, rest_end); from then on decoded, words()[begin, end).
    bool decoded;
    bool met;  // walked in place once
    const uint8_t* rest;
    const uint8_t* rest_end;
    uint32_t begin;
    uint32_t end;
  };
  // What the route reads of a character, 16 bytes; its record, read when
  // a pair is met the first time, is records_[record] when has_record.
  struct Char {
    double weight;
    uint32_t record;
    bool has_record;
    bool word;
  };

  // Sized for a text of this many characters (up to a bound), so tables
  // rarely grow on the way.
  Lexicon(const SegSection& section, size_t chars, bool* damaged)
      : section_(section),
        damaged_(damaged),
        keys_(ProcessHashKeys()),
        log_total_(SegLogTotal(section.total())) {
    const size_t expected = std::min(chars, kExpectedAtMost);
    if (chars >= kDirectCharsFrom) char_at_.resize(kSegCharSlots, 0);
    chars_.Reserve(char_at_.empty() ? expected : 0);
    char_list_.reserve(expected);
    pairs_.reserve(expected);
    size_t slots = kFirstSlots;
    while (slots * 3 < expected * 4) slots *= 2;
    slots_.resize(slots, Slot{0, 0});
  }

  double Weight(uint64_t freq) { return SegRounded(LogFreq(freq) - log_total_); }

  // The character c (of a block).
  const Char& CharOf(uint32_t c) {
    uint32_t* direct = char_at_.empty() ? nullptr : &char_at_[SegCharSlot(c)];
    const uint32_t k = direct ? *direct - 1 : chars_.Find(c);
    return k == FlatMap::kAbsent ? AddChar(c, direct) : char_list_[k];
  }

  // The pair c1 c2 (both characters of blocks; ch is CharOf(c1)), or
  // nullptr when no word begins with it.
  Pair* PairOf(const Char& ch, uint32_t c1, uint32_t c2) {
    const uint32_t key = c1 << 16 | c2;
    size_t i = Home(key);
    while (slots_[i].key != key) {
      if (slots_[i].key == 0) return Insert(ch, key, i);
      i = (i + 1) & (slots_.size() - 1);
    }
    return slots_[i].pair == kNoPair ? nullptr : &pairs_[slots_[i].pair];
  }

  // Decodes the longer words of p (once), with their weights, and their
  // first characters packed beside them for the search of a walk's first
  // step.
  void Decode(Pair* p) {
    decoded_.clear();
    if (!DecodeGroupWords(p->rest, p->rest_end, &decoded_)) *damaged_ = true;
    p->begin = static_cast<uint32_t>(words_.size());
    for (const GroupWord& g : decoded_) {
      words_.push_back({g.units, g.n, g.freq > 0, Weight(g.freq)});
      firsts_.push_back(static_cast<uint16_t>(g.units[0] << 8 | g.units[1]));
    }
    p->end = static_cast<uint32_t>(words_.size());
    p->decoded = true;
  }

  // Calls edge(len, weight) for each word that begins at[0, avail) (avail:
  // 1 to kSegMaxWordChars characters of a block; at is character pos of the
  // text) and returns the weight of at[0] as a character of its own.
  template <typename Edge>
  double Words(const uint32_t* at, size_t /*pos*/, size_t avail, Edge edge) {
    const Char& ch = CharOf(at[0]);
    if (ch.word) edge(1, ch.weight);
    if (avail < 2 || !ch.has_record) return ch.weight;
    Pair* p = PairOf(ch, at[0], at[1]);
    if (!p) return ch.weight;
    if (p->word) edge(2, p->weight);
    if (avail == 2) return ch.weight;
    if (!p->decoded && !p->met) {
      // Met once: walked in place; decoded when met again.
      p->met = true;
      WalkInPlace(p->rest, p->rest_end, at + 2, avail - 2, damaged_,
                  [&](uint32_t n, uint64_t f) { edge(2 + n, Weight(f)); });
    } else {
      if (!p->decoded) Decode(p);
      const RouteWord* words = words_.data() + p->begin;
      WalkWords(words, firsts_.data() + p->begin, p->end - p->begin, at + 2, avail - 2,
                [&](uint32_t n, uint32_t j) { edge(2 + n, words[j].weight); });
    }
    return ch.weight;
  }

  // Brings what position k of the block cp (at b in the text) will look up
  // into the cache ahead of its use.
  void Ahead(const uint32_t* cp, size_t /*b*/, size_t k) const {
    if (k >= kPrefetchAhead) Prefetch(cp[k - kPrefetchAhead], cp[k - kPrefetchAhead + 1]);
  }

  // Called before the route of the block of characters [b, e) of text: with
  // the section's lookups, the lookups of the text's first kWarmedChars
  // characters are brought into the cache ahead, a stretch at a time (a
  // block longer than a stretch has its last stretch warmed: its route
  // starts at its end).
  void Prepare(const CharText& text, size_t b, size_t e) {
    if (b >= kWarmedChars) return;
    if (e - b > kWarmAhead) {
      Warm(section_, text.cp.data(), e - kWarmAhead, e);
    } else if (e > warmed_) {
      warmed_ = std::min(text.size(), b + kWarmAhead);
      Warm(section_, text.cp.data(), b, warmed_);
    }
  }

  // Brings the slot of pair c1 c2 into the cache ahead of its use.
  void Prefetch(uint32_t c1, uint32_t c2) const { PrefetchLine(&slots_[Home(c1 << 16 | c2)]); }

  // Whether characters at[0, len) (len 2 or 3) are a word with a frequency
  // above 0.
  bool IsWord(const uint32_t* at, size_t len) {
    const Char& ch = CharOf(at[0]);
    if (!ch.has_record) return false;
    Pair* p = PairOf(ch, at[0], at[1]);
    if (!p) return false;
    if (len == 2) return p->word;
    if (!p->decoded) Decode(p);
    uint32_t lo = p->begin, hi = p->end;
    Narrow(words_.data(), 0, static_cast<int32_t>(at[2]), &lo, &hi);
    return lo < hi && words_[lo].n == 1 && words_[lo].word;
  }

 private:
  // Positions looked ahead of for the pair table.
  static constexpr size_t kPrefetchAhead = 8;
  static constexpr size_t kFirstSlots = 64;
  static constexpr size_t kExpectedAtMost = 4096;
  // Texts of this many characters look theirs up by place, not by hash.
  static constexpr size_t kDirectCharsFrom = size_t{1} << 14;
  static constexpr size_t kSmallFreqs = 1024;

  // Looks up the character c met the first time and keeps it (its place in
  // *direct, when not nullptr, else in chars_).
  HALVOK5_NOINLINE const Char& AddChar(uint32_t c, uint32_t* direct) {
    Char info{};
    if (section_.has_lookups()) {
      const SegRouteChar& r = section_.RouteChar(c);
      info.has_record = r.has_record != 0;
      info.word = r.word != 0;
      info.weight = r.weight;
    } else {
      CharRecord record;
      uint64_t f = 0;
      info.has_record = section_.BucketOf(c, &record);
      if (info.has_record) {
        f = record.freq();
        info.record = static_cast<uint32_t>(records_.size());
        records_.push_back(record);
      }
      info.word = f > 0;
      info.weight = Weight(f);
    }
    const uint32_t k = static_cast<uint32_t>(char_list_.size());
    char_list_.push_back(info);
    if (direct) {
      *direct = k + 1;
    } else {
      chars_.Insert(c, k);
    }
    return char_list_[k];
  }

  size_t Home(uint32_t key) const {
    return static_cast<size_t>(HashKey32(key, keys_)) & (slots_.size() - 1);
  }

  // A slot of the pair table: the pair's key (c1 << 16 | c2, 0: empty) and
  // its place in pairs_ (kNoPair: no word begins with it).
  struct Slot {
    uint32_t key;
    uint32_t pair;
  };
  static constexpr uint32_t kNoPair = 0xFFFFFFFFu;

  Pair* Insert(const Char& ch, uint32_t key, size_t i) {
    uint32_t at = kNoPair;
    const uint8_t *b, *e;
    // With the section's lookups the record is not read, nor kept.
    const CharRecord& record =
        ch.has_record && !section_.has_lookups() ? records_[ch.record] : no_record_;
    if (ch.has_record && section_.FindPair(key >> 16, record, key & 0xFFFF, &b, &e, damaged_)) {
      uint64_t f = 0;
      if (!GetVarint(&b, e, &f)) {
        *damaged_ = true;
        b = e;
      }
      at = static_cast<uint32_t>(pairs_.size());
      pairs_.push_back({f > 0, Weight(f), false, false, b, e, 0, 0});
    }
    if (HashSlotsFull(used_, slots_.size())) {
      Grow();
      i = Home(key);
      while (slots_[i].key != 0) i = (i + 1) & (slots_.size() - 1);
    }
    ++used_;
    slots_[i] = {key, at};
    return at == kNoPair ? nullptr : &pairs_[at];
  }

  void Grow() {
    Vec<Slot> slots(slots_.size() * 2, Slot{0, 0});
    slots.swap(slots_);
    for (const Slot& p : slots) {
      if (p.key == 0) continue;
      size_t i = Home(p.key);
      while (slots_[i].key != 0) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = p;
    }
  }

  // log(freq), 0 for a character that is no word (jieba's "freq or 1"); the
  // logs of small frequencies, which most words have, computed once a call.
  double LogFreq(uint64_t freq) {
    if (freq <= 1 || freq >= kSmallFreqs) return SegLogFreq(freq);
    if (small_logs_.empty()) small_logs_.assign(kSmallFreqs, -1.0);
    double& v = small_logs_[freq];
    if (v < 0) v = SegLogFreq(freq);
    return v;
  }

  const SegSection& section_;
  bool* damaged_;
  size_t warmed_ = 0;  // the lookups of the text before this are warmed
  const HashKeys& keys_;
  const double log_total_;
  FlatMap chars_;
  // For a long text, instead of chars_: 1 + the place in char_list_ of each
  // block character (SegCharSlot), 0 until met.
  Vec<uint32_t> char_at_;
  Vec<Char> char_list_;
  Vec<CharRecord> records_;
  const CharRecord no_record_{};
  Vec<Slot> slots_;  // open addressing, at most 3/4 full
  size_t used_ = 0;
  Vec<Pair> pairs_;
  Vec<RouteWord> words_;
  Vec<uint16_t> firsts_;    // the first character of each of words_
  Vec<GroupWord> decoded_;  // one group's words, as Decode reads them
  Vec<double> small_logs_;  // log(f) for f < kSmallFreqs, -1 until needed
};

// The words of a section kept with its routes (SegSection::has_routes):
// every lookup answers from the kept tables. The pairs of the text are
// looked up a stretch at a time ahead of the route, each hashed once, so
// that their misses overlap; the call keeps only each position's slot. A
// pair's longer words are walked in place when they take at most
// kSegWalkedBytes, searched among the kept decoded words otherwise, so each
// position costs a bounded walk or a galloping search.
class KeptLexicon {
 public:
  explicit KeptLexicon(const SegSection& section) : section_(section) {}

  // As Lexicon::Words. REQUIRES: Prepare covered pos.
  template <typename Edge>
  double Words(const uint32_t* at, size_t pos, size_t avail, Edge edge) const {
    const SegRouteChar& ch = section_.RouteChar(at[0]);
    if (ch.word) edge(1, ch.weight);
    if (avail < 2 || refs_[pos] == SegSection::kNoPairRef) return ch.weight;
    SegRoutePair p;
    section_.RoutePairAt(refs_[pos], &p);
    if (p.word) edge(2, p.weight);
    if (avail == 2 || !p.MayContinue(at[2])) return ch.weight;
    SegRouteWords w;
    section_.RouteWordsAt(refs_[pos], &w);
    if (w.count) {
      WalkWords(w.words, w.firsts, w.count, at + 2, avail - 2,
                [&](uint32_t n, uint32_t j) { edge(2 + n, w.words[j].weight); });
    } else {
      // The routes are built only where every group keeps to the layout.
      bool damaged = false;
      WalkInPlace(w.rest, w.rest_end, at + 2, avail - 2, &damaged,
                  [&](uint32_t n, uint64_t f) { edge(2 + n, section_.RouteWeight(f)); });
    }
    return ch.weight;
  }

  // Nothing: Prepare has asked for every line the route reads. Reading a
  // pair's head here, a few positions ahead of the route, to ask for its
  // decoded words' lines made a cold 2 KB cut slower (about 0.92x without).
  void Ahead(const uint32_t* /*cp*/, size_t /*b*/, size_t /*k*/) const {}

  // Looks up the pairs of the text up to the end e of the next block, a
  // stretch of kStretch characters at a time: the hashes and the lines of
  // the characters and slots first, then the slots and the lines of the
  // groups whose longer words may continue with the text's next character.
  void Prepare(const CharText& text, size_t /*b*/, size_t e) {
    const uint32_t* cp = text.cp.data();
    const size_t n = text.size();
    // A slot for every position, from the first block on: a text without
    // blocks (all punctuation, say) takes none. May throw std::bad_alloc.
    if (refs_.empty()) refs_.resize(n);
    while (done_ < e) {
      const size_t from = done_, to = std::min(n, from + kStretch);
      for (size_t i = from; i < to; ++i) section_.PrefetchChar(cp[i]);
      for (size_t i = from; i < to; ++i) {
        // The first character's bits of second characters rule out most
        // pairs that begin no word before their slot is asked for.
        if (i + 1 < n && InBlock(cp[i]) && InBlock(cp[i + 1]) &&
            section_.RouteChar(cp[i]).MayPair(cp[i + 1])) {
          refs_[i] = section_.PairStart(cp[i], cp[i + 1]);
          section_.PrefetchPairStart(refs_[i]);
        } else {
          refs_[i] = SegSection::kNoPairRef;
        }
      }
      for (size_t i = from; i < to; ++i) {
        if (refs_[i] == SegSection::kNoPairRef) continue;
        refs_[i] = section_.FindPairRef(cp[i], cp[i + 1], refs_[i]);
        section_.PrefetchPairRef(refs_[i], i + 2 < n && InBlock(cp[i + 2]) ? cp[i + 2] : 0);
      }
      done_ = to;
    }
  }

 private:
  static constexpr size_t kStretch = 512;

  const SegSection& section_;
  // Per position of the text: its pair's slot, kNoPairRef for none; before
  // the slot is found, where its search starts.
  Vec<uint32_t> refs_;
  size_t done_ = 0;  // positions before this are looked up
};

template <typename Lex>
class BlockCutter {
 public:
  BlockCutter(const CharText& text, Lex* lexicon) : text_(text), lexicon_(*lexicon) {}

  // Appends the tokens of the block of characters [b, e).
  void Cut(size_t b, size_t e, Vec<Token>* out) {
    Route(b, e);
    size_t glue_from = e;  // start of the pending run of glued characters
    for (size_t x = b; x < e;) {
      const size_t y = b + next_[x - b];
      if (y == x + 1 && IsAsciiAlnum(text_.cp[x])) {
        if (glue_from == e) glue_from = x;
      } else {
        if (glue_from != e) Emit(glue_from, x, out);
        glue_from = e;
        Emit(x, y, out);
      }
      x = y;
    }
    if (glue_from != e) Emit(glue_from, e, out);
  }

 private:
  void Emit(size_t b, size_t e, Vec<Token>* out) const {
    out->push_back({text_.Src(b), text_.Src(e) - text_.Src(b)});
  }

  // The route over the word graph, from the block's end backwards: at each
  // position, the words starting there are the edges, met as the lexicon
  // finds them, so the graph is never held. Ends are counted from b (a block
  // holds fewer than 2^32 characters: the text is below 2^32 bytes).
  void Route(size_t b, size_t e) {
    const size_t n = e - b;
    score_.resize(n + 1);
    next_.resize(n);
    score_[n] = 0.0;
    const uint32_t* cp = text_.cp.data() + b;
    for (size_t k = n; k-- > 0;) {
      double best = 0;
      uint32_t best_end = 0;
      // The edge to end of this weight: the larger score wins, on a tie the
      // farther end.
      auto edge = [&](size_t end, double weight) {
        const double v = SegRounded(weight + score_[end]);
        if (best_end == 0 || v > best || (v == best && end > best_end)) {
          best = v;
          best_end = static_cast<uint32_t>(end);
        }
      };
      lexicon_.Ahead(cp, b, k);
      const size_t avail = n - k < kSegMaxWordChars ? n - k : kSegMaxWordChars;
      const double own = lexicon_.Words(cp + k, b + k, avail,
                                        [&](size_t len, double weight) { edge(k + len, weight); });
      if (best_end == 0) edge(k + 1, own);
      score_[k] = best;
      next_[k] = best_end;
    }
  }

  const CharText& text_;
  Lex& lexicon_;
  Vec<double> score_;
  Vec<uint32_t> next_;  // end of the word the route takes from b + i, from b
};

// Appends, for search mode, the words inside the token of characters [b, e).
void AddInnerWords(const CharText& text, Lexicon* lexicon, size_t b, size_t e, Vec<Token>* out) {
  const size_t n = e - b;
  for (size_t len = 2; len <= 3; ++len) {
    if (n <= len) break;
    for (size_t i = b; i + len <= e; ++i)
      if (lexicon->IsWord(text.cp.data() + i, len))
        out->push_back({text.Src(i), text.Src(i + len) - text.Src(i)});
  }
}

// Appends the tokens of text, its blocks cut by lexicon.
template <typename Lex>
void CutBlocks(const CharText& text, Lex* lexicon, Vec<Token>* tokens) {
  BlockCutter<Lex> cutter(text, lexicon);
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const uint32_t c = text.cp[i];
    if (InBlock(c)) {
      size_t e = i + 1;
      while (e < n && InBlock(text.cp[e])) ++e;
      lexicon->Prepare(text, i, e);
      cutter.Cut(i, e, tokens);
      i = e;
    } else if (c == '\r' && i + 1 < n && text.cp[i + 1] == '\n') {
      tokens->push_back({text.Src(i), text.Src(i + 2) - text.Src(i)});
      i += 2;
    } else {
      tokens->push_back({text.Src(i), text.Src(i + 1) - text.Src(i)});
      ++i;
    }
  }
}

// The first character at or after from that starts at or past src_offset.
size_t CharIndexAt(const CharText& text, size_t src_offset, size_t from) {
  while (from < text.size() && text.Src(from) < src_offset) ++from;
  return from;
}

}  // namespace

std::vector<uint32_t> BlockCharacters(const CharText& text) {
  std::vector<uint32_t> out;
  // A short text: its characters sorted; a long one: one bit for each
  // character below U+10000 (all block characters are).
  if (text.size() < kSortedCharsBelow) {
    for (uint32_t c : text.cp)
      if (InBlock(c)) out.push_back(c);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
  if (text.size() < kMarkedCharsFrom) {
    std::vector<uint64_t> seen(0x10000 / 64, 0);
    for (uint32_t c : text.cp)
      if (InBlock(c)) seen[c >> 6] |= uint64_t{1} << (c & 63);
    for (uint32_t w = 0; w < seen.size(); ++w)
      for (uint64_t bits = seen[w]; bits; bits &= bits - 1) out.push_back(w * 64 + LowestBit(bits));
    return out;
  }
  // A longer text: a byte for each character, so that no mark waits for the
  // one before it, and the block characters taken out at the end.
  std::vector<uint8_t> seen(0x10000, 0);
  for (uint32_t c : text.cp) seen[c < 0x10000 ? c : 0] = 1;  // 0 is no block character
  for (uint32_t c = 0; c < seen.size(); ++c)
    if (seen[c] && InBlock(c)) out.push_back(c);
  return out;
}

Vec<Token> Cut(const CharText& text, const SegSection& section, bool search, bool* damaged) {
  Vec<Token> tokens;
  // Every token holds a character at least; pages of what stays unused are
  // never touched.
  tokens.reserve(text.size());
  *damaged = false;
  if (section.has_routes() && !search) {
    KeptLexicon kept(section);
    CutBlocks(text, &kept, &tokens);
    return tokens;
  }
  Lexicon lexicon(section, text.size(), damaged);
  CutBlocks(text, &lexicon, &tokens);
  if (!search) return tokens;
  Vec<Token> out;
  out.reserve(tokens.size());
  size_t at = 0;
  for (const Token& t : tokens) {
    const size_t b = CharIndexAt(text, t.offset, at);
    const size_t e = CharIndexAt(text, t.offset + t.length, b);
    AddInnerWords(text, &lexicon, b, e, &out);
    out.push_back(t);
    at = e;
  }
  return out;
}

}  // namespace halvok5
