// SPDX-License-Identifier: MIT
#include "text_codec.h"

#include <cstring>

#include "gbk_table.h"

namespace halvok5 {
namespace {

// Length of the well-formed UTF-8 character at s[i], 0 when there is none.
size_t Utf8Length(std::string_view s, size_t i) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(s.data());
  const size_t left = s.size() - i;
  const unsigned c = u[i];
  if (c < 0x80) return 1;
  auto cont = [&](size_t k) { return k < left && (u[i + k] & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && u[i + 1] < 0xA0) return 0;   // overlong
    if (c == 0xED && u[i + 1] >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (c == 0xF0 && u[i + 1] < 0x90) return 0;   // overlong
    if (c == 0xF4 && u[i + 1] >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

uint32_t CodePoint(const unsigned char* p, size_t n) {
  if (n == 1) return p[0];
  uint32_t cp = n == 2 ? p[0] & 0x1F : n == 3 ? p[0] & 0x0F : p[0] & 0x07;
  for (size_t k = 1; k < n; ++k) cp = cp << 6 | (p[k] & 0x3F);
  return cp;
}

// The GBK character at s[i]: its code point and length in bytes.
uint32_t GbkCharAt(std::string_view s, size_t i, size_t* n) {
  const uint8_t c = static_cast<uint8_t>(s[i]);
  *n = 1;
  if (c < 0x80) return c;
  if (c == kGbkEuroByte) return kEuroSign;
  if (i + 1 < s.size()) {
    uint32_t cp = GbkToUnicode(c, static_cast<uint8_t>(s[i + 1]));
    if (cp != 0) {
      *n = 2;
      return cp;
    }
  }
  return kReplacementChar;
}

// The double-byte GBK code of every code point of the Basic Multilingual
// Plane (0 for none), spread out of kUnicodeToGbk once a process: a text's
// characters are then looked up independently of each other, one line each.
struct BmpGbkTable {
  uint16_t code[0x10000] = {};
  BmpGbkTable() {
    for (size_t k = 0; k < kUnicodeToGbkCount; ++k)
      code[kUnicodeToGbk[k] >> 16] = static_cast<uint16_t>(kUnicodeToGbk[k]);
  }
};

const BmpGbkTable& BmpGbkCodes() {
  static const BmpGbkTable table;
  return table;
}

}  // namespace

uint32_t GbkToUnicode(uint8_t lead, uint8_t trail) {
  if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE) return 0;
  return kGbkToUnicode[(lead - 0x81) * kGbkTrailCount + (trail - 0x40)];
}

uint16_t UnicodeToGbk(uint32_t cp) {
  if (cp > 0xFFFF) return 0;
  return BmpGbkCodes().code[cp];
}

size_t Utf8CharAt(std::string_view s, size_t i, uint32_t* cp) {
  const size_t n = Utf8Length(s, i);
  if (n) *cp = CodePoint(reinterpret_cast<const unsigned char*>(s.data()) + i, n);
  return n;
}

size_t FindInvalidUtf8(std::string_view s) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(s.data());
  const size_t size = s.size();
  for (size_t i = 0; i < size;) {
    if (size - i >= 8) {
      uint64_t w;
      std::memcpy(&w, u + i, 8);
      if ((w & 0x8080808080808080u) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned c = u[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // Most of a Chinese text: a lead byte whose second byte may be any
    // continuation byte (E0 and ED restrict it), and two continuation bytes.
    if (c >= 0xE1 && c <= 0xEF && c != 0xED && size - i >= 3 && (u[i + 1] & 0xC0) == 0x80 &&
        (u[i + 2] & 0xC0) == 0x80) {
      i += 3;
      continue;
    }
    const size_t n = Utf8Length(s, i);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

// Eight bytes at a time.
size_t Utf8CharCount(std::string_view text) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t continuations = 0, i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    std::memcpy(&w, u + i, 8);
    // Bit 7 of each byte that has bit 7 set and bit 6 clear, then its sum.
    const uint64_t marks = (w & ~(w << 1) & 0x8080808080808080u) >> 7;
    continuations += (marks * 0x0101010101010101u) >> 56;
  }
  for (; i < size; ++i) continuations += (u[i] & 0xC0) == 0x80;
  return size - continuations;
}

void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | cp >> 6));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | cp >> 12));
    out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | cp >> 18));
    out->push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

namespace {

// Makes *out the empty start of text's decoding, with room for its
// characters, filled as they go, not zeroed first. Room for a character a
// byte gave a 2 MB text of Chinese more than twice the room it used, past the
// largest kept scratch block, in fresh pages at every call.
void StartUtf8Decoding(std::string_view text, CharText* out) {
  out->utf8 = text;
  out->cp.clear();
  out->at.clear();
  out->src.clear();
  out->src_size = 0;
  const size_t chars = Utf8CharCount(text);
  out->cp.reserve(chars);
  out->at.reserve(chars);
}

}  // namespace

void DecodeUtf8(std::string_view text, CharText* out) {
  StartUtf8Decoding(text, out);
  const unsigned char* u = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  Vec<uint32_t>& cp = out->cp;
  Vec<uint32_t>& at = out->at;
  // The length of a character from its lead byte alone: the text is
  // well-formed. A sequence cut short by the end (not reached for checked
  // text) is taken byte by byte, so nothing is read past the end.
  for (size_t i = 0; i < size;) {
    at.push_back(static_cast<uint32_t>(i));
    const unsigned c = u[i];
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (n == 1 || n > size - i) {
      cp.push_back(c);
      ++i;
    } else if (n == 3) {
      cp.push_back((c & 0x0F) << 12 | (u[i + 1] & 0x3Fu) << 6 | (u[i + 2] & 0x3Fu));
      i += 3;
    } else {
      cp.push_back(CodePoint(u + i, n));
      i += n;
    }
  }
  out->src_size = static_cast<uint32_t>(size);
}

size_t DecodeCheckedUtf8(std::string_view text, CharText* out) {
  StartUtf8Decoding(text, out);
  const unsigned char* u = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  Vec<uint32_t>& cp = out->cp;
  Vec<uint32_t>& at = out->at;
  for (size_t i = 0; i < size;) {
    at.push_back(static_cast<uint32_t>(i));
    const unsigned c = u[i];
    if (c < 0x80) {
      cp.push_back(c);
      ++i;
      continue;
    }
    // As in FindInvalidUtf8: most of a Chinese text.
    if (c >= 0xE1 && c <= 0xEF && c != 0xED && size - i >= 3 && (u[i + 1] & 0xC0) == 0x80 &&
        (u[i + 2] & 0xC0) == 0x80) {
      cp.push_back((c & 0x0F) << 12 | (u[i + 1] & 0x3Fu) << 6 | (u[i + 2] & 0x3Fu));
      i += 3;
      continue;
    }
    const size_t n = Utf8Length(text, i);
    if (n == 0) {
      at.pop_back();
      out->utf8 = text.substr(0, i);
      out->src_size = static_cast<uint32_t>(i);
      return i;
    }
    cp.push_back(CodePoint(u + i, n));
    i += n;
  }
  out->src_size = static_cast<uint32_t>(size);
  return std::string_view::npos;
}

void DecodeGbk(std::string_view text, CharText* out) {
  out->utf8_copy.clear();
  out->cp.clear();
  out->at.clear();
  out->src.clear();
  // Room for a character a byte and three UTF-8 bytes for each two: grown
  // as they go, the arrays took fresh pages at every call of a long text.
  out->cp.reserve(text.size());
  out->at.reserve(text.size());
  out->src.reserve(text.size());
  out->utf8_copy.reserve(text.size() + text.size() / 2);
  for (size_t i = 0; i < text.size();) {
    size_t n;
    const uint32_t cp = GbkCharAt(text, i, &n);
    out->cp.push_back(cp);
    out->at.push_back(static_cast<uint32_t>(out->utf8_copy.size()));
    out->src.push_back(static_cast<uint32_t>(i));
    AppendUtf8(cp, &out->utf8_copy);
    i += n;
  }
  out->src_size = static_cast<uint32_t>(text.size());
  out->utf8 = out->utf8_copy;
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  for (size_t i = 0; i < gbk.size();) {
    size_t n;
    AppendUtf8(GbkCharAt(gbk, i, &n), &out);
    i += n;
  }
  return out;
}

std::string Utf8ToGbkForScan(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const unsigned char* u = reinterpret_cast<const unsigned char*>(utf8.data());
  for (size_t i = 0; i < utf8.size();) {
    size_t n = Utf8Length(utf8, i);
    if (n == 0) n = 1;
    const uint32_t cp = CodePoint(u + i, n);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (const uint16_t code = UnicodeToGbk(cp)) {
      out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
    } else {
      out.push_back('?');
    }
    i += n;
  }
  return out;
}

}  // namespace halvok5
