#pragma once

// A string list kept in natural order (CompareLogical): page 2 before page
// 10, letters without regard to case, and different names never equal.
// Holds every page list of the program. Not thread-safe.

#include <QString>
#include <QStringList>

enum TDuplicates : uint8_t {
  dupIgnore = 0,  // adding a string already in a sorted list does nothing
  dupAccept = 1,
  dupError = 2,   // adding one throws std::invalid_argument
};

class TNaturalSortStringList {
 public:
  TNaturalSortStringList() = default;
  virtual ~TNaturalSortStringList() = default;

  int Count() const { return int(FItems.size()); }
  const QString& operator[](int Index) const { return FItems.at(Index); }
  const QString& Strings(int Index) const { return FItems.at(Index); }
  const QStringList& Items() const { return FItems; }
  QStringList::const_iterator begin() const { return FItems.cbegin(); }
  QStringList::const_iterator end() const { return FItems.cend(); }

  // Index of the new string; in a sorted list its sorted place.
  int Add(const QString& S);
  void AddStrings(const QStringList& Strings);
  // Only for unsorted lists (std::logic_error otherwise).
  void Insert(int Index, const QString& S);
  void Delete(int Index);
  void Clear() { FItems.clear(); }

  // Binary search of a sorted list: true when found; Index is where S is
  // or would be inserted.
  bool Find(const QString& S, int& Index) const;
  int IndexOf(const QString& S) const;

  void Sort();
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }

 protected:
  // The one comparison used for sorting, searching and duplicates.
  virtual int CompareStrings(const QString& S1, const QString& S2) const;

 private:
  QStringList FItems;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
};
