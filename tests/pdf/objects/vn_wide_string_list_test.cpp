/*
 * Tests TvnWideStringList, a list of UTF-16 strings that can each carry a TvnObject. It covers the
 * index rules of Insert, Put, Delete and Get, the freeing of attached objects depending on
 * ownership, exact and case-insensitive search, Swap, CustomSort with a caller's comparison, and
 * saving as UTF-16 or single-byte text with CR LF line ends.
 */
#include "pdf/objects/vn_wide_string_list.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/objects/vn_store.h"

namespace {

// Counts how many of its kind are alive, to see what the list frees.
struct Tracked : TvnObject {
  // The shared counter goes up on construction and down on destruction, so live tells how many
  // Tracked objects are not yet freed.
  explicit Tracked(int& ALive) : Live(ALive) { ++Live; }
  ~Tracked() override { --Live; }
  int& Live;
};

std::vector<std::u16string> Items(const TvnWideStringList& l) {
  std::vector<std::u16string> out;
  for (int i = 0; i < l.GetCount(); ++i) out.push_back(l.Get(i));
  return out;
}

int gCompares = 0;
int ByText(TvnWideStringList& l, int a, int b) {
  // Counted so the test can check that lists of 0 or 1 item sort without any comparison.
  ++gCompares;
  std::u16string x = l.Get(a), y = l.Get(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

TEST(WideStringList, InsertPutAndDeleteFollowTheirIndexRules) {
  TvnWideStringList l;
  // Inserting past the end pads with empty strings: index 3 in an empty list gives three ""
  // followed by "d".
  l.Insert(3, u"d");
  EXPECT_EQ((std::vector<std::u16string>{u"", u"", u"", u"d"}), Items(l));
  l.Insert(1, u"b");
  // A negative index is ignored.
  l.Insert(-1, u"x");
  EXPECT_EQ((std::vector<std::u16string>{u"", u"b", u"", u"", u"d"}), Items(l));
  // Put at Count appends, while an index beyond Count or below 0 changes nothing.
  l.Put(l.GetCount(), u"e");
  l.Put(l.GetCount() + 1, u"never");
  l.Put(-1, u"never");
  l.Put(0, u"a");
  EXPECT_EQ((std::vector<std::u16string>{u"a", u"b", u"", u"", u"d", u"e"}), Items(l));
  // Delete returns the removed text, and an index out of range is ignored.
  EXPECT_EQ(u"", l.Delete(2));
  l.Delete(99);
  EXPECT_EQ((std::vector<std::u16string>{u"a", u"b", u"", u"d", u"e"}), Items(l));
  // Reading out of range gives an empty string or nullptr instead of failing.
  EXPECT_EQ(u"", l.Get(5));
  EXPECT_EQ(u"", l.Get(-1));
  EXPECT_EQ(nullptr, l.vnGetObject(7));
}

TEST(WideStringList, OwnershipOfAttachedObjects) {
  int live = 0;
  {
    TvnWideStringList owning;
    owning.AddObject(u"a", new Tracked(live));
    owning.AddObject(u"b", new Tracked(live));
    owning.AddObject(u"c", new Tracked(live));
    owning.Delete(1);  // the middle item's object goes with it
    EXPECT_EQ(2, live);
    EXPECT_EQ((std::vector<std::u16string>{u"a", u"c"}), Items(owning));
    owning.vnPutObject(0, new Tracked(live));  // the old one is freed
    EXPECT_EQ(2, live);
    owning.vnPutObject(owning.GetCount(), new Tracked(live));  // appended with an empty text
    EXPECT_EQ(3, owning.GetCount());
    EXPECT_EQ(u"", owning.Get(2));
  }
  // Destroying the owning list freed its three remaining objects.
  EXPECT_EQ(0, live);

  Tracked kept(live);
  {
    // false makes the list borrow objects, so Delete, Clear and its destructor leave kept alive
    // and live stays 1.
    TvnWideStringList borrowing(false);
    borrowing.AddObject(u"k", &kept);
    borrowing.Delete(0);
    borrowing.AddObject(u"k", &kept);
    borrowing.Clear();
    borrowing.AddObject(u"k", &kept);
  }
  EXPECT_EQ(1, live);
}

TEST(WideStringList, SearchSwapAndSort) {
  TvnWideStringList l;
  for (const char16_t* s : {u"pear", u"Apple", u"fig", u"ÉCLAIR", u"banana", u"apple"}) l.Add(s);
  EXPECT_EQ(1, l.IndexOf(u"Apple"));
  // IndexOf compares exactly, while IndexOfIgnoreCase also folds the case of "É" in "ÉCLAIR".
  EXPECT_EQ(-1, l.IndexOf(u"APPLE"));
  EXPECT_EQ(1, l.IndexOfIgnoreCase(u"APPLE"));
  EXPECT_EQ(3, l.IndexOfIgnoreCase(u"éclair"));
  l.Swap(0, 2);
  // Index 6 is past the six items, so this swap changes nothing.
  l.Swap(0, 6);
  EXPECT_EQ(u"fig", l.Get(0));
  EXPECT_EQ(u"pear", l.Get(2));

  l.CustomSort(ByText);
  std::vector<std::u16string> sorted = Items(l);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
  EXPECT_EQ(6u, sorted.size());

  // Larger lists with many equal keys, sorted and reversed input.
  for (int n : {2, 3, 17, 200}) {
    TvnWideStringList big;
    // The keys (n - i) % 5 run downwards and repeat, which tests reversed input with many equal
    // keys.
    for (int i = 0; i < n; ++i) big.Add(std::u16string(1, char16_t(u'a' + (n - i) % 5)));
    big.CustomSort(ByText);
    std::vector<std::u16string> v = Items(big);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << n;
  }

  TvnWideStringList one;
  one.Add(u"x");
  gCompares = 0;
  one.CustomSort(ByText);
  TvnWideStringList none;
  none.CustomSort(ByText);
  // Neither the one-item list nor the empty list called the comparison.
  EXPECT_EQ(0, gCompares);
}

TEST(WideStringList, SavesUtf16AndAnsi) {
  TvnWideStringList l;
  l.Add(u"a");
  l.Add(u"b");
  auto store = MakeRef<TvnMemStore>(std::string());
  l.SaveToStream(*store);
  // Each string is written as 2-byte low-byte-first code units, followed by CR and LF in the same
  // width.
  EXPECT_EQ(std::string("a\0\r\0\n\0b\0\r\0\n\0", 12), store->Data());

  TvnWideStringList w;
  w.Add(u"\u00e9\u20ac");
  auto ansi = MakeRef<TvnMemStore>(std::string());
  w.SaveToStreamA(*ansi);
  // The single-byte form writes one byte per character, and its CR LF has no zero bytes.
  EXPECT_EQ("\xE9\x80\r\n", ansi->Data());
}
