#pragma once

#include <memory>
#include <vector>

#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_pd_base_object.h"

class TvnPDObjectHolder;
class TvnPDIndirectRef;

// The shared, reference-counted element list of arrays. Owns its elements.
class TvnArray : public TvnRefCounted {
 public:
  explicit TvnArray(TvnPDObjectHolder* ParentDoc) : FParentDoc(ParentDoc) {}

  void Add(TvnPDObjectPtr AElement) { FElements.push_back(std::move(AElement)); }
  // Inserts at Index (0..Length); raises std::out_of_range beyond.
  void Insert(TvnPDObjectPtr AObject, size_t Index);
  void Remove(size_t AIndex);
  // The element, an indirect reference resolved through the document (the
  // document owns what it answers); none outside the list.
  TvnPDBaseObject* Get(size_t Index) const;
  // The element as stored.
  TvnPDBaseObject* GetRefObj(size_t Index) const {
    return Index < FElements.size() ? FElements[Index].get() : nullptr;
  }
  size_t Length() const { return FElements.size(); }
  TvnPDObjectHolder* GetParentDoc() const { return FParentDoc; }
  void SetParentDoc(TvnPDObjectHolder* V) { FParentDoc = V; }
  std::vector<TvnPDObjectPtr>& Elements() { return FElements; }

 private:
  TvnPDObjectHolder* FParentDoc;  // not owned; outlives the list
  std::vector<TvnPDObjectPtr> FElements;
};

// A PDF array. Clones share the element list (changes show in both).
class TvnPDArray : public TvnPDBaseObject {
 public:
  explicit TvnPDArray(TvnPDObjectHolder* AParentDoc);
  TvnPDArray(TvnPDObjectHolder* AParentDoc, uint32_t AObjNumber, uint32_t AGenNumber);
  explicit TvnPDArray(RefPtr<TvnArray> AArray);
  TvnPDArray(RefPtr<TvnArray> AArray, uint32_t AObjNumber, uint32_t AGenNumber);

  bool IsArray() const override { return true; }
  TvnPDObjectPtr Clone() const override;
  void Assign(const TvnPDBaseObject& ASourceObj) override;
  uint32_t SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) override;
  // Writes like SaveToStream but leaves strings unencrypted (the trailer's ID).
  uint32_t WriteIDWithoutEncrypting(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef);

  void Add(TvnPDObjectPtr AElement);
  void Insert(TvnPDObjectPtr AObject, size_t Index);
  void Remove(size_t Index);
  void SetValue(TvnPDObjectPtr AObject, size_t AIndex);
  TvnPDBaseObject* Get(size_t Index) const { return FArray->Get(Index); }
  TvnPDBaseObject* GetRefObj(size_t Index) const { return FArray->GetRefObj(Index); }
  size_t GetLength() const { return FArray->Length(); }
  TvnPDObjectHolder* GetParentDoc() const { return FArray->GetParentDoc(); }
  void SetParentDoc(TvnPDObjectHolder* V) { FArray->SetParentDoc(V); }
  // A clone of Get(Index), or a new null object.
  TvnPDObjectPtr GetClone(size_t Index) const;
  TvnPDObjectPtr GetRefObjClone(size_t Index) const;
  // Appends every indirect reference inside, depth-first. Arrays and
  // dictionaries nested more than kMaxWriteNesting deep below ADepth raise
  // PDBaseExceptions::ExInvalidObject.
  void GetIndirectRefs(std::vector<TvnPDIndirectRef*>& List, int ADepth = 0) const;
  TvnArray* GetElementList() const { return FArray.get(); }

 protected:
  bool BeginSave(TvnPDWriteStep& AStep, TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) override;
  uint32_t FinishSave(TvnPDWriteStep& AStep, TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) override;

 private:
  RefPtr<TvnArray> FArray;
};

// A new object of the same kind as ASource made equal to it with Assign
// (containers for ADoc); a null or token gives a clone.
TvnPDObjectPtr CopyObjectForDoc(const TvnPDBaseObject& ASource, TvnPDObjectHolder* ADoc);
