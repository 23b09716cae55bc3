// SPDX-License-Identifier: MIT
// A word list of fixed-width items (single characters, character pairs) filled
// by "append if absent": an item is absent when its bytes occur nowhere in the
// list, at any position, also across the boundary of two entries.
#ifndef HALVOK5_ITEM_LIST_H_
#define HALVOK5_ITEM_LIST_H_

#include <cstdint>
#include <string>
#include <utility>

#include "budget.h"
#include "flat_hash.h"

namespace halvok5 {

class ItemList {
 public:
  // expected: a guess at the number of items, to size the index.
  // REQUIRES: 1 <= width <= 4.
  explicit ItemList(size_t width, size_t expected = 0)
      : width_(width), entries_(expected), windows_(0) {
    list_.reserve(expected * (width + 1));
  }

  // Appends one space and item[0..width) unless those bytes occur in the list.
  // REQUIRES: no byte of item is 0 (so no window of the list is 0).
  // A window of the list that is not an entry holds a separating space, so an
  // item without a space is tested against the entries alone; the set of every
  // window is built at the first item with a space and kept from then on. Each
  // test costs one lookup.
  void AppendIfAbsent(const char* item);

  const Bytes& bytes() const { return list_; }
  // Hands over the list (the object is left empty).
  Bytes Take() { return std::move(list_); }

 private:
  uint32_t Window(const uint8_t* p) const;
  // Adds the windows of list_ that start at first or after to windows_.
  void IndexWindowsFrom(size_t first);

  size_t width_;
  Bytes list_;
  FlatMap entries_;  // every entry
  FlatMap windows_;  // every window, once windowed_
  bool windowed_ = false;
};

}  // namespace halvok5

#endif  // HALVOK5_ITEM_LIST_H_
