// SPDX-License-Identifier: MIT
#include "cutter.h"

#include "budget.h"
#include "flat_hash.h"
#include <cfloat>
#include <cmath>
#include <string_view>

namespace halvok5 {
namespace {

// The value as a double in memory. Where the floating-point unit keeps more
// precision than double (x87), each step of the score is rounded as Python
// rounds it, so routes and ties come out as jieba's.
inline double Rounded(double x) {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
  volatile double v = x;
  return v;
#else
  return x;
#endif
}

bool IsAsciiAlnum(uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool InBlock(uint32_t c) { return IsSegBlockChar(c); }

struct Edge {
  size_t end;     // one past the word's last character
  uint64_t freq;  // 0: a character that is no word
};

// The words of the section a call has met, each looked up once: a
// character's own frequency, and for a pair its frequency and its longer
// words, decoded. Keyed by the process's seeded hash, so a text cannot make
// the lookups collide.
class Lexicon {
 public:
  static constexpr uint32_t kNone = FlatMap::kAbsent - 1;

  struct Pair {
    uint64_t freq;   // of the pair as a word
    uint32_t begin;  // its longer words: words()[begin, end)
    uint32_t end;
  };

  Lexicon(const SegSection& section, bool* damaged) : section_(section), damaged_(damaged) {}

  // The frequency of character c as a word (0: none).
  uint64_t CharFreq(uint32_t c) {
    const uint32_t k = chars_.Find(c);
    if (k != FlatMap::kAbsent) return char_freq_[k];
    CharRecord r;
    const uint64_t f = section_.BucketOf(c, &r) ? r.freq() : 0;
    chars_.Insert(c, static_cast<uint32_t>(char_freq_.size()));
    char_freq_.push_back(f);
    return f;
  }

  // The pair c1 c2 (both characters of blocks), or nullptr when no word
  // begins with it.
  const Pair* PairOf(uint32_t c1, uint32_t c2) {
    const uint32_t key = c1 << 16 | c2;
    uint32_t k = pairs_.Find(key);
    if (k == FlatMap::kAbsent) {
      k = Decode(c1, c2);
      pairs_.Insert(key, k);
    }
    return k == kNone ? nullptr : &pair_list_[k];
  }

  const Vec<GroupWord>& words() const { return words_; }

 private:
  uint32_t Decode(uint32_t c1, uint32_t c2) {
    CharRecord r;
    const uint8_t *b, *e;
    if (!section_.BucketOf(c1, &r) || !r.FindPair(c2, &b, &e, damaged_)) return kNone;
    Pair p{0, static_cast<uint32_t>(words_.size()), 0};
    if (!DecodeGroup(b, e, &p.freq, &words_)) *damaged_ = true;
    p.end = static_cast<uint32_t>(words_.size());
    pair_list_.push_back(p);
    return static_cast<uint32_t>(pair_list_.size() - 1);
  }

  const SegSection& section_;
  bool* damaged_;
  FlatMap chars_;
  Vec<uint64_t> char_freq_;
  FlatMap pairs_;
  Vec<Pair> pair_list_;
  Vec<GroupWord> words_;
};

// Unit d (the character d places after the pair) of word w, or -1 when the
// word ends sooner (it sorts first).
inline int32_t UnitAt(const GroupWord& w, uint32_t d) {
  return d < w.n ? static_cast<int32_t>(w.units[2 * d] << 8 | w.units[2 * d + 1]) : -1;
}

// The first j in [lo, hi) where below(j) is false (below holds for a
// prefix of the range), searching forward in steps 1, 2, 4, ...
template <typename Below>
uint32_t Gallop(uint32_t lo, uint32_t hi, Below below) {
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
uint32_t GallopBack(uint32_t lo, uint32_t hi, Above above) {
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

// Keeps, of the words [*lo, *hi) (sorted, sharing their first d characters
// after the pair), those whose character d is c. Gallops from both ends, so
// a step that keeps most of the range costs a few comparisons.
inline void Narrow(const Vec<GroupWord>& w, uint32_t d, int32_t c, uint32_t* lo, uint32_t* hi) {
  const uint32_t a = Gallop(*lo, *hi, [&](uint32_t j) { return UnitAt(w[j], d) < c; });
  *hi = GallopBack(a, *hi, [&](uint32_t j) { return UnitAt(w[j], d) > c; });
  *lo = a;
}

class BlockCutter {
 public:
  BlockCutter(const CharText& text, Lexicon* lexicon, uint64_t total)
      : text_(text), lexicon_(*lexicon), log_total_(Rounded(std::log(static_cast<double>(total)))) {}

  // Appends the tokens of the block of characters [b, e).
  void Cut(size_t b, size_t e, std::vector<Token>* out) {
    BuildGraph(b, e);
    Route(b, e);
    size_t glue_from = e;  // start of the pending run of glued characters
    for (size_t x = b; x < e;) {
      const size_t y = next_[x - b];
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
  void Emit(size_t b, size_t e, std::vector<Token>* out) const {
    out->push_back({text_.Src(b), text_.Src(e) - text_.Src(b)});
  }

  // Every word starting at each position: the character, the pair, then
  // the pair's longer words narrowed one character at a time.
  void BuildGraph(size_t b, size_t e) {
    edges_.clear();
    first_edge_.resize(e - b + 1);
    const uint32_t* cp = text_.cp.data();
    const Vec<GroupWord>& words = lexicon_.words();
    for (size_t k = b; k < e; ++k) {
      const size_t before = edges_.size();
      first_edge_[k - b] = before;
      if (const uint64_t f = lexicon_.CharFreq(cp[k])) edges_.push_back({k + 1, f});
      if (k + 1 < e) {
        if (const Lexicon::Pair* p = lexicon_.PairOf(cp[k], cp[k + 1])) {
          if (p->freq) edges_.push_back({k + 2, p->freq});
          uint32_t lo = p->begin, hi = p->end;
          const size_t last = e - k < kSegMaxWordChars ? e : k + kSegMaxWordChars;
          for (size_t i = k + 2; lo < hi && i < last; ++i) {
            const uint32_t d = static_cast<uint32_t>(i - k - 2);
            Narrow(words, d, static_cast<int32_t>(cp[i]), &lo, &hi);
            // The word that ends here sorts first of those left.
            if (lo < hi && words[lo].n == d + 1 && words[lo].freq)
              edges_.push_back({i + 1, words[lo].freq});
          }
        }
      }
      if (edges_.size() == before) edges_.push_back({k + 1, 0});
    }
    first_edge_[e - b] = edges_.size();
  }

  void Route(size_t b, size_t e) {
    const size_t n = e - b;
    score_.assign(n + 1, 0.0);
    next_.assign(n, 0);
    for (size_t i = n; i-- > 0;) {
      double best = 0;
      size_t best_end = 0;
      bool first = true;
      for (size_t k = first_edge_[i]; k < first_edge_[i + 1]; ++k) {
        const Edge& ed = edges_[k];
        const double s = Rounded(Rounded(LogFreq(ed.freq) - log_total_) + score_[ed.end - b]);
        if (first || s > best || (s == best && ed.end > best_end)) {
          best = s;
          best_end = ed.end;
          first = false;
        }
      }
      score_[i] = best;
      next_[i] = best_end;
    }
  }

  // log(freq), 0 for a character that is no word (jieba's "freq or 1"); the
  // logs of small frequencies, which most words have, computed once a call.
  double LogFreq(uint64_t freq) {
    if (freq <= 1) return 0.0;
    if (freq >= kSmallFreqs) return Rounded(std::log(static_cast<double>(freq)));
    if (small_logs_.empty()) small_logs_.assign(kSmallFreqs, -1.0);
    double& v = small_logs_[freq];
    if (v < 0) v = Rounded(std::log(static_cast<double>(freq)));
    return v;
  }

  static constexpr size_t kSmallFreqs = 1024;

  const CharText& text_;
  Lexicon& lexicon_;
  const double log_total_;
  Vec<double> small_logs_;  // log(f) for f < kSmallFreqs, -1 until needed
  Vec<Edge> edges_;
  Vec<size_t> first_edge_;  // edges of position b + i: [first_edge_[i], first_edge_[i + 1])
  Vec<double> score_;
  Vec<size_t> next_;  // end of the word the route takes from b + i
};

// True when characters [i, i + len) of text (len 2 or 3) are a word with a
// frequency above 0.
bool IsWord(const CharText& text, Lexicon* lexicon, size_t i, size_t len) {
  const Lexicon::Pair* p = lexicon->PairOf(text.cp[i], text.cp[i + 1]);
  if (!p) return false;
  if (len == 2) return p->freq > 0;
  uint32_t lo = p->begin, hi = p->end;
  const Vec<GroupWord>& words = lexicon->words();
  Narrow(words, 0, static_cast<int32_t>(text.cp[i + 2]), &lo, &hi);
  return lo < hi && words[lo].n == 1 && words[lo].freq > 0;
}

// Appends, for search mode, the words inside the token of characters [b, e).
void AddInnerWords(const CharText& text, Lexicon* lexicon, size_t b, size_t e,
                   std::vector<Token>* out) {
  const size_t n = e - b;
  for (size_t len = 2; len <= 3; ++len) {
    if (n <= len) break;
    for (size_t i = b; i + len <= e; ++i)
      if (IsWord(text, lexicon, i, len)) out->push_back({text.Src(i), text.Src(i + len) - text.Src(i)});
  }
}

// The first character at or after from that starts at or past src_offset.
size_t CharIndexAt(const CharText& text, size_t src_offset, size_t from) {
  while (from < text.size() && text.Src(from) < src_offset) ++from;
  return from;
}

}  // namespace

std::vector<uint32_t> BlockCharacters(const CharText& text) {
  // Block characters are all below U+10000: one bit each.
  std::vector<uint64_t> seen(0x10000 / 64, 0);
  for (uint32_t c : text.cp)
    if (InBlock(c)) seen[c >> 6] |= uint64_t{1} << (c & 63);
  std::vector<uint32_t> out;
  for (uint32_t w = 0; w < seen.size(); ++w)
    for (uint64_t bits = seen[w]; bits; bits &= bits - 1) {
      uint32_t low = 0;
      while (!(bits >> low & 1)) ++low;
      out.push_back(w * 64 + low);
    }
  return out;
}

std::vector<Token> Cut(const CharText& text, const SegSection& section, bool search,
                       bool* damaged) {
  std::vector<Token> tokens;
  *damaged = false;
  Lexicon lexicon(section, damaged);
  BlockCutter cutter(text, &lexicon, section.total());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const uint32_t c = text.cp[i];
    if (InBlock(c)) {
      size_t e = i + 1;
      while (e < n && InBlock(text.cp[e])) ++e;
      cutter.Cut(i, e, &tokens);
      i = e;
    } else if (c == '\r' && i + 1 < n && text.cp[i + 1] == '\n') {
      tokens.push_back({text.Src(i), text.Src(i + 2) - text.Src(i)});
      i += 2;
    } else {
      tokens.push_back({text.Src(i), text.Src(i + 1) - text.Src(i)});
      ++i;
    }
  }
  if (!search) return tokens;
  std::vector<Token> out;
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
