// SPDX-License-Identifier: MIT
#include "word_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "halvok5_types.h"

namespace halvok5 {
namespace {

// Turns the bytes of a word list into InputWord records. ReadInputFile loads bytes; ReadWords cuts
// them into lines, has ParseLine split each into word, frequency and tag, and has Convert fill in
// the encodings and ask CanHold for the verdict. A refused word still reaches the sink, with ok
// false, a reason and, where one character or byte is at fault, a detail naming it. One InputWord
// is reused for all lines, so a sink must copy what it wants to keep.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool AllLetters(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

uint64_t ParseCount(std::string_view digits) {
  uint64_t v = 0;
  for (char c : digits) {
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so v * 10 + d cannot wrap. With v = 1844674407370955161, a next
    // digit of 5 gives exactly UINT64_MAX and passes; a 6 lowers the bound to 1844674407370955160
    // and saturates.
    if (v > (UINT64_MAX - d) / 10) return UINT64_MAX;
    v = v * 10 + d;
  }
  return v;
}

std::string Hex2(uint8_t c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", c);
  return buf;
}

// "U+20AC" for the UTF-8 character at s[at].
std::string CodePointAt(std::string_view s, size_t at) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(s.data()) + at;
  size_t n = Utf8CharLength(s, at);
  // Drops the length bits of the lead byte; the loop then adds six bits per following byte. For E2
  // 82 AC: 0x2, then 0x82, then 0x20AC. The following bytes are read without a bounds check, so
  // the character at s[at] must be complete.
  uint32_t cp = n == 1 ? u[0] : n == 2 ? u[0] & 0x1F : n == 3 ? u[0] & 0x0F : u[0] & 0x07;
  for (size_t k = 1; k < n; ++k) cp = cp << 6 | (u[k] & 0x3F);
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", cp);
  return buf;
}

// The GBK character at gbk[i] (one or two bytes), shown in UTF-8 with its code.
std::string DescribeGbkChar(std::string_view gbk, size_t i, GbkCodec* codec) {
  uint8_t c = static_cast<uint8_t>(gbk[i]);
  size_t n = (c >= 0x80 && i + 1 < gbk.size()) ? 2 : 1;
  std::string_view ch = gbk.substr(i, n);
  std::string utf8;
  if (n == 1 && c >= 0x20 && c < 0x7F) return "'" + std::string(ch) + "'";
  if (codec->ToUtf8(ch, &utf8) == GbkCodec::Status::kOk &&
      FindBadUtf8(utf8) == std::string_view::npos)
    return ShowBytes(utf8) + " (GBK " + HexBytes(ch) + ")";
  return "byte " + HexBytes(ch);
}

// Why the checked GBK bytes fail, naming the first character at fault.
std::string Detail(std::string_view gbk, SkipReason reason, GbkCodec* codec) {
  // The loops below repeat the stepping and tests of CanHold, so they stop at the character that
  // made it refuse the word. A change to its rules needs the same change here.
  switch (reason) {
    case SkipReason::kNotGbk:
      for (size_t i = 0; i < gbk.size();) {
        uint8_t c = static_cast<uint8_t>(gbk[i]);
        if (c < 0x80) {
          ++i;
          continue;
        }
        if (i + 1 < gbk.size() && IsGbkCode(c, static_cast<uint8_t>(gbk[i + 1]))) {
          i += 2;
          continue;
        }
        std::string utf8;
        // This byte starts no double-byte code, so it is converted alone: if the codec knows it as
        // a character, the message can show that character instead of a bare byte.
        std::string_view one = gbk.substr(i, 1);
        if (codec->ToUtf8(one, &utf8) == GbkCodec::Status::kOk)
          return ShowBytes(utf8) + " (GBK writes it as the single byte " + Hex2(c) + ")";
        return "byte " + Hex2(c);
      }
      return std::string();
    case SkipReason::kReservedByte:
      for (size_t i = 0; i < gbk.size();) {
        uint8_t c = static_cast<uint8_t>(gbk[i]);
        // Steps by whole characters, so that a reserved byte found in trail position is reported
        // as the character it belongs to and not as a stray '|'.
        size_t n = c >= 0x80 ? 2 : 1;
        for (size_t k = i; k < i + n && k < gbk.size(); ++k) {
          uint8_t b = static_cast<uint8_t>(gbk[k]);
          if (b == kWordEnd || b == kIgnored) return DescribeGbkChar(gbk, i, codec);
        }
        i += n;
      }
      return std::string();
    case SkipReason::kSpaceOrControl:
      for (char ch : gbk) {
        uint8_t c = static_cast<uint8_t>(ch);
        if (c == ' ') return "a space";
        if (c < ' ' || c == 0x7F) return "byte " + Hex2(c);
      }
      return std::string();
    case SkipReason::kTooLong:
      return std::to_string(gbk.size()) + " bytes in GBK";
    case SkipReason::kBadInput:
    case SkipReason::kNoPair:
      break;
  }
  return std::string();
}

// Relies on ReadWords having reset w: the early returns leave ok false and set only the fields
// they know. A word that is valid UTF-8 but has no GBK form keeps its utf8 and an empty gbk; input
// that is not valid text leaves both empty.
void Convert(std::string_view word, InputEncoding encoding, GbkCodec* codec, InputWord* w) {
  size_t bad = 0;
  if (encoding == InputEncoding::kUtf8) {
    w->shown = ShowBytes(word);
    w->utf8.assign(word.data(), word.size());
    GbkCodec::Status st = codec->ToGbk(word, &w->gbk, &bad);
    if (st == GbkCodec::Status::kBadInput) {
      w->utf8.clear();
      w->reason = SkipReason::kBadInput;
      w->detail = "byte " + Hex2(static_cast<uint8_t>(word[bad])) + " at offset " +
                  std::to_string(bad) + " is not UTF-8";
      return;
    }
    if (st == GbkCodec::Status::kUnmappable) {
      w->reason = SkipReason::kNotGbk;
      w->detail = ShowBytes(word.substr(bad, Utf8CharLength(word, bad))) + " (" +
                  CodePointAt(word, bad) + ")";
      return;
    }
  } else {
    std::string utf8;
    // For GBK input the conversion serves as the validity check and gives the text to show; the
    // input bytes themselves become gbk, with no round trip through UTF-8.
    if (codec->ToUtf8(word, &utf8, &bad) != GbkCodec::Status::kOk) {
      w->shown = ShowBytes(word);
      w->reason = SkipReason::kBadInput;
      w->detail = "bytes " + HexBytes(word.substr(bad, 2)) + " at offset " + std::to_string(bad) +
                  " are no GBK character";
      return;
    }
    w->shown = ShowBytes(utf8);
    w->utf8 = utf8;
    w->gbk.assign(word.data(), word.size());
  }
  SkipReason reason;
  if (!CanHold(w->gbk, &reason)) {
    w->reason = reason;
    w->detail = Detail(w->gbk, reason, codec);
    return;
  }
  w->ok = true;
}

}  // namespace

bool ParseInputFormat(std::string_view name, InputFormat* format) {
  if (name == "jieba") {
    *format = InputFormat::kJieba;
  } else if (name == "plain") {
    *format = InputFormat::kPlain;
  } else {
    return false;
  }
  return true;
}

bool ParseInputEncoding(std::string_view name, InputEncoding* encoding) {
  if (name == "utf-8" || name == "utf8" || name == "UTF-8") {
    *encoding = InputEncoding::kUtf8;
  } else if (name == "gbk" || name == "GBK") {
    *encoding = InputEncoding::kGbk;
  } else {
    return false;
  }
  return true;
}

bool ParseLine(std::string_view line, InputFormat format, LineFields* out) {
  size_t b = 0, e = line.size();
  while (b < e && IsBlank(line[b])) ++b;
  while (e > b && IsBlank(line[e - 1])) --e;
  // The empty test comes first, since line[b] would lie past the end of a blank line.
  if (b == e || line[b] == '#') return false;
  std::string_view body = line.substr(b, e - b);
  out->freq = 1;
  out->tag = std::string_view();
  if (format == InputFormat::kPlain) {
    out->word = body;
    return true;
  }
  // Peel off a trailing tag, then a trailing frequency, as long as a word
  // remains in front of them.
  auto last_field = [](std::string_view s, std::string_view* head) {
    size_t k = s.size();
    while (k > 0 && !IsBlank(s[k - 1])) --k;
    size_t h = k;
    while (h > 0 && IsBlank(s[h - 1])) --h;
    *head = s.substr(0, h);
    return s.substr(k);
  };
  std::string_view head;
  std::string_view field = last_field(body, &head);
  // A non-empty head means that something is left to be the word. "5 n" gives tag "n" and then
  // stops with the word "5", because nothing precedes the digits; a lone "abc" is a word, not a
  // tag.
  if (!head.empty() && AllLetters(field)) {
    out->tag = field;
    body = head;
    // Splits again, since field still holds the tag and the frequency is the field before it.
    field = last_field(body, &head);
  }
  if (!head.empty() && AllDigits(field)) {
    out->freq = ParseCount(field);
    body = head;
  }
  out->word = body;
  return true;
}

void ReadWords(std::string_view bytes, InputFormat format, InputEncoding encoding, GbkCodec* codec,
               const std::function<void(const InputWord&)>& sink) {
  // Left in place, the mark would become part of the first line's word, or hide the '#' of a
  // comment there.
  if (encoding == InputEncoding::kUtf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF")  // byte-order mark
    bytes.remove_prefix(3);
  size_t line_no = 0;
  size_t pos = 0;
  InputWord w;
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    // A last line without a newline runs to the end of the bytes. A newline at the very end starts
    // no further line, as pos then equals the size and the loop stops.
    size_t end = nl == std::string_view::npos ? bytes.size() : nl;
    std::string_view line = bytes.substr(pos, end - pos);
    pos = nl == std::string_view::npos ? bytes.size() : nl + 1;
    // Counted before ParseLine can skip the line, so blank lines and comments count and the number
    // matches the file.
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    LineFields f;
    if (!ParseLine(line, format, &f)) continue;
    w.line = line_no;
    w.freq = f.freq;
    w.tag.assign(f.tag.data(), f.tag.size());
    // Clears what the previous word left behind, which Convert does not overwrite on every path.
    w.utf8.clear();
    w.ok = false;
    w.reason = SkipReason::kBadInput;
    w.gbk.clear();
    w.detail.clear();
    Convert(f.word, encoding, codec, &w);
    sink(w);
  }
}

bool ReadInputFile(const std::string& path, std::string* bytes, std::string* error) {
  bytes->clear();
  int fd = path == "-" ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  // Standard input skips this check and is not closed below, since this function did not open it.
  if (fd != 0) {
    const char* why = nullptr;
    if (::fstat(fd, &st) != 0) {
      why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
      why = "it is a directory";
    }
    if (why) {
      *error = "cannot read " + path + ": " + why;
      ::close(fd);
      return false;
    }
  }
  char buf[1 << 16];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    // A signal interrupted the call before any data came, so the read is simply tried again.
    if (r < 0 && errno == EINTR) continue;
    // The message is built before close, which may change errno. Bytes read before the failure
    // stay in *bytes, so callers must go by the return value.
    if (r < 0) {
      *error = "cannot read " + path + ": " + std::strerror(errno);
      if (fd != 0) ::close(fd);
      return false;
    }
    if (r == 0) break;
    bytes->append(buf, static_cast<size_t>(r));
  }
  if (fd != 0) ::close(fd);
  return true;
}

}  // namespace halvok5
