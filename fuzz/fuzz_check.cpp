// SPDX-License-Identifier: MIT
#include "fuzz_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "alloc_counter.h"
#include "dictionary.h"
#include "reference_segmenter.h"
#include "segmenter.h"

namespace halvok5 {
namespace fuzzcheck {
namespace {

// One temporary file per process, rewritten for every case that asks for it.
class TempDict {
 public:
  TempDict() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/halvok5-fuzz-XXXXXX";
    // mkstemp replaces the X's in path_ itself, so path() afterwards names the real file. On
    // failure fd_ is -1, which Write reports as false and the destructor skips.
    fd_ = ::mkstemp(&path_[0]);
  }
  ~TempDict() {
    if (fd_ >= 0) {
      ::close(fd_);
      ::unlink(path_.c_str());
    }
  }
  // Replaces the file's bytes; false on any write error.
  bool Write(const std::string& bytes) {
    // Emptying the file first keeps the tail of a longer earlier case from staying behind a
    // shorter one.
    if (fd_ < 0 || ::ftruncate(fd_, 0) != 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
      // pwrite may take fewer bytes than asked, so the loop goes on from what was done. The
      // explicit offset makes each rewrite start at 0 wherever the descriptor stands.
      ssize_t w = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (w <= 0) return false;
      done += static_cast<size_t>(w);
    }
    return true;
  }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
  int fd_ = -1;
};

bool ReferenceResult(const FuzzCase& c, std::string* out) {
  // The const_cast only satisfies fmemopen's signature; mode "rb" never writes to the dictionary.
  FILE* fp = ::fmemopen(const_cast<char*>(c.dict.data()), c.dict.size(), "rb");
  if (fp == nullptr) return false;
  reference::Stream s;
  s.fp = fp;
  s.size = c.dict.size();
  *out = reference::Segment(c.text, s, c.oneword);
  std::fclose(fp);
  return true;
}

// The product's call on dict, with the text in a heap block of exactly its
// length (no terminator), so that a read past its end is caught by ASan.
std::string ProductResult(DictFile& dict, const std::string& text, bool oneword, size_t* peak) {
  std::unique_ptr<char[]> exact(new char[text.size()]);
  std::copy(text.begin(), text.end(), exact.get());
  // Counting starts after the text is copied, so the copy is not charged to the product, while the
  // result string is.
  BeginAllocCount();
  std::string out;
  try {
    out = Segment(exact.get(), text.size(), dict, oneword);
  } catch (const std::bad_alloc&) {
    *peak = EndAllocCount();
    // Running out of memory becomes an ordinary result string, which CheckCase compares with the
    // reference like any other.
    return "<std::bad_alloc>";
  }
  size_t p = EndAllocCount();
  if (peak) *peak = p;
  return out;
}

std::string Describe(const FuzzCase& c, const char* what, const std::string& want,
                     const std::string& got) {
  // Ends at the first differing byte, or at the shorter length when one result is a prefix of the
  // other: "ab" against "abc" gives 2.
  size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  std::string s =
      std::string(what) + " differs from the reference at byte " + std::to_string(at) + "\n";
  s += "  oneword " + std::string(c.oneword ? "true" : "false") + "\n";
  s += "  dictionary (" + std::to_string(c.dict.size()) + " bytes): " + Hex(c.dict) + "\n";
  s += "  text (" + std::to_string(c.text.size()) + " bytes): " + Hex(c.text) + "\n";
  s += "  reference: " + Hex(want) + "\n";
  s += "  product:   " + Hex(got) + "\n";
  return s;
}

}  // namespace

bool SplitRawInput(const uint8_t* data, size_t size, FuzzCase* out) {
  if (size > kMaxRawInput) return false;
  FuzzCase c;
  if (size >= 1) {
    c.oneword = (data[0] & 1) != 0;
    c.via_file = (data[0] & 0x0E) == 0x0E;
  }
  if (size >= 3) {
    size_t rest = size - 3;
    // The + 1 lets the dictionary take the whole rest and avoids a modulo by zero when nothing
    // follows the three bytes. With 10 input bytes, rest is 7; L = 300 gives 300 % 8 = 4, so 4
    // dictionary bytes and 3 text bytes.
    size_t len = (static_cast<size_t>(data[1]) << 8 | data[2]) % (rest + 1);
    c.dict.assign(reinterpret_cast<const char*>(data + 3), len);
    c.text.assign(reinterpret_cast<const char*>(data + 3 + len), rest - len);
  }
  *out = std::move(c);
  return true;
}

// Storing the dictionary's size as L is enough for the way back: it is at most the number of bytes
// that follow, so the modulo in SplitRawInput leaves it unchanged. A size of 258 is stored as
// bytes 1 and 2.
std::string JoinRawInput(const FuzzCase& c) {
  std::string s;
  s.push_back(static_cast<char>((c.oneword ? 1 : 0) | (c.via_file ? 0x0E : 0)));
  s.push_back(static_cast<char>(c.dict.size() >> 8 & 0xFF));
  s.push_back(static_cast<char>(c.dict.size() & 0xFF));
  return s + c.dict + c.text;
}

// For a 100-byte dictionary and a 10-byte text this is 800 + 640 + 524288 = 525728 bytes.
size_t MemoryBound(size_t dict_bytes, size_t text_size) {
  return kBytesPerDictByte * dict_bytes + 64 * text_size + kFixedAllowance;
}

// Stops at the first problem: the reference result, then the in-memory bytes, then the memory
// bound, and last the run on disk if the case asks for it.
CheckResult CheckCase(const FuzzCase& c) {
  CheckResult r;
  r.bound_bytes = MemoryBound(c.dict.size(), c.text.size());
  std::string want;
  if (!ReferenceResult(c, &want)) {
    r.problem = "fmemopen failed";
    return r;
  }

  DictFile dict;
  // Opened before ProductResult starts counting, so what OpenBytes allocates is not part of the
  // peak.
  dict.OpenBytes(std::vector<uint8_t>(c.dict.begin(), c.dict.end()));
  std::string got = ProductResult(dict, c.text, c.oneword, &r.peak_bytes);
  if (got != want) {
    r.problem = Describe(c, "product (dictionary in memory)", want, got);
    return r;
  }
  if (r.peak_bytes > r.bound_bytes) {
    r.problem = "one call used " + std::to_string(r.peak_bytes) +
                " heap bytes, more than its bound of " + std::to_string(r.bound_bytes) +
                " (dictionary " + std::to_string(c.dict.size()) + " bytes, text " +
                std::to_string(c.text.size()) + " bytes)\n";
    return r;
  }

  if (c.via_file) {
    // Created by the first case that needs it and reused afterwards; its destructor removes the
    // file at normal program exit.
    static TempDict temp;
    DictFile file;
    if (!temp.Write(c.dict) || !file.Open(temp.path())) {
      r.problem =
          std::string("cannot write or open the temporary dictionary ") + temp.path() + "\n";
      return r;
    }
    // On this path only the bytes are compared; the peak is not held to the bound.
    size_t peak = 0;
    got = ProductResult(file, c.text, c.oneword, &peak);
    if (got != want) r.problem = Describe(c, "product (dictionary on disk)", want, got);
  }
  return r;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 3);
  // Reading each byte as unsigned keeps values from 0x80 up from giving a negative index into
  // kDigits.
  for (unsigned char b : bytes) {
    if (!s.empty()) s.push_back(' ');
    s.push_back(kDigits[b >> 4]);
    s.push_back(kDigits[b & 15]);
  }
  return s;
}

}  // namespace fuzzcheck
}  // namespace halvok5
