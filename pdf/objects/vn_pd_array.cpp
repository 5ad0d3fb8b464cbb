/*
 * Implements PDF arrays as a thin handle over a reference-counted element list. Clone therefore
 * yields a second handle on the same elements, while Assign and CopyObjectForDoc make deep copies
 * for a document. Add, Insert and Remove forward to the list and mark the array changed. Writing
 * goes through the shared two-phase save. BeginSave renumbers an indirect array and lists the
 * references it reaches, SaveWithReferences writes those objects first, and FinishSave then writes
 * the brackets and elements, enciphering strings under the holding object's numbers.
 */
#include "pdf/objects/vn_pd_array.h"

#include <stdexcept>

#include "pdf/objects/limits.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_pd_xref.h"
#include "pdf/objects/vn_stream.h"

void TvnArray::Insert(TvnPDObjectPtr AObject, size_t Index) {
  // An Index equal to the length appends.
  if (Index > FElements.size()) throw std::out_of_range("List index out of bounds");
  FElements.insert(FElements.begin() + static_cast<std::ptrdiff_t>(Index), std::move(AObject));
}

void TvnArray::Remove(size_t AIndex) {
  // An index past the end is ignored rather than raised, unlike Insert.
  if (AIndex < FElements.size()) FElements.erase(FElements.begin() + static_cast<std::ptrdiff_t>(AIndex));
}

TvnPDBaseObject* TvnArray::Get(size_t Index) const {
  TvnPDBaseObject* e = GetRefObj(Index);
  // Without a parent document an indirect reference is answered as stored.
  if (e && e->IsIndirectRef() && FParentDoc) return FParentDoc->GetObject(e->GetObjNumber());
  return e;
}

TvnPDArray::TvnPDArray(TvnPDObjectHolder* AParentDoc) : FArray(MakeRef<TvnArray>(AParentDoc)) {}

TvnPDArray::TvnPDArray(TvnPDObjectHolder* AParentDoc, uint32_t AObjNumber, uint32_t AGenNumber)
    : TvnPDBaseObject(AObjNumber, AGenNumber), FArray(MakeRef<TvnArray>(AParentDoc)) {}

TvnPDArray::TvnPDArray(RefPtr<TvnArray> AArray) : FArray(std::move(AArray)) {}

TvnPDArray::TvnPDArray(RefPtr<TvnArray> AArray, uint32_t AObjNumber, uint32_t AGenNumber)
    : TvnPDBaseObject(AObjNumber, AGenNumber), FArray(std::move(AArray)) {}

TvnPDObjectPtr TvnPDArray::Clone() const {
  // The clone gets the same list pointer, not a copy: elements added through either handle show in
  // both.
  auto c = std::make_unique<TvnPDArray>(FArray, FObjNumber, FGenNumber);
  c->FIsChanged = FIsChanged;
  return c;
}

TvnPDObjectPtr CopyObjectForDoc(const TvnPDBaseObject& ASource, TvnPDObjectHolder* ADoc) {
  TvnPDObjectPtr copy;
  // Containers are made empty for ADoc and filled by Assign, which copies their elements back
  // through this function one level at a time.
  if (ASource.IsArray()) copy = std::make_unique<TvnPDArray>(ADoc);
  else if (ASource.IsDict()) copy = std::make_unique<TvnPDDictionary>(ADoc);
  else if (ASource.IsStream()) copy = std::make_unique<TvnPDStream>(ADoc);
  else return ASource.Clone();  // scalars and tokens: an equal new object
  copy->Assign(ASource);
  return copy;
}

void TvnPDArray::Assign(const TvnPDBaseObject& ASourceObj) {
  TvnPDBaseObject::Assign(ASourceObj);
  if (!ASourceObj.IsArray()) return;
  const auto& src = static_cast<const TvnPDArray&>(ASourceObj);
  // Copying a list onto itself would append to the very list whose length the loop reads, so that
  // length would keep growing.
  if (src.FArray == FArray) return;
  for (size_t i = 0; i < src.GetLength(); ++i) {
    const TvnPDBaseObject* e = src.GetRefObj(i);
    // Copies are appended to whatever the list already holds; an empty slot becomes a null object.
    FArray->Add(e ? CopyObjectForDoc(*e, GetParentDoc()) : std::make_unique<TvnPDNull>());
  }
}

void TvnPDArray::Add(TvnPDObjectPtr AElement) {
  FArray->Add(std::move(AElement));
  SetIsChanged(true);
}

void TvnPDArray::Insert(TvnPDObjectPtr AObject, size_t Index) {
  FArray->Insert(std::move(AObject), Index);
  SetIsChanged(true);
}

void TvnPDArray::Remove(size_t Index) {
  FArray->Remove(Index);
  SetIsChanged(true);
}

void TvnPDArray::SetValue(TvnPDObjectPtr AObject, size_t AIndex) {
  FArray->Remove(AIndex);
  // Removing and then inserting at the clamped index replaces in place, but an index past the end
  // appends: length 3 with index 5 removes nothing and inserts at 3.
  FArray->Insert(std::move(AObject), std::min(AIndex, FArray->Length()));
}

TvnPDObjectPtr TvnPDArray::GetClone(size_t Index) const {
  TvnPDBaseObject* o = Get(Index);
  return o ? o->Clone() : std::make_unique<TvnPDNull>();
}

TvnPDObjectPtr TvnPDArray::GetRefObjClone(size_t Index) const {
  TvnPDBaseObject* o = GetRefObj(Index);
  return o ? o->Clone() : std::make_unique<TvnPDNull>();
}

void TvnPDArray::GetIndirectRefs(std::vector<TvnPDIndirectRef*>& List, int ADepth) const {
  for (const auto& e : FArray->Elements()) {
    if (!e) continue;
    if (e->IsIndirectRef()) {
      List.push_back(static_cast<TvnPDIndirectRef*>(e.get()));
    } else if (e->IsArray() || e->IsDict()) {
      // The check comes before the recursion, so deeply nested input raises instead of using up
      // the stack.
      if (ADepth >= kMaxWriteNesting)
        throw PDBaseExceptions::ExInvalidObject("Invalid Object: values nested too deep to write");
      if (e->IsArray()) static_cast<const TvnPDArray&>(*e).GetIndirectRefs(List, ADepth + 1);
      else static_cast<const TvnPDDictionary&>(*e).GetIndirectRefs(List, ADepth + 1);
    }
  }
}

uint32_t TvnPDArray::SaveToStream(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
  return SaveWithReferences(*this, TvnPDWriteStep{}, Stream, OnlyChanged, XRef);
}

uint32_t TvnPDArray::WriteIDWithoutEncrypting(TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
  TvnPDWriteStep step;
  // With SetValidNumbers off, FinishSave takes no encryption branch for the array's own strings,
  // and the objects written ahead are not handed a valid number.
  step.SetValidNumbers = false;
  return SaveWithReferences(*this, std::move(step), Stream, OnlyChanged, XRef);
}

bool TvnPDArray::BeginSave(TvnPDWriteStep& AStep, TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
  const bool indirect = !IsDirect();
  AStep.Doc = GetParentDoc();
  AStep.OldNumber = FObjNumber;
  // Renumbered at once, so that the objects written ahead can point back.
  if (indirect && XRef) TakeNextNumber(*XRef);
  // A direct array hands down the number its owner gave it, so strings nested in it are enciphered
  // under the enclosing indirect object.
  AStep.ValidNumber = indirect ? FObjNumber : FValidObjectNumber;
  // The indirect objects referred to that the document has not written yet
  // go out first; those that fetch as null are left out.
  AStep.SkipNull = true;
  if (AStep.CollectRefs) GetIndirectRefs(AStep.Refs);
  return true;
}

uint32_t TvnPDArray::FinishSave(TvnPDWriteStep& AStep, TvnStream* Stream, bool OnlyChanged, TvnPDXRef* XRef) {
  TvnPDObjectHolder* doc = GetParentDoc();
  const bool indirect = !IsDirect();
  const uint32_t validNumber = AStep.ValidNumber;
  // An object written ahead that had changed marks this array changed, so an incremental save
  // writes it too.
  if (AStep.RefChanged) SetIsChanged(true);

  uint32_t total = 0;
  if (OnlyChanged && !FIsChanged) {
    // An unchanged array in an incremental save is not written and takes back the number it had
    // before BeginSave.
    if (indirect) FObjNumber = AStep.OldNumber;
    return 0;
  }
  if (indirect) {
    // The entry is recorded before the header, so it points at the header's first byte; the
    // generation is 0, as TakeNextNumber set it.
    if (XRef) XRef->SetEntry(FObjNumber, TvnPDXRefEntry(static_cast<uint32_t>(Stream->GetPosition()), 0, xeUnCompressed));
    total += Stream->Write(std::to_string(FObjNumber) + " 0 obj\r\n");
  }
  FIsWritten = true;
  total += Stream->Write(std::string_view("[ "));
  for (auto& e : FArray->Elements()) {
    if (e) {
      // A changed array marks each element changed, so nested containers written with OnlyChanged
      // are not skipped.
      if (FIsChanged) e->SetIsChanged(true);
      if (e->IsIndirectRef()) {
        total += WriteReference(Stream, *e, doc);
      } else if (e->IsString() && AStep.SetValidNumbers && doc && doc->GetEncryptOnSave()) {
        // Enciphered under the numbers of the object that holds the array.
        total += static_cast<TvnPDString&>(*e).SaveEncrypted(Stream, XRef, *doc, validNumber, indirect ? FGenNumber : 0);
      } else {
        if (AStep.SetValidNumbers) e->SetValidObjNumber(validNumber);
        total += SaveNested(*e, AStep, Stream, OnlyChanged, XRef);
      }
    }
    // Every slot is followed by a space, an empty slot giving only the space: elements 1 and 2 0 R
    // write as "[ 1 2 0 R ]".
    total += Stream->Write(std::string_view(" "));
  }
  total += Stream->Write(std::string_view(indirect ? "]\r\nendobj\r\n" : "]"));
  return total;
}
