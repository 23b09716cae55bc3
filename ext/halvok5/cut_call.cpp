// SPDX-License-Identifier: MIT
#include "cut_call.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "cached_cut.h"
#include "cached_segmenter.h"
#include "seg_section.h"
#include "segmenter.h"
#include "text_codec.h"

namespace halvok5 {
namespace {

// Why a path that opened, or whose open failed without an error number, is
// refused: the kind of file it names.
std::string KindOf(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0) return std::strerror(errno);
  const unsigned type = st.st_mode & S_IFMT;
  if (type == S_IFDIR) return "a directory";
#ifdef S_IFIFO
  if (type == S_IFIFO) return "a FIFO";
#endif
#ifdef S_IFSOCK
  if (type == S_IFSOCK) return "a socket";
#endif
  if (type == S_IFCHR) return "a device";
#ifdef S_IFBLK
  if (type == S_IFBLK) return "a device";
#endif
  return "not a regular file";
}

}  // namespace

bool OpenDictionaryFile(const char* path, DictFile* dict, std::string* cause) {
  errno = 0;
  if (dict->Open(path)) return true;
  const int err = errno;
  if (err == ENOENT) {
    *cause = "no such file";
  } else if (err == EACCES) {
    *cause = "permission denied";
  } else if (err == EISDIR) {
    *cause = "a directory";
  } else if (err != 0) {
    *cause = std::strerror(err);
  } else {
    *cause = KindOf(path);
  }
  return false;
}

namespace {

// Opens the section of dict for a call that reads it itself. False with
// *cause when there is none or it is damaged.
bool OpenSection(const DictFile& dict, SegSection* section, std::string* cause) {
  switch (section->Open(dict, cause)) {
    case SegStatus::kOk:
      return true;
    case SegStatus::kAbsent: {
      uint8_t magic[4];
      dict.Read(0, sizeof magic, magic);
      *cause = dict.size() >= kFirstTableOffset && std::memcmp(magic, "HLVK", 4) == 0
                   ? "no segmentation section; rebuild it with halvok-dict build"
                   : "not a dictionary with a segmentation section; build one with halvok-dict "
                     "build";
      return false;
    }
    case SegStatus::kDamaged:
      break;
  }
  *cause = "damaged: " + *cause;
  return false;
}

}  // namespace

bool CutText(std::string_view text, const char* path, bool gbk, bool search, DictCache* cache,
             Vec<Token>* tokens, std::string* cause, size_t* invalid_utf8) {
  if (invalid_utf8) *invalid_utf8 = std::string_view::npos;
  CharText chars;
  if (gbk) {
    DecodeGbk(text, &chars);
  } else if (invalid_utf8) {
    *invalid_utf8 = DecodeCheckedUtf8(text, &chars);
    if (*invalid_utf8 != std::string_view::npos) return false;
  } else {
    DecodeUtf8(text, &chars);
  }
  // A section kept for the file as its path's stat finds it needs no open.
  std::shared_ptr<const CachedSection> kept = cache ? KeptSectionAt(*cache, path) : nullptr;
  DictFile dict;
  SegSection own;  // read for this call when the cache has none to give
  if (!kept || !kept->usable()) {
    if (!OpenDictionaryFile(path, &dict, cause)) return false;
    kept = cache && !kept ? SectionFromCache(*cache, path, dict) : nullptr;
    if (!kept && !OpenSection(dict, &own, cause)) return false;
  }
  if (!kept && !own.Load(dict, BlockCharacters(chars))) {
    *cause = "damaged: a record of the segmentation section does not match its table entry";
    return false;
  }
  bool damaged = false;
  *tokens = Cut(chars, kept ? kept->section() : own, search, &damaged);
  if (damaged) {
    *cause = "damaged: a word of the segmentation section lies outside its record";
    return false;
  }
  return true;
}

bool FindWords(std::string_view text, const char* path, bool gbk, bool chars, DictCache* cache,
               std::vector<std::string>* words, std::string* cause) {
  const std::string scan = gbk ? std::string() : Utf8ToGbkForScan(text);
  const std::string_view in = gbk ? text : std::string_view(scan);
  std::string result;
  // An entry kept for the file as its path's stat finds it needs no open.
  if (!cache || !SegmentFromCurrentEntry(*cache, path, in.data(), in.size(), chars, &result)) {
    DictFile dict;
    if (!OpenDictionaryFile(path, &dict, cause)) return false;
    if (dict.size() < kFirstTableOffset) {
      *cause = dict.size() == 0 ? "empty, not a dictionary"
                                : "not a dictionary (shorter than its header)";
      return false;
    }
    result = cache ? SegmentWithCache(*cache, path, in.data(), in.size(), dict, chars)
                   : Segment(in.data(), in.size(), dict, chars);
  }
  words->clear();
  // The result is empty or entries each led by one space.
  for (size_t i = 0; i < result.size();) {
    size_t next = result.find(' ', i + 1);
    if (next == std::string::npos) next = result.size();
    const std::string_view entry(result.data() + i + 1, next - i - 1);
    words->push_back(gbk ? std::string(entry) : GbkToUtf8(entry));
    i = next;
  }
  return true;
}

}  // namespace halvok5
