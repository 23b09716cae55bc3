// SPDX-License-Identifier: MIT
// Writes the hostile inputs of the benchmarks, each with its control of the
// same size, as bench/hostile.php asks for them:
//   pairs  --chars=FILE --units=N --text=OUT [--random]
//       N distinct pairs of the characters in FILE (2-byte GBK codes), each
//       followed by a space. Flooding: pairs whose old mixed hash has its low
//       20 bits in the smallest window that holds N of them, so they fill a
//       few neighbouring slots of a linearly probed table of any size up to
//       2^20. --random: N distinct random pairs of the same characters.
//   words  --count=N --dict=OUT --text=OUT [--random]
//       one word list (under zhong guo) of N distinct 39-byte words with one
//       old word hash, built from short solutions found by lattice reduction;
//       --random: N random 39-byte words. The text is zhong guo.
//   runs   --units=N --run=BYTES --byte=C --dict=OUT --text=OUT
//       N pairs in the text, each with a word list that starts at its own place
//       inside one run of BYTES bytes C ('?' and '|' flood, any other byte is
//       the control), followed by one word.
//   shared --firsts=F --dict=OUT --text=OUT [--control]
//       F first-level entries all naming one second-level table of 65535
//       entries (keys ascending but the last, none the text's second
//       character), and a text of F distinct first characters. --control:
//       each entry names a sorted table of its own of 65535 / F characters.
//   alist  --bytes=N --dict=OUT --text=OUT
//       one list of "a|" repeated to N bytes; the text is zhong guo a.
//   randwords --count=N --text_bytes=T --dict=OUT --text=OUT
//       one list of N random 39-byte words; the text is zhong guo and random
//       characters, T bytes.
// Valid dictionaries come from the project's writer; the shared table is the
// writer's output with its first-level entries rewritten in place. The output
// is the same on every run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dict_writer.h"
#include "dictionary.h"
#include "lattice.h"
#include "old_hashes.h"

namespace halvok5 {
namespace bench {
namespace {

// GBK zhong guo ("China"): the pair the one-list dictionaries hang on.
const std::string kZhongGuo = "\xD6\xD0\xB9\xFA";
constexpr uint16_t kZhong = 0xD6D0;
constexpr uint16_t kGuo = 0xB9FA;
constexpr size_t kWordBytes = 39;
// Bytes of the colliding and random words after their first pair: 0x81..0xFE,
// so never a separator, a 0 or ASCII.
constexpr int kLowByte = 0x81, kHighByte = 0xFE, kMidByte = 0xC0;
constexpr int kFloodBits = 20;
constexpr size_t kSharedEntries = 65535;

using Flags = std::map<std::string, std::string>;

[[noreturn]] void Die(const std::string& msg) {
  std::fprintf(stderr, "hostile_gen: %s\n", msg.c_str());
  std::exit(1);
}

std::string Flag(const Flags& f, const std::string& name) {
  auto it = f.find(name);
  if (it == f.end()) Die("--" + name + " is required");
  return it->second;
}

size_t Number(const Flags& f, const std::string& name) {
  return static_cast<size_t>(std::strtoull(Flag(f, name).c_str(), nullptr, 10));
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Die("cannot write " + path);
}

void WriteDict(const std::string& path, const DictModel& model) {
  std::string bytes = SerializeDictionary(model);
  if (bytes.empty()) Die("the dictionary for " + path + " does not fit the format");
  WriteFile(path, bytes);
}

void AppendChar(std::string* s, uint16_t c) {
  s->push_back(static_cast<char>(c >> 8));
  s->push_back(static_cast<char>(c & 0xFF));
}

// GB2312's Han characters (leads 0xB0..0xF7, trails 0xA1..0xFE) as GBK codes.
std::vector<uint16_t> HanCharacters() {
  std::vector<uint16_t> out;
  for (int lead = 0xB0; lead <= 0xF7; ++lead)
    for (int trail = 0xA1; trail <= 0xFE; ++trail)
      out.push_back(static_cast<uint16_t>(lead << 8 | trail));
  return out;
}

// A model of one pair, zhong guo, whose word list holds these words.
DictModel OneListModel(const std::vector<std::string>& words) {
  DictModel model;
  model.lists.push_back(EncodeWordList(words));
  model.firsts.push_back(DictFirst{kZhong, {DictPair{kGuo, 1, 0, false, 0}}});
  return model;
}

std::string RandomWord(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> byte(kLowByte, kHighByte);
  std::string w = kZhongGuo;
  while (w.size() < kWordBytes) w.push_back(static_cast<char>(byte(rng)));
  return w;
}

std::vector<std::string> RandomWords(size_t count, std::mt19937_64& rng) {
  std::set<std::string> seen;
  std::vector<std::string> words;
  while (words.size() < count) {
    std::string w = RandomWord(rng);
    if (seen.insert(w).second) words.push_back(w);
  }
  return words;
}

// count distinct 39-byte words that start with zhong guo and share one old
// word hash: a middle word plus small sums of short kernel vectors.
std::vector<std::string> CollidingWords(size_t count, std::mt19937_64& rng) {
  const size_t free = kWordBytes - kZhongGuo.size();
  std::vector<uint64_t> weight(free);
  uint64_t w = 1;  // byte i of the word weighs kOldWordBase^(38 - i)
  for (size_t i = free; i-- > 0;) weight[i] = w, w *= kOldWordBase;
  std::vector<IntRow> basis = ShortKernelBasis(weight);
  if (basis.size() < 8) Die("lattice reduction gave too few solutions");
  std::string base = kZhongGuo + std::string(free, static_cast<char>(kMidByte));
  const uint64_t hash = OldWordHash(reinterpret_cast<const uint8_t*>(base.data()), base.size());
  std::set<std::string> seen;
  std::vector<std::string> words;
  std::uniform_int_distribution<size_t> pick(0, basis.size() - 1), terms(1, 6);
  std::vector<int64_t> d(free);
  for (size_t tries = 0; words.size() < count; ++tries) {
    if (tries > count * 1000 + 100000) Die("too few colliding words in the byte range");
    std::fill(d.begin(), d.end(), 0);
    for (size_t t = terms(rng); t > 0; --t) {
      const IntRow& v = basis[pick(rng)];
      int sign = rng() & 1 ? 1 : -1;
      for (size_t i = 0; i < free; ++i) d[i] += sign * v[i];
    }
    std::string word = kZhongGuo;
    bool fits = true;
    for (size_t i = 0; i < free && fits; ++i) {
      int64_t b = kMidByte + d[i];
      fits = b >= kLowByte && b <= kHighByte;
      word.push_back(static_cast<char>(b));
    }
    if (!fits || !seen.insert(word).second) continue;
    if (OldWordHash(reinterpret_cast<const uint8_t*>(word.data()), word.size()) != hash)
      Die("internal: a lattice word does not collide");
    words.push_back(word);
  }
  return words;
}

int Pairs(const Flags& f) {
  std::ifstream in(Flag(f, "chars"), std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> chars;
  for (size_t i = 0; i + 1 < raw.size(); i += 2)
    chars.push_back(static_cast<uint8_t>(raw[i]) << 8 | static_cast<uint8_t>(raw[i + 1]));
  if (chars.size() < 64) Die("--chars names fewer than 64 characters");
  const size_t units = Number(f, "units");
  std::mt19937_64 rng(9);
  std::vector<uint32_t> keys;
  if (f.count("random")) {
    std::set<uint32_t> seen;
    std::uniform_int_distribution<size_t> pick(0, chars.size() - 1);
    while (keys.size() < units) {
      uint32_t key = chars[pick(rng)] << 16 | chars[pick(rng)];
      if (seen.insert(key).second) keys.push_back(key);
    }
  } else {
    // Brute force over all pairs, as an attacker would: keep those whose slot
    // in a table of 2^kFloodBits falls in the lowest window, widening it
    // until it holds enough.
    const uint64_t mask = (uint64_t{1} << kFloodBits) - 1;
    for (uint64_t window = 256;; window *= 2) {
      std::vector<uint64_t> found;  // slot << 32 | key
      for (uint32_t a : chars)
        for (uint32_t b : chars) {
          uint32_t key = a << 16 | b;
          uint64_t slot = OldMixBits(key) & mask;
          if (slot < window) found.push_back(slot << 32 | key);
        }
      if (found.size() < units && window <= mask) continue;
      if (found.size() < units) Die("not enough colliding pairs among these characters");
      std::sort(found.begin(), found.end());
      for (size_t k = 0; k < units; ++k) keys.push_back(static_cast<uint32_t>(found[k]));
      std::shuffle(keys.begin(), keys.end(), rng);
      std::fprintf(stderr, "hostile_gen: %zu pairs in %llu slots of 2^%d\n", units,
                   static_cast<unsigned long long>((found[units - 1] >> 32) + 1), kFloodBits);
      break;
    }
  }
  std::string text;
  for (uint32_t key : keys) {
    AppendChar(&text, static_cast<uint16_t>(key >> 16));
    AppendChar(&text, static_cast<uint16_t>(key));
    text.push_back(' ');
  }
  WriteFile(Flag(f, "text"), text);
  return 0;
}

int Words(const Flags& f) {
  std::mt19937_64 rng(7);
  const size_t count = Number(f, "count");
  std::vector<std::string> words =
      f.count("random") ? RandomWords(count, rng) : CollidingWords(count, rng);
  WriteDict(Flag(f, "dict"), OneListModel(words));
  WriteFile(Flag(f, "text"), kZhongGuo);
  return 0;
}

int Runs(const Flags& f) {
  const size_t units = Number(f, "units"), run = Number(f, "run");
  const std::string byte = Flag(f, "byte");
  if (byte.size() != 1 || byte[0] == 0 || run < units)
    Die("--byte must be one byte and --run >= --units");
  std::vector<uint16_t> han = HanCharacters();
  const size_t seconds = 64, firsts = (units + seconds - 1) / seconds;
  if (firsts + seconds > han.size()) Die("--units is too large");
  DictModel model;
  std::string text;
  size_t pairs = 0;
  for (size_t a = 0; a < firsts; ++a) {
    DictFirst first{han[a], {}};
    for (size_t b = 0; b < seconds && pairs < units; ++b, ++pairs) {
      first.pairs.push_back(DictPair{han[firsts + b], 0, kNoList, true, 0});
      AppendChar(&text, han[a]);
      AppendChar(&text, han[firsts + b]);
      text.push_back(' ');
    }
    model.firsts.push_back(first);
  }
  // The list follows the tables: spread the pairs' offsets over its run.
  const uint64_t list_at = kFirstTableOffset + kFirstEntrySize * firsts + kSecondEntrySize * units;
  size_t k = 0;
  for (DictFirst& first : model.firsts)
    for (DictPair& p : first.pairs)
      p.raw_offset = static_cast<uint32_t>(list_at + k++ * (run / units));
  model.lists.push_back(std::string(run, byte[0]) + kZhongGuo + "\xC8\xCB|");  // zhong guo ren
  std::string bytes = SerializeDictionary(model);
  if (bytes.size() < list_at + run || bytes[list_at] != byte[0])
    Die("internal: the run is misplaced");
  WriteFile(Flag(f, "dict"), bytes);
  WriteFile(Flag(f, "text"), text);
  return 0;
}

void PutBigEndian(std::string* s, size_t at, uint64_t v, int bytes) {
  for (int k = bytes - 1; k >= 0; --k, v >>= 8) (*s)[at + k] = static_cast<char>(v & 0xFF);
}

int Shared(const Flags& f) {
  const size_t firsts = Number(f, "firsts");
  const bool control = f.count("control") > 0;
  // First characters: every lead byte from 0x80 with every nonzero trail
  // byte, 32640 of them, in ascending order.
  std::vector<uint16_t> chars;
  for (int lead = 0x80; lead <= 0xFF; ++lead)
    for (int trail = 0x01; trail <= 0xFF; ++trail)
      chars.push_back(static_cast<uint16_t>(lead << 8 | trail));
  if (firsts < 1 || firsts > chars.size()) Die("--firsts must be 1..32640");
  const uint16_t second = kGuo;  // the text's second character, in no table
  std::vector<uint16_t> keys;    // the second-level keys, ascending, without it
  for (uint32_t k = 1; keys.size() < kSharedEntries - 1; ++k)
    if (k != second) keys.push_back(static_cast<uint16_t>(k));
  keys.push_back(0);                // the last out of order, so the table is not sorted
  std::vector<uint16_t> reachable;  // the control's keys: characters, ascending, without it
  for (uint16_t c : chars)
    if (c != second) reachable.push_back(c);
  DictModel model;
  const size_t per_first = control ? std::min(kSharedEntries / firsts, reachable.size()) : 0;
  for (size_t a = 0; a < firsts; ++a) {
    DictFirst first{chars[a], {}};
    size_t n = control ? per_first : (a == 0 ? kSharedEntries : 0);
    for (size_t j = 0; j < n; ++j)
      first.pairs.push_back(DictPair{control ? reachable[j] : keys[j], 0, kNoList, false, 0});
    model.firsts.push_back(first);
  }
  std::string bytes = SerializeDictionary(model);
  if (bytes.empty()) Die("the shared table does not fit the format");
  if (!control) {
    // Entry k: +1 the table's offset (4 bytes), +6 its number of entries (2).
    const uint64_t table = kFirstTableOffset + kFirstEntrySize * firsts;
    for (size_t a = 0; a < firsts; ++a) {
      size_t at = kFirstTableOffset + kFirstEntrySize * a;
      PutBigEndian(&bytes, at + 1, table, 4);
      PutBigEndian(&bytes, at + 6, kSharedEntries, 2);
    }
  }
  std::string text;
  for (size_t a = 0; a < firsts; ++a) {
    AppendChar(&text, chars[a]);
    AppendChar(&text, second);
    text.push_back(' ');
  }
  WriteFile(Flag(f, "dict"), bytes);
  WriteFile(Flag(f, "text"), text);
  return 0;
}

int AList(const Flags& f) {
  const size_t bytes = Number(f, "bytes");
  std::string list;
  list.reserve(bytes);
  while (list.size() + 2 <= bytes) list += "a|";
  DictModel model;
  model.lists.push_back(list);
  model.firsts.push_back(DictFirst{kZhong, {DictPair{kGuo, 1, 0, false, 0}}});
  WriteDict(Flag(f, "dict"), model);
  WriteFile(Flag(f, "text"), kZhongGuo + "a");
  return 0;
}

int RandWords(const Flags& f) {
  std::mt19937_64 rng(5);
  WriteDict(Flag(f, "dict"), OneListModel(RandomWords(Number(f, "count"), rng)));
  std::vector<uint16_t> han = HanCharacters();
  std::uniform_int_distribution<size_t> pick(0, han.size() - 1);
  std::string text = kZhongGuo;
  const size_t target = Number(f, "text_bytes");
  while (text.size() + 2 <= target) AppendChar(&text, han[pick(rng)]);
  WriteFile(Flag(f, "text"), text);
  return 0;
}

}  // namespace
}  // namespace bench
}  // namespace halvok5

int main(int argc, char** argv) {
  using namespace halvok5::bench;
  if (argc < 2) Die("usage: hostile_gen pairs|words|runs|shared|alist|randwords --flag=value...");
  Flags flags;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--", 0) != 0) Die("unexpected argument " + a);
    size_t eq = a.find('=');
    flags[a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2)] =
        eq == std::string::npos ? "" : a.substr(eq + 1);
  }
  const std::string cmd = argv[1];
  if (cmd == "pairs") return Pairs(flags);
  if (cmd == "words") return Words(flags);
  if (cmd == "runs") return Runs(flags);
  if (cmd == "shared") return Shared(flags);
  if (cmd == "alist") return AList(flags);
  if (cmd == "randwords") return RandWords(flags);
  Die("unknown command " + cmd);
}
