// SPDX-License-Identifier: MIT
// Writing dictionary files in the layout the reader walks (see
// ext/halvok5/dictionary.h): header, word_total, first-level table, the
// second-level tables in first-level order, then the word lists, each ended
// by a 0 byte. Pairs that name the same list share one copy of it.
#ifndef HALVOK5_DICT_WRITER_H_
#define HALVOK5_DICT_WRITER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace halvok5 {

// Header bytes of dictionaries written here: magic "HLVK" and format version 1.
constexpr std::array<uint8_t, 7> kDictHeader = {'H', 'L', 'V', 'K', 0, 0, 1};

// Marks a pair without a word list (stored as offset 1).
constexpr int32_t kNoList = -1;

struct DictPair {
  uint16_t second = 0;     // second character: lead byte << 8 | trail byte
  uint8_t flag = 0;        // nonzero: the pair itself is a word
  int32_t list = kNoList;  // index into DictModel::lists, or kNoList
  bool raw = false;        // store raw_offset as the word-list offset instead
  uint32_t raw_offset = 0;
};

struct DictFirst {
  uint16_t first = 0;  // first character: lead byte << 8 | trail byte
  std::vector<DictPair> pairs;
};

struct DictModel {
  std::array<uint8_t, 7> header = kDictHeader;
  std::vector<DictFirst> firsts;   // first-level table, in file order
  std::vector<std::string> lists;  // raw word-list bytes, without the final 0
};

// The bytes of a list holding these words, each followed by '|'.
std::string EncodeWordList(const std::vector<std::string>& words);

// A model of these words grouped by their first four bytes (for GBK words,
// their first two characters): a word of exactly four bytes sets its pair's
// word flag, a longer one goes into that pair's list, in the order given;
// first characters and pairs in ascending order. A plain layout for fixtures
// (halvok-dict's compiler applies the full rules). REQUIRES: every word holds
// at least four bytes.
DictModel GroupWordsByFirstPair(const std::vector<std::string>& words);

// The whole file for a model. REQUIRES: every list index is valid and the file
// stays below 2^31 bytes (returns an empty string otherwise).
std::string SerializeDictionary(const DictModel& model);

// Writes bytes to path through a temporary file in the same directory and a
// rename, so a reader sees either the old file or the whole new one. The new
// file gets the owner, group and permissions of the regular file it replaces
// (failing when the process may not set that owner and group), or 0666 less
// the umask. On failure returns false with a message in *error and leaves path
// untouched.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error);

// The same for output written piece by piece: Open, Write as often as needed,
// Commit. Each returns false with a message in *error on failure; a file not
// committed is removed when the object dies, and path stays untouched.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool Open(const std::string& path, std::string* error);
  bool Write(const char* data, size_t n, std::string* error);
  bool Commit(std::string* error);

 private:
  std::string path_;
  std::string temp_;  // the temporary file, until renamed
  int fd_ = -1;
};

}  // namespace halvok5

#endif  // HALVOK5_DICT_WRITER_H_
