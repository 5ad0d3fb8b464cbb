#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_pd_base_object.h"

class TvnPDObjectHolder;
class TvnPDIndirectRef;

// The reference-counted entry list of a dictionary: (key, value) pairs in
// insertion order; the same key may stand more than once. Owns its values.
//
// Lookup rule: scanning from the last entry, an exact key match wins; when
// there is none, a case-insensitive match (again the last one).
class TvnDict : public TvnRefCounted {
 public:
  using TEntry = std::pair<std::string, TvnPDObjectPtr>;

  explicit TvnDict(TvnPDObjectHolder* AParentDoc) : FParentDoc(AParentDoc) {}

  void Add(std::string_view Key, TvnPDObjectPtr Value);
  // Appends only when Key is a name object.
  void Add(const TvnPDBaseObject& Key, TvnPDObjectPtr Value);
  // A copy with cloned values, switched to case-sensitive order and sorted.
  RefPtr<TvnDict> Clone() const;
  std::vector<TEntry>& GetEntries() { return FEntries; }
  std::string GetKey(size_t AIndex) const { return AIndex < FEntries.size() ? FEntries[AIndex].first : std::string(); }
  size_t GetLength() const { return FEntries.size(); }
  TvnPDObjectHolder* GetParentDoc() const { return FParentDoc; }
  void SetParentDoc(TvnPDObjectHolder* V) { FParentDoc = V; }
  // The value, an indirect reference resolved through the document.
  TvnPDBaseObject* GetValue(size_t AIndex) const;
  TvnPDBaseObject* GetValueRefObj(size_t AIndex) const {
    return AIndex < FEntries.size() ? FEntries[AIndex].second.get() : nullptr;
  }
  // "Type" (else "Types") is the name AType.
  bool Isof(std::string_view AType) const;
  TvnPDBaseObject* LookUp(std::string_view Key) const;
  TvnPDBaseObject* LookupRefObj(std::string_view Key) const;
  // Sorts the entries by key, then removes (and frees) every entry that a
  // look-up of Key would find: its repeats and its other-case forms.
  void Remove(std::string_view Key);
  void SetKey(size_t AIndex, std::string_view AKey);
  // Replaces the value at AIndex; answers the old one (which the caller
  // may free or keep).
  TvnPDObjectPtr SetValue(size_t AIndex, TvnPDObjectPtr Value);

 private:
  const TEntry* Find(std::string_view Key) const;
  bool Less(const std::string& a, const std::string& b) const;

  TvnPDObjectHolder* FParentDoc;  // not owned
  std::vector<TEntry> FEntries;
  bool FCaseSensitive = false;  // comparison used by the removal's sort
};

// A PDF dictionary over a shared TvnDict. Created changed.
class TvnPDDictionary : public TvnPDBaseObject {
 public:
  explicit TvnPDDictionary(TvnPDObjectHolder* AParentDoc);
  TvnPDDictionary(uint32_t AObjNumber, uint32_t AGenNumber, TvnPDObjectHolder* AParentDoc);
  explicit TvnPDDictionary(RefPtr<TvnDict> ADict);
  TvnPDDictionary(uint32_t AObjNumber, uint32_t AGenNumber, RefPtr<TvnDict> ADict);

  bool IsDict() const override { return true; }
  bool IsDict(std::string_view ADictType) const override { return FDict->Isof(ADictType); }
  using TvnPDBaseObject::IsName;
  TvnPDObjectPtr Clone() const override;
  void Assign(const TvnPDBaseObject& ASourceObj) override;
  uint32_t SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) override;
  // The /Encrypt dictionary of the standard security handler.
  bool IsSecurityHandlerDict() const;

  void Add(std::string_view Key, TvnPDObjectPtr AValue);
  void Add(const TvnPDBaseObject& Key, TvnPDObjectPtr AValue);
  std::string GetKey(size_t AIndex) const { return FDict->GetKey(AIndex); }
  size_t GetLength() const { return FDict->GetLength(); }
  TvnPDBaseObject* GetValue(size_t AIndex) const { return FDict->GetValue(AIndex); }
  TvnPDBaseObject* GetValueRefObj(size_t AIndex) const { return FDict->GetValueRefObj(AIndex); }
  TvnPDObjectHolder* GetParentDoc() const { return FDict->GetParentDoc(); }
  void SetParentDoc(TvnPDObjectHolder* V) { FDict->SetParentDoc(V); }
  // Lent: belongs to the dictionary or the document.
  TvnPDBaseObject* LookUp(std::string_view Key) const { return FDict->LookUp(Key); }
  TvnPDObjectPtr LookUpClone(std::string_view Key) const;
  TvnPDBaseObject* LookupRefObj(std::string_view Key) const { return FDict->LookupRefObj(Key); }
  TvnPDObjectPtr LookupRefObjClone(std::string_view Key) const;
  void Remove(std::string_view Key);
  // Sets the dictionary changed and removes nothing.
  void Remove(const TvnPDBaseObject& Key) { SetIsChanged(true); }
  void SetKeyValue(std::string_view Key, TvnPDObjectPtr AValue);
  void SetKey(size_t AIndex, std::string_view AKey) { FDict->SetKey(AIndex, AKey); }
  TvnPDObjectPtr SetValue(size_t AIndex, TvnPDObjectPtr Value) { return FDict->SetValue(AIndex, std::move(Value)); }
  void SetRetainObjNumber(bool Value) { FRetainObjNumber = Value; }
  // Appends every indirect reference inside, depth-first (as the array's).
  void GetIndirectRefs(std::vector<TvnPDIndirectRef*>& List, int ADepth = 0) const;
  TvnDict* GetDict() const { return FDict.get(); }

  // Typed look-ups (resolved): the integer value, or ADefault.
  int64_t LookUpInt(std::string_view Key, int64_t ADefault) const;

 protected:
  bool BeginSave(TvnPDWriteStep& AStep, TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) override;
  uint32_t FinishSave(TvnPDWriteStep& AStep, TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) override;

 private:
  RefPtr<TvnDict> FDict;
  bool FRetainObjNumber = false;
};
