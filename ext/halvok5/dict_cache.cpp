// SPDX-License-Identifier: MIT
#include "dict_cache.h"

#include <sys/stat.h>
#include <sys/types.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <utility>
#include <vector>

namespace halvok5 {

// Keeps values derived from files in a map from kind and path to nodes of a recency list, and
// makes the path keys and the age test that go with it. A lookup compares the stored stamp with
// the one given, moves a match to the front and hands out a shared reference; Put adds at the
// front and evicts from the back. One mutex guards list, index, byte total and counters, so they
// change together.
std::string CacheKey(const char* path) {
  std::string key;
#ifndef _WIN32
  if (path[0] != '/') {
    std::vector<char> dir(256);
    while (::getcwd(dir.data(), dir.size()) == nullptr) {
      // Only a short buffer is retried, from 256 bytes up to 2 MiB; a removed directory, for one,
      // fails at once.
      if (errno != ERANGE || dir.size() > (1u << 20)) return path;  // keyed as given
      dir.resize(dir.size() * 2);
    }
    key = dir.data();
    key += '/';
  }
#endif
  key += path;
  return key;
}

std::string_view CacheKeyView(const char* path, std::string* storage) {
#ifndef _WIN32
  if (path[0] != '/') {
    *storage = CacheKey(path);
    return *storage;
  }
#else
  (void)storage;
#endif
  return path;
}

bool MayChangeUnseen(const FileStamp& stamp, int64_t now_sec) {
  int64_t newest = stamp.mtime_sec > stamp.ctime_sec ? stamp.mtime_sec : stamp.ctime_sec;
  // With a limit of 3 seconds, a change at 1000 counts as recent at 1002 (1000 > 999) but not at
  // 1003 (1000 > 1000 is false).
  return newest > now_sec - kSettleSeconds;
}

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void DictCache::Drop(Order::iterator it, Value* dropped) {
  bytes_ -= it->bytes;
  *dropped = std::move(it->value);
  // Must come before the list erase, which destroys the node this key is read from.
  index_.erase(it->key);
  order_.erase(it);
}

DictCache::Value DictCache::Find(std::string_view key, const FileStamp& stamp, CacheKind kind) {
  Value stale;  // released after the lock: freeing an entry may take a while
  std::lock_guard<std::mutex> lock(mutex_);
  auto at = index_.find(std::pair<CacheKind, std::string_view>(kind, key));
  if (at == index_.end()) {
    ++misses_;
    return nullptr;
  }
  Order::iterator it = at->second;
  if (it->stamp != stamp) {
    ++revalidations_;
    Drop(it, &stale);
    return nullptr;
  }
  ++hits_;
  // Splicing relinks the node without moving it, so the iterator held in index_ stays valid.
  order_.splice(order_.begin(), order_, it);
  return it->value;
}

DictCache::Value DictCache::FindIfCurrent(std::string_view key, const FileStamp& stamp,
                                          CacheKind kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto at = index_.find(std::pair<CacheKind, std::string_view>(kind, key));
  if (at == index_.end() || at->second->stamp != stamp) return nullptr;
  ++hits_;
  order_.splice(order_.begin(), order_, at->second);
  return at->second->value;
}

void DictCache::Put(const std::string& key, const FileStamp& stamp, Value value, size_t bytes,
                    CacheKind kind) {
  std::vector<Value> dropped;  // released after the lock
  std::lock_guard<std::mutex> lock(mutex_);
  Key k(kind, key);
  auto at = index_.find(k);
  if (at != index_.end()) {
    dropped.emplace_back();
    Drop(at->second, &dropped.back());
  }
  // Tested after the old entry is gone and before the insert, so an oversized value evicts no
  // other key's entry.
  if (bytes > limit_) return;
  order_.push_front(Entry{k, stamp, std::move(value), bytes});
  index_.emplace(std::move(k), order_.begin());
  bytes_ += bytes;
  // Stops before the new front entry at the latest, as that one alone fits the limit.
  while (bytes_ > limit_) {
    dropped.emplace_back();
    Drop(std::prev(order_.end()), &dropped.back());
  }
}

CacheStats DictCache::Stats() const {
  std::lock_guard<std::mutex> lock(mutex_);
  CacheStats s;
  s.limit = limit_;
  s.bytes = bytes_;
  s.entries = index_.size();
  s.hits = hits_;
  s.misses = misses_;
  s.revalidations = revalidations_;
  return s;
}

}  // namespace halvok5
