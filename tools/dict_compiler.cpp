// SPDX-License-Identifier: MIT
#include "dict_compiler.h"

#include <algorithm>
#include <map>
#include <vector>

namespace halvok5 {
namespace {

// Collects distinct words in a hash map and turns them into a sorted two-level table model. Add
// filters and merges words into words_; Model groups them by a four-byte pair key, then walks the
// groups in key order to emit the table entries and encoded lists. Entry borrows its string from a
// key of words_, so it must not outlive the Model call that made it.
struct Entry {
  const std::string* gbk;
  uint64_t freq;
  uint32_t seq;
};

struct PairData {
  bool flag = false;
  std::vector<Entry> list;
};

// Strict weak order of a list's words; total because seq is unique.
bool Before(ListOrder order, const Entry& a, const Entry& b) {
  switch (order) {
    case ListOrder::kLongest:
      if (a.gbk->size() != b.gbk->size()) return a.gbk->size() > b.gbk->size();
      break;
    case ListOrder::kShortest:
      if (a.gbk->size() != b.gbk->size()) return a.gbk->size() < b.gbk->size();
      break;
    case ListOrder::kFreq:
      break;
    case ListOrder::kInput:
      return a.seq < b.seq;
  }
  // Equal lengths fall through to here. The seq tie-break matters because std::sort is not stable
  // and the words arrive in hash map order.
  if (a.freq != b.freq) return a.freq > b.freq;
  return a.seq < b.seq;
}

}  // namespace

bool ParseListOrder(std::string_view name, ListOrder* order) {
  // A new ListOrder value must be added to this list too, or its name is rejected.
  for (ListOrder o :
       {ListOrder::kLongest, ListOrder::kShortest, ListOrder::kFreq, ListOrder::kInput}) {
    if (name == ListOrderName(o)) {
      *order = o;
      return true;
    }
  }
  return false;
}

const char* ListOrderName(ListOrder order) {
  switch (order) {
    case ListOrder::kLongest:
      return "longest";
    case ListOrder::kShortest:
      return "shortest";
    case ListOrder::kFreq:
      return "freq";
    case ListOrder::kInput:
      return "input";
  }
  return "?";
}

DictCompiler::Added DictCompiler::Add(std::string_view gbk, uint64_t freq, SkipReason* reason) {
  if (!CanHold(gbk, reason)) return Added::kSkipped;
  auto it = words_.find(std::string(gbk));
  if (it != words_.end()) {
    // Only the frequency changes; seq stays, so a repeated word keeps its first place under
    // kInput.
    it->second.freq = std::max(it->second.freq, freq);
    return Added::kMerged;
  }
  // The size is read before the insertion, so the first word gets seq 0; merged and skipped words
  // use up no number.
  words_.emplace(std::string(gbk), WordInfo{freq, static_cast<uint32_t>(words_.size())});
  return Added::kNew;
}

DictModel DictCompiler::Model(ListOrder order, DictShape* shape) const {
  // Keyed by the four bytes of the pair, so the map's order is the order of
  // first characters and, within each, of second characters.
  std::map<uint32_t, PairData> pairs;
  for (const auto& w : words_) {
    const std::string& gbk = w.first;
    if (IsPairWord(gbk)) {
      pairs[PairKeyAt(gbk.data())].flag = true;
      continue;
    }
    // Relies on Add having let in only words that contain a pair, as the offset is used unchecked.
    size_t at = FirstPairOffset(gbk);
    pairs[PairKeyAt(gbk.data() + at)].list.push_back(Entry{&gbk, w.second.freq, w.second.seq});
  }

  DictModel model;
  DictShape s;
  std::vector<std::string> words;
  for (auto& p : pairs) {
    uint16_t first = static_cast<uint16_t>(p.first >> 16);
    // Sorted keys put equal first characters side by side, so comparing with the last entry is
    // enough: 0xB0A1B0A2 and 0xB0A1C4E3 share the entry 0xB0A1.
    if (model.firsts.empty() || model.firsts.back().first != first) {
      model.firsts.emplace_back();
      model.firsts.back().first = first;
    }
    DictPair dp;
    dp.second = static_cast<uint16_t>(p.first & 0xFFFF);
    dp.flag = p.second.flag ? 1 : 0;
    std::vector<Entry>& list = p.second.list;
    if (!list.empty()) {
      std::sort(list.begin(), list.end(),
                [order](const Entry& a, const Entry& b) { return Before(order, a, b); });
      words.clear();
      for (const Entry& e : list) words.push_back(*e.gbk);
      // Taken before the push_back, so it is the index of the list about to be appended.
      dp.list = static_cast<int32_t>(model.lists.size());
      model.lists.push_back(EncodeWordList(words));
      ++s.lists;
      s.list_words += list.size();
    }
    if (dp.flag) ++s.pair_words;
    ++s.pairs;
    model.firsts.back().pairs.push_back(dp);
  }
  s.first_chars = model.firsts.size();
  if (shape) *shape = s;
  return model;
}

}  // namespace halvok5
