// SPDX-License-Identifier: MIT
#include "seg_section_tool.h"

#include <vector>

#include "text_codec.h"

namespace halvok5 {

bool SegSectionBuilder::Add(std::string_view utf8, uint64_t freq, std::string_view tag) {
  if (utf8.empty() || utf8.size() > kSegMaxWordBytes || tag.size() > kSegMaxTagBytes ||
      FindInvalidUtf8(utf8) != std::string_view::npos)
    return false;
  Entry& e = words_[std::string(utf8)];
  e.freq = freq;
  e.tag.assign(tag.data(), tag.size());
  total_ = freq > UINT64_MAX - total_ ? UINT64_MAX : total_ + freq;
  return true;
}

std::string SegSectionBuilder::Serialize() const {
  std::vector<SegBucket> buckets;
  std::string records;
  for (const auto& [word, e] : words_) {
    uint32_t first = 0;
    Utf8CharAt(word, 0, &first);
    if (buckets.empty() || buckets.back().first != first)
      buckets.push_back({first, static_cast<uint32_t>(records.size()), 0, 0});
    const size_t at = records.size();
    records.push_back(static_cast<char>(word.size()));
    records.push_back(static_cast<char>(e.tag.size()));
    PutVarint(e.freq, &records);
    records += word;
    records += e.tag;
    buckets.back().bytes += static_cast<uint32_t>(records.size() - at);
    ++buckets.back().words;
    if (records.size() >= (uint64_t{1} << 31)) return std::string();
  }
  std::string out(kSegMagic, sizeof kSegMagic);
  PutBig64(total_, &out);
  PutBig32(static_cast<uint32_t>(words_.size()), &out);
  PutBig32(static_cast<uint32_t>(buckets.size()), &out);
  for (const SegBucket& b : buckets) {
    PutBig32(b.first, &out);
    PutBig32(b.offset, &out);
    PutBig32(b.bytes, &out);
    PutBig32(b.words, &out);
  }
  out += records;
  if (out.size() >= (uint64_t{1} << 31)) return std::string();
  const uint32_t section = static_cast<uint32_t>(out.size());
  out.append(kSegFooterMagic, sizeof kSegFooterMagic);
  PutBig32(section, &out);
  PutBig32(0, &out);
  return out;
}

SegWalk WalkSegSection(const DictFile& dict,
                       const std::function<void(std::string_view, uint64_t, std::string_view)>& each) {
  SegWalk walk;
  SegSection section;
  walk.status = section.Open(dict, &walk.problem);
  if (walk.status != SegStatus::kOk) return walk;
  std::vector<uint32_t> firsts;
  for (const SegBucket& b : section.buckets()) firsts.push_back(b.first);
  walk.status = section.Load(dict, firsts, &walk.problem);
  if (walk.status != SegStatus::kOk) return walk;
  uint8_t footer[kSegFooterSize];
  dict.Read(dict.size() - kSegFooterSize, sizeof footer, footer);
  walk.bytes = kSegFooterSize + GetBig32(footer + 8);
  walk.total = section.total();
  walk.words = section.words();
  walk.characters = firsts.size();
  for (uint32_t cp : firsts) {
    SegSection::Span s = section.WordsOf(cp);
    for (const SegWord* w = s.begin; w != s.end; ++w) {
      if (w->word_len > walk.longest_word) walk.longest_word = w->word_len;
      if (w->freq == 0) ++walk.zero_freq;
      if (each)
        each(std::string_view(reinterpret_cast<const char*>(w->word), w->word_len), w->freq,
             std::string_view(reinterpret_cast<const char*>(w->tag), w->tag_len));
    }
  }
  return walk;
}

}  // namespace halvok5
