// SPDX-License-Identifier: MIT
#include "compare.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "dictionary.h"
#include "reference_segmenter.h"
#include "segmenter.h"

namespace halvok5 {
namespace testgen {
namespace {

// Runs one dictionary and text through the product or the reference and explains where two results
// part. The in-memory path hands the dictionary bytes straight to DictFile, while the two file
// paths first write them to the given path and reopen it. Results come back as plain byte strings,
// so a caller compares them with != and passes a differing pair to DescribeDifference.
void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return;
  std::fwrite(bytes.data(), 1, bytes.size(), fp);
  std::fclose(fp);
}

}  // namespace

std::string ProductResult(const std::string& dict, const std::string& text, bool oneword) {
  DictFile f;
  f.OpenBytes(std::vector<uint8_t>(dict.begin(), dict.end()));
  return Segment(text.data(), text.size(), f, oneword);
}

std::string ProductFileResult(const std::string& path, const std::string& dict,
                              const std::string& text, bool oneword) {
  WriteFile(path, dict);
  DictFile f;
  if (!f.Open(path.c_str())) return "<cannot open>";
  return Segment(text.data(), text.size(), f, oneword, ReadMode::kTables);
}

std::string ReferenceResult(const std::string& path, const std::string& dict,
                            const std::string& text, bool oneword) {
  WriteFile(path, dict);
  std::string out;
  if (!reference::SegmentFile(text, path.c_str(), oneword, &out)) return "<cannot open>";
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: byte 0xB0 must give the indexes 11 and 0, where a signed char could
  // give a negative one.
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

std::string DescribeDifference(const std::string& want, const std::string& got) {
  // If one result is a prefix of the other, this stops at the shorter one's length.
  size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  std::ostringstream os;
  os << "results part at byte " << at << " (reference " << want.size() << " bytes, product "
     << got.size() << " bytes)\n";
  // Starts up to 24 bytes before the split, so a split at byte 100 shows bytes 76 to 135 of both.
  // The start never exceeds either length, which substr requires.
  size_t from = at > 24 ? at - 24 : 0;
  os << "  reference: ..." << Hex(want.substr(from, 60)) << "\n";
  os << "  product:   ..." << Hex(got.substr(from, 60)) << "\n";
  return os.str();
}

}  // namespace testgen
}  // namespace halvok5
