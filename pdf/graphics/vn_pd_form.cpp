/*
 * Gives on-demand access to a form XObject's stream dictionary and to its transparency group
 * attributes. TvnPDGroup reads /I and /K when constructed and /S on first request. TvnPDForm's
 * getters go through Entry, which answers null unless the base object is a stream. Each getter
 * builds its wrapper on the first successful look-up and keeps it in a unique_ptr. Resources are
 * either made by CreateResources and owned, or set from outside and only pointed to.
 */
#include "pdf/graphics/vn_pd_form.h"

#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/graphics/graphics_internal.h"

using namespace vnGraphicsInternal;

namespace {

// A null dictionary, a missing key and a non-boolean value all count as false.
bool BooleanEntry(const TvnPDDictionary* ADict, const char* AKey) {
  const TvnPDBaseObject* o = ADict ? ADict->LookUp(AKey) : nullptr;
  return o && o->IsBoolean() && static_cast<const TvnPDBoolean*>(o)->GetValue();
}

}  // namespace

TvnPDGroup::TvnPDGroup(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject) {
  FIsIsolatedGroup = BooleanEntry(DictOf(ABaseObject), "I");
  FIsKnockoutGroup = BooleanEntry(DictOf(ABaseObject), "K");
}

TGrouptype TvnPDGroup::GetGroupSubtype() {
  // none also stands for "not yet read", so a group whose /S is not /Transparency is looked up
  // again on each call.
  if (FGroupSubtype == TGrouptype::none) {
    if (const TvnPDDictionary* d = DictOf(FBaseObject)) {
      const TvnPDBaseObject* s = d->LookUp("S");
      if (s && s->IsName() && static_cast<const TvnPDName*>(s)->GetValue() == "Transparency")
        FGroupSubtype = TGrouptype::transparency;
    }
  }
  return FGroupSubtype;
}

TvnPDForm::TvnPDForm(TvnObject* AParentDoc, TvnPDElement* AResourceElement, TvnPDBaseObject* ABaseObject)
    : TvnPDXObject(AParentDoc, AResourceElement, ABaseObject) {
  // Set after the base constructor has run, so the base sees its own default subtype.
  FSubType = xtForm;
}

TvnPDForm::~TvnPDForm() = default;

TvnPDBaseObject* TvnPDForm::Entry(const char* AKey) const {
  if (!FBaseObject || !FBaseObject->IsStream()) return nullptr;
  const TvnPDDictionary* d = static_cast<TvnPDStream*>(FBaseObject)->GetDict();
  return d ? d->LookUp(AKey) : nullptr;
}

TvnPDRect* TvnPDForm::GetBBox() {
  if (!FBBox) {
    TvnPDBaseObject* o = Entry("BBox");
    if (o && o->IsArray()) FBBox = std::make_unique<TvnPDRect>(static_cast<TvnPDArray*>(o));
  }
  return FBBox.get();
}

int TvnPDForm::GetFormType() {
  if (FFormType == -1) {
    int64_t v = 0;
    // A non-integer or out-of-range /FormType leaves -1, and the look-up is repeated on each call.
    if (IntegerOf(Entry("FormType"), v) && v >= INT32_MIN && v <= INT32_MAX) FFormType = static_cast<int>(v);
  }
  return FFormType;
}

TvnPDMatrix* TvnPDForm::GetMatrix() {
  if (!FMatrix) {
    TvnPDBaseObject* o = Entry("Matrix");
    if (o && o->IsArray()) FMatrix = std::make_unique<TvnPDMatrix>(o);
  }
  return FMatrix.get();
}

std::unique_ptr<TvnPDElement> TvnPDForm::CreateResources(TvnPDBaseObject* AResourcesObject) {
  return std::make_unique<TvnPDResource>(FParentDoc, this, AResourcesObject);
}

TvnPDElement* TvnPDForm::GetResources() {
  if (!FResources) {
    TvnPDBaseObject* o = Entry("Resources");
    // Nothing is stored when /Resources is absent, so a later call looks again.
    if (!o) return nullptr;
    FOwnResources = CreateResources(o);
    FResources = FOwnResources.get();
    // false marks resources made here and owned, as opposed to ones given through SetResources.
    FResourcesInherited = false;
  }
  return FResources;
}

void TvnPDForm::SetResources(TvnPDElement* AResources) {
  // Passing back the owned element keeps it alive. After SetResources(nullptr), the next
  // GetResources rebuilds from /Resources.
  if (AResources != FOwnResources.get()) FOwnResources.reset();
  FResources = AResources;
  FResourcesInherited = true;
}

TvnPDGroup* TvnPDForm::GetGroup() {
  if (!FGroup) {
    TvnPDBaseObject* o = Entry("Group");
    // The group gets the form's own parent element as its parent, not the form.
    if (o && o->IsDict()) FGroup = std::make_unique<TvnPDGroup>(FParentDoc, FParentElement, o);
  }
  return FGroup.get();
}
