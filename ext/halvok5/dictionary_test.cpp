// SPDX-License-Identifier: MIT
#include "dictionary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace halvok5 {
namespace {

TEST(Dictionary, GetValueIsBigEndianWithMissingBytesAsFF) {
  struct Case {
    std::vector<uint8_t> file;
    uint64_t start;
    int length;
    uint32_t expected;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x01, 0x02}, 7, 4, 258},
      {{}, 7, 4, 0xFFFFFFFFu},                                 // empty file: word_total
      {{0, 0, 0, 0, 0, 0, 0, 0x00, 0x01}, 7, 4, 0x0001FFFFu},  // cut header
      {{0xFF, 0xFF}, 0, 2, 65535},
      {{1, 2, 3}, 0, 0, 0},
      {{1, 2, 3}, 1, -3, 0},
      {{1, 2, 3}, 1, 2, 0x0203},
      {{1, 2, 3}, 0xFFFFFFFFull + 8, 4, 0xFFFFFFFFu},  // far past the end, no wraparound
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " length " << c.length);
    DictFile f;
    f.OpenBytes(c.file);
    EXPECT_EQ(f.getValue(c.start, c.length), c.expected);
  }
}

TEST(Dictionary, BulkReadPadsPastTheEndWithFF) {
  std::vector<uint8_t> bytes = {10, 20, 30, 40};
  DictFile f;
  f.OpenBytes(bytes);
  uint8_t out[6];
  f.Read(2, sizeof out, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6),
            (std::vector<uint8_t>{30, 40, 0xFF, 0xFF, 0xFF, 0xFF}));
  f.Read(4, 2, out);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(f.ByteAt(0), 10);
  EXPECT_EQ(f.ByteAt(1ull << 40), 0xFF);
}

TEST(Dictionary, FileReadsMatchWholeCopy) {
  std::string path = testing::TempDir() + "dictionary_test_" + std::to_string(getpid()) + ".bin";
  FILE* fp = std::fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  for (int k = 0; k < 1000; ++k) std::fputc(k * 7 & 0xFF, fp);
  std::fclose(fp);

  DictFile f;
  ASSERT_TRUE(f.Open(path.c_str()));
  EXPECT_EQ(f.size(), 1000u);
  std::vector<uint8_t> a(40), b(40);
  f.Read(980, a.size(), a.data());
  ASSERT_TRUE(f.LoadWhole());
  f.Read(980, b.size(), b.data());
  EXPECT_EQ(a, b);
  EXPECT_EQ(a[19], (999 * 7) & 0xFF);
  EXPECT_EQ(a[20], 0xFF);
  std::remove(path.c_str());
}

TEST(Dictionary, OpenRefusesWhatIsNotARegularFile) {
  DictFile f;
  EXPECT_FALSE(f.Open("/nonexistent/halvok5.dat"));
  EXPECT_FALSE(f.Open(""));
  EXPECT_FALSE(f.Open("/"));
  EXPECT_FALSE(f.Open("/dev/null"));
}

TEST(Dictionary, EntriesInFileCountsEntriesThatStartInside) {
  EXPECT_EQ(EntriesInFile(11, 0xFFFFFFFFu, 8, 0), 0u);
  EXPECT_EQ(EntriesInFile(11, 0xFFFFFFFFu, 8, 11), 0u);
  EXPECT_EQ(EntriesInFile(11, 0xFFFFFFFFu, 8, 12), 1u);  // one cut entry
  EXPECT_EQ(EntriesInFile(11, 0xFFFFFFFFu, 8, 19), 1u);
  EXPECT_EQ(EntriesInFile(11, 0xFFFFFFFFu, 8, 20), 2u);
  EXPECT_EQ(EntriesInFile(11, 3, 8, 1000), 3u);
  EXPECT_EQ(EntriesInFile(0xFFFFFFFFull, 65535, 9, 1000), 0u);
}

}  // namespace
}  // namespace halvok5
