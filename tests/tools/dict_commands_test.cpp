// SPDX-License-Identifier: MIT
#include "dict_commands.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dict_writer.h"
#include "tool_test_util.h"

namespace halvok5 {
namespace {

using namespace tooltest;

struct ToolRun {
  int status;
  std::string out, err;
};

// Runs the tool inside the test process and captures both output streams. The argv pointers lead
// into args, which is taken by value and stays alive and unresized until RunDictTool returns.
ToolRun Tool(std::vector<std::string> args) {
  args.insert(args.begin(), "halvok-dict");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  std::ostringstream out, err;
  int status = RunDictTool(static_cast<int>(argv.size()), argv.data(), out, err);
  return {status, out.str(), err.str()};
}

bool Has(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

// Each input line meets one outcome, so the counts must add up: 2 kept, 1 merged and 7 skipped
// make the 10 words in. Skipped words do not fail the build as long as something is kept.
TEST(DictCommands, BuildSkipsEachReasonCountsAndShowsIt) {
  TempDir dir;
  std::string words = Utf8(kZhong + kGuo) + " 10 n\n" +             // kept
                      Utf8(kZhong + kGuo + kRen) + "\n" +           // kept
                      Utf8(kZhong + kGuo) + " 3\n" +                // merged
                      "bad\xFF\n" +                                 // bad input encoding
                      Utf8(kZhong + kGuo) + "\xF0\x9F\x99\x82\n" +  // an emoji: not in GBK
                      Utf8(kYi + kZhong + kGuo) + "\n" +            // trail byte 0x7C
                      Utf8(kZhong + kGuo) + " " + Utf8(kRen + kMin) + "\n" +  // a space inside
                      Utf8(kZhong + kGuo) + "\x01\n";                         // a control byte
  // Twenty two-byte characters make 40 bytes in GBK, one more than the limit of 39. The word has
  // no line end of its own; the next statement supplies it.
  for (int k = 0; k < 20; ++k) words += Utf8(kZhong);                         // 40 bytes
  words += "\nA" + Utf8(kGuo) + "\n";                                         // no pair
  WriteFile(dir.File("words.txt"), words);
  ToolRun r = Tool({"build", "-o", dir.File("d.dat"), dir.File("words.txt")});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  for (const char* part : {"10 words in", "2 kept (1 duplicates merged)", "skipped 7",
                           "bad input encoding 1", "not in GBK 1", "byte 0x7C or 0x3F 1",
                           "space or control byte 2", "over 39 bytes 1", "no pair 1"})
    EXPECT_TRUE(Has(r.out, part)) << part << " in " << r.out;
  // The message must name the file and the line and show the undecodable byte in escaped form, so
  // that the user can find the word.
  EXPECT_TRUE(Has(r.err, "words.txt:4: bad\\xFF")) << r.err;
  EXPECT_TRUE(Has(r.err, "U+1F642")) << r.err;
  EXPECT_TRUE(Has(r.err, "83 7C")) << r.err;
  EXPECT_TRUE(FileExists(dir.File("d.dat")));
}

// The input file exists, so a build case can only be stopped by the fault in its arguments. A
// dictionary that check or dump cannot open also counts as bad usage, unlike a missing word list
// for build, which gives kExitFailed in FailedBuildLeavesTheOldDictionaryInPlace.
TEST(DictCommands, BadUsageExitsWithTwo) {
  TempDir dir;
  WriteFile(dir.File("w.txt"), "x\n");
  const std::string in = dir.File("w.txt"), out = dir.File("d.dat");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "usage"},
      {{"frobnicate"}, "unknown command"},
      {{"build", in}, "no output file"},
      {{"build", "-o", out}, "no input file"},
      {{"build", "-o"}, "needs a value"},
      {{"build", "--format", "csv", "-o", out, in}, "unknown format"},
      {{"build", "--encoding", "latin1", "-o", out, in}, "unknown encoding"},
      {{"build", "--order", "random", "-o", out, in}, "unknown order"},
      {{"build", "--show", "many", "-o", out, in}, "--show needs a number"},
      {{"build", "--bogus", "-o", out, in}, "unknown option '--bogus'"},
      {{"build", "-q=1", "-o", out, in}, "unknown option"},
      {{"build", "-o", out, "-o", out, in}, "given twice"},
      {{"build", "--section", "--no-section", "-o", out, in}, "contradict each other"},
      {{"dump"}, "exactly one dictionary"},
      {{"check", in, in}, "exactly one dictionary"},
      {{"info", "--pairs", in}, "unknown option"},
      {{"check", dir.File("missing.dat")}, "cannot open"},
      {{"dump", dir.path()}, "cannot open"},
  };
  for (const Case& c : cases) {
    // The joined arguments name the failing case in the test output; for the empty argument list
    // the trace is empty too.
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    ToolRun r = Tool(c.args);
    EXPECT_EQ(r.status, kExitUsage);
    EXPECT_TRUE(Has(r.err, c.message)) << r.err;
  }
  // Checked once after all cases, since they share the same output path: none of the rejected
  // builds may have created it.
  EXPECT_FALSE(FileExists(out));
}

TEST(DictCommands, EveryCommandHasHelp) {
  for (const char* cmd : {"build", "dump", "check", "info"}) {
    SCOPED_TRACE(cmd);
    ToolRun r = Tool({cmd, "--help"});
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_TRUE(Has(r.out, std::string("usage: halvok-dict ") + cmd)) << r.out;
    // The two ways to ask for help must print the same text, so a change to one has to reach the
    // other.
    EXPECT_EQ(Tool({"help", cmd}).out, r.out);
  }
  EXPECT_TRUE(Has(Tool({"--help"}).out, "commands:"));
}

// A build that keeps no word, or cannot read its input, must fail without touching an existing
// output file. The output therefore starts with known bytes that are no dictionary, and they are
// compared at the end.
TEST(DictCommands, FailedBuildLeavesTheOldDictionaryInPlace) {
  TempDir dir;
  const std::string out = dir.File("d.dat");
  WriteFile(out, "old");
  // Words only the section can hold (an ASCII letter, a single character), and
  // a line that is no text at all.
  WriteFile(dir.File("short.txt"), "# only a comment\nA\n" + Utf8(kZhong) + "\n");
  // Here even the section has nothing to hold, so this input must fail without --no-section as
  // well.
  WriteFile(dir.File("none.txt"), "# only a comment\n\nbad\xFF\n");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--no-section", dir.File("short.txt")}, "no word could be kept"},
      {{dir.File("none.txt")}, "no word could be kept"},
      {{dir.File("missing.txt")}, "missing.txt"},
  };
  for (const Case& c : cases) {
    // The cases list only what differs. The input path comes last in each, which is why
    // args.back() can name the case in the trace.
    std::vector<std::string> args = {"build", "-o", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(args.back());
    ToolRun r = Tool(args);
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_TRUE(Has(r.err, c.message)) << r.err;
  }
  EXPECT_EQ(ReadFile(out), "old");
  // The whole directory is compared, so a temporary file left behind by a failed build would show
  // up here as an extra name.
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"d.dat", "none.txt", "short.txt"}));
}

// The sample mixes a word with a count and a tag, a plain word and a word that starts with an
// ASCII letter, so the conversion is tested on whole lines and not only on Chinese characters.
// Equal bytes in both outputs show that the input encoding leaves no trace in the dictionary.
TEST(DictCommands, GbkAndUtf8InputsGiveTheSameDictionary) {
  TempDir dir;
  const std::string gbk =
      kZhong + kGuo + " 5 n\n" + kZhong + kGuo + kRen + kMin + "\n" + "T" + kXu + kShan + "\n";
  WriteFile(dir.File("gbk.txt"), gbk);
  WriteFile(dir.File("utf8.txt"), Utf8(gbk));
  ASSERT_EQ(
      Tool({"build", "--encoding", "gbk", "-o", dir.File("a.dat"), dir.File("gbk.txt")}).status,
      kExitOk);
  ASSERT_EQ(Tool({"build", "-o", dir.File("b.dat"), dir.File("utf8.txt")}).status, kExitOk);
  EXPECT_EQ(ReadFile(dir.File("a.dat")), ReadFile(dir.File("b.dat")));
  // The same bytes read as UTF-8 are no valid text.
  ToolRun r = Tool({"build", "-o", dir.File("c.dat"), dir.File("gbk.txt")});
  // No line of the file survives decoding, so nothing is kept and the build fails instead of
  // writing an empty dictionary.
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_TRUE(Has(r.err, "bad input encoding")) << r.err;
}

// Words over a small alphabet of characters and ASCII, so that lists fill up.
std::string RandomWords(uint64_t seed, int count) {
  // The engine is seeded only from the argument, so equal arguments give equal text within a run:
  // both check tests, which pass 7 and 200, work on the same words.
  std::mt19937_64 rng(seed);
  const std::vector<std::string> chars = {kZhong, kGuo,  kRen, kMin, kHua, kDui,
                                          kXu,    kShan, kWo,  kShi, "A",  "7"};
  std::string out;
  for (int k = 0; k < count; ++k) {
    // One to eight picks from ten characters and two ASCII signs. Even eight two-byte characters
    // make only 16 bytes, well under the limit of 39, so no word is skipped for its length. Single
    // characters, pure ASCII and repeated words can all turn up.
    int n = std::uniform_int_distribution<int>(1, 8)(rng);
    std::string w;
    for (int i = 0; i < n; ++i)
      w += chars[std::uniform_int_distribution<size_t>(0, chars.size() - 1)(rng)];
    // With counts from 1 to 50 over hundreds of words, many share a count, so --order freq has to
    // deal with ties as well as differences.
    out += w + " " + std::to_string(std::uniform_int_distribution<int>(1, 50)(rng)) + "\n";
  }
  return out;
}

// True when with_section is the --no-section file `tables` followed by more
// bytes (the segmentation section).
bool TablesThenSection(const std::string& with_section, const std::string& tables) {
  // The size must be strictly greater, so a file equal to the tables, with no section after them,
  // does not pass.
  return with_section.size() > tables.size() && with_section.compare(0, tables.size(), tables) == 0;
}

// dump of a file with the section lists its tables' words, and a --no-section
// build of that dump gives the same tables and lists back; dump --section gives
// the section's lines, and a build of them the same section.
TEST(DictCommands, DumpThenBuildGivesTheSameBytes) {
  // Each of the 6 seeds is run with 4 orders, which makes 24 round trips for the tables. The
  // section is checked once for each seed, after the loop over the orders.
  TempDir dir;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    WriteFile(dir.File("w.txt"), Utf8(RandomWords(seed, 400)));
    for (const char* order : {"longest", "shortest", "freq", "input"}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " order " << order);
      ASSERT_EQ(Tool({"build", "-q", "--order", order, "-o", dir.File("s.dat"), dir.File("w.txt")})
                    .status,
                kExitOk);
      // The same words without the section give a.dat, the reference bytes that every rebuild
      // below has to reproduce.
      ASSERT_EQ(Tool({"build", "-q", "--no-section", "--order", order, "-o", dir.File("a.dat"),
                      dir.File("w.txt")})
                    .status,
                kExitOk);
      const std::string a = ReadFile(dir.File("a.dat"));
      ASSERT_TRUE(TablesThenSection(ReadFile(dir.File("s.dat")), a));
      // UTF-8 through standard output, GBK through a file, both of the file
      // with the section.
      ToolRun dump = Tool({"dump", "--pairs", dir.File("s.dat")});
      ASSERT_EQ(dump.status, kExitOk) << dump.err;
      WriteFile(dir.File("dump.txt"), dump.out);
      ASSERT_EQ(
          Tool({"dump", "--encoding", "gbk", "-o", dir.File("dump.gbk"), dir.File("s.dat")}).status,
          kExitOk);
      // With --order input the rebuild keeps the order of the dump's lines, so equal bytes prove
      // that dump writes the words of a list in their stored order.
      ASSERT_EQ(Tool({"build", "-q", "--no-section", "--order", "input", "-o", dir.File("b.dat"),
                      dir.File("dump.txt")})
                    .status,
                kExitOk);
      // Sorting the dumped words again by the order first used must leave the lists as they are,
      // so that order must give the same result when applied to its own output.
      ASSERT_EQ(Tool({"build", "-q", "--no-section", "--order", order, "-o", dir.File("c.dat"),
                      dir.File("dump.txt")})
                    .status,
                kExitOk);
      // The GBK dump was made without --pairs, so this also shows that a rebuild does not depend
      // on that option.
      ASSERT_EQ(Tool({"build", "-q", "--no-section", "--order", "input", "--encoding", "gbk", "-o",
                      dir.File("d.dat"), dir.File("dump.gbk")})
                    .status,
                kExitOk);
      EXPECT_EQ(ReadFile(dir.File("b.dat")), a);
      EXPECT_EQ(ReadFile(dir.File("c.dat")), a);
      EXPECT_EQ(ReadFile(dir.File("d.dat")), a);
    }
    // The header line gives the total, which the repeated words of the list
    // raise; the lines after it are the section's words.
    ToolRun lines = Tool({"dump", "--section", "-o", dir.File("section.txt"), dir.File("s.dat")});
    ASSERT_EQ(lines.status, kExitOk) << lines.err;
    ASSERT_EQ(Tool({"build", "-q", "-o", dir.File("e.dat"), dir.File("section.txt")}).status,
              kExitOk);
    ToolRun again = Tool({"dump", "--section", dir.File("e.dat")});
    ASSERT_EQ(again.status, kExitOk) << again.err;
    const std::string before = ReadFile(dir.File("section.txt"));
    // Both texts need a newline before they are cut: with none, find returns npos and substr
    // throws std::out_of_range instead of giving a readable failure.
    ASSERT_NE(before.find('\n'), std::string::npos);
    ASSERT_NE(again.out.find('\n'), std::string::npos);
    // The comparison starts at the first newline of each dump, which leaves the header line with
    // its differing total out of it.
    EXPECT_EQ(again.out.substr(again.out.find('\n')), before.substr(before.find('\n')))
        << "seed " << seed;
  }
}

// The model is filled in by hand because build itself would sort the words to their proper places.
// Of the three words in the list, two are out of place, and only these may be counted in the
// summary.
TEST(DictCommands, DumpMarksWordsARebuildWouldPlaceElsewhere) {
  TempDir dir;
  // A dictionary made elsewhere: the list of zhong guo holds ren min dui, whose
  // own first pair is ren min, and the pair word ren min.
  DictModel m;
  DictPair p;
  p.second = 0xB9FA;  // guo
  // An index into m.lists, whose entry 0 is added below.
  p.list = 0;
  m.firsts.push_back(DictFirst{0xD6D0, {p}});  // zhong
  m.lists.push_back(EncodeWordList({kRen + kMin + kDui, kRen + kMin, kZhong + kGuo + kRen}));
  WriteFile(dir.File("x.dat"), SerializeDictionary(m));
  ToolRun r = Tool({"dump", dir.File("x.dat")});
  ASSERT_EQ(r.status, kExitOk);
  // The note has to stand directly before the word it speaks of, so the expected text runs across
  // the line break into the word itself.
  EXPECT_TRUE(Has(r.out, "# the next word sits in the list of " + Utf8(kZhong + kGuo) +
                             "; a rebuild moves it to the list of " + Utf8(kRen + kMin) + "\n" +
                             Utf8(kRen + kMin + kDui) + "\n"))
      << r.out;
  EXPECT_TRUE(
      Has(r.out, "a rebuild makes it the word flag of its pair\n" + Utf8(kRen + kMin) + "\n"))
      << r.out;
  // This word begins with the pair whose list holds it, so a rebuild leaves it there. It must be
  // listed, but not counted among the 2.
  EXPECT_TRUE(Has(r.out, "\n" + Utf8(kZhong + kGuo + kRen) + "\n")) << r.out;
  EXPECT_TRUE(Has(r.err, "2 words sit where a rebuild would not put them")) << r.err;
}

// The damage done here is to the tables and lists (that of the section is
// tested with the section).
// A file cut short inside its section loses the footer that says where the
// section starts: check then finds bytes that no table or list reaches.
TEST(DictCommands, CheckWarnsOfBytesNoTableOrListReaches) {
  TempDir dir;
  WriteFile(dir.File("w.txt"), Utf8(RandomWords(7, 200)));
  ASSERT_EQ(Tool({"build", "-q", "-o", dir.File("full.dat"), dir.File("w.txt")}).status, kExitOk);
  ASSERT_EQ(
      Tool({"build", "-q", "--no-section", "-o", dir.File("bare.dat"), dir.File("w.txt")}).status,
      kExitOk);
  const std::string full = ReadFile(dir.File("full.dat")), bare = ReadFile(dir.File("bare.dat"));
  // At least three bytes of section are needed for the cut below: half of them, rounded down, is
  // then at least 1, so there is something left over to warn of.
  ASSERT_GT(full.size(), bare.size() + 2);
  // The unreached bytes start where the tables and lists end. If bare had 5000 bytes and full
  // 5300, the cut file would have 5150, and the warning would read "150, from 5000".
  const std::string from = ", from " + std::to_string(bare.size());
  struct Case {
    const char* what;
    std::string bytes;
    std::string says;  // empty: no such warning
  } cases[] = {
      {"with its section", full, ""},
      {"without a section", bare, ""},
      {"cut short inside its section",
       full.substr(0, bare.size() + (full.size() - bare.size()) / 2),
       std::to_string((full.size() - bare.size()) / 2) + from +
           " (a file cut short inside its segmentation section, or bytes appended?)\n"},
      {"bytes appended", bare + "xyz", "3" + from + " (a file cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir.File("d.dat"), c.bytes);
    const ToolRun r = Tool({"check", dir.File("d.dat")});
    // Leftover bytes are a warning and not a problem, so the exit status stays kExitOk and the
    // file is still called sound.
    EXPECT_EQ(r.status, kExitOk) << r.out;
    if (c.says.empty()) {
      EXPECT_TRUE(Has(r.out, ": sound (0 problems, 0 warnings)")) << r.out;
    } else {
      EXPECT_TRUE(Has(r.out, "warning: bytes that no table or list reaches: " + c.says)) << r.out;
      EXPECT_TRUE(Has(r.out, ": sound (0 problems, 1 warnings)")) << r.out;
    }
  }
}

TEST(DictCommands, CheckPassesOnlySoundFiles) {
  TempDir dir;
  WriteFile(dir.File("w.txt"), Utf8(RandomWords(7, 200)));
  ASSERT_EQ(
      Tool({"build", "-q", "--no-section", "-o", dir.File("d.dat"), dir.File("w.txt")}).status,
      kExitOk);
  // These bytes are the base for the damaged copies below, each of which is written under its own
  // name, so d.dat stays intact for the last checks.
  const std::string sound = ReadFile(dir.File("d.dat"));
  ToolRun r = Tool({"check", dir.File("d.dat")});
  EXPECT_EQ(r.status, kExitOk) << r.out;
  EXPECT_TRUE(Has(r.out, "header: HLVK, format version 1")) << r.out;
  EXPECT_TRUE(Has(r.out, ": sound (0 problems, 0 warnings)")) << r.out;

  std::string dup_header = sound;
  // Only a header byte changes and the tables stay as they were, so check may warn but must not
  // fail.
  dup_header[0] = 'X';  // a header of someone else's: a warning only
  WriteFile(dir.File("foreign.dat"), dup_header);
  r = Tool({"check", dir.File("foreign.dat")});
  EXPECT_EQ(r.status, kExitOk) << r.out;
  EXPECT_TRUE(Has(r.out, "warning: header not written by halvok-dict: 1")) << r.out;

  // Cutting the file in half leaves addresses that point past its end, which is a real problem and
  // must give kExitFailed.
  WriteFile(dir.File("cut.dat"), sound.substr(0, sound.size() / 2));
  r = Tool({"check", "--show", "1", dir.File("cut.dat")});
  EXPECT_EQ(r.status, kExitFailed) << r.out;
  EXPECT_TRUE(Has(r.out, "problem: ")) << r.out;
  EXPECT_TRUE(Has(r.out, "NOT SOUND")) << r.out;

  // info describes a file and does not judge it: for the damaged file that check rejects, it still
  // exits with kExitOk and refers the reader to check for the details.
  r = Tool({"info", dir.File("cut.dat")});
  EXPECT_EQ(r.status, kExitOk);
  EXPECT_TRUE(Has(r.out, "(halvok-dict check lists them)")) << r.out;
  r = Tool({"info", dir.File("d.dat")});
  EXPECT_TRUE(Has(r.out, "defects: 0 problems, 0 warnings\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "size: " + std::to_string(sound.size()) + " bytes")) << r.out;
}

}  // namespace
}  // namespace halvok5
