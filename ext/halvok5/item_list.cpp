// SPDX-License-Identifier: MIT
#include "item_list.h"

#include "halvok5_types.h"

namespace halvok5 {

uint32_t ItemList::Window(const uint8_t* p) const {
  uint32_t w = 0;
  for (size_t k = 0; k < width_; ++k) w = w << 8 | p[k];
  return w;
}

void ItemList::AppendIfAbsent(const char* item) {
  const uint8_t* it = reinterpret_cast<const uint8_t*>(item);
  if (windows_.Find(Window(it)) != FlatMap::kAbsent) return;
  size_t old_size = list_.size();
  AppendEntry(&list_, item, width_);
  const uint8_t* s = reinterpret_cast<const uint8_t*>(list_.data());
  size_t first = old_size + 1 >= width_ ? old_size + 1 - width_ : 0;
  for (size_t start = first; start + width_ <= list_.size(); ++start)
    windows_.Insert(Window(s + start), 1);
}

}  // namespace halvok5
