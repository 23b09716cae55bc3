// SPDX-License-Identifier: MIT
#include "dict_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "cached_segmenter.h"

namespace halvok5 {
namespace {

// Tests the cache's counters, eviction order, byte accounting and stamp comparison, then the
// helpers that make keys and judge file ages. Stamps are built by hand and sizes are plain numbers
// given to Put, so the tests read no dictionary file and each expected total can be added up from
// the calls above it. Lookups are part of the setup as well: a hit changes which entry is evicted
// next, and a stale Find removes one, so the order of the calls matters.
FileStamp Stamp(uint64_t ino, int64_t mtime_nsec = 0) {
  FileStamp s;
  s.dev = 1;
  s.ino = ino;
  s.size = 100;
  s.mtime_sec = s.ctime_sec = 1000;
  s.mtime_nsec = s.ctime_nsec = mtime_nsec;
  return s;
}

// The cache never looks inside a value, so one kind of object serves for all; the tests tell
// values apart by pointer.
DictCache::Value Value() { return CachedDictionary::Unindexed(); }

TEST(DictCache, CountsHitsMissesAndRevalidations) {
  DictCache cache(1000);
  EXPECT_EQ(cache.Find("/a", Stamp(1)), nullptr);  // miss
  DictCache::Value v = Value();
  cache.Put("/a", Stamp(1), v, 10);
  EXPECT_EQ(cache.Find("/a", Stamp(1)), v);           // hit
  EXPECT_EQ(cache.Find("/a", Stamp(1, 1)), nullptr);  // one nanosecond later: stale, dropped
  EXPECT_EQ(cache.Find("/a", Stamp(1)), nullptr);     // gone: a miss
  CacheStats s = cache.Stats();
  EXPECT_EQ(s.hits, 1u);
  EXPECT_EQ(s.misses, 2u);
  EXPECT_EQ(s.revalidations, 1u);
  // The stale lookup removed the entry together with its 10 bytes; the miss after it changed
  // neither.
  EXPECT_EQ(s.entries, 0u);
  EXPECT_EQ(s.bytes, 0u);
  EXPECT_EQ(s.limit, 1000u);
}

// A lookup that the caller repeats after opening the file leaves a miss or a
// stale entry to that lookup: each is counted once, and a hit as any hit.
TEST(DictCache, FindIfCurrentCountsOnlyItsHits) {
  DictCache cache(1000);
  EXPECT_EQ(cache.FindIfCurrent("/a", Stamp(1)), nullptr);
  DictCache::Value v = Value(), w = Value();
  cache.Put("/a", Stamp(1), v, 10);
  cache.Put("/b", Stamp(2), w, 10);                            // /a is now the least recent
  EXPECT_EQ(cache.FindIfCurrent("/a", Stamp(1, 1)), nullptr);  // stale: kept for Find
  EXPECT_EQ(cache.Stats().entries, 2u);
  EXPECT_EQ(cache.FindIfCurrent("/a", Stamp(1)), v);
  // The kind is part of the key, so a scan entry with the right stamp does not answer for a
  // section.
  EXPECT_EQ(cache.FindIfCurrent("/a", Stamp(1), CacheKind::kSection), nullptr);
  CacheStats s = cache.Stats();
  EXPECT_EQ(s.hits, 1u);
  // The lookups that failed above (empty cache, stale stamp, other kind) leave both counters at
  // zero.
  EXPECT_EQ(s.misses, 0u);
  EXPECT_EQ(s.revalidations, 0u);
  // 10 + 10 + 985 is 1005, over 1000; dropping one entry of 10 gives 995, so eviction stops there.
  cache.Put("/c", Stamp(3), Value(), 985);  // the hit made /a the more recent: /b goes
  EXPECT_EQ(cache.Find("/b", Stamp(2)), nullptr);
  EXPECT_EQ(cache.Find("/a", Stamp(1)), v);
}

// Each copy differs from base in one field, so a comparison that left a field out would return a
// hit in that field's round.
TEST(DictCache, EveryFieldOfTheStampCounts) {
  FileStamp base = Stamp(7);
  FileStamp changed[7] = {base, base, base, base, base, base, base};
  ++changed[0].dev;
  ++changed[1].ino;
  ++changed[2].size;
  ++changed[3].mtime_sec;
  ++changed[4].mtime_nsec;
  ++changed[5].ctime_sec;
  ++changed[6].ctime_nsec;
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    // A new cache for each round, since the stale lookup drops the entry.
    DictCache cache(1000);
    cache.Put("/d", base, Value(), 1);
    EXPECT_EQ(cache.Find("/d", changed[k]), nullptr);
    // A miss returns nullptr too; only this counter shows that the entry was found and judged
    // stale.
    EXPECT_EQ(cache.Stats().revalidations, 1u);
  }
}

TEST(DictCache, EvictsLeastRecentlyUsedByBytes) {
  DictCache cache(100);
  cache.Put("/a", Stamp(1), Value(), 40);
  cache.Put("/b", Stamp(2), Value(), 40);
  ASSERT_NE(cache.Find("/a", Stamp(1)), nullptr);  // /b is now the least recent
  cache.Put("/c", Stamp(3), Value(), 40);          // 120 > 100: /b goes
  EXPECT_NE(cache.Find("/a", Stamp(1)), nullptr);
  EXPECT_EQ(cache.Find("/b", Stamp(2)), nullptr);
  EXPECT_NE(cache.Find("/c", Stamp(3)), nullptr);
  EXPECT_EQ(cache.Stats().bytes, 80u);
  // 80 + 100 is 180: /a, now the least recent, goes first (140), then /c (100), which just fits
  // because the limit itself is allowed.
  cache.Put("/d", Stamp(4), Value(), 100);  // takes the whole limit: the others go
  EXPECT_EQ(cache.Stats().entries, 1u);
  EXPECT_EQ(cache.Stats().bytes, 100u);
}

TEST(DictCache, ValueLargerThanTheLimitIsNotKeptAndDropsTheOldOne) {
  DictCache cache(100);
  cache.Put("/a", Stamp(1), Value(), 50);
  // The old 50 bytes are dropped before the new size is compared with the limit, so the outdated
  // version does not linger.
  cache.Put("/a", Stamp(2), Value(), 101);
  EXPECT_EQ(cache.Stats().entries, 0u);
  EXPECT_EQ(cache.Stats().bytes, 0u);
  // With a limit of 0, a value of even one byte is refused.
  DictCache off(0);
  off.Put("/a", Stamp(1), Value(), 1);
  EXPECT_EQ(off.Stats().entries, 0u);
}

TEST(DictCache, PutReplacesTheEntryForItsKey) {
  DictCache cache(100);
  DictCache::Value first = Value(), second = Value();
  cache.Put("/a", Stamp(1), first, 30);
  cache.Put("/a", Stamp(2), second, 20);
  EXPECT_EQ(cache.Stats().entries, 1u);
  // 20 and not 50: replacing an entry takes its old size off the total first.
  EXPECT_EQ(cache.Stats().bytes, 20u);
  EXPECT_EQ(cache.Find("/a", Stamp(2)), second);
}

TEST(DictCache, EvictedEntryStaysValidForItsHolder) {
  DictCache cache(10);
  cache.Put("/a", Stamp(1), Value(), 10);
  DictCache::Value held = cache.Find("/a", Stamp(1));
  cache.Put("/b", Stamp(2), Value(), 10);
  ASSERT_NE(held, nullptr);
  // Reads through the pointer after the eviction; the cast holds because Value() makes a
  // CachedDictionary.
  EXPECT_FALSE(static_cast<const CachedDictionary&>(*held).indexed());
  // The cache gave up its reference before Put returned, so the holder is the sole owner.
  EXPECT_EQ(held.use_count(), 1);
}

TEST(DictCache, KindsOfOneFileAreEntriesOfTheirOwn) {
  DictCache cache(100);
  DictCache::Value scan = Value(), section = Value();
  cache.Put("/a", Stamp(1), scan, 30, CacheKind::kScan);
  cache.Put("/a", Stamp(1), section, 40, CacheKind::kSection);
  EXPECT_EQ(cache.Stats().entries, 2u);
  EXPECT_EQ(cache.Stats().bytes, 70u);
  EXPECT_EQ(cache.Find("/a", Stamp(1), CacheKind::kScan), scan);
  EXPECT_EQ(cache.Find("/a", Stamp(1), CacheKind::kSection), section);
  // A new version drops the entry of the kind that looks, then the other's.
  EXPECT_EQ(cache.Find("/a", Stamp(2), CacheKind::kSection), nullptr);
  EXPECT_EQ(cache.Stats().entries, 1u);
  EXPECT_EQ(cache.Stats().bytes, 30u);
  EXPECT_EQ(cache.Find("/a", Stamp(2), CacheKind::kScan), nullptr);
  // One for each kind: a stale lookup drops only the entry of the kind it asked for.
  EXPECT_EQ(cache.Stats().revalidations, 2u);
  EXPECT_EQ(cache.Stats().bytes, 0u);
  // Both kinds share the limit: the least recent of either goes first.
  cache.Put("/a", Stamp(2), section, 60, CacheKind::kSection);
  cache.Put("/b", Stamp(3), scan, 30, CacheKind::kScan);
  // 60 + 30 + 30 is 120, over 100; the section entry is the oldest, and without it 60 remain.
  cache.Put("/a", Stamp(2), scan, 30, CacheKind::kScan);
  EXPECT_EQ(cache.Find("/a", Stamp(2), CacheKind::kSection), nullptr);
  EXPECT_NE(cache.Find("/b", Stamp(3), CacheKind::kScan), nullptr);
  EXPECT_NE(cache.Find("/a", Stamp(2), CacheKind::kScan), nullptr);
  EXPECT_EQ(cache.Stats().bytes, 60u);
}

// The later of the two times decides: for 100 and 200 at 201, 200 > 198 holds. Times ahead of the
// clock count as recent, as 100 > 47 does at 50.
TEST(DictCache, RecentlyChangedFilesMayChangeUnseen) {
  struct Case {
    int64_t mtime, ctime, now;
    bool may_change;
  } cases[] = {
      {100, 100, 100, true},
      {100, 100, 100 + kSettleSeconds - 1, true},
      {100, 100, 100 + kSettleSeconds, false},
      {100, 200, 201, true},
      {300, 100, 150, true},  // a modification time in the future
      {100, 100, 50, true},   // a clock behind the file system's
      {100, 100, 10000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mtime << " " << c.ctime << " " << c.now);
    FileStamp s;
    s.mtime_sec = c.mtime;
    s.ctime_sec = c.ctime;
    EXPECT_EQ(MayChangeUnseen(s, c.now), c.may_change);
  }
}

TEST(DictCache, KeysOfRelativePathsCarryTheCurrentDirectory) {
  EXPECT_EQ(CacheKey("/srv/dict.dat"), "/srv/dict.dat");
  std::string key = CacheKey("dict.dat");
  // "/dict.dat" has 9 characters, so a longer key must have a directory before it; this also keeps
  // size() - 9 below from wrapping.
  ASSERT_GT(key.size(), 9u);
  EXPECT_EQ(key[0], '/');
  EXPECT_EQ(key.substr(key.size() - 9), "/dict.dat");
}

TEST(DictCache, KeyViewsCopyNoAbsolutePath) {
  const char* paths[] = {"/srv/dict.dat", "dict.dat", "./d/../dict.dat", "/"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    std::string storage;
    const std::string_view key = CacheKeyView(path, &storage);
    // The path with dots has to match as well: both functions join it to the directory as written,
    // resolving nothing.
    EXPECT_EQ(key, CacheKey(path));
    if (path[0] == '/') {
      // The same address, not just equal text, shows that no copy was made.
      EXPECT_EQ(key.data(), path);
      EXPECT_TRUE(storage.empty());
    }
  }
}

TEST(DictCache, FindsByAViewOfTheKey) {
  DictCache cache(1 << 20, [] { return int64_t{1000}; });
  FileStamp stamp;
  stamp.size = 7;
  auto item = std::make_shared<const CacheItem>();
  cache.Put("/a/dict", stamp, item, 10, CacheKind::kSection);
  cache.Put("/a/dictionary", stamp, std::make_shared<const CacheItem>(), 10, CacheKind::kSection);
  const std::string longer = "/a/dict.dat";
  // The view ends inside a longer string with no terminator after "/a/dict", so a lookup that
  // ignored its length would search for "/a/dict.dat".
  EXPECT_EQ(cache.Find(std::string_view(longer).substr(0, 7), stamp, CacheKind::kSection), item);
  EXPECT_EQ(cache.Find("/a/dict", stamp, CacheKind::kScan), nullptr);
  // A prefix of two stored keys must match neither.
  EXPECT_EQ(cache.Find("/a/dic", stamp, CacheKind::kSection), nullptr);
  EXPECT_EQ(cache.Stats().hits, 1u);
  EXPECT_EQ(cache.Stats().misses, 2u);
}

}  // namespace
}  // namespace halvok5
