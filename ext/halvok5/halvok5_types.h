// SPDX-License-Identifier: MIT
// Small types shared by the dictionary reader and the segmenter.
//
// A word list is a byte string of entries, each one space (0x20) followed by
// the entry's bytes, with nothing between entries. Lists only grow at their end.
#ifndef HALVOK5_TYPES_H_
#define HALVOK5_TYPES_H_

#include <cstdint>
#include <string>

namespace halvok5 {

// Word-list offset that says "nothing was found" in a lookup record.
constexpr uint32_t kNotFound = 0xFFFFFFFFu;
// Word-list offset that says "this pair has no word list".
constexpr uint32_t kNoWordList = 1;
// Word flag of a record that found nothing.
constexpr uint8_t kNoFlag = 0xFF;
// Value of every byte read at or past the end of the dictionary file.
constexpr uint8_t kPastEnd = 0xFF;
// A word in a word list holds at most this many bytes; a longer one ends the list.
constexpr size_t kMaxWordBytes = 39;

constexpr uint8_t kWordEnd = 0x7C;    // '|' ends every word of a list
constexpr uint8_t kIgnored = 0x3F;    // '?' is dropped wherever it stands in a list
constexpr uint8_t kSeparator = 0x20;  // leads every entry of a result list

// Appends one entry (a space, then the item's bytes) to a word list.
template <typename List>
void AppendEntry(List* list, const char* item, size_t n) {
  list->push_back(static_cast<char>(kSeparator));
  list->append(item, n);
}

}  // namespace halvok5

#endif  // HALVOK5_TYPES_H_
