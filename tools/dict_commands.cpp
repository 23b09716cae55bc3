// SPDX-License-Identifier: MIT
#include "dict_commands.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

#include "dict_compiler.h"
#include "dict_walker.h"
#include "dict_writer.h"
#include "dictionary.h"
#include "dict_args.h"
#include "dict_help.h"
#include "halvok5_version.h"
#include "gbk_codec.h"
#include "seg_section_tool.h"
#include "word_rules.h"
#include "word_source.h"

namespace halvok5 {
namespace {

// Carries out the commands build, dump, check and info, which RunDictTool picks by the first
// argument. build feeds the words of its inputs to a DictCompiler for the tables and a
// SegSectionBuilder for the section, joins the two results and writes the file in one step. The
// others load an existing dictionary through OpenDictionary; check, info and a plain dump walk it
// with a DictWalker, and dump --section reads only the section. The commands report through the
// two streams they are given and return an exit code.
constexpr const char* kProgram = kDictProgram;
constexpr char kVersion[] = PHP_HALVOK5_VERSION;

// Opens a dictionary and loads it whole. On failure writes a message.
bool OpenDictionary(const char* command, const std::string& path, DictFile* dict,
                    std::ostream& err) {
  // Open can refuse a path without a system error. Clearing errno first makes 0 afterwards mean
  // "not a regular file"; an older value would print an unrelated message.
  errno = 0;
  if (!dict->Open(path.c_str())) {
    err << kProgram << " " << command << ": cannot open " << path << ": "
        << (errno ? std::strerror(errno) : "not a regular file") << "\n";
    return false;
  }
  if (!dict->LoadWhole()) {
    err << kProgram << " " << command << ": cannot read " << path << "\n";
    return false;
  }
  return true;
}

// A pair is packed with its first character in the high 16 bits: D6D0 and B9FA give 0xD6D0B9FA.
std::string PairText(DictWalker* w, uint32_t pair) {
  return w->ShowChar(static_cast<uint16_t>(pair >> 16)) + " " +
         w->ShowChar(static_cast<uint16_t>(pair & 0xFFFF));
}

// The two characters of a pair in UTF-8 (or their hex when no GBK).
std::string PairUtf8(GbkCodec* codec, uint32_t pair) {
  // Takes the bytes from the top down, so 0xD6D0B9FA becomes D6 D0 B9 FA, the order in which the
  // characters stand in a text.
  const char b[4] = {static_cast<char>(pair >> 24), static_cast<char>(pair >> 16),
                     static_cast<char>(pair >> 8), static_cast<char>(pair)};
  std::string utf8;
  // A damaged dictionary can hold odd bytes that still convert, such as control characters, so the
  // result is escaped before it is shown.
  if (codec->ToUtf8(std::string_view(b, 4), &utf8) == GbkCodec::Status::kOk) return ShowBytes(utf8);
  return "bytes " + HexBytes(std::string_view(b, 4));
}

std::string Seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f s", s);
  return buf;
}

// ---- build

struct SkipLog {
  // Holds its own strings, as the word passed to the reading callback need not outlive the call.
  struct Example {
    std::string where, word, detail;
  };
  // Both arrays are indexed by the value of SkipReason, so the enum must run from 0 without gaps
  // up to kSkipReasonCount.
  std::array<uint64_t, kSkipReasonCount> counts{};
  std::array<std::vector<Example>, kSkipReasonCount> examples;
  // Examples kept for each reason. It is also the default of --show, and 0 silences PrintSkips.
  size_t show = 3;

  // Each skip is counted, but only the first few are stored, so an input with millions of bad
  // lines does not fill memory. PrintSkips works out the number left out from the difference.
  void Add(SkipReason r, const std::string& where, const InputWord& w) {
    int k = static_cast<int>(r);
    ++counts[k];
    if (examples[k].size() < show) examples[k].push_back({where, w.shown, w.detail});
  }
  uint64_t total() const {
    uint64_t t = 0;
    for (uint64_t c : counts) t += c;
    return t;
  }
};

}  // namespace

namespace {

// What `build` was asked to do.
struct BuildOptions {
  InputFormat format = InputFormat::kJieba;
  InputEncoding encoding = InputEncoding::kUtf8;
  ListOrder order = ListOrder::kLongest;
  // ParseBuildOptions replaces this with the default from SkipLog, so a change of the default
  // belongs there.
  size_t show = 3;
  bool quiet = false;
  bool with_section = true;
  std::string output;
  std::vector<std::string> inputs;
};

// What reading the inputs gave, beside the compiled words.
struct BuildTally {
  // section_refused is counted apart from the skips, because a line is offered to the section and
  // to the tables separately and may fail in either one or in both.
  uint64_t words_in = 0, merged = 0, section_refused = 0;
  SkipLog skips;
};

// Parses build's arguments into *o. Returns -1 to go on, otherwise the exit
// code (usage errors, --help).
int ParseBuildOptions(const std::vector<std::string>& args, BuildOptions* o, std::ostream& out,
                      std::ostream& err) {
  Parsed p;
  if (!ParseArgs(args,
                 {{"output", 'o', true},
                  {"format", 0, true},
                  {"encoding", 0, true},
                  {"order", 0, true},
                  {"show", 0, true},
                  {"quiet", 'q', false},
                  {"section", 0, false},
                  {"no-section", 0, false}},
                 "build", &p, err))
    return kExitUsage;
  // Answered before the checks for an output and an input, so that "build --help" works without
  // them.
  if (p.help) {
    out << kBuildHelp;
    return kExitOk;
  }
  SkipLog defaults;
  o->show = defaults.show;
  // The parsers run only when the option was given; otherwise the default already in *o stands.
  if (p.values.count("format") && !ParseInputFormat(p.values["format"], &o->format))
    return UsageError("build", "unknown format '" + p.values["format"] + "' (jieba or plain)", err);
  if (p.values.count("encoding") && !ParseInputEncoding(p.values["encoding"], &o->encoding))
    return UsageError("build", "unknown encoding '" + p.values["encoding"] + "' (utf-8 or gbk)",
                      err);
  if (p.values.count("order") && !ParseListOrder(p.values["order"], &o->order))
    return UsageError(
        "build", "unknown order '" + p.values["order"] + "' (longest, shortest, freq or input)",
        err);
  if (p.values.count("show") && !ParseCount(p.values["show"], &o->show))
    return UsageError("build", "--show needs a number", err);
  // The section is on by default, so --section only states the default. What counts below is
  // whether --no-section was given.
  if (p.values.count("section") && p.values.count("no-section"))
    return UsageError("build", "--section and --no-section contradict each other", err);
  o->quiet = p.values.count("quiet") > 0;
  // "--output=" is a given option with an empty value, and is refused like a missing one.
  if (!p.values.count("output") || p.values["output"].empty())
    return UsageError("build", "no output file (-o OUT)", err);
  if (p.positional.empty()) return UsageError("build", "no input file", err);
  o->output = p.values["output"];
  o->inputs = p.positional;
  o->with_section = p.values.count("no-section") == 0;
  // Exit codes are not negative, so RunBuild can tell "go on" from a code to return by the sign.
  return -1;
}

// Reads every input into the compiler (and the section). False, with the
// message written, when an input cannot be read.
bool CompileInputs(const BuildOptions& o, GbkCodec* codec, DictCompiler* compiler,
                   SegSectionBuilder* section, BuildTally* t, std::ostream& err) {
  std::string bytes, error;
  for (const std::string& input : o.inputs) {
    // One unreadable input ends the build. Nothing has been written by then, so an existing output
    // file stays as it was.
    if (!ReadInputFile(input, &bytes, &error)) {
      err << kProgram << " build: " << error << "\n";
      return false;
    }
    // Used in the "name:line" of skip examples, where "-" would tell the user little.
    const std::string name = input == "-" ? "<stdin>" : input;
    ReadWords(bytes, o.format, o.encoding, codec, [&](const InputWord& w) {
      // Each report ends in exactly one of three ways: new, merged or skipped. The summary's
      // numbers therefore add up to this count.
      ++t->words_in;
      // The section is offered the word before the test of w.ok, as a word the GBK tables cannot
      // take may still belong in the UTF-8 section. An empty utf8 counts as refused without a call
      // to Add; moving this below the test would drop such words from the section.
      if (o.with_section && (w.utf8.empty() || !section->Add(w.utf8, w.freq, w.tag)))
        ++t->section_refused;
      if (!w.ok) {
        t->skips.Add(w.reason, name + ":" + std::to_string(w.line), w);
        return;
      }
      SkipReason reason;
      // The compiler can still refuse a word that reading let through, so its own reason is
      // logged. That variable is read only in the kSkipped case.
      switch (compiler->Add(w.gbk, w.freq, &reason)) {
        case DictCompiler::Added::kNew:
          // Needs no counter here, since the compiler's words() gives the number kept.
          break;
        case DictCompiler::Added::kMerged:
          ++t->merged;
          break;
        case DictCompiler::Added::kSkipped:
          t->skips.Add(reason, name + ":" + std::to_string(w.line), w);
          break;
      }
    });
  }
  return true;
}

// The words skipped, by reason, with a few examples each.
void PrintSkips(const SkipLog& skips, std::ostream& err) {
  for (int k = 0; k < kSkipReasonCount; ++k) {
    // With --show 0 the reasons are not listed here, but their counts still appear in the summary
    // line.
    if (skips.counts[k] == 0 || skips.show == 0) continue;
    SkipReason r = static_cast<SkipReason>(k);
    err << kProgram << ": skipped " << skips.counts[k] << " (" << SkipReasonLabel(r)
        << "): " << SkipReasonText(r) << "\n";
    for (const SkipLog::Example& e : skips.examples[k])
      err << "  " << e.where << ": " << e.word << (e.detail.empty() ? "" : "  [" + e.detail + "]")
          << "\n";
    // With 10 words skipped and 3 kept as examples, this prints "... and 7 more".
    if (skips.counts[k] > skips.examples[k].size())
      err << "  ... and " << skips.counts[k] - skips.examples[k].size() << " more\n";
  }
}

// The file's bytes: the tables and lists, then the section unless --no-section;
// empty when the file would reach 2 GiB.
std::string AssembleDictionary(const BuildOptions& o, const DictCompiler& compiler,
                               const SegSectionBuilder& section, DictShape* shape) {
  // Model also fills *shape, which the summary prints, so this must run before PrintBuildSummary.
  std::string dict = SerializeDictionary(compiler.Model(o.order, shape));
  // An empty string is the sign of failure, so a section is not appended to tables that could not
  // be serialized.
  if (o.with_section && !dict.empty()) {
    const std::string tail = section.Serialize();
    // The largest file allowed has 2147483647 bytes. The 64-bit constant matters, because 1 << 31
    // does not fit a signed 32-bit int. An empty section result is passed on as a failure too.
    if (tail.empty() || dict.size() + tail.size() >= (uint64_t{1} << 31)) return std::string();
    dict += tail;
  }
  return dict;
}

// The one line build prints on success.
void PrintBuildSummary(const BuildOptions& o, const BuildTally& t, const DictCompiler& compiler,
                       const SegSectionBuilder& section, const DictShape& shape, size_t bytes,
                       double secs, std::ostream& out) {
  out << o.output << ": " << t.words_in << " words in, " << compiler.words() << " kept ("
      << t.merged << " duplicates merged); " << shape.pairs << " pairs (" << shape.pair_words
      << " two-character words), " << shape.lists << " lists of " << shape.list_words
      << " words; skipped " << t.skips.total();
  // Chooses " (" before the first reason and ", " before later ones, then tells whether a bracket
  // must be closed. With no skips neither bracket is printed.
  bool first = true;
  for (int k = 0; k < kSkipReasonCount; ++k) {
    if (!t.skips.counts[k]) continue;
    out << (first ? " (" : ", ") << SkipReasonLabel(static_cast<SkipReason>(k)) << " "
        << t.skips.counts[k];
    first = false;
  }
  if (!first) out << ")";
  if (o.with_section) {
    out << "; segmentation section of " << section.words() << " words, total " << section.total();
    if (t.section_refused) out << " (" << t.section_refused << " lines it cannot hold)";
  }
  out << "; " << bytes << " bytes, order " << ListOrderName(o.order) << ", " << Seconds(secs)
      << "\n";
}

}  // namespace

int RunBuild(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // A steady clock does not jump when the system time is set, so the printed duration stays right.
  const auto started = std::chrono::steady_clock::now();
  BuildOptions o;
  const int parsed = ParseBuildOptions(args, &o, out, err);
  if (parsed >= 0) return parsed;

  GbkCodec codec;
  // Tested before any input is read, so a C library without the conversion gives one clear
  // message.
  if (!codec.ok()) {
    err << kProgram << " build: the C library offers no UTF-8/GBK conversion (iconv)\n";
    return kExitFailed;
  }
  DictCompiler compiler;
  SegSectionBuilder section;
  BuildTally tally;
  // Must be set before the inputs are read, because Add uses it to decide which examples to keep.
  tally.skips.show = o.show;
  if (!CompileInputs(o, &codec, &compiler, &section, &tally, err)) return kExitFailed;
  // Printed before the test for an empty result, so the user sees why no word was left.
  if (!o.quiet) PrintSkips(tally.skips, err);
  // With a section, words in either half are enough to write a file, so the tables may be empty as
  // long as the section is not.
  if (compiler.words() == 0 && (!o.with_section || section.words() == 0)) {
    err << kProgram << " build: no word could be kept, " << o.output << " was not written\n";
    return kExitFailed;
  }
  DictShape shape;
  const std::string dict = AssembleDictionary(o, compiler, section, &shape);
  if (dict.empty()) {
    err << kProgram
        << " build: the dictionary would reach 2 GiB, which the format cannot address\n";
    return kExitFailed;
  }
  std::string error;
  // The target is replaced only once the new bytes are complete, so a failed write leaves an
  // earlier dictionary in place.
  if (!WriteFileAtomically(o.output, dict, &error)) {
    err << kProgram << " build: " << error << "\n";
    return kExitFailed;
  }
  // Taken after the write, so the time covers reading, compiling and writing.
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!o.quiet) PrintBuildSummary(o, tally, compiler, section, shape, dict.size(), secs, out);
  return kExitOk;
}

// ---- dump

namespace {

// Turns a walk over the tables into text that build can read again: one word to a line, with
// remarks on lines starting with '#', which build ignores. The text gathers in a string owned by
// the caller, who must flush it once more after the walk. The walker must outlive this object,
// since the lists are read through it.
class DumpVisitor : public WalkVisitor {
 public:
  // flush takes the text so far whenever it grows past a megabyte, so the
  // dump of a large file is never held whole.
  DumpVisitor(DictWalker* walker, bool utf8, bool pairs, std::string* out,
              std::function<void(std::string*)> flush)
      : walker_(walker), utf8_(utf8), pairs_(pairs), out_(out), flush_(std::move(flush)) {}

  // A pair can carry the word flag, a list, or both. The flag means that the two characters are
  // themselves a word, which is written before the words of the list.
  void OnPair(const ReachedPair& p) override {
    const uint32_t key = static_cast<uint32_t>(p.first) << 16 | p.second;
    if (pairs_) Comment(PairUtf8(&codec_, key));
    if (p.flag) {
      const char b[4] = {static_cast<char>(p.first >> 8), static_cast<char>(p.first),
                         static_cast<char>(p.second >> 8), static_cast<char>(p.second)};
      // Counted before Word runs, so the total includes words that end up only as a comment.
      ++pair_words;
      Word(std::string(b, 4), key, true);
    }
    if (p.list != kNoWordList) {
      // Each word once: a list that runs into words given earlier says so.
      const uint64_t join = walker_->lists().ForEachNewWord(p.list, [&](const std::string& w) {
        ++list_words;
        Word(w, key, false);
        // Tested after each list word, as one long list could pass the limit by itself. flush
        // empties the string, so the size starts again from 0.
        if (out_->size() > (1u << 20)) flush_(out_);
      });
      // The list ran into words already written for an earlier list. They are not repeated, and
      // the comment tells the reader where the list continues.
      if (join != ListReader::kNoJoin) {
        ++shared;
        Comment("the list of " + PairUtf8(&codec_, key) +
                " goes on with words listed above (from offset " + std::to_string(join) + ")");
      }
    }
  }

  // Called for a table that overlaps tables walked before. Its pairs were already written under
  // the other characters, so only a remark is left, and a rebuild will not recreate the overlap.
  void OnSharedPairs(uint16_t first, uint64_t, uint64_t pairs) override {
    ++shared;
    const char b[2] = {static_cast<char>(first >> 8), static_cast<char>(first)};
    std::string utf8;
    if (codec_.ToUtf8(std::string_view(b, 2), &utf8) != GbkCodec::Status::kOk)
      utf8 = HexBytes(std::string_view(b, 2));
    Comment("the table of " + utf8 + " shares " + std::to_string(pairs) +
            " more pairs with tables listed above; a rebuild gives them to those characters only");
  }

  // Read by RunDump for its closing messages. moved counts words a rebuild files elsewhere,
  // unbuildable those CanHold refuses, and unconvertible those without a UTF-8 form. These
  // overlap: one word can count in list_words, in moved and in unconvertible.
  uint64_t pair_words = 0, list_words = 0, moved = 0, unbuildable = 0, unconvertible = 0,
           shared = 0;

 private:
  // Remarks are composed in UTF-8 and converted for a GBK dump where GBK can hold them, so that
  // they read properly beside the words.
  void Comment(const std::string& utf8) {
    out_->append("# ");
    if (utf8_) {
      out_->append(utf8);
    } else {
      std::string gbk;
      if (codec_.ToGbk(utf8, &gbk) != GbkCodec::Status::kOk) gbk = ShowBytes(utf8);
      out_->append(gbk);
    }
    out_->push_back('\n');
  }

  void Word(const std::string& gbk, uint32_t pair, bool flag) {
    SkipReason reason;
    // This test must come first. CanHold refuses a word without a pair, and the branch below uses
    // FirstPairOffset as an index, which would point outside the word if there were no pair.
    if (!CanHold(gbk, &reason)) {
      ++unbuildable;
      Comment(std::string("a rebuild skips the next word: ") + SkipReasonText(reason));
    } else if (!flag) {
      // build files a word under its first pair, so a list word is compared with that. "T"
      // followed by D0 F4 C9 C0 has its pair at offset 1 and belongs to the list of D0F4C9C0;
      // found under another pair it counts as moved. Flag words are left out, since they are their
      // own pair.
      if (IsPairWord(gbk)) {
        ++moved;
        Comment("the next word sits in the list of " + PairUtf8(&codec_, pair) +
                "; a rebuild makes it the word flag of its pair");
      } else if (PairKeyAt(gbk.data() + FirstPairOffset(gbk)) != pair) {
        ++moved;
        Comment("the next word sits in the list of " + PairUtf8(&codec_, pair) +
                "; a rebuild moves it to the list of " +
                PairUtf8(&codec_, PairKeyAt(gbk.data() + FirstPairOffset(gbk))));
      }
    }
    if (!utf8_) {
      // The bytes go out unchanged, so a GBK dump keeps words that have no UTF-8 form.
      out_->append(gbk);
      out_->push_back('\n');
      return;
    }
    std::string utf8;
    if (codec_.ToUtf8(gbk, &utf8) != GbkCodec::Status::kOk) {
      // The word becomes a comment with its bytes in hex, so a rebuild from this dump will lack
      // it. RunDump points to --encoding gbk in that case.
      ++unconvertible;
      Comment("a word with no UTF-8 form, GBK bytes " + HexBytes(gbk));
      return;
    }
    out_->append(utf8);
    out_->push_back('\n');
  }

  DictWalker* walker_;
  bool utf8_, pairs_;
  std::string* out_;
  std::function<void(std::string*)> flush_;
  GbkCodec codec_;
};

}  // namespace

namespace {

// dump --section: the section's words as "word freq tag" lines.
int DumpSection(const std::string& path, const DictFile& dict,
                std::map<std::string, std::string>& values, std::ostream& out, std::ostream& err) {
  // The text is held whole, because the heading needs totals known only after the walk. It also
  // means that a section found damaged halfway produces no output at all.
  std::string text;
  SegWalk walk =
      WalkSegSection(dict, [&](std::string_view word, uint64_t freq, std::string_view tag) {
        text.append(word.data(), word.size());
        text += " " + std::to_string(freq);
        // An empty tag is left out, so the line ends with the frequency and not with a blank.
        if (!tag.empty()) text += " " + std::string(tag);
        text.push_back('\n');
      });
  if (walk.status != SegStatus::kOk) {
    err << kProgram << " dump: " << path << ": "
        << (walk.status == SegStatus::kAbsent ? "no segmentation section (rebuild it with "
                                                "halvok-dict build, without --no-section)"
                                              : walk.problem)
        << "\n";
    return kExitFailed;
  }
  // The heading starts with '#', so build passes over it when it reads the dump back.
  text = "# halvok-dict dump --section of " + ShowBytes(path) + ": " + std::to_string(walk.words) +
         " words, total " + std::to_string(walk.total) + "\n" + text;
  if (values.count("output")) {
    std::string error;
    if (!WriteFileAtomically(values["output"], text, &error)) {
      err << kProgram << " dump: " << error << "\n";
      return kExitFailed;
    }
    err << values["output"] << ": " << walk.words << " words of the segmentation section\n";
  } else {
    out << text;
  }
  return kExitOk;
}

// One line about the section, for check and info.
std::string SectionLine(const SegWalk& w) {
  // A missing section is described but is no defect: check counts only a damaged one as a problem.
  switch (w.status) {
    case SegStatus::kAbsent:
      return "none (halvok_cut needs one: rebuild with halvok-dict build, without --no-section)";
    case SegStatus::kDamaged:
      return "damaged: " + w.problem;
    case SegStatus::kOk:
      break;
  }
  return std::to_string(w.words) + " words from " + std::to_string(w.characters) +
         " first characters, total " + std::to_string(w.total) + ", longest word " +
         std::to_string(w.longest_word) + " bytes, " + std::to_string(w.bytes) + " bytes";
}

}  // namespace

int RunDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (!ParseArgs(args,
                 {{"output", 'o', true},
                  {"encoding", 0, true},
                  {"pairs", 0, false},
                  {"section", 0, false}},
                 "dump", &p, err))
    return kExitUsage;
  if (p.help) {
    out << kDumpHelp;
    return kExitOk;
  }
  InputEncoding encoding = InputEncoding::kUtf8;
  if (p.values.count("encoding") && !ParseInputEncoding(p.values["encoding"], &encoding))
    return UsageError("dump", "unknown encoding '" + p.values["encoding"] + "' (utf-8 or gbk)",
                      err);
  if (p.positional.size() != 1) return UsageError("dump", "give exactly one dictionary", err);
  const std::string path = p.positional[0];
  DictFile dict;
  // A dictionary that cannot be opened or read gives the usage code, which leaves kExitFailed for
  // failures that come later.
  if (!OpenDictionary("dump", path, &dict, err)) return kExitUsage;

  // Leaves before the tables are walked, so --pairs and --encoding have no effect on a section
  // dump.
  if (p.values.count("section")) return DumpSection(path, dict, p.values, out, err);

  DictWalker walker(dict);
  // The heading tells how to rebuild. "--order input" keeps the lists in the order dumped. The
  // words carry no frequency here, and build takes 1 for a line without a number, so a section
  // made from this text would lose its weights.
  std::string text =
      "# halvok-dict dump of " + ShowBytes(path) +
      "; rebuild its tables and lists with: halvok-dict build --no-section --order input";
  if (encoding == InputEncoding::kGbk) text += " --encoding gbk";
  text += " -o NEW.dat THIS-FILE\n";
  const bool to_file = p.values.count("output") > 0;
  AtomicFile file;
  std::string error;
  // Opened before the walk, so a path that cannot be written is reported before the long work
  // starts. The target itself changes only at Commit.
  if (to_file && !file.Open(p.values["output"], &error)) {
    err << kProgram << " dump: " << error << "\n";
    return kExitFailed;
  }
  // The walk cannot be stopped from the flush, so a failed write is remembered. Later writes are
  // then skipped, and error keeps the message of the first failure.
  bool write_failed = false;
  auto flush = [&](std::string* t) {
    if (to_file) {
      if (!write_failed && !file.Write(t->data(), t->size(), &error)) write_failed = true;
    } else {
      out.write(t->data(), static_cast<std::streamsize>(t->size()));
    }
    // Needed in both cases: text left here would be written a second time by the next flush.
    t->clear();
  };
  DumpVisitor visitor(&walker, encoding == InputEncoding::kUtf8, p.values.count("pairs") > 0, &text,
                      flush);
  walker.Walk(&visitor);
  // Writes what has gathered since the last flush. Without it the end of the dump would be lost,
  // or the whole of a small one, and it must come before Commit.
  flush(&text);

  const WalkStats& s = walker.stats();
  if (to_file) {
    // After a failed write Commit is not called, so an incomplete dump never replaces the target.
    if (write_failed || !file.Commit(&error)) {
      err << kProgram << " dump: " << error << "\n";
      return kExitFailed;
    }
    err << p.values["output"] << ": " << visitor.pair_words + visitor.list_words << " words ("
        << visitor.pair_words << " two-character words, " << visitor.list_words << " from "
        << s.lists << " lists)\n";
  }
  // These remarks go to err, so that out holds nothing but the dump. They do not change the exit
  // code: a dump of a damaged dictionary still succeeds with what could be reached.
  if (s.problems)
    err << kProgram << " dump: " << path << " has " << s.problems
        << " problems; the dump holds what a text can reach (see halvok-dict check)\n";
  if (visitor.moved)
    err << kProgram << " dump: " << visitor.moved
        << " words sit where a rebuild would not put them (marked by comments)\n";
  if (visitor.unbuildable)
    err << kProgram << " dump: " << visitor.unbuildable
        << " words cannot be rebuilt (marked by comments)\n";
  if (visitor.shared)
    err << kProgram << " dump: " << visitor.shared
        << " tables or lists share entries or words with others; each is listed once (marked by "
           "comments)\n";
  if (visitor.unconvertible)
    err << kProgram << " dump: " << visitor.unconvertible
        << " words have no UTF-8 form and appear as comments; --encoding gbk keeps them\n";
  return kExitOk;
}

// ---- check

namespace {

// Collects the first few descriptions of each kind of defect during a walk. The full counts come
// from the walker's statistics, and RunCheck prints the two together.
class CheckVisitor : public WalkVisitor {
 public:
  explicit CheckVisitor(size_t show) : show_(show) {}
  // Lets the walker skip composing a text once enough are stored. OnDefect keeps whatever text it
  // receives, so the limit rests on this answer alone.
  bool WantsDetail(Defect d) override { return shown_[static_cast<int>(d)].size() < show_; }
  void OnDefect(Defect d, uint64_t, const std::string& what) override {
    // An empty text stands for a defect that is counted without a description.
    if (!what.empty()) shown_[static_cast<int>(d)].push_back(what);
  }
  const std::vector<std::string>& shown(int k) const { return shown_[k]; }

 private:
  size_t show_;
  std::array<std::vector<std::string>, kDefectCount> shown_;
};

void PrintHeader(const WalkStats& s, std::ostream& out) {
  out << "header: ";
  if (s.our_header) {
    out << "HLVK, format version " << s.format << " (halvok-dict)\n";
  } else {
    out << "not written by halvok-dict (bytes "
        << HexBytes(
               std::string_view(reinterpret_cast<const char*>(s.header.data()), s.header.size()))
        << "; the reader ignores them)\n";
  }
}

void PrintReach(const WalkStats& s, std::ostream& out) {
  out << "reachable: " << s.first_chars << " first characters, " << s.pairs << " pairs ("
      << s.pair_words << " two-character words), " << s.lists << " word lists holding "
      << s.list_words << " words\n";
}

}  // namespace

int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (!ParseArgs(args, {{"show", 0, true}}, "check", &p, err)) return kExitUsage;
  if (p.help) {
    out << kCheckHelp;
    return kExitOk;
  }
  size_t show = 5;
  if (p.values.count("show") && !ParseCount(p.values["show"], &show))
    return UsageError("check", "--show needs a number", err);
  if (p.positional.size() != 1) return UsageError("check", "give exactly one dictionary", err);
  const std::string path = p.positional[0];
  DictFile dict;
  // Returning the usage code here lets a script tell a file that could not be read from one that
  // was read and found damaged, which gives kExitFailed.
  if (!OpenDictionary("check", path, &dict, err)) return kExitUsage;
  DictWalker walker(dict);
  CheckVisitor visitor(show);
  walker.Walk(&visitor);
  const WalkStats& s = walker.stats();

  out << path << ": " << s.file_size << " bytes\n";
  PrintHeader(s, out);
  out << "word_total: " << s.word_total;
  // The header can claim more entries than the file has room for; both numbers are shown then.
  if (s.first_entries < s.word_total)
    out << " (only " << s.first_entries << " entries begin inside the file)";
  out << "\n";
  PrintReach(s, out);
  // Two passes over the same counts print the problems before the warnings. The test below keeps a
  // defect when being a problem matches the first pass.
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < kDefectCount; ++k) {
      Defect d = static_cast<Defect>(k);
      if (!s.defects[k] || IsProblem(d) != (pass == 0)) continue;
      out << (pass == 0 ? "problem: " : "warning: ") << DefectLabel(d) << ": " << s.defects[k]
          << "\n";
      for (const std::string& w : visitor.shown(k)) out << "  " << w << "\n";
      // With --show 0 nothing was stored, so this line gives the full count.
      if (s.defects[k] > visitor.shown(k).size())
        out << "  ... and " << s.defects[k] - visitor.shown(k).size() << " more\n";
    }
  }
  // No callback is passed, as only the verdict and the totals are wanted.
  const SegWalk seg = WalkSegSection(dict, nullptr);
  out << "segmentation section: " << SectionLine(seg) << "\n";
  // A damaged section adds a single problem, and a missing one adds none.
  const uint64_t problems = s.problems + (seg.status == SegStatus::kDamaged ? 1 : 0);
  uint64_t warnings = s.warnings;
  // Bytes before the section (or the end) that nothing reaches: what is left
  // of a file cut short inside its section, whose footer went with it.
  const uint64_t scan_end = seg.status == SegStatus::kOk ? s.file_size - seg.bytes : s.file_size;
  // Left out for a damaged section: its size cannot be relied on, and its bytes would be reported
  // a second time as unreachable.
  if (seg.status != SegStatus::kDamaged && s.reach < scan_end) {
    out << "warning: bytes that no table or list reaches: " << scan_end - s.reach << ", from "
        << s.reach
        << (seg.status == SegStatus::kAbsent
                ? " (a file cut short inside its segmentation section, or bytes "
                  "appended?)\n"
                : "\n");
    ++warnings;
  }
  // Warnings alone leave the file "sound" and the exit code at success.
  out << path << ": " << (problems ? "NOT SOUND" : "sound") << " (" << problems << " problems, "
      << warnings << " warnings)\n";
  return problems ? kExitFailed : kExitOk;
}

// ---- info

int RunInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (!ParseArgs(args, {}, "info", &p, err)) return kExitUsage;
  if (p.help) {
    out << kInfoHelp;
    return kExitOk;
  }
  if (p.positional.size() != 1) return UsageError("info", "give exactly one dictionary", err);
  const std::string path = p.positional[0];
  DictFile dict;
  if (!OpenDictionary("info", path, &dict, err)) return kExitUsage;
  DictWalker walker(dict);
  // Runs without a visitor, as info needs only the statistics.
  walker.Walk(nullptr);
  const WalkStats& s = walker.stats();
  // The last entry may begin inside the file and be cut by its end, so the table's size is limited
  // to what follows the 11-byte header. The test against 11 keeps the unsigned subtraction from
  // wrapping round for a shorter file.
  const uint64_t first_bytes = std::min<uint64_t>(s.file_size > 11 ? s.file_size - 11 : 0,
                                                  kFirstEntrySize * s.first_entries);
  out << "file: " << path << "\n"
      << "size: " << s.file_size << " bytes\n";
  PrintHeader(s, out);
  out << "word_total: " << s.word_total << "\n"
      << "first characters: " << s.first_chars << "\n"
      << "pairs: " << s.pairs << "\n"
      << "two-character words: " << s.pair_words << "\n"
      << "pairs with a word list: " << s.list_pairs << "\n"
      << "word lists: " << s.lists << "\n"
      << "words in lists: " << s.list_words << "\n"
      << "words: " << s.pair_words + s.list_words << "\n";
  // Without a list there is no longest one to name, so these lines are left out.
  if (s.lists) {
    out << "longest list: " << s.longest_list << " words ("
        << PairText(&walker, s.longest_list_pair) << ")\n"
        << "longest word: " << s.longest_word << " bytes\n";
  }
  out << "bytes: header 11, first-level table " << first_bytes << ", second-level tables "
      << s.table_bytes << ", word lists " << s.list_bytes << "\n"
      << "segmentation section: " << SectionLine(WalkSegSection(dict, nullptr)) << "\n"
      << "defects: " << s.problems << " problems, " << s.warnings << " warnings";
  if (s.problems || s.warnings) out << " (halvok-dict check lists them)";
  out << "\n";
  return kExitOk;
}

int RunDictTool(int argc, char** argv, std::ostream& out, std::ostream& err) {
  // Without a command the help goes to err with the usage code; when it is asked for, it goes to
  // out with success.
  if (argc < 2) {
    err << kMainHelp;
    return kExitUsage;
  }
  const std::string command = argv[1];
  // argc is at least 2 here, so argv + 2 is a valid start, and a command given alone gets an empty
  // list.
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "build") return RunBuild(args, out, err);
  if (command == "dump") return RunDump(args, out, err);
  if (command == "check") return RunCheck(args, out, err);
  if (command == "info") return RunInfo(args, out, err);
  if (command == "-h" || command == "--help" || command == "help") {
    // "help build" runs the command with --help, so both spellings print the same text. An unknown
    // topic falls through to the main help.
    if (command == "help" && argc > 2) {
      std::vector<std::string> help = {"--help"};
      const std::string what = argv[2];
      if (what == "build") return RunBuild(help, out, err);
      if (what == "dump") return RunDump(help, out, err);
      if (what == "check") return RunCheck(help, out, err);
      if (what == "info") return RunInfo(help, out, err);
    }
    out << kMainHelp;
    return kExitOk;
  }
  if (command == "--version") {
    out << kProgram << " " << kVersion << "\n";
    return kExitOk;
  }
  err << kProgram << ": unknown command '" << command << "'\n" << kMainHelp;
  return kExitUsage;
}

}  // namespace halvok5
