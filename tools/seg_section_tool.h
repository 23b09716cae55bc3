// SPDX-License-Identifier: MIT
// Writing and walking the segmentation section (ext/halvok5/seg_section.h)
// for halvok-dict.
#ifndef HALVOK5_SEG_SECTION_TOOL_H_
#define HALVOK5_SEG_SECTION_TOOL_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dictionary.h"
#include "seg_section.h"

namespace halvok5 {

// Collects the words of the section as jieba loads a word list: a word given
// twice keeps the frequency and tag of its last line, and every line adds its
// frequency to the total.
class SegSectionBuilder {
 public:
  // Adds one input line. Returns false (and adds nothing) for a word the
  // section cannot hold: empty, not UTF-8, holding U+0000, of more than 32
  // characters or 255 bytes after its first one, or with a tag over 255 bytes.
  bool Add(std::string_view utf8, uint64_t freq, std::string_view tag);

  size_t words() const { return words_.size(); }
  uint64_t total() const { return total_; }

  // The section followed by its footer, to append to a dictionary's bytes;
  // empty when it would reach 2^31 bytes.
  std::string Serialize() const;

  // The index of a section (its character table and records) for these
  // words, given ascending by UTF-8 bytes, none twice, each valid UTF-8;
  // false when it would reach 2^31 bytes.
  static bool IndexOf(const std::vector<std::pair<std::string_view, uint64_t>>& words,
                      std::string* table, std::string* records);

 private:
  struct Entry {
    uint64_t freq;
    std::string tag;
  };
  std::map<std::string, Entry> words_;  // ascending bytes, the section's order
  uint64_t total_ = 0;
};

// What a walk of a dictionary's section found.
struct SegWalk {
  SegStatus status = SegStatus::kAbsent;
  std::string problem;  // for kDamaged
  uint64_t bytes = 0;   // section and footer
  uint64_t total = 0;
  uint64_t words = 0;
  uint64_t characters = 0;    // distinct first characters of the words
  uint64_t longest_word = 0;  // bytes
  uint64_t zero_freq = 0;     // words whose frequency is 0 (prefixes only)
};

// Reads the whole section of dict, checks its character table and word
// list, rebuilds the index from the list and compares it with the one stored,
// and calls each (when given) for every word in the list's order, with its
// UTF-8 bytes, frequency and tag.
SegWalk WalkSegSection(
    const DictFile& dict,
    const std::function<void(std::string_view, uint64_t, std::string_view)>& each);

}  // namespace halvok5

#endif  // HALVOK5_SEG_SECTION_TOOL_H_
