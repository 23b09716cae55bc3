// SPDX-License-Identifier: MIT
// One call of halvok_cut or halvok_find, from the caller's text and the
// dictionary's path to the tokens or words, without PHP: the module glue
// checks the arguments, calls these and turns the result into PHP values.
// Given the dictionary cache, halvok_cut takes its section from it and
// halvok_find its tables and lists; otherwise nothing is kept between calls.
#ifndef HALVOK5_CUT_CALL_H_
#define HALVOK5_CUT_CALL_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "budget.h"
#include "cutter.h"
#include "dict_cache.h"
#include "dictionary.h"
#include "text_codec.h"

namespace halvok5 {

// Opens the dictionary at path. On failure returns false with the cause in
// *cause: "no such file", "permission denied", "a directory", "a FIFO",
// "a device", "a socket", or the system's own words.
bool OpenDictionaryFile(const char* path, DictFile* dict, std::string* cause);

// The longest text CutText takes: 4 GB less a byte of UTF-8, a third of that
// of GBK (its characters take up to three bytes as UTF-8), so that every
// offset fits a Token.
inline size_t MaxCutTextBytes(bool gbk) { return gbk ? kMaxDecodedGbkBytes : kMaxDecodedUtf8Bytes; }

// halvok_cut: the tokens of text (UTF-8, or GBK when gbk) by the section of
// the dictionary at path, taken from cache (SectionFromCache) unless it is
// nullptr, with the same tokens and causes either way. REQUIRES:
// text.size() <= MaxCutTextBytes(gbk); a UTF-8 text is well-formed, unless
// invalid_utf8 is given: the text is then checked as it is decoded, before
// the dictionary is used, and one that is not well-formed makes the call
// return false with *invalid_utf8 its offset as FindInvalidUtf8 gives it
// (npos for any other outcome). Returns false with *cause when the
// dictionary cannot be used (see OpenDictionaryFile; "not a dictionary", no
// or a damaged section). The call's arrays count against the thread's
// CallBudget. May throw std::bad_alloc.
bool CutText(std::string_view text, const char* path, bool gbk, bool search, DictCache* cache,
             Vec<Token>* tokens, std::string* cause, size_t* invalid_utf8 = nullptr);

// halvok_find: the entries of halvok_fenci's result for text (the words, then
// with chars the characters), UTF-8 or, when gbk, GBK. A UTF-8 text goes to
// the scan as Utf8ToGbkForScan makes it, and the entries come back through
// GbkToUtf8. REQUIRES: a UTF-8 text is well-formed. Returns false with *cause
// when the dictionary cannot be opened or is shorter than its header. With a
// cache (nullptr: none) the scan takes its tables and lists from it, as
// halvok_fenci does, and opens nothing while one stat of path finds the kept
// entry (SegmentFromCurrentEntry). May throw std::bad_alloc.
bool FindWords(std::string_view text, const char* path, bool gbk, bool chars, DictCache* cache,
               std::vector<std::string>* words, std::string* cause);

}  // namespace halvok5

#endif  // HALVOK5_CUT_CALL_H_
