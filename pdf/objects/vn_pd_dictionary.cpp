/*
 * Implements a PDF dictionary as a wrapper over a shared, reference-counted entry list (TvnDict)
 * that keeps insertion order and repeated keys. Every look-up goes through Find: LookUp resolves
 * an indirect reference through the parent document, while LookupRefObj returns the stored object
 * as it is. Changes made through TvnPDDictionary mark it changed. Saving runs BeginSave first,
 * which numbers the object and can collect its references, and then FinishSave, which writes the
 * "<<...>>" body and enciphers strings when the document asks for it.
 */
#include "pdf/objects/vn_pd_dictionary.h"

#include <algorithm>

#include "pdf/objects/limits.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_pd_xref.h"
#include "pdf/objects/vn_stream.h"

namespace {

// Folds only ASCII A-Z; every other byte, including those above 127, stays as it is.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace

// Appends without looking for an existing key, so adding "Type" twice leaves two entries, and Find
// answers the later one.
void TvnDict::Add(std::string_view Key, TvnPDObjectPtr Value) { FEntries.emplace_back(std::string(Key), std::move(Value)); }

void TvnDict::Add(const TvnPDBaseObject& Key, TvnPDObjectPtr Value) {
  // A key that is not a name is dropped, and Value is destroyed along with the parameter.
  if (Key.IsName()) Add(static_cast<const TvnPDName&>(Key).GetValue(), std::move(Value));
}

// With case folding, the folded bytes compare as unsigned, so bytes above 127 sort after ASCII.
// For example, "a" < "B" holds here, but not in the case-sensitive order, where 'B' (66) < 'a'
// (97).
bool TvnDict::Less(const std::string& a, const std::string& b) const {
  if (FCaseSensitive) return a < b;
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return static_cast<unsigned char>(Lower(x)) < static_cast<unsigned char>(Lower(y)); });
}

RefPtr<TvnDict> TvnDict::Clone() const {
  auto c = MakeRef<TvnDict>(FParentDoc);
  c->FEntries.reserve(FEntries.size());
  // A null value stays null in the copy; every other value is cloned deeply.
  for (const auto& [k, v] : FEntries) c->FEntries.emplace_back(k, v ? v->Clone() : nullptr);
  // The stable sort keeps repeats of one key in their original order, so the later repeat still
  // wins Find in the copy.
  c->FCaseSensitive = true;
  std::stable_sort(c->FEntries.begin(), c->FEntries.end(),
                   [&](const TEntry& a, const TEntry& b) { return c->Less(a.first, b.first); });
  return c;
}

TvnPDBaseObject* TvnDict::GetValue(size_t AIndex) const {
  TvnPDBaseObject* v = GetValueRefObj(AIndex);
  // Resolves one level, and only when there is a parent document; otherwise the reference object
  // itself is returned.
  if (v && v->IsIndirectRef() && FParentDoc) return FParentDoc->GetObject(v->GetObjNumber());
  return v;
}

// Two full passes, with an exact match first. For example, with entries type=A, Type=B, TYPE=C,
// Find("Type") gives B even though C is later, and Find("TyPe") gives C.
const TvnDict::TEntry* TvnDict::Find(std::string_view Key) const {
  for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it)
    if (it->first == Key) return &*it;
  for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it)
    if (EqualNoCase(it->first, Key)) return &*it;
  return nullptr;
}

bool TvnDict::Isof(std::string_view AType) const {
  const TEntry* e = Find("Type");
  if (!e) e = Find("Types");
  // The raw value must itself be a name: an indirect reference here is not resolved, so the check
  // fails.
  return e && e->second && e->second->IsName(AType);
}

TvnPDBaseObject* TvnDict::LookUp(std::string_view Key) const {
  const TEntry* e = Find(Key);
  // A key present with a null value reads as absent.
  if (!e || !e->second) return nullptr;
  if (e->second->IsIndirectRef() && FParentDoc) return FParentDoc->GetObject(e->second->GetObjNumber());
  return e->second.get();
}

TvnPDBaseObject* TvnDict::LookupRefObj(std::string_view Key) const {
  const TEntry* e = Find(Key);
  return e ? e->second.get() : nullptr;
}

void TvnDict::Remove(std::string_view Key) {
  if (FEntries.empty()) return;
  // The sort reorders every entry, so any index taken from GetKey or GetValue before Remove no
  // longer points to the same entry.
  std::stable_sort(FEntries.begin(), FEntries.end(), [&](const TEntry& a, const TEntry& b) { return Less(a.first, b.first); });
  // Every entry the lookup rule could answer for Key goes: each repeat of
  // the key, and the entries that differ from it only in case, so that the
  // key no longer reads as present afterwards.
  std::erase_if(FEntries, [&](const TEntry& e) { return EqualNoCase(e.first, Key); });
}

void TvnDict::SetKey(size_t AIndex, std::string_view AKey) {
  // An out-of-range index is ignored. Renaming can create a duplicate key.
  if (AIndex < FEntries.size()) FEntries[AIndex].first = AKey;
}

TvnPDObjectPtr TvnDict::SetValue(size_t AIndex, TvnPDObjectPtr Value) {
  // Out of range, Value is handed back untouched, so the caller keeps ownership.
  if (AIndex >= FEntries.size()) return Value;
  std::swap(FEntries[AIndex].second, Value);
  return Value;
}

// Each constructor marks the dictionary changed, so a new dictionary is written in a save of
// changed objects only.
TvnPDDictionary::TvnPDDictionary(TvnPDObjectHolder* AParentDoc) : FDict(MakeRef<TvnDict>(AParentDoc)) { FIsChanged = true; }

TvnPDDictionary::TvnPDDictionary(uint32_t AObjNumber, uint32_t AGenNumber, TvnPDObjectHolder* AParentDoc)
    : TvnPDBaseObject(AObjNumber, AGenNumber), FDict(MakeRef<TvnDict>(AParentDoc)) {
  FIsChanged = true;
}

TvnPDDictionary::TvnPDDictionary(RefPtr<TvnDict> ADict) : FDict(std::move(ADict)) { FIsChanged = true; }

TvnPDDictionary::TvnPDDictionary(uint32_t AObjNumber, uint32_t AGenNumber, RefPtr<TvnDict> ADict)
    : TvnPDBaseObject(AObjNumber, AGenNumber), FDict(std::move(ADict)) {
  FIsChanged = true;
}

TvnPDObjectPtr TvnPDDictionary::Clone() const {
  // Keeps both numbers, but TvnDict::Clone sorts the entries, so an index into the clone need not
  // match the same index in the source.
  return std::make_unique<TvnPDDictionary>(FObjNumber, FGenNumber, FDict->Clone());
}

void TvnPDDictionary::Assign(const TvnPDBaseObject& ASourceObj) {
  TvnPDBaseObject::Assign(ASourceObj);
  if (!ASourceObj.IsDict()) return;
  const auto& src = static_cast<const TvnPDDictionary&>(ASourceObj);
  // A source sharing this list would be appended to while it is being read.
  if (src.FDict == FDict) return;
  // Entries are appended, not merged: a key present in both dictionaries ends up twice, and the
  // source's copy wins look-ups.
  for (size_t i = 0; i < src.GetLength(); ++i) {
    const TvnPDBaseObject* v = src.GetValueRefObj(i);
    // Every entry gets its own copy; a null value stays a null value.
    FDict->Add(src.GetKey(i), v ? CopyObjectForDoc(*v, GetParentDoc()) : std::make_unique<TvnPDNull>());
  }
}

void TvnPDDictionary::Add(std::string_view Key, TvnPDObjectPtr AValue) {
  FDict->Add(Key, std::move(AValue));
  SetIsChanged(true);
}

void TvnPDDictionary::Add(const TvnPDBaseObject& Key, TvnPDObjectPtr AValue) {
  FDict->Add(Key, std::move(AValue));
  SetIsChanged(true);
}

TvnPDObjectPtr TvnPDDictionary::LookUpClone(std::string_view Key) const {
  TvnPDBaseObject* o = LookUp(Key);
  // A missing key or a null value yields a TvnPDNull, never nullptr.
  return o ? o->Clone() : std::make_unique<TvnPDNull>();
}

TvnPDObjectPtr TvnPDDictionary::LookupRefObjClone(std::string_view Key) const {
  TvnPDBaseObject* o = LookupRefObj(Key);
  return o ? o->Clone() : std::make_unique<TvnPDNull>();
}

void TvnPDDictionary::Remove(std::string_view Key) {
  // An absent key returns early, so nothing is reordered or marked changed.
  if (!LookupRefObj(Key)) return;
  FDict->Remove(Key);
  SetIsChanged(true);
}

void TvnPDDictionary::SetKeyValue(std::string_view Key, TvnPDObjectPtr AValue) {
  // The new entry lands at the end, and every case variant of Key is removed first.
  Remove(Key);
  Add(Key, std::move(AValue));
  SetIsChanged(true);
}

void TvnPDDictionary::GetIndirectRefs(std::vector<TvnPDIndirectRef*>& List, int ADepth) const {
  // References are collected but not followed, so only direct nesting recurses, and the depth
  // check bounds that recursion.
  for (auto& [k, v] : FDict->GetEntries()) {
    if (!v) continue;
    if (v->IsIndirectRef()) {
      // These pointers point into the entries and stay valid only while the entries are not
      // changed.
      List.push_back(static_cast<TvnPDIndirectRef*>(v.get()));
    } else if (v->IsArray() || v->IsDict()) {
      if (ADepth >= kMaxWriteNesting)
        throw PDBaseExceptions::ExInvalidObject("Invalid Object: values nested too deep to write");
      if (v->IsArray()) static_cast<const TvnPDArray&>(*v).GetIndirectRefs(List, ADepth + 1);
      else static_cast<const TvnPDDictionary&>(*v).GetIndirectRefs(List, ADepth + 1);
    }
  }
}

int64_t TvnPDDictionary::LookUpInt(std::string_view Key, int64_t ADefault) const {
  TvnPDBaseObject* o = LookUp(Key);
  // A real number or any other type gives ADefault, with no conversion.
  return o && o->IsInteger() ? static_cast<TvnPDInteger*>(o)->GetValue() : ADefault;
}

uint32_t TvnPDDictionary::SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
  return SaveWithReferences(*this, TvnPDWriteStep{}, Stream, OnlyChanged, XRef);
}

bool TvnPDDictionary::BeginSave(TvnPDWriteStep& AStep, TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
  // In an incremental save, a page tree node is written only if FinishSave finds that a reference
  // changed.
  if (OnlyChanged && IsDict("Pages")) FIsChanged = false;
  const bool indirect = !IsDirect();
  AStep.Doc = GetParentDoc();
  AStep.OldNumber = FObjNumber;
  if (indirect) {
    FIsWritten = true;
    if (OnlyChanged && IsDict("Page")) {
      // A page keeps its number in an incremental save.
      if (XRef)
        XRef->SetEntry(FObjNumber, TvnPDXRefEntry(static_cast<uint32_t>(Stream->GetPosition()), FGenNumber, xeCompressed));
    } else if (XRef) {
      // For example, with a last number of 41, this object becomes 42 and the table's last number
      // becomes 42. Renumbered lets FinishSave give the number back.
      FObjNumber = XRef->GetLastObjectNumber() + 1;
      XRef->SetLastObjectNumber(FObjNumber);
      AStep.Renumbered = true;
    }
    // The generation is reset for every indirect dictionary, pages included.
    FGenNumber = 0;
  }
  // A direct dictionary uses the number of the object that contains it. That number is passed to
  // the string enciphering and to the nested values.
  AStep.ValidNumber = indirect ? FObjNumber : FValidObjectNumber;
  AStep.SetValidNumbers = true;
  if (AStep.CollectRefs) GetIndirectRefs(AStep.Refs);
  return true;
}

uint32_t TvnPDDictionary::FinishSave(TvnPDWriteStep& AStep, TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
  TvnPDObjectHolder* doc = GetParentDoc();
  const bool indirect = !IsDirect();
  const uint32_t validNumber = AStep.ValidNumber;
  // A changed reference forces a rewrite even when no entry changed.
  if (AStep.RefChanged) SetIsChanged(true);

  if (OnlyChanged && !FIsChanged) {
    // An object left unwritten returns the number it just took.
    if (AStep.Renumbered) GiveBackNumber(*XRef, AStep.OldNumber);
    return 0;
  }
  uint32_t total = 0;
  if (indirect) WriteIndirectHeader(Stream, XRef, total);
  // Strings are enciphered in an enciphered save, except those of the
  // security handler's own dictionary (O and U are written as they are).
  const bool encrypting = doc && doc->GetEncryptOnSave() && !IsSecurityHandlerDict();
  total += Stream->Write(std::string_view("<<"));
  for (auto& [key, value] : FDict->GetEntries()) {
    total += Stream->Write("/" + TvnPDName::Escape(key) + " ");
    if (!value) continue;
    // A changed dictionary marks each value changed, so nested saves write it too.
    if (FIsChanged) value->SetIsChanged(true);
    if (value->IsIndirectRef()) {
      total += WriteReference(Stream, *value, doc);
    } else if (value->IsString() && encrypting) {
      // A direct dictionary has no generation of its own, so 0 is used.
      total += static_cast<TvnPDString&>(*value).SaveEncrypted(Stream, XRef, *doc, validNumber,
                                                               indirect ? FGenNumber : 0);
    } else if (value->IsArray() && key == "ID") {
      // The file identifier is written as it stands.
      total += SaveNested(*value, AStep, Stream, OnlyChanged, XRef, false);
    } else {
      value->SetValidObjNumber(validNumber);
      total += SaveNested(*value, AStep, Stream, OnlyChanged, XRef);
    }
    total += Stream->Write(std::string_view(" "));
  }
  // An indirect object is closed with endobj, with CRLF line ends.
  total += Stream->Write(std::string_view(indirect ? ">>\r\nendobj\r\n" : ">>"));
  return total;
}

bool TvnPDDictionary::IsSecurityHandlerDict() const {
  TvnPDBaseObject* filter = LookupRefObj("Filter");
  // Checks the raw values: Filter must be the direct name Standard, and both O and U must be
  // present and non-null.
  return filter && filter->IsName("Standard") && LookupRefObj("O") && LookupRefObj("U");
}
