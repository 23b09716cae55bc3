// SPDX-License-Identifier: MIT
// Small fixtures shared by the dictionary tool's tests.
#ifndef HALVOK5_TOOL_TEST_UTIL_H_
#define HALVOK5_TOOL_TEST_UTIL_H_

#include <string>
#include <vector>

namespace halvok5 {
namespace tooltest {

// GBK bytes of the characters the tests use.
extern const std::string kZhong;  // zhong, middle (D6 D0)
extern const std::string kGuo;    // guo, country (B9 FA)
extern const std::string kRen;    // ren, person (C8 CB)
extern const std::string kMin;    // min, people (C3 F1)
extern const std::string kHua;    // hua, speech (BB B0)
extern const std::string kDui;    // dui, team (B6 D3)
extern const std::string kXu;     // xu, as in T-xu, T-shirt (D0 F4)
extern const std::string kShan;   // shan, shirt (C9 C0)
extern const std::string kYi;     // yi, hundred million, traditional form (83 7C)
extern const std::string kWo;     // wo, I (CE D2)
extern const std::string kShi;    // shi, to be (CA C7)

// GBK to UTF-8 and back; the test fails on a conversion error.
std::string Utf8(const std::string& gbk);
std::string Gbk(const std::string& utf8);

// The word list of Debian's python3-jieba and a chapter of Debian's Chinese
// reference manual (debian-reference-zh-cn): real data the tests need.
extern const char kJiebaDict[];
extern const char kChineseChapter[];

// UTF-8 to GBK, each character without a GBK code written as '?'.
std::string GbkLossy(const std::string& utf8);

// The text of kChineseChapter (markup removed) in GBK, cut at a character
// boundary to at most max_bytes. The test fails when the file is missing.
std::string ChineseTextGbk(size_t max_bytes);

// A fresh directory removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Names of the files in a directory, sorted.
std::vector<std::string> ListDir(const std::string& dir);

}  // namespace tooltest
}  // namespace halvok5

#endif  // HALVOK5_TOOL_TEST_UTIL_H_
