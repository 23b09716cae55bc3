// SPDX-License-Identifier: MIT
#include "seg_section_tool.h"

#include <vector>

#include "text_codec.h"

namespace halvok5 {

bool SegSectionBuilder::Add(std::string_view utf8, uint64_t freq, std::string_view tag) {
  uint32_t first = 0;
  if (utf8.empty() || tag.size() > kSegMaxTagBytes ||
      FindInvalidUtf8(utf8) != std::string_view::npos || utf8.find('\0') != std::string_view::npos)
    return false;
  const size_t n = Utf8CharAt(utf8, 0, &first);
  if (utf8.size() - n > kSegMaxTailBytes) return false;
  size_t chars = 0;
  for (char c : utf8) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (chars > kSegMaxWordChars) return false;
  Entry& e = words_[std::string(utf8)];
  e.freq = freq;
  e.tag.assign(tag.data(), tag.size());
  total_ = freq > UINT64_MAX - total_ ? UINT64_MAX : total_ + freq;
  return true;
}

std::string SegSectionBuilder::Serialize() const {
  std::vector<SegBucket> buckets;
  std::string body, seconds, entries, pool;
  uint32_t second_count = 0;
  auto flush = [&]() {
    if (buckets.empty()) return;
    std::string head;
    PutBig(second_count, 4, &head);
    buckets.back().bytes =
        static_cast<uint32_t>(head.size() + seconds.size() + entries.size() + pool.size());
    body += head + seconds + entries + pool;
    seconds.clear();
    entries.clear();
    pool.clear();
    second_count = 0;
  };
  uint32_t last_second = 0;
  for (const auto& [word, e] : words_) {
    uint32_t first = 0, second = 0;
    const size_t n = Utf8CharAt(word, 0, &first);
    if (buckets.empty() || buckets.back().first != first) {
      flush();
      if (body.size() >= (uint64_t{1} << 31)) return std::string();
      buckets.push_back({first, static_cast<uint32_t>(body.size()), 0, 0});
    }
    const std::string_view tail = std::string_view(word).substr(n);
    if (!tail.empty()) Utf8CharAt(tail, 0, &second);
    if (second_count == 0 || second != last_second) {
      PutBig(second, 4, &seconds);
      PutBig(buckets.back().words, 4, &seconds);
      ++second_count;
      last_second = second;
    }
    PutBig(pool.size(), 4, &entries);
    PutBig(e.freq < kSegMaxFreq ? e.freq : kSegMaxFreq, 6, &entries);
    entries.push_back(static_cast<char>(tail.size()));
    entries.push_back(static_cast<char>(e.tag.size()));
    pool += tail;
    pool += e.tag;
    ++buckets.back().words;
  }
  flush();
  std::string out(kSegMagic, sizeof kSegMagic);
  PutBig(total_, 8, &out);
  PutBig(words_.size(), 4, &out);
  PutBig(buckets.size(), 4, &out);
  for (const SegBucket& b : buckets) {
    PutBig(b.first, 4, &out);
    PutBig(b.offset, 4, &out);
    PutBig(b.bytes, 4, &out);
    PutBig(b.words, 4, &out);
  }
  out += body;
  if (out.size() >= (uint64_t{1} << 31)) return std::string();
  const uint64_t section = out.size();
  out.append(kSegFooterMagic, sizeof kSegFooterMagic);
  PutBig(section, 4, &out);
  PutBig(0, 4, &out);
  return out;
}

SegWalk WalkSegSection(
    const DictFile& dict,
    const std::function<void(std::string_view, uint64_t, std::string_view)>& each) {
  SegWalk walk;
  SegSection section;
  walk.status = section.Open(dict, &walk.problem);
  if (walk.status != SegStatus::kOk) return walk;
  if (!section.ValidateTable(&walk.problem)) {
    walk.status = SegStatus::kDamaged;
    return walk;
  }
  std::vector<uint32_t> firsts;
  for (uint32_t k = 0; k < section.bucket_count(); ++k) firsts.push_back(section.BucketAt(k).first);
  if (!section.Load(dict, firsts)) {
    walk.problem = "a bucket of the segmentation section does not match its table entry";
    walk.status = SegStatus::kDamaged;
    return walk;
  }
  uint8_t footer[kSegFooterSize];
  dict.Read(dict.size() - kSegFooterSize, sizeof footer, footer);
  walk.bytes = kSegFooterSize + GetBig(footer + 8, 4);
  walk.total = section.total();
  walk.words = section.words();
  walk.characters = firsts.size();
  std::string word;
  for (uint32_t cp : firsts) {
    BucketView b;
    section.BucketOf(cp, &b);
    if (!ValidateBucket(b, &walk.problem)) {
      walk.status = SegStatus::kDamaged;
      return walk;
    }
    word.clear();
    AppendUtf8(cp, &word);
    const size_t n = word.size();
    for (uint32_t j = 0; j < b.words(); ++j) {
      std::string_view tail, tag;
      b.Tail(j, &tail);
      b.Tag(j, &tag);
      word.resize(n);
      word.append(tail.data(), tail.size());
      if (word.size() > walk.longest_word) walk.longest_word = word.size();
      if (b.Freq(j) == 0) ++walk.zero_freq;
      if (each) each(word, b.Freq(j), tag);
    }
  }
  return walk;
}

}  // namespace halvok5
