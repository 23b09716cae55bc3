// SPDX-License-Identifier: MIT
// Turning a set of GBK words into a dictionary model (see dict_writer.h).
//
// Every word the format can hold (word_rules.h) is placed once: a word of two
// double-byte characters sets its pair's word flag, any longer word goes into
// the word list of the first pair inside it. Words added twice are merged.
// The first-level table is sorted by character code, each second-level table
// by second character, so the same words always give the same bytes.
//
// Order inside a word list. The reader keeps a listed word when it occurs in
// the text and not inside a word found from an earlier list; the words of one
// list are all tested against the state before that list, so the order inside
// a list decides only the order in which its words appear in the result (and
// which ones a reader with a capped result would keep). kLongest, the
// default, lists the fullest match first: for a text holding "zhong guo ren
// min", the four-character word comes before the three-character one.
#ifndef HALVOK5_DICT_COMPILER_H_
#define HALVOK5_DICT_COMPILER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "dict_writer.h"
#include "word_rules.h"

namespace halvok5 {

enum class ListOrder {
  kLongest,   // more bytes first; then higher frequency; then first added
  kShortest,  // fewer bytes first; then higher frequency; then first added
  kFreq,      // higher frequency first; then first added
  kInput,     // first added first
};

// Names as the command line spells them ("longest", "shortest", "freq",
// "input"). ParseListOrder returns false for any other name.
bool ParseListOrder(std::string_view name, ListOrder* order);
const char* ListOrderName(ListOrder order);

// Counts of a model, as the build summary reports them.
struct DictShape {
  size_t first_chars = 0;  // first-level entries
  size_t pairs = 0;        // second-level entries
  size_t pair_words = 0;   // pairs whose word flag is set
  size_t lists = 0;        // pairs with a word list
  size_t list_words = 0;   // words in all lists
};

class DictCompiler {
 public:
  enum class Added { kNew, kMerged, kSkipped };

  // Adds one word in GBK with its frequency. kMerged: the word was added
  // before (its frequency becomes the larger of the two). kSkipped: the format
  // cannot hold it; *reason says why.
  Added Add(std::string_view gbk, uint64_t freq, SkipReason* reason);

  // Distinct words kept so far.
  size_t words() const { return words_.size(); }

  // The dictionary of all words kept, with the lists in the given order.
  // *shape (when given) receives its counts.
  DictModel Model(ListOrder order, DictShape* shape = nullptr) const;

 private:
  struct WordInfo {
    uint64_t freq;
    uint32_t seq;  // order of first addition
  };
  std::unordered_map<std::string, WordInfo> words_;
};

}  // namespace halvok5

#endif  // HALVOK5_DICT_COMPILER_H_
