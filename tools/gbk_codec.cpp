// SPDX-License-Identifier: MIT
#include "gbk_codec.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace halvok5 {
namespace {

// Validates UTF-8 by hand, renders bytes for messages, and converts text between UTF-8 and GBK
// through two iconv descriptors that a codec opens once and reuses. ToGbk runs the strict check
// first, so whatever iconv refuses afterwards can be reported as unmappable instead of malformed;
// ToUtf8 leaves all judging to iconv. Both go through Run, which clears the output on failure.
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// Length of the well-formed UTF-8 character at s[at], or 0.
size_t GoodUtf8Length(std::string_view s, size_t at) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(s.data()) + at;
  const size_t left = s.size() - at;
  unsigned char c = u[0];
  if (c < 0x80) return 1;
  size_t n;
  uint32_t cp;
  // C0 and C1 are left out because they could only start overlong forms; 80 to BF are continuation
  // bytes, and F5 upwards would pass U+10FFFF.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past the end of the view on a character
  // cut short.
  if (left < n) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((u[k] & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (u[k] & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 80 decodes to 0, and F4 90 80 80 to
  // 0x110000.
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return n;
}

}  // namespace

size_t FindBadUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t n = GoodUtf8Length(s, i);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

size_t Utf8CharLength(std::string_view s, size_t at) {
  size_t n = at < s.size() ? GoodUtf8Length(s, at) : 0;
  return n == 0 ? 1 : n;
}

std::string ShowBytes(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t n = GoodUtf8Length(s, i);
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Control characters are escaped although they are well-formed. A bad lead byte costs one step
    // only, so E4 41 shows as \xE4A and the A survives.
    if (n == 0 || c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      ++i;
    } else {
      out.append(s.data() + i, n);
      i += n;
    }
  }
  return out;
}

std::string HexBytes(std::string_view s) {
  std::string out;
  for (char ch : s) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(ch));
    if (!out.empty()) out.push_back(' ');
    out += hex;
  }
  return out;
}

GbkCodec::GbkCodec() : to_gbk_(iconv_open("GBK", "UTF-8")), to_utf8_(iconv_open("UTF-8", "GBK")) {}

GbkCodec::~GbkCodec() {
  if (to_gbk_ != kNoIconv) iconv_close(to_gbk_);
  if (to_utf8_ != kNoIconv) iconv_close(to_utf8_);
}

bool GbkCodec::ok() const { return to_gbk_ != kNoIconv && to_utf8_ != kNoIconv; }

GbkCodec::Status GbkCodec::Run(iconv_t cd, std::string_view s, std::string* out, size_t* bad_at) {
  out->clear();
  // Returns the descriptor to its initial state, so nothing from an earlier, possibly failed,
  // conversion leaks into this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(s.data());
  size_t in_left = s.size();
  char buf[512];
  while (in_left > 0) {
    char* o = buf;
    size_t o_left = sizeof buf;
    size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    out->append(buf, sizeof buf - o_left);
    if (r != static_cast<size_t>(-1)) continue;
    // The buffer was full: its bytes are already appended and iconv has advanced in and in_left,
    // so the loop resumes where it stopped.
    if (errno == E2BIG) continue;
    // iconv leaves in at the start of the sequence it refused, which makes the difference an
    // offset into s.
    if (bad_at) *bad_at = static_cast<size_t>(in - s.data());
    out->clear();
    return Status::kBadInput;  // EILSEQ or EINVAL (cut at the end)
  }
  char* o = buf;
  size_t o_left = sizeof buf;
  // A call without input makes iconv write out anything it still holds back.
  iconv(cd, nullptr, nullptr, &o, &o_left);
  out->append(buf, sizeof buf - o_left);
  return Status::kOk;
}

GbkCodec::Status GbkCodec::ToGbk(std::string_view s, std::string* out, size_t* bad_at) {
  size_t bad = FindBadUtf8(s);
  if (bad != std::string_view::npos) {
    if (bad_at) *bad_at = bad;
    out->clear();
    return Status::kBadInput;
  }
  // The input is well-formed, so a refusal means a character without a GBK code.
  Status st = Run(to_gbk_, s, out, bad_at);
  return st == Status::kOk ? st : Status::kUnmappable;
}

GbkCodec::Status GbkCodec::ToUtf8(std::string_view s, std::string* out, size_t* bad_at) {
  return Run(to_utf8_, s, out, bad_at);
}

}  // namespace halvok5
