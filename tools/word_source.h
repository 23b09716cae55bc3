// SPDX-License-Identifier: MIT
// Word-list files as the dictionary tool reads them.
//
// One entry per line; a line whose first non-blank byte is '#' is a comment,
// blank lines are ignored, a line may end in CR LF, and a UTF-8 file may start
// with a byte-order mark. Two formats:
//   jieba  "word [freq [tag]]": fields separated by spaces or tabs; a last
//          field of letters is the tag, a field of digits before it the
//          frequency (1 when absent). Whatever precedes them is the word, so
//          "New York 5 ns" is the word "New York" (which the format cannot hold).
//   plain  the whole line, less blanks at either end, is the word.
// Encodings: UTF-8, converted to GBK, or GBK taken as it is.
#ifndef HALVOK5_WORD_SOURCE_H_
#define HALVOK5_WORD_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "gbk_codec.h"
#include "word_rules.h"

namespace halvok5 {

enum class InputFormat { kJieba, kPlain };
enum class InputEncoding { kUtf8, kGbk };

// Names as the command line spells them ("jieba", "plain"; "utf-8", "gbk").
// Return false for any other name.
bool ParseInputFormat(std::string_view name, InputFormat* format);
bool ParseInputEncoding(std::string_view name, InputEncoding* encoding);

struct LineFields {
  std::string_view word;  // points into the line
  uint64_t freq = 1;      // saturates at the largest uint64_t
  std::string_view tag;   // jieba's tag, empty when absent; points into the line
};

// Splits one line (without its line end). Returns false for blank lines and
// comments.
bool ParseLine(std::string_view line, InputFormat format, LineFields* out);

struct InputWord {
  size_t line = 0;    // 1-based line number in its file
  std::string shown;  // the word for messages: UTF-8, other bytes as \xNN
  std::string gbk;    // the word's GBK bytes (when ok)
  uint64_t freq = 1;
  std::string tag;   // jieba's tag, empty when absent
  std::string utf8;  // the word in UTF-8, empty when the input is not valid text
  bool ok = false;   // false: the format cannot hold it, see reason
  SkipReason reason = SkipReason::kBadInput;
  std::string detail;  // for a skipped word: the character or byte at fault
};

// Calls sink once for every word line of a file's bytes, in file order, with
// the word converted to GBK and checked against the format (CanHold).
// REQUIRES: codec->ok().
void ReadWords(std::string_view bytes, InputFormat format, InputEncoding encoding, GbkCodec* codec,
               const std::function<void(const InputWord&)>& sink);

// Reads a whole regular file, or standard input for "-", into *bytes. On
// failure returns false with a message in *error.
bool ReadInputFile(const std::string& path, std::string* bytes, std::string* error);

}  // namespace halvok5

#endif  // HALVOK5_WORD_SOURCE_H_
