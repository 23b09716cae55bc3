// SPDX-License-Identifier: MIT
#include "cutter.h"

#include "budget.h"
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

// A character that belongs to a block.
inline bool InBlock(uint32_t c) {
  if (c >= 0x80) return c >= 0x4E00 && c <= 0x9FD5;
  return IsAsciiAlnum(c) || c == '+' || c == '#' || c == '&' || c == '.' || c == '_' || c == '%' ||
         c == '-';
}

struct Edge {
  size_t end;     // one past the word's last character
  uint64_t freq;  // 0: a character that is no word
};

// Lookups in one bucket, narrowing a range [lo, hi) of its words, sorted by
// their tails, to those that go on with given characters.
class Narrower {
 public:
  Narrower(const BucketView& b, bool* damaged) : b_(b), damaged_(damaged) {}

  // The words whose second character is cp.
  void BySecond(uint32_t cp, uint32_t* lo, uint32_t* hi) const { b_.SecondRange(cp, lo, hi); }

  // Keeps the words whose tail holds c at skip. REQUIRES: every word of the
  // range holds the same skip bytes before. Gallops from both ends, so a step
  // that keeps most of the range costs a few comparisons, not a search of it.
  void ByTail(size_t skip, std::string_view c, uint32_t* lo, uint32_t* hi) const {
    // The first word not below c, then the first word above it, from the back.
    const uint32_t a = Gallop(*lo, *hi, [&](uint32_t j) { return Compare(j, skip, c) < 0; });
    const uint32_t e = GallopBack(a, *hi, [&](uint32_t j) { return Compare(j, skip, c) > 0; });
    *lo = a;
    *hi = e;
  }
  // The frequency of word j when its tail holds exactly n bytes, else 0.
  uint64_t FreqIfLength(uint32_t j, size_t n) const {
    std::string_view t;
    if (!b_.Tail(j, &t)) {
      *damaged_ = true;
      return 0;
    }
    return t.size() == n ? b_.Freq(j) : 0;
  }

 private:
  // Compares the tail's bytes [skip, skip + c.size()) with c; a tail that
  // ends sooner compares by what it holds, shorter first.
  int Compare(uint32_t j, size_t skip, std::string_view c) const {
    std::string_view t;
    if (!b_.Tail(j, &t)) {
      *damaged_ = true;
      return -1;
    }
    if (t.size() <= skip) return -1;
    // c is one character (1 to 4 bytes): compared byte by byte, a tail that
    // ends inside it is below it.
    const size_t n = t.size() - skip < c.size() ? t.size() - skip : c.size();
    for (size_t k = 0; k < n; ++k) {
      const unsigned char x = static_cast<unsigned char>(t[skip + k]),
                          y = static_cast<unsigned char>(c[k]);
      if (x != y) return x < y ? -1 : 1;
    }
    return n < c.size() ? -1 : 0;
  }

  // The first j in [lo, hi) where below(j) is false (below holds for a
  // prefix of the range), searching forward in steps 1, 2, 4, ...
  template <typename Below>
  static uint32_t Gallop(uint32_t lo, uint32_t hi, Below below) {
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
  static uint32_t GallopBack(uint32_t lo, uint32_t hi, Above above) {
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

  const BucketView& b_;
  bool* damaged_;
};

class BlockCutter {
 public:
  BlockCutter(const CharText& text, const SegSection& section, bool* damaged)
      : text_(text),
        section_(section),
        damaged_(damaged),
        log_total_(Rounded(std::log(static_cast<double>(section.total())))) {}

  // Appends the tokens of the block of characters [b, e).
  void Cut(size_t b, size_t e, Vec<Token>* out) {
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
  std::string_view Chars(size_t b, size_t e) const {
    return text_.utf8.substr(text_.at[b], text_.at[e] - text_.at[b]);
  }

  void Emit(size_t b, size_t e, Vec<Token>* out) const {
    out->push_back({text_.Src(b), text_.Src(e) - text_.Src(b)});
  }

  // Every word starting at each position: narrows the range of words that
  // begin with the characters seen so far, one character at a time.
  void BuildGraph(size_t b, size_t e) {
    edges_.clear();
    first_edge_.assign(e - b + 1, 0);
    for (size_t k = b; k < e; ++k) {
      first_edge_[k - b] = edges_.size();
      BucketView view;
      bool any = false;
      if (section_.BucketOf(text_.cp[k], &view)) {
        const Narrower nw(view, damaged_);
        uint32_t lo = 0, hi = view.words();
        size_t tail = 0;  // bytes of the characters after k matched so far
        for (size_t i = k;;) {
          if (const uint64_t f = nw.FreqIfLength(lo, tail)) {
            edges_.push_back({i + 1, f});
            any = true;
          }
          if (++i >= e || i - k >= kSegMaxWordChars) break;
          if (i == k + 1) {
            nw.BySecond(text_.cp[i], &lo, &hi);
          } else {
            nw.ByTail(tail, Chars(i, i + 1), &lo, &hi);
          }
          if (lo == hi) break;
          tail += text_.at[i + 1] - text_.at[i];
        }
      }
      if (!any) edges_.push_back({k + 1, 0});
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
  const SegSection& section_;
  bool* damaged_;
  const double log_total_;
  Vec<double> small_logs_;  // log(f) for f < kSmallFreqs, -1 until needed
  Vec<Edge> edges_;
  Vec<size_t> first_edge_;  // edges of position b + i: [first_edge_[i], first_edge_[i + 1])
  Vec<double> score_;
  Vec<size_t> next_;  // end of the word the route takes from b + i
};

// True when characters [i, i + len) of text (len 2 or 3) are a word with a
// frequency above 0.
bool IsWord(const CharText& text, const SegSection& section, size_t i, size_t len, bool* damaged) {
  BucketView view;
  if (!section.BucketOf(text.cp[i], &view)) return false;
  const Narrower nw(view, damaged);
  uint32_t lo = 0, hi = view.words();
  nw.BySecond(text.cp[i + 1], &lo, &hi);
  size_t tail = text.at[i + 2] - text.at[i + 1];
  if (len == 3 && lo < hi) {
    nw.ByTail(tail, text.utf8.substr(text.at[i + 2], text.at[i + 3] - text.at[i + 2]), &lo, &hi);
    tail += text.at[i + 3] - text.at[i + 2];
  }
  return lo < hi && nw.FreqIfLength(lo, tail) > 0;
}

// Appends, for search mode, the words inside the token of characters [b, e).
void AddInnerWords(const CharText& text, const SegSection& section, size_t b, size_t e,
                   bool* damaged, Vec<Token>* out) {
  const size_t n = e - b;
  for (size_t len = 2; len <= 3; ++len) {
    if (n <= len) break;
    for (size_t i = b; i + len <= e; ++i)
      if (IsWord(text, section, i, len, damaged))
        out->push_back({text.Src(i), text.Src(i + len) - text.Src(i)});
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

Vec<Token> Cut(const CharText& text, const SegSection& section, bool search, bool* damaged) {
  Vec<Token> tokens;
  *damaged = false;
  BlockCutter cutter(text, section, damaged);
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
  Vec<Token> out;
  out.reserve(tokens.size());
  size_t at = 0;
  for (const Token& t : tokens) {
    const size_t b = CharIndexAt(text, t.offset, at);
    const size_t e = CharIndexAt(text, t.offset + t.length, b);
    AddInnerWords(text, section, b, e, damaged, &out);
    out.push_back(t);
    at = e;
  }
  return out;
}

}  // namespace halvok5
