// SPDX-License-Identifier: MIT
// The segmentation section of one version of a dictionary file, kept in the
// dictionary cache (its entries of kind CacheKind::kSection) for halvok_cut.
//
// Built once per version: SegSection::Open, then Load with every first
// character of its bucket table, so every bucket is in memory (one read of the
// buckets, or one per run of them) and the section is never read again while
// the file keeps its stamp. Cost: linear in the section, plus t log t for the
// t entries of its table. A section that is absent, damaged anywhere, or
// larger than the cache's limit is kept only as a mark that says so; calls on
// such a file read the section as without the cache, so they answer, and
// fail, exactly as they do there.
#ifndef HALVOK5_CACHED_CUT_H_
#define HALVOK5_CACHED_CUT_H_

#include <cstddef>
#include <memory>

#include "dict_cache.h"
#include "dictionary.h"
#include "seg_section.h"

namespace halvok5 {

class CachedSection : public CacheItem {
 public:
  // Reads the whole section of dict with at most limit bytes of memory,
  // counted on a budget of its own, never the calling thread's. nullptr when
  // the section is absent, any part of it breaks the layout that Open or Load
  // check, or it takes more; *kept_bytes is the memory the result keeps. The
  // result is freed outside any call's budget, on whichever thread drops it
  // last.
  static std::shared_ptr<const CachedSection> Build(const DictFile& dict, size_t limit,
                                                    size_t* kept_bytes);

  // The mark for a file whose section cannot be kept.
  static std::shared_ptr<const CachedSection> Unusable();

  bool usable() const { return usable_; }
  // Every bucket loaded; never changed, so any number of threads may read it.
  // REQUIRES: usable().
  const SegSection& section() const { return section_; }

 private:
  CachedSection() = default;

  bool usable_ = false;
  SegSection section_;
};

// The section a call with the cache on cuts with: the cache's entry for path
// when the file opened as dict is still the version it was built from,
// otherwise one built from dict and kept. nullptr when the call is to read the
// section itself, as without the cache: the file cannot be examined, is larger
// than the cache's limit, changed within kSettleSeconds or while it was read,
// or its section cannot be kept (absent, damaged, too large).
std::shared_ptr<const CachedSection> SectionFromCache(DictCache& cache, const char* path,
                                                      const DictFile& dict);

// The entry the cache keeps for the file at path as one stat of path finds
// it (the section, or the mark of one that cannot be kept), opening nothing;
// nullptr when the path names no regular file or no entry has its stamp, and
// then a stale entry stays for SectionFromCache to drop. A call given a
// usable() entry needs no file; otherwise it opens the file, and with
// nullptr it goes on as SectionFromCache does.
std::shared_ptr<const CachedSection> KeptSectionAt(DictCache& cache, const char* path);

}  // namespace halvok5

#endif  // HALVOK5_CACHED_CUT_H_
