#include "pdf/objects/vn_wide_string_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_file_target.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_store.h"

namespace {

// Simple case folding for the comparison that ignores case: ASCII and the
// Latin-1, Greek and Cyrillic capitals with a fixed offset to their small
// letters, which is what the list's users compare (file names, words).
char16_t FoldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

bool EqualIgnoreCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

// A store that takes fewer bytes than it is given (a file that cannot
// grow) fails the save.
void Append(TvnStore& AStore, const std::string& ABytes) {
  if (AStore.WriteAt(AStore.Size(), reinterpret_cast<const uint8_t*>(ABytes.data()), ABytes.size()) != ABytes.size())
    throw EFileTargetError(std::strerror(EIO));
}

}  // namespace

TvnWideStringList::~TvnWideStringList() { Clear(); }

void TvnWideStringList::Drop(std::unique_ptr<TvnObject>& AObject) const {
  if (FOwnsObject)
    AObject.reset();
  else
    (void)AObject.release();
}

int TvnWideStringList::AddObject(const std::u16string& S, TvnObject* AObject) {
  FItems.push_back(TWString{S, std::unique_ptr<TvnObject>(AObject)});
  return GetCount() - 1;
}

void TvnWideStringList::Insert(int AIndex, const std::u16string& S) {
  if (AIndex < 0) return;
  if (AIndex < GetCount()) {
    FItems.insert(FItems.begin() + AIndex, TWString{S, nullptr});
    return;
  }
  while (GetCount() < AIndex) Add(std::u16string());
  Add(S);
}

std::u16string TvnWideStringList::Delete(int AIndex) {
  if (AIndex < 0 || AIndex >= GetCount()) return {};
  // The object goes after its item has left the list.
  std::unique_ptr<TvnObject> object = std::move(FItems[AIndex].FObject);
  FItems.erase(FItems.begin() + AIndex);
  Drop(object);
  return {};
}

void TvnWideStringList::Clear() {
  if (FItems.empty()) return;
  std::vector<TWString> items = std::move(FItems);
  FItems.clear();
  for (TWString& item : items) Drop(item.FObject);
}

std::u16string TvnWideStringList::Get(int AIndex) const {
  return AIndex >= 0 && AIndex < GetCount() ? FItems[AIndex].FString : std::u16string();
}

void TvnWideStringList::Put(int AIndex, const std::u16string& S) {
  if (AIndex < 0 || AIndex > GetCount()) return;
  if (AIndex == GetCount())
    Add(S);
  else
    FItems[AIndex].FString = S;
}

TvnObject* TvnWideStringList::vnGetObject(int AIndex) const {
  return AIndex >= 0 && AIndex < GetCount() ? FItems[AIndex].FObject.get() : nullptr;
}

void TvnWideStringList::vnPutObject(int AIndex, TvnObject* AValue) {
  if (AIndex < 0 || AIndex > GetCount()) return;
  if (AIndex == GetCount()) {
    AddObject(std::u16string(), AValue);
    return;
  }
  std::unique_ptr<TvnObject>& held = FItems[AIndex].FObject;
  if (held.get() == AValue) return;
  Drop(held);
  held.reset(AValue);
}

int TvnWideStringList::IndexOf(const std::u16string& S) const {
  for (int i = 0; i < GetCount(); ++i)
    if (FItems[i].FString == S) return i;
  return -1;
}

int TvnWideStringList::IndexOfIgnoreCase(const std::u16string& S) const {
  for (int i = 0; i < GetCount(); ++i)
    if (EqualIgnoreCase(FItems[i].FString, S)) return i;
  return -1;
}

void TvnWideStringList::Swap(int AIndex1, int AIndex2) {
  if (AIndex1 < 0 || AIndex2 < 0 || AIndex1 >= GetCount() || AIndex2 >= GetCount()) return;
  std::swap(FItems[AIndex1], FItems[AIndex2]);
}

// A stable merge sort of the item order: items that compare equal keep
// their order (the text devices sort lines by keys that are often all
// equal, and must not scramble them). The comparison sees the list as it
// stood before the sort; the items move once, at the end.
void TvnWideStringList::CustomSort(TCompare ACompare) {
  if (GetCount() < 2) return;
  std::vector<int> order(FItems.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int A, int B) { return ACompare(*this, A, B) < 0; });
  std::vector<TWString> sorted;
  sorted.reserve(FItems.size());
  for (int i : order) sorted.push_back(std::move(FItems[static_cast<size_t>(i)]));
  FItems = std::move(sorted);
}

std::string TvnWideStringList::Utf16Bytes() const {
  std::string bytes;
  for (const TWString& item : FItems) {
    for (char16_t c : item.FString + u"\r\n") {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
  }
  return bytes;
}

void TvnWideStringList::SaveToStream(TvnStore& AStream) const { Append(AStream, Utf16Bytes()); }

void TvnWideStringList::SaveToStreamA(TvnStore& AStream) const {
  std::string bytes;
  for (const TWString& item : FItems) {
    bytes += vnMethods::WideToAnsi(item.FString);
    bytes += "\r\n";
  }
  Append(AStream, bytes);
}

void TvnWideStringList::SaveToFile(const std::string& AFileName) const { WriteFileReplacing(AFileName, Utf16Bytes()); }
