// SPDX-License-Identifier: MIT
#include "cutter.h"

#include <cmath>
#include <string_view>

namespace halvok5 {
namespace {

bool IsAsciiAlnum(uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A character that belongs to a block.
bool InBlock(uint32_t c) {
  if (c >= 0x4E00 && c <= 0x9FD5) return true;
  if (IsAsciiAlnum(c)) return true;
  switch (c) {
    case '+': case '#': case '&': case '.': case '_': case '%': case '-':
      return true;
    default:
      return false;
  }
}

struct Edge {
  size_t end;     // one past the word's last character
  uint64_t freq;  // 0: a character that is no word
};

class BlockCutter {
 public:
  BlockCutter(const CharText& text, const SegSection& section)
      : text_(text), section_(section), log_total_(std::log(static_cast<double>(section.total()))) {}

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
  std::string_view Chars(size_t b, size_t e) const {
    return text_.utf8.substr(text_.at[b], text_.at[e] - text_.at[b]);
  }

  void Emit(size_t b, size_t e, std::vector<Token>* out) const {
    out->push_back({text_.src[b], text_.src[e] - text_.src[b]});
  }

  // Every word starting at each position: narrows the range of words that
  // begin with the characters seen so far, one character at a time.
  void BuildGraph(size_t b, size_t e) {
    edges_.clear();
    first_edge_.assign(e - b + 1, 0);
    for (size_t k = b; k < e; ++k) {
      first_edge_[k - b] = edges_.size();
      SegSection::Span s = section_.WordsOf(text_.cp[k]);
      const SegWord* lo = s.begin;
      const SegWord* hi = s.end;
      size_t matched = text_.at[k + 1] - text_.at[k];
      bool any = false;
      for (size_t i = k; lo != hi;) {
        if (lo->word_len == matched && lo->freq > 0) {
          edges_.push_back({i + 1, lo->freq});
          any = true;
        }
        if (++i >= e) break;
        const std::string_view c = Chars(i, i + 1);
        lo = LowerBound(lo, hi, matched, c);
        hi = UpperBound(lo, hi, matched, c);
        matched += c.size();
      }
      if (!any) edges_.push_back({k + 1, 0});
    }
    first_edge_[e - b] = edges_.size();
  }

  // First word in [lo, hi) whose bytes after skip are not below c.
  static const SegWord* LowerBound(const SegWord* lo, const SegWord* hi, size_t skip, std::string_view c) {
    while (lo < hi) {
      const SegWord* mid = lo + (hi - lo) / 2;
      if (CompareTail(*mid, skip, c) < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }

  // First word in [lo, hi) whose bytes after skip do not start with c.
  static const SegWord* UpperBound(const SegWord* lo, const SegWord* hi, size_t skip, std::string_view c) {
    while (lo < hi) {
      const SegWord* mid = lo + (hi - lo) / 2;
      const bool starts = mid->word_len - skip >= c.size() &&
                          std::string_view(reinterpret_cast<const char*>(mid->word) + skip, c.size()) == c;
      if (starts) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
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
        const double f = ed.freq ? static_cast<double>(ed.freq) : 1.0;
        const double s = std::log(f) - log_total_ + score_[ed.end - b];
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

  const CharText& text_;
  const SegSection& section_;
  const double log_total_;
  std::vector<Edge> edges_;
  std::vector<size_t> first_edge_;  // edges of position b + i: [first_edge_[i], first_edge_[i + 1])
  std::vector<double> score_;
  std::vector<size_t> next_;  // end of the word the route takes from b + i
};

// Appends, for search mode, the words inside the token of characters [b, e).
void AddInnerWords(const CharText& text, const SegSection& section, size_t b, size_t e,
                   std::vector<Token>* out) {
  const size_t n = e - b;
  for (size_t len = 2; len <= 3; ++len) {
    if (n <= len) break;
    for (size_t i = b; i + len <= e; ++i) {
      const std::string_view w = text.utf8.substr(text.at[i], text.at[i + len] - text.at[i]);
      if (section.FreqOf(w, text.cp[i]) > 0) out->push_back({text.src[i], text.src[i + len] - text.src[i]});
    }
  }
}

// The first character at or after from that starts at or past src_offset.
size_t CharIndexAt(const CharText& text, size_t src_offset, size_t from) {
  while (from < text.size() && text.src[from] < src_offset) ++from;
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

std::vector<Token> Cut(const CharText& text, const SegSection& section, bool search) {
  std::vector<Token> tokens;
  BlockCutter cutter(text, section);
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const uint32_t c = text.cp[i];
    if (InBlock(c)) {
      size_t e = i + 1;
      while (e < n && InBlock(text.cp[e])) ++e;
      cutter.Cut(i, e, &tokens);
      i = e;
    } else if (c == '\r' && i + 1 < n && text.cp[i + 1] == '\n') {
      tokens.push_back({text.src[i], text.src[i + 2] - text.src[i]});
      i += 2;
    } else {
      tokens.push_back({text.src[i], text.src[i + 1] - text.src[i]});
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
    AddInnerWords(text, section, b, e, &out);
    out.push_back(t);
    at = e;
  }
  return out;
}

}  // namespace halvok5
