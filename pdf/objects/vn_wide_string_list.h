#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "pdf/objects/vn_object.h"

class TvnStore;
class TvnWideStringList;

// Negative, zero or positive as item Index1 of List sorts before, with or
// after item Index2 (CustomSort).
using TvnWideStringListSortCompare = int (*)(TvnWideStringList& List, int Index1, int Index2);

// An ordered list of UTF-16 strings, each with an optional attached object.
// When the list owns its objects (the default) it frees them as items are
// deleted, replaced, cleared or when it is destroyed; otherwise attached
// objects stay their owner's. Indexes are 0-based; out-of-range indexes are
// ignored as each operation says. Not thread-safe.
class TvnWideStringList : public TvnObject {
 public:
  using TCompare = TvnWideStringListSortCompare;

  TvnWideStringList() = default;
  explicit TvnWideStringList(bool AOwnsObjects) : FOwnsObject(AOwnsObjects) {}
  ~TvnWideStringList() override;
  TvnWideStringList(const TvnWideStringList&) = delete;
  TvnWideStringList& operator=(const TvnWideStringList&) = delete;

  int GetCount() const { return static_cast<int>(FItems.size()); }
  bool GetOwnsObjects() const { return FOwnsObject; }
  void SetOwnsObjects(bool AValue) { FOwnsObject = AValue; }

  int Add(const std::u16string& S) { return AddObject(S, nullptr); }
  // Takes AObject over when the list owns its objects.
  int AddObject(const std::u16string& S, TvnObject* AObject);
  // Past the end, empty strings fill the gap so that S lands at AIndex.
  void Insert(int AIndex, const std::u16string& S);
  // Answers an empty string, as the list's callers expect.
  std::u16string Delete(int AIndex);
  void Clear();
  std::u16string Get(int AIndex) const;
  // AIndex == count appends.
  void Put(int AIndex, const std::u16string& S);
  // Lent; none out of range.
  TvnObject* vnGetObject(int AIndex) const;
  void vnPutObject(int AIndex, TvnObject* AValue);
  int IndexOf(const std::u16string& S) const;
  int IndexOfIgnoreCase(const std::u16string& S) const;
  void Swap(int AIndex1, int AIndex2);
  // Stable: items that compare equal keep their order.
  virtual void CustomSort(TCompare ACompare);

  // Each item followed by CR LF, as UTF-16LE code units, no byte-order mark.
  void SaveToStream(TvnStore& AStream) const;
  // Each item in the 8-bit code page (Windows-1252; unmappable characters
  // become '?'), followed by the bytes 13 10.
  void SaveToStreamA(TvnStore& AStream) const;
  // (Both raise PDBaseExceptions::ExFileCreateError, an EFileTargetError,
  // when the store takes fewer bytes than it is given.)
  // Creates or replaces the file with what SaveToStream writes, as every
  // file is written (WriteFileReplacing); raises
  // PDBaseExceptions::ExFileCreateError (EFileTargetError) with the reason.
  void SaveToFile(const std::string& AFileName) const;

 private:
  // The items as SaveToStream writes them.
  std::string Utf16Bytes() const;
  struct TWString {
    std::u16string FString;
    // Held here even when the list does not own it: such an object is
    // released, never freed, when its item goes.
    std::unique_ptr<TvnObject> FObject;
  };
  // Frees AObject when the list owns its objects, releases it otherwise.
  void Drop(std::unique_ptr<TvnObject>& AObject) const;

  std::vector<TWString> FItems;
  bool FOwnsObject = true;
};
