// SPDX-License-Identifier: MIT
#include "dict_help.h"

namespace halvok5 {

// Holds the usage texts of halvok-dict as plain constants: one for the whole tool, which repeats
// the synopsis of the subcommands, and one for each subcommand. Adjacent literals join into one
// string, so a line ends only where \n is written; the build synopsis runs on into INPUT for that
// reason. The texts restate order names, defaults and exit codes that are set in code, and the
// compiler does not compare them, so a change to an option has to be carried over by hand.
const char kMainHelp[] =
    "usage: halvok-dict COMMAND [options] ...\n"
    "Builds and inspects the dictionary files of halvok_fenci() and halvok_cut().\n"
    "\n"
    "commands:\n"
    "  build [--format jieba|plain] [--encoding utf-8|gbk] [--order ORDER] [--no-section] -o OUT "
    "INPUT...\n"
    "                 compile word lists into a dictionary\n"
    "  dump [-o OUT] [--section] DICT\n"
    "                 write a dictionary's words back as a word list\n"
    "  check DICT            report what the reader sees; exit 0 only for a sound file\n"
    "  info DICT             counts and sizes\n"
    "\n"
    "halvok-dict COMMAND --help describes each command.\n";

// The tables and the section treat a repeated word differently. Given with frequency 5 and then 3,
// DictCompiler::Add keeps 5 for ranking, while the section as described here records 3 and adds 8
// to the total. The ORDER names must match ListOrderName, and the tie rule is the one in Before;
// input order has no ties, since it compares only the order of first addition.
const char kBuildHelp[] =
    "usage: halvok-dict build [options] -o OUT INPUT...\n"
    "Compiles word lists into a dictionary: the tables that halvok_fenci() reads,\n"
    "then the segmentation section that halvok_cut() reads. OUT is written through\n"
    "a temporary file and a rename, so a reader sees either the old file or the\n"
    "whole new one.\n"
    "\n"
    "  -o, --output OUT       the dictionary to write\n"
    "  --format jieba|plain   jieba (default): \"word [freq [tag]]\" lines;\n"
    "                         plain: one word per line\n"
    "  --encoding utf-8|gbk   encoding of the inputs (default utf-8)\n"
    "  --order ORDER          order of the words inside each word list, which is\n"
    "                         the order they appear in results:\n"
    "                           longest   longer words first (default)\n"
    "                           shortest  shorter words first\n"
    "                           freq      more frequent words first\n"
    "                           input     as first met in the inputs\n"
    "                         ties go to the more frequent, then the first met\n"
    "  --no-section           leave out the segmentation section, which holds every\n"
    "                         input word (single characters and words the tables\n"
    "                         cannot hold too) with its frequency (1 when the line\n"
    "                         gives none) and tag; a word given twice keeps its\n"
    "                         last line, every line adds to the total. Without it\n"
    "                         the file serves halvok_fenci() only\n"
    "  --section              write the section (the default)\n"
    "  --show N               skipped words shown per reason (default 3)\n"
    "  -q, --quiet            print only errors\n"
    "\n"
    "INPUT - reads standard input. Blank lines and lines starting with # are\n"
    "ignored; a word given twice is kept once. Words the tables cannot hold are\n"
    "skipped there (the section keeps those it can) and counted by reason: bad\n"
    "input encoding, not in GBK, a GBK byte 0x7C or 0x3F, a space or control\n"
    "byte, over 39 bytes, no two adjacent double-byte characters.\n";

// The round trip works because a dump lists words in stored order, which becomes their seq when
// they are added again, and input order sorts by seq alone. The default order also works for a
// default-built file: dumped words carry no frequency, so words of equal length tie and keep their
// dumped order. A file built with shortest would have its lists rearranged by the default order.
const char kDumpHelp[] =
    "usage: halvok-dict dump [options] DICT\n"
    "Writes the words a text can reach in DICT as a word list, one per line:\n"
    "for each pair in table order its two-character word, then its list.\n"
    "\"halvok-dict build --no-section --order input\" of the dump gives the same\n"
    "tables and lists back; for a file built with the default order the default\n"
    "order does too. The words, frequencies and tags of the segmentation section\n"
    "come back with --section.\n"
    "\n"
    "  -o, --output OUT       write OUT (atomically) instead of standard output\n"
    "  --encoding utf-8|gbk   encoding of the output (default utf-8)\n"
    "  --pairs                a comment line \"# XY\" before the words of each pair\n"
    "  --section              write the segmentation section instead, as jieba's\n"
    "                         \"word freq tag\" lines in byte order (UTF-8 only)\n"
    "\n"
    "A word that a rebuild would place elsewhere or skip is preceded by a\n"
    "comment saying so.\n";

// The statuses are kExitOk, kExitFailed and kExitUsage, so a script can tell a defective file from
// one that could not be read. The limit of 39 bytes is the one build applies when it skips words;
// it leaves room for 19 double-byte characters and one single byte. DictCompiler::Model keys its
// map by pair, so it does not itself produce a character listed twice.
const char kCheckHelp[] =
    "usage: halvok-dict check [--show N] DICT\n"
    "Walks DICT with the reader's own rules and reports what it would see: the\n"
    "header, word_total, tables that run past the end of the file, characters\n"
    "listed twice (the later entry is never reached), word lists without a\n"
    "terminating 0 byte or with a word over 39 bytes (the rest is lost), offsets\n"
    "of 2^31 or more, and lesser oddities as warnings. The segmentation section\n"
    "(which build writes unless --no-section) is checked whole: its table, every\n"
    "bucket, every word.\n"
    "\n"
    "  --show N   instances shown per kind of defect (default 5)\n"
    "\n"
    "Exit status: 0 sound (warnings allowed), 1 problems found, 2 unreadable.\n";

// Reachable is narrower than stored: an entry hidden behind an earlier one for the same character
// does not count, so the figures can be lower than the number of entries in the file.
const char kInfoHelp[] =
    "usage: halvok-dict info DICT\n"
    "Prints the counts and sizes of what a text can reach in DICT, and of its\n"
    "segmentation section.\n";

}  // namespace halvok5
