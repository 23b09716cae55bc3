// SPDX-License-Identifier: MIT
#include "item_list.h"

#include "halvok5_types.h"

namespace halvok5 {

// Keeps a list of fixed-width items, each after a space, and appends only absent ones. Items pack
// big-endian into 32-bit keys looked up in the entry set, or in the window set once an item with a
// separator has forced its build.
uint32_t ItemList::Window(const uint8_t* p) const {
  uint32_t w = 0;
  for (size_t k = 0; k < width_; ++k) w = w << 8 | p[k];
  return w;
}

void ItemList::IndexWindowsFrom(size_t first) {
  const uint8_t* s = reinterpret_cast<const uint8_t*>(list_.data());
  for (size_t start = first; start + width_ <= list_.size(); ++start)
    windows_.Insert(Window(s + start), 1);
}

void ItemList::AppendIfAbsent(const char* item) {
  const uint8_t* it = reinterpret_cast<const uint8_t*>(item);
  const uint32_t key = Window(it);
  bool spaced = false;
  for (size_t k = 0; k < width_; ++k) spaced |= it[k] == kSeparator;
  if (spaced && !windowed_) {
    windows_.Reserve(list_.size());
    IndexWindowsFrom(0);
    windowed_ = true;
  }
  if ((spaced ? windows_ : entries_).Find(key) != FlatMap::kAbsent) return;
  size_t old_size = list_.size();
  AppendEntry(&list_, item, width_);
  entries_.Insert(key, 1);
  // Only windows that reach the new bytes are missing: with old_size 6 and width_ 2, indexing
  // resumes at 5.
  if (windowed_) IndexWindowsFrom(old_size + 1 >= width_ ? old_size + 1 - width_ : 0);
}

}  // namespace halvok5
