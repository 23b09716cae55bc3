// SPDX-License-Identifier: MIT
#include "cached_cut.h"

#include <cstdint>
#include <string>
#include <vector>

#include "budget.h"

namespace halvok5 {

std::shared_ptr<const CachedSection> CachedSection::Build(const DictFile& dict, size_t limit,
                                                          size_t* kept_bytes) {
  if (limit < sizeof(CachedSection)) return nullptr;
  CallBudget budget(limit - sizeof(CachedSection), BudgetUse::kKept);
  try {
    std::shared_ptr<CachedSection> s = KeptEntry(new CachedSection);
    std::string why;
    // A table that keeps to its layout (its characters strictly ascending)
    // is checked before anything is read: Load then checks the head of every
    // record, so a cut over the kept records reads the same bytes, and
    // answers the same, as a cut that loads only its text's records.
    if (s->section_.Open(dict, &why) != SegStatus::kOk || !s->section_.ValidateTable(&why))
      return nullptr;
    const uint32_t count = s->section_.bucket_count();
    // The list of first characters is the build's own memory too.
    if (!CallBudget::Fits(size_t{count} * sizeof(uint32_t))) return nullptr;
    std::vector<uint32_t> firsts(count);
    for (uint32_t k = 0; k < count; ++k) firsts[k] = s->section_.BucketAt(k).first;
    if (!s->section_.Load(dict, firsts)) return nullptr;
    // Lookups that do not fit as well leave the records to their searches.
    try {
      s->section_.BuildLookups();
    } catch (const MemoryLimitExceeded&) {
    }
    s->usable_ = true;
    *kept_bytes = budget.used() + sizeof(CachedSection);
    return s;
  } catch (const MemoryLimitExceeded&) {
    return nullptr;
  }
}

std::shared_ptr<const CachedSection> CachedSection::Unusable() {
  CallBudget own;  // its empty arrays are not the call's memory either
  return KeptEntry<const CachedSection>(new CachedSection);
}

std::shared_ptr<const CachedSection> SectionFromCache(DictCache& cache, const char* path,
                                                      const DictFile& dict) {
  FileStamp stamp;
  if (!dict.Stamp(&stamp)) return nullptr;
  std::string made;
  const std::string_view key = CacheKeyView(path, &made);
  // The entries of this kind are CachedSection (its only type).
  auto entry =
      std::static_pointer_cast<const CachedSection>(cache.Find(key, stamp, CacheKind::kSection));
  if (!entry) {
    if (stamp.size != dict.size() || MayChangeUnseen(stamp, cache.Now())) return nullptr;
    size_t kept = 0;
    entry = CachedSection::Build(dict, cache.limit(), &kept);
    FileStamp after;
    if (!StampOf(dict.descriptor(), &after) || after != stamp) return nullptr;
    if (!entry) {
      entry = CachedSection::Unusable();
      kept = sizeof(CachedSection);
    }
    cache.Put(std::string(key), stamp, entry, kept + key.size(), CacheKind::kSection);
  }
  return entry->usable() ? entry : nullptr;
}

std::shared_ptr<const CachedSection> KeptSectionAt(DictCache& cache, const char* path) {
  FileStamp seen;
  if (!StampOfPath(path, &seen)) return nullptr;
  std::string made;
  return std::static_pointer_cast<const CachedSection>(
      cache.FindIfCurrent(CacheKeyView(path, &made), seen, CacheKind::kSection));
}

}  // namespace halvok5
