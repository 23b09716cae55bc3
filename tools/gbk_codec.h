// SPDX-License-Identifier: MIT
// Converting words between UTF-8 and GBK with the C library's iconv.
//
// glibc's GBK writes U+20AC as the single byte 0x80, which the text scan would
// take for the first byte of a double-byte character; callers check the GBK
// bytes they get (see CanHold in word_rules.h).
#ifndef HALVOK5_GBK_CODEC_H_
#define HALVOK5_GBK_CODEC_H_

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace halvok5 {

// Offset of the first byte of s that does not begin a well-formed UTF-8
// character (overlong forms, surrogates and code points past U+10FFFF are
// refused), or npos when all of s is well-formed.
size_t FindBadUtf8(std::string_view s);

// Length of the UTF-8 character that starts at s[at] (1 for a bad byte).
size_t Utf8CharLength(std::string_view s, size_t at);

// The bytes as text for a message: well-formed UTF-8 characters as they are,
// every other byte as \xNN.
std::string ShowBytes(std::string_view s);

// The bytes as upper-case hex pairs separated by spaces ("D6 D0").
std::string HexBytes(std::string_view s);

// One pair of iconv descriptors. Not shared between threads.
class GbkCodec {
 public:
  enum class Status { kOk, kBadInput, kUnmappable };

  GbkCodec();
  ~GbkCodec();
  GbkCodec(const GbkCodec&) = delete;
  GbkCodec& operator=(const GbkCodec&) = delete;

  // False when the C library offers no UTF-8/GBK conversion.
  bool ok() const;

  // UTF-8 to GBK. kBadInput: s is not well-formed UTF-8; kUnmappable: a
  // character has no GBK code. *bad_at (when given) is the offset in s of the
  // offending character. *out holds the converted bytes only on kOk.
  Status ToGbk(std::string_view s, std::string* out, size_t* bad_at = nullptr);

  // GBK to UTF-8. kBadInput: s holds a byte sequence that is no GBK character
  // (at *bad_at).
  Status ToUtf8(std::string_view s, std::string* out, size_t* bad_at = nullptr);

 private:
  static Status Run(iconv_t cd, std::string_view s, std::string* out, size_t* bad_at);

  iconv_t to_gbk_;
  iconv_t to_utf8_;
};

}  // namespace halvok5

#endif  // HALVOK5_GBK_CODEC_H_
