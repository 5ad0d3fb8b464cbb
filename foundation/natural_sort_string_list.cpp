/*
 * Keeps strings in insertion order or, once sorted, in CompareLogical order. In a sorted list Add
 * binary-searches with Find and inserts at the index it returns. The duplicate mode decides
 * whether a match returns the existing index, throws, or is inserted beside it. SetSorted(true)
 * sorts first, so Find may rely on the order.
 */
#include "foundation/natural_sort_string_list.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/files.h"

int TNaturalSortStringList::CompareStrings(const QString& S1, const QString& S2) const {
  return CompareLogical(S1, S2);
}

int TNaturalSortStringList::Add(const QString& S) {
  // An unsorted list appends every string, whatever the duplicate mode.
  if (!FSorted) {
    FItems.append(S);
    return int(FItems.size() - 1);
  }
  int index = 0;
  if (Find(S, index)) {
    // With dupAccept the new string goes in at Find's index, before the equal ones already
    // present.
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) throw std::invalid_argument("String list does not allow duplicates");
  }
  FItems.insert(index, S);
  return index;
}

void TNaturalSortStringList::AddStrings(const QStringList& Strings) {
  for (const QString& s : Strings) Add(s);
}

void TNaturalSortStringList::Insert(int Index, const QString& S) {
  if (FSorted) throw std::logic_error("Operation not allowed on a sorted list");
  if (Index < 0 || Index > FItems.size()) throw std::out_of_range("List index out of bounds");
  FItems.insert(Index, S);
}

void TNaturalSortStringList::Delete(int Index) {
  if (Index < 0 || Index >= FItems.size()) throw std::out_of_range("List index out of bounds");
  FItems.removeAt(Index);
}

bool TNaturalSortStringList::Find(const QString& S, int& Index) const {
  int lo = 0, hi = int(FItems.size()) - 1;
  bool found = false;
  // Example: items "a1", "a2", "a10" and S "a5". Mid 1 ("a2" < "a5") sets lo to 2. Mid 2 ("a10" >
  // "a5") sets hi to 1. The result is index 2, not found.
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = CompareStrings(FItems[mid], S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Setting lo to mid ends the loop at once with Index on this match. dupAccept instead
        // keeps searching left, down to the first equal string.
        if (FDuplicates != dupAccept) lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

int TNaturalSortStringList::IndexOf(const QString& S) const {
  if (FSorted) {
    int index = 0;
    return Find(S, index) ? index : -1;
  }
  // An unsorted list is scanned with the same comparison, and the first equal string wins.
  for (int i = 0; i < FItems.size(); ++i)
    if (CompareStrings(FItems[i], S) == 0) return i;
  return -1;
}

void TNaturalSortStringList::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const QString& a, const QString& b) { return CompareStrings(a, b) < 0; });
}

void TNaturalSortStringList::SetSorted(bool Value) {
  // The sort is stable, so equal strings keep their relative order.
  if (Value && !FSorted) Sort();
  FSorted = Value;
}
