// SPDX-License-Identifier: MIT
#include "tool_test_util.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gbk_codec.h"

namespace halvok5 {
namespace tooltest {

// Supplies the tests with sample GBK characters, conversions that report failures to the running
// test, a large Chinese text and small file helpers. ChineseTextGbk joins several of them:
// ReadFile loads a page, the markup is dropped, GbkLossy converts the rest and the result is cut
// to size. TempDir relies on ListDir to empty its directory. The string constants are built at
// program start, so a global object in another source file must not read them in its own
// initializer.
const std::string kZhong = "\xD6\xD0";
const std::string kGuo = "\xB9\xFA";
const std::string kRen = "\xC8\xCB";
const std::string kMin = "\xC3\xF1";
const std::string kHua = "\xBB\xB0";
const std::string kDui = "\xB6\xD3";
const std::string kXu = "\xD0\xF4";
const std::string kShan = "\xC9\xC0";
const std::string kYi = "\x83\x7C";
const std::string kWo = "\xCE\xD2";
const std::string kShi = "\xCA\xC7";

const char kJiebaDict[] = "/usr/lib/python3/dist-packages/jieba/dict.txt";
const char kChineseChapter[] = "/usr/share/debian-reference/ch01.zh-cn.html";

// Converts one character at a time, so a character without a GBK code costs one '?' and not the
// whole text. The loop moves on only if Utf8CharLength returns at least 1.
std::string GbkLossy(const std::string& utf8) {
  GbkCodec codec;
  std::string out, one;
  for (size_t i = 0; i < utf8.size();) {
    size_t n = Utf8CharLength(utf8, i);
    if (codec.ToGbk(utf8.substr(i, n), &one) == GbkCodec::Status::kOk) {
      out += one;
    } else {
      out.push_back('?');
    }
    i += n;
  }
  return out;
}

std::string ChineseTextGbk(size_t max_bytes) {
  std::string html = ReadFile(kChineseChapter);
  EXPECT_FALSE(html.empty()) << kChineseChapter << " is missing: install debian-reference-zh-cn";
  std::string text;
  bool in_tag = false;
  for (char c : html) {
    // '<' sets the flag before the copy and '>' clears it after, so neither bracket is copied:
    // "a<b>c" gives "ac".
    if (c == '<') in_tag = true;
    if (!in_tag) text.push_back(c == '\n' ? ' ' : c);
    if (c == '>') in_tag = false;
  }
  std::string gbk = GbkLossy(text);
  size_t i = 0;
  while (i < gbk.size()) {
    // A byte from 0x80 up leads a two-byte character. With max_bytes 3 and two such characters, i
    // reaches 2, the next step would reach 4, and the text is cut to 2 bytes.
    size_t n = static_cast<unsigned char>(gbk[i]) >= 0x80 ? 2 : 1;
    if (i + n > max_bytes) break;
    i += n;
  }
  gbk.resize(i);
  return gbk;
}

std::string Utf8(const std::string& gbk) {
  GbkCodec codec;
  std::string out;
  EXPECT_EQ(codec.ToUtf8(gbk, &out), GbkCodec::Status::kOk);
  return out;
}

std::string Gbk(const std::string& utf8) {
  GbkCodec codec;
  std::string out;
  EXPECT_EQ(codec.ToGbk(utf8, &out), GbkCodec::Status::kOk);
  return out;
}

TempDir::TempDir() {
  // An empty TMPDIR counts as unset.
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/halvok5-tools-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer ending in a zero
  // byte.
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = name.data();
}

TempDir::~TempDir() {
  // The files go first, since rmdir removes only an empty directory.
  for (const std::string& f : ListDir(path_)) ::unlink(File(f).c_str());
  ::rmdir(path_.c_str());
}

// ASSERT_TRUE needs a void function and returns only from this one, so the calling test goes on
// after a failed write.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
  ASSERT_TRUE(f.good()) << path;
}

// A missing file gives an empty string, the same as an empty file; a caller that cares must check,
// as ChineseTextGbk does.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// True for a directory too.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A directory that cannot be opened gives an empty list. Sorting is needed because readdir
// promises no order and tests compare whole lists.
std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tooltest
}  // namespace halvok5
