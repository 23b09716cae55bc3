// SPDX-License-Identifier: MIT
#include "dictionary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dictionary_tables.h"
#include "seg_section.h"

namespace halvok5 {
namespace {

// Writes bytes to a file named for tag and this process in the test's
// temporary directory, and gives its path.
std::string WriteTempFile(const std::string& tag, const std::string& bytes) {
  std::string path =
      testing::TempDir() + "dictionary_" + tag + "_" + std::to_string(getpid()) + ".bin";
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (fp == nullptr) {
    ADD_FAILURE() << "cannot write " << path;
    return path;
  }
  std::fwrite(bytes.data(), 1, bytes.size(), fp);
  std::fclose(fp);
  return path;
}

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
  std::string bytes;
  for (int k = 0; k < 1000; ++k) bytes += static_cast<char>(k * 7 & 0xFF);
  const std::string path = WriteTempFile("test", bytes);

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

// A section of `body` bytes after `head`, as halvok-dict appends one: its
// header, the body, then the footer giving its length.
std::string WithSection(const std::string& head, size_t body) {
  std::string section(kSegMagic, sizeof kSegMagic);
  section += std::string(kSegHeaderSize - sizeof kSegMagic, '\0') + std::string(body, 'x');
  std::string footer(kSegFooterMagic, sizeof kSegFooterMagic);
  PutBig32(&footer, static_cast<uint32_t>(section.size()));
  PutBig32(&footer, 0);
  return head + section + footer;
}

std::vector<uint8_t> AsBytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(Dictionary, ScanEndIsWhereAValidSectionStarts) {
  const std::string head = "HLVK\0\0\1" + std::string(40, 'h');
  const std::string good = WithSection(head, 100);
  const size_t footer_at = good.size() - kSegFooterSize;
  std::string bad_footer = good, bad_magic = good, too_long = good, too_short = good;
  bad_footer[footer_at] = 'X';
  bad_magic[head.size()] = 'X';
  SetBig32(&too_long, footer_at + 8, static_cast<uint32_t>(good.size()));
  SetBig32(&too_short, footer_at + 8, kSegHeaderSize - 1);
  struct Case {
    const char* name;
    std::string file;
    uint64_t expected;
  } cases[] = {
      {"valid section", good, head.size()},
      {"no section", head, head.size()},
      {"footer magic damaged", bad_footer, good.size()},
      {"section magic damaged", bad_magic, good.size()},
      {"length past the start of the file", too_long, good.size()},
      {"length shorter than a header", too_short, good.size()},
      {"file shorter than a footer", "HLVKCUT1", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DictFile f;
    f.OpenBytes(AsBytes(c.file));
    EXPECT_EQ(f.ScanEnd(), c.expected);
  }
}

TEST(Dictionary, HeadCopyReadsAsTheFile) {
  std::string bytes;
  for (int k = 0; k < 1000; ++k) bytes += static_cast<char>(k * 7 & 0xFF);
  const std::string path = WriteTempFile("head", bytes);

  DictFile f;
  ASSERT_TRUE(f.Open(path.c_str()));
  ASSERT_TRUE(f.LoadHead(500));
  EXPECT_FALSE(f.whole());
  EXPECT_EQ(f.held(), 500u);
  EXPECT_EQ(f.bytes_read(), 500u + DictFile::kPadding);
  // The padding after the head holds the file's own bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()), 500 + DictFile::kPadding),
            bytes.substr(0, 500 + DictFile::kPadding));
  for (uint64_t at : {0u, 480u, 499u, 500u, 990u}) {
    SCOPED_TRACE(at);
    std::vector<uint8_t> got(40);
    f.Read(at, got.size(), got.data());
    for (size_t k = 0; k < got.size(); ++k)
      EXPECT_EQ(got[k], at + k < bytes.size() ? static_cast<uint8_t>(bytes[at + k]) : 0xFF);
  }
  WindowedReader reader(f, 64);
  EXPECT_EQ(reader.ByteAt(499), static_cast<uint8_t>(bytes[499]));
  EXPECT_EQ(reader.ByteAt(500), static_cast<uint8_t>(bytes[500]));
  EXPECT_EQ(reader.ByteAt(1000), 0xFF);
  f.DropHead();
  EXPECT_EQ(f.held(), 0u);
  EXPECT_EQ(f.ByteAt(20), static_cast<uint8_t>(bytes[20]));
  ASSERT_TRUE(f.LoadWhole());
  EXPECT_TRUE(f.whole());
  EXPECT_EQ(f.held(), 1000u);
  EXPECT_EQ(f.ByteAt(700), static_cast<uint8_t>(bytes[700]));
  f.DropHead();  // a whole copy stays: its file is closed
  EXPECT_EQ(f.held(), 1000u);
  std::remove(path.c_str());
}

// Pieces near one another take one read; far apart, held, past the end or
// touching, each reads as Read would.
TEST(Dictionary, PiecesReadAsReadWouldInFewReads) {
  std::string bytes;
  for (uint32_t k = 0; k < 200000; ++k) bytes += static_cast<char>(k * 13 + k / 256);
  const std::string path = WriteTempFile("pieces", bytes);
  struct Case {
    uint64_t head;  // bytes held by LoadHead first (0: none)
    std::vector<std::pair<uint64_t, uint64_t>> pieces;
    uint64_t max_reads;
  };
  const uint64_t gap = DictFile::kSpreadGap;
  const Case cases[] = {
      {0, {{10, 20}, {20, 30}, {100, 5000}, {6000, 6001}}, 1},
      {0, {{0, 9}, {9 + gap, 20 + gap}, {30 + 3 * gap, 40 + 3 * gap}}, 3},
      {0, {{199990, 200010}, {200020, 200030}}, 2},  // past the end: 0xFF
      {1000, {{10, 20}, {900, 1100}, {1200, 1300}, {1400, 1500}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pieces.front().first);
    DictFile f, g;
    ASSERT_TRUE(f.Open(path.c_str()));
    ASSERT_TRUE(g.Open(path.c_str()));
    if (c.head) {
      ASSERT_TRUE(f.LoadHead(c.head));
    }
    const uint64_t calls_before = f.read_calls();
    std::vector<std::vector<uint8_t>> got;
    std::vector<DictFile::Piece> pieces;
    for (const auto& p : c.pieces) got.emplace_back(p.second - p.first, 0);
    for (size_t k = 0; k < c.pieces.size(); ++k)
      pieces.push_back(DictFile::Piece{c.pieces[k].first, c.pieces[k].second, got[k].data()});
    f.ReadPieces(pieces.data(), pieces.size());
    EXPECT_LE(f.read_calls() - calls_before, c.max_reads);
    for (size_t k = 0; k < c.pieces.size(); ++k) {
      std::vector<uint8_t> want(got[k].size());
      g.Read(c.pieces[k].first, want.size(), want.data());
      EXPECT_EQ(got[k], want) << k;
    }
  }
  std::remove(path.c_str());
}

// A reader's spans hold what Read gives, from its window, the head held or
// a whole copy; spans longer than the window are refused.
TEST(Dictionary, ReaderSpansReadAsReadWould) {
  std::string bytes;
  for (uint32_t k = 0; k < 5000; ++k) bytes += static_cast<char>(k * 29 + k / 256);
  const std::string path = WriteTempFile("spans", bytes);
  const size_t window = 256;
  struct Case {
    uint64_t pos;
    size_t n;
    bool given;  // a span is given back
  };
  const Case cases[] = {{0, 10, true},    {100, 156, true}, {300, 256, true},
                        {320, 20, true},  {10, 20, true},   {4990, 10, true},
                        {4995, 20, true}, {6000, 8, true},  {1000, 257, false}};
  for (uint64_t head : {uint64_t{0}, uint64_t{200}, uint64_t{5000}}) {
    DictFile f, g;
    ASSERT_TRUE(f.Open(path.c_str()));
    ASSERT_TRUE(g.Open(path.c_str()));
    if (head) {
      ASSERT_TRUE(f.LoadHead(head));
    }
    WindowedReader reader(f, window);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(head) + " " + std::to_string(c.pos));
      const uint8_t* span = reader.Span(c.pos, c.n);
      if (!c.given && !f.whole()) {
        EXPECT_EQ(span, nullptr);
        continue;
      }
      if (c.pos > f.size() + DictFile::kPadding && f.whole()) {
        EXPECT_EQ(span, nullptr);
        continue;
      }
      ASSERT_NE(span, nullptr);
      std::vector<uint8_t> want(c.n);
      g.Read(c.pos, want.size(), want.data());
      EXPECT_EQ(std::vector<uint8_t>(span, span + c.n), want);
    }
  }
  std::remove(path.c_str());
}

// Peek gives only what a fill or a copy brought in, reads nothing, and its
// bytes are the file's (0xFF past its end).
TEST(Dictionary, ReaderPeekShowsHeldBytesWithoutReading) {
  std::string bytes;
  for (uint32_t k = 0; k < 3000; ++k) bytes += static_cast<char>(k * 31 + k / 256);
  const std::string path = WriteTempFile("peek", bytes);
  struct Case {
    uint64_t head;  // LoadHead(head) first; 0: none
    uint64_t fill;  // ByteAt(fill) first; ~0: none
    uint64_t at;    // peeked
    size_t avail;   // bytes peeked; 0: nullptr
  } cases[] = {
      {0, ~uint64_t{0}, 10, 0},                            // nothing read yet
      {0, 1000, 1000, 256},                                // the window
      {0, 1000, 1255, 1},                                  // its last byte
      {0, 1000, 1256, 0},                                  // past it
      {0, 1000, 999, 0},                                   // before it
      {0, 2900, 2950, 206},                                // the window past the end reads 0xFF
      {500, ~uint64_t{0}, 100, 400 + DictFile::kPadding},  // the head and its padding
      {500, ~uint64_t{0}, 500 + DictFile::kPadding, 0},
      {3000, ~uint64_t{0}, 2990, 10 + DictFile::kPadding},  // the whole file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.head) + " " + std::to_string(c.at));
    DictFile f;
    ASSERT_TRUE(f.Open(path.c_str()));
    if (c.head) {
      ASSERT_TRUE(f.LoadHead(c.head));
    }
    WindowedReader reader(f, 256);
    if (c.fill != ~uint64_t{0}) reader.ByteAt(c.fill);
    const uint64_t calls = f.read_calls();
    size_t avail = 0;
    const uint8_t* p = reader.Peek(c.at, &avail);
    EXPECT_EQ(f.read_calls(), calls);
    if (c.avail == 0) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(avail, c.avail);
    for (size_t k = 0; k < avail; ++k)
      EXPECT_EQ(p[k], c.at + k < bytes.size() ? static_cast<uint8_t>(bytes[c.at + k]) : 0xFF);
  }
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

// A window read after ReadAhead takes what was asked (capped at the window),
// one read where the window before ends takes twice the one before, and the
// bytes are the file's either way (0xFF past its end).
TEST(Dictionary, ReaderReadAheadSizesWindowReads) {
  std::string bytes;
  for (uint32_t k = 0; k < 6000; ++k) bytes += static_cast<char>(k * 13 + k / 256);
  const std::string path = WriteTempFile("ahead", bytes);
  struct Case {
    size_t ahead;    // ReadAhead(ahead) first
    uint64_t from;   // ByteAt for every position from here
    uint64_t to;     // up to here
    uint64_t calls;  // read calls that take
  } cases[] = {
      {16, 100, 116, 1},      // the window asked for
      {16, 100, 117, 2},      // one byte past it: a window of 32 more
      {16, 100, 212, 3},      // 16 + 32 + 64: the third read ends at 212
      {16, 100, 1400, 9},     // doubling up to the window (256), then windows of it
      {0, 5990, 6005, 4},     // 1 + 2 + 4 + 8 bytes, the last reaching past the end
      {100000, 100, 356, 1},  // more than the window: the window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ahead) + " " + std::to_string(c.to));
    DictFile f;
    ASSERT_TRUE(f.Open(path.c_str()));
    f.ScanEnd();  // its reads are not the window's
    const uint64_t before = f.read_calls();
    WindowedReader reader(f, 256);
    reader.ReadAhead(c.ahead);
    for (uint64_t p = c.from; p < c.to; ++p)
      ASSERT_EQ(reader.ByteAt(p), p < bytes.size() ? static_cast<uint8_t>(bytes[p]) : 0xFF);
    EXPECT_EQ(f.read_calls() - before, c.calls);
  }
  // A read away from the window takes the asked size again.
  DictFile f;
  ASSERT_TRUE(f.Open(path.c_str()));
  f.ScanEnd();
  const uint64_t before = f.read_calls();
  WindowedReader reader(f, 256);
  reader.ReadAhead(8);
  for (uint64_t p = 0; p < 40; ++p) reader.ByteAt(p);  // 8 + 16 + 32 bytes
  EXPECT_EQ(f.read_calls() - before, 3u);
  reader.ByteAt(3000);
  reader.ByteAt(3007);
  EXPECT_EQ(f.read_calls() - before, 4u);
  reader.ByteAt(3008);
  EXPECT_EQ(f.read_calls() - before, 5u);
  std::remove(path.c_str());
}

// A dictionary of first-level entries (character, table) over the given
// second-level tables, laid out one after another as written.
struct TablesFile {
  std::string bytes;
  std::vector<uint32_t> table_at;
};
TablesFile WriteTables(const std::vector<std::pair<uint16_t, size_t>>& firsts,
                       const std::vector<std::vector<SecondEntry>>& tables) {
  TablesFile t;
  t.bytes.assign(7, 'h');
  PutBig32(&t.bytes, static_cast<uint32_t>(firsts.size()));
  uint64_t at = kFirstTableOffset + kFirstEntrySize * firsts.size();
  for (const auto& table : tables) {
    t.table_at.push_back(static_cast<uint32_t>(at));
    at += kSecondEntrySize * table.size();
  }
  for (const auto& f : firsts)
    FirstEntry{f.first, t.table_at[f.second], static_cast<uint16_t>(tables[f.second].size())}
        .EncodeTo(&t.bytes);
  for (const auto& table : tables)
    for (const SecondEntry& e : table) e.EncodeTo(&t.bytes);
  return t;
}

// The entry the dictionary gives a pair: the first first-level entry with its
// first character, then the first entry of that table with its second.
PairEntry FirstMatch(const std::vector<std::pair<uint16_t, size_t>>& firsts,
                     const std::vector<std::vector<SecondEntry>>& tables, uint32_t pair) {
  for (const auto& f : firsts) {
    if (f.first != pair >> 16) continue;
    for (const SecondEntry& e : tables[f.second])
      if (e.ch == static_cast<uint16_t>(pair)) return PairEntry{e.list, e.flag};
    return PairEntry{};
  }
  return PairEntry{};
}

TEST(DictionaryTables, PairsTakeTheFirstMatchingEntryWhateverTheTablesLength) {
  // Tables of every length up to 40 entries whose keys repeat (the first of
  // each key counts), asked for 1 to 12 second characters each, present near
  // either end, absent, or repeated; one table shared by two characters.
  std::vector<std::vector<SecondEntry>> tables;
  std::vector<std::pair<uint16_t, size_t>> firsts;
  for (size_t len = 1; len <= 40; ++len) {
    std::vector<SecondEntry> table;
    for (size_t j = 0; j < len; ++j)
      table.push_back(SecondEntry{static_cast<uint16_t>(0xB0A1 + (j * 7) % 13),
                                  static_cast<uint32_t>(1000 * len + j),
                                  static_cast<uint8_t>(j % 3)});
    tables.push_back(table);
    firsts.emplace_back(static_cast<uint16_t>(0xC1A1 + len), len - 1);
  }
  firsts.emplace_back(static_cast<uint16_t>(0xD0A1), 39);
  firsts.emplace_back(static_cast<uint16_t>(0xC1A1 + 5), 20);  // a second entry: never reached
  const TablesFile file = WriteTables(firsts, tables);
  const std::string path = WriteTempFile("tables", file.bytes);
  for (bool whole : {false, true}) {
    for (size_t asked = 1; asked <= 12; ++asked) {
      SCOPED_TRACE(std::to_string(asked) + (whole ? " in memory" : " through reads"));
      std::vector<uint32_t> pairs;
      for (size_t f = 0; f + 1 < firsts.size(); ++f)
        for (size_t k = 0; k < asked; ++k)
          pairs.push_back(uint32_t{firsts[f].first} << 16 | (0xB0A1 + (k * 5 + f) % 15));
      DictFile dict;
      if (whole)
        dict.OpenBytes(std::vector<uint8_t>(file.bytes.begin(), file.bytes.end()));
      else
        ASSERT_TRUE(dict.Open(path.c_str()));
      const FilledVec<PairEntry> got =
          ResolvePairs(dict, Vec<uint32_t>(pairs.begin(), pairs.end()));
      ASSERT_EQ(got.size(), pairs.size());
      for (size_t k = 0; k < pairs.size(); ++k) {
        const PairEntry want = FirstMatch(firsts, tables, pairs[k]);
        EXPECT_EQ(got[k].list, want.list) << std::hex << pairs[k];
        EXPECT_EQ(got[k].flag, want.flag) << std::hex << pairs[k];
      }
    }
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace halvok5
