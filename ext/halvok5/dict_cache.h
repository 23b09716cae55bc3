// SPDX-License-Identifier: MIT
// The per-process cache of dictionaries: what was derived from one version of
// a dictionary file, kept under the path it was opened by and checked at every
// use against the file's stamp (device, inode, size, modification and
// status-change times to the nanosecond, from one stat of the path or one
// fstat of the descriptor the call opened). A file may have one entry of each
// kind (the data of the word lists' scan, the segmentation section), each
// built when first needed and checked on its own. Entries are evicted least
// recently used first, by bytes, within a fixed limit. Shared by all threads
// of the process.
#ifndef HALVOK5_DICT_CACHE_H_
#define HALVOK5_DICT_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "budget.h"
#include "dictionary.h"

namespace halvok5 {

// File times come from a coarse clock, and some file systems keep whole (or
// even two) seconds, so a file written again within that time may keep its
// stamp. A file changed less than this long ago is not cached.
constexpr int64_t kSettleSeconds = 3;

// Whether the file may still change without its stamp showing it: its
// modification or status-change time lies within kSettleSeconds of now_sec
// (seconds since the epoch) or after it.
bool MayChangeUnseen(const FileStamp& stamp, int64_t now_sec);

// Seconds since the epoch, from the system's real-time clock.
int64_t NowSeconds();

// What an entry keeps: CachedDictionary (cached_segmenter.h) or CachedSection
// (cached_cut.h). Never changed once it is put in the cache.
// The cache key of path: itself when absolute, else joined to the current
// directory.
std::string CacheKey(const char* path);
// The same without a copy for an absolute path: path itself, else the key
// made in *storage. Valid while both live.
std::string_view CacheKeyView(const char* path, std::string* storage);

class CacheItem {
 public:
  virtual ~CacheItem() = default;
};

// Owns entry, which is freed on a budget of its own: releasing an entry never
// touches the budget of the call that happens to drop the last reference.
template <typename T>
std::shared_ptr<T> KeptEntry(T* entry) {
  return std::shared_ptr<T>(entry, [](const T* e) {
    CallBudget own;
    delete e;
  });
}

// The kinds of entry a file may have, one of each.
enum class CacheKind : uint8_t { kScan, kSection };

struct CacheStats {
  size_t limit = 0;  // bytes the entries may take together
  size_t bytes = 0;  // bytes the entries take now
  size_t entries = 0;
  uint64_t hits = 0;           // lookups that found an entry for the file as it is
  uint64_t misses = 0;         // lookups that found no entry for the path and kind
  uint64_t revalidations = 0;  // lookups that found the path's entry stale (dropped)
};

class DictCache {
 public:
  using Value = std::shared_ptr<const CacheItem>;

  // clock gives the seconds since the epoch that MayChangeUnseen compares
  // file times with (tests pass their own).
  explicit DictCache(size_t limit, int64_t (*clock)() = NowSeconds)
      : limit_(limit), clock_(clock) {}
  DictCache(const DictCache&) = delete;
  DictCache& operator=(const DictCache&) = delete;

  size_t limit() const { return limit_; }
  int64_t Now() const { return clock_(); }

  // The entry of this kind for key when its stamp equals stamp (then the
  // most recently used). An entry with another stamp is dropped. nullptr
  // when none is kept. Thread-safe; an entry handed out stays valid while its
  // holder keeps it, even after it is evicted.
  Value Find(std::string_view key, const FileStamp& stamp, CacheKind kind = CacheKind::kScan);

  // As Find when the entry's stamp equals stamp; otherwise nullptr, with the
  // cache as it was (no entry dropped, no miss counted): for a caller that,
  // when this fails, opens the file and looks it up again with Find.
  Value FindIfCurrent(std::string_view key, const FileStamp& stamp,
                      CacheKind kind = CacheKind::kScan);

  // Keeps value (bytes in size) for key as the most recently used entry of
  // its kind, in place of any such entry for key, then evicts the least
  // recently used entries until all fit the limit. A value larger than the
  // limit is not kept (and any entry of the kind for key is dropped).
  // Thread-safe.
  void Put(const std::string& key, const FileStamp& stamp, Value value, size_t bytes,
           CacheKind kind = CacheKind::kScan);

  CacheStats Stats() const;

 private:
  using Key = std::pair<CacheKind, std::string>;
  // Orders keys as Key's operator< does, and looks them up by a view of
  // the path, so that a lookup copies nothing.
  struct KeyLess {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      if (a.first != b.first) return a.first < b.first;
      return std::string_view(a.second) < std::string_view(b.second);
    }
  };
  struct Entry {
    Key key;
    FileStamp stamp;
    Value value;
    size_t bytes;
  };
  using Order = std::list<Entry>;

  // Unlinks the entry at it; its value goes to *dropped, to be released
  // after the lock. REQUIRES: mutex_ held.
  void Drop(Order::iterator it, Value* dropped);

  const size_t limit_;
  int64_t (*const clock_)();
  mutable std::mutex mutex_;
  Order order_;  // most recently used first
  // Keys come from scripts: an ordered map has a worst-case bound per lookup.
  std::map<Key, Order::iterator, KeyLess> index_;
  size_t bytes_ = 0;
  uint64_t hits_ = 0, misses_ = 0, revalidations_ = 0;
};

}  // namespace halvok5

#endif  // HALVOK5_DICT_CACHE_H_
