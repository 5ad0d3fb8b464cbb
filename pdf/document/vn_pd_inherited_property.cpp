/*
 * Forms a chain of inherited page-tree attributes, one object per node, each holding a shared
 * pointer to its parent and adding one to the parent's FRef while it lives. MediaBox and CropBox
 * come from the node's own dictionary, looked up once, else from clones of the parent's boxes
 * taken at construction. Rotate works the same way but is read on every call. Resources come from
 * the own dictionary, else are asked of the parent on each call. The form-field getters read only
 * the node's own dictionary.
 */
#include "pdf/document/vn_pd_inherited_property.h"

#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page_box.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"

TvnPDInheritedProperty::TvnPDInheritedProperty(TvnPDDocument* AParentDoc,
                                               std::shared_ptr<TvnPDInheritedProperty> AParent,
                                               TvnPDDictionary* AInheritedObj)
    : TvnPDElement(AParentDoc, AParent.get(), AInheritedObj), FParent(std::move(AParent)) {
  // A root node keeps empty boxes and its default rotation.
  if (!FParent) return;
  ++FParent->FRef;
  // The parent's boxes and rotation are taken once, here, whether they are the parent's own or
  // inherited by it.
  if (TvnPDRect* m = FParent->GetMediaBox()) FMediaBox = m->Clone();
  if (TvnPDRect* c = FParent->GetCropBox()) FCropBox = c->Clone();
  FRotate = FParent->GetRotate();
}

TvnPDInheritedProperty::~TvnPDInheritedProperty() {
  // The resources made here may be lent to the objects below, which hold
  // this one alive: none is left when it goes.
  FFreeResource.reset();
  // Balances the increment made in the constructor.
  if (FParent) --FParent->FRef;
}

TvnPDDictionary* TvnPDInheritedProperty::Dict() const {
  return FBaseObject && FBaseObject->IsDict() ? static_cast<TvnPDDictionary*>(FBaseObject) : nullptr;
}

// ALooked caches the outcome even when the entry is missing, so the dictionary is searched at most
// once; a box added to it later is not seen.
TvnPDRect* TvnPDInheritedProperty::OwnBox(const char* AKey, std::unique_ptr<TvnPDRect>& AOwn, bool& ALooked) {
  if (!ALooked) {
    ALooked = true;
    TvnPDDictionary* d = Dict();
    TvnPDArray* a = d ? PageBox::BoxArray(d->LookUp(AKey)) : nullptr;
    if (a) AOwn = std::make_unique<TvnPDRect>(a);
  }
  return AOwn.get();
}

TvnPDRect* TvnPDInheritedProperty::GetMediaBox() {
  TvnPDRect* own = OwnBox("MediaBox", FOwnMediaBox, FLookedMediaBox);
  return own ? own : FMediaBox.get();
}

TvnPDRect* TvnPDInheritedProperty::GetCropBox() {
  TvnPDRect* own = OwnBox("CropBox", FOwnCropBox, FLookedCropBox);
  return own ? own : FCropBox.get();
}

int32_t TvnPDInheritedProperty::GetRotate() {
  TvnPDDictionary* d = Dict();
  TvnPDBaseObject* r = d ? d->LookUp("Rotate") : nullptr;
  // Re-read on each call; without a valid integer entry, the value taken from the parent at
  // construction (or the last own value) is answered.
  if (r && r->IsInteger()) FRotate = PageBox::NormalizeRotate(static_cast<TvnPDInteger*>(r)->GetValue());
  return FRotate;
}

TvnPDDictionary* TvnPDInheritedProperty::GetResourceDict() {
  TvnPDDictionary* d = Dict();
  TvnPDBaseObject* r = d ? d->LookUp("Resources") : nullptr;
  if (r && r->IsDict()) return static_cast<TvnPDDictionary*>(r);
  // The nearest Resources dictionary up the chain, or nullptr when no node has one.
  return FParent ? FParent->GetResourceDict() : nullptr;
}

TvnPDResource* TvnPDInheritedProperty::GetResource() {
  TvnPDDictionary* d = Dict();
  TvnPDBaseObject* r = d ? d->LookUp("Resources") : nullptr;
  // Asked of the node above each time, which the chain keeps alive: an
  // object made there later (resources given to that node) is found too.
  if (!r || !r->IsDict()) return FParent ? FParent->GetResource() : nullptr;
  // A Resources entry replaced since the object was made gets a new one.
  if (!FFreeResource || FFreeResourceDict != r) {
    FFreeResourceDict = static_cast<TvnPDDictionary*>(r);
    FFreeResource = std::make_unique<TvnPDResource>(FParentDoc, this, FFreeResourceDict);
  }
  return FFreeResource.get();
}

TvnPDBaseObject* TvnPDInheritedProperty::GetFormFieldType() const {
  TvnPDDictionary* d = Dict();
  return d ? d->LookUp("FT") : nullptr;
}

TvnPDBaseObject* TvnPDInheritedProperty::GetFormFieldFlag() const {
  TvnPDDictionary* d = Dict();
  return d ? d->LookUp("Ff") : nullptr;
}

TvnPDBaseObject* TvnPDInheritedProperty::GetFormFieldValue() {
  // Cached on the first non-null lookup; a V entry changed afterwards is not seen.
  if (!FFormFieldValue && Dict()) FFormFieldValue = Dict()->LookUp("V");
  return FFormFieldValue;
}

TvnPDBaseObject* TvnPDInheritedProperty::GetFormFieldDefaultValue() {
  // Refreshed whenever DV is present; if the entry later disappears, the last value found is still
  // answered.
  if (TvnPDBaseObject* v = Dict() ? Dict()->LookUp("DV") : nullptr) FFormFieldDefaultValu = v;
  return FFormFieldDefaultValu;
}

TvnPDBaseObject* TvnPDInheritedProperty::GetFormFiledName() {
  // Cached like the value: the first T found is kept.
  if (!FFormFieldName && Dict()) FFormFieldName = Dict()->LookUp("T");
  return FFormFieldName;
}
