// SPDX-License-Identifier: MIT
#include "item_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvok5 {
namespace {

// An item is absent only when its bytes occur nowhere in the list, across the
// boundary of two entries (and their separating space) too.
TEST(ItemList, AnItemSpanningTwoEntriesIsPresent) {
  struct Case {
    size_t width;
    std::vector<std::string> items;  // appended in order
    std::string list;                // the list afterwards
  } cases[] = {
      {2, {"AB", "CD", "B ", " C", "BC", "DA"}, " AB CD BC DA"},
      {2, {"AB", "AB", "BA"}, " AB BA"},
      {4, {"ABCD", "EFGH", "D EF", "CD E", "BCD ", "HABC", "H HA"}, " ABCD EFGH HABC"},
      // The windows of an entry reach back into the one before it.
      {4, {"WXYZ", "Z AB", "YZ Z", "Z Z ", "XYZ "}, " WXYZ Z AB"},
      {1, {"A", "B", " ", "A"}, " A B"},
      {3, {"ABC", "BCD", "C B", "BC ", "ABC"}, " ABC BCD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    ItemList list(c.width);
    for (const std::string& item : c.items) {
      ASSERT_EQ(item.size(), c.width);
      list.AppendIfAbsent(item.data());
    }
    EXPECT_EQ(std::string(list.bytes().data(), list.bytes().size()), c.list);
  }
}

// Every window of the list counts, also those of entries appended long before
// (against a plain substring search on lists of many entries).
TEST(ItemList, AgreesWithASubstringSearch) {
  for (size_t width : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(width);
    ItemList list(width);
    std::string plain;
    uint32_t x = 12345;
    for (int k = 0; k < 3000; ++k) {
      std::string item;
      for (size_t b = 0; b < width; ++b) {
        x = x * 1103515245u + 12345u;
        item.push_back("AB C"[(x >> 16) % 4]);
      }
      if (plain.find(item) == std::string::npos) plain += " " + item;
      list.AppendIfAbsent(item.data());
      ASSERT_EQ(std::string(list.bytes().data(), list.bytes().size()), plain)
          << "after item " << k << " '" << item << "'";
    }
  }
}

// Items with a space first come after many without one, so that their test
// needs the windows of every entry before them, across entries' boundaries.
TEST(ItemList, SpacedItemsAfterManyWithout) {
  for (size_t width : {2u, 4u}) {
    SCOPED_TRACE(width);
    ItemList list(width, 8);
    std::string plain;
    auto append = [&](const std::string& item) {
      if (plain.find(item) == std::string::npos) plain += " " + item;
      list.AppendIfAbsent(item.data());
    };
    for (char a = 'A'; a <= 'Z'; ++a)
      for (char b = 'a'; b <= 'z'; b += 5)
        append(std::string(width / 2, a) + std::string(width / 2, b));
    // Windows across the boundaries of those entries, present; then absent ones.
    const std::string before = plain;
    for (size_t at = 1; at + width <= before.size(); at += 7) {
      const std::string window = before.substr(at, width);
      if (window.find(' ') != std::string::npos) append(window);
    }
    EXPECT_EQ(std::string(list.bytes().data(), list.bytes().size()), before);
    for (char a = 'A'; a <= 'Z'; a += 3) {
      append(std::string(1, a) + " " + std::string(width - 2, a));
      append(std::string(width / 2, a) + std::string(width / 2, 'z'));
    }
    EXPECT_EQ(std::string(list.bytes().data(), list.bytes().size()), plain);
  }
}

}  // namespace
}  // namespace halvok5
