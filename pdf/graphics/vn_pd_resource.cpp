/*
 * Builds and serves the XObject, colour-space and ExtGState lists of one resource dictionary. Each
 * list is built on the first lookup, indexed get or count that needs it. Lookups then scan that
 * list in order and lend the pointer they find. The Add methods append to the same lists and
 * create an empty one if none exists, so an Add before the first lookup means the dictionary's
 * entries of that kind are never read. GetResourceName draws names until one is free in the
 * matching sub-dictionary.
 */
#include "pdf/graphics/vn_pd_resource.h"

#include <random>

#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/graphics/graphics_internal.h"
#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/graphics/vn_pd_form.h"
#include "pdf/graphics/vn_pd_gstate.h"
#include "pdf/graphics/vn_pd_model_document.h"

using namespace vnGraphicsInternal;

// A holder is tried first, then a model document's base document; anything else, null included,
// gives null.
TvnPDObjectHolder* TvnPDResource::BaseDocOf(TvnObject* AParentDoc) {
  if (auto* b = dynamic_cast<TvnPDObjectHolder*>(AParentDoc)) return b;
  if (auto* m = dynamic_cast<TvnPDModelDocument*>(AParentDoc)) return m->GetBaseDoc();
  return nullptr;
}

const TvnPDDictionary* TvnPDResource::Dict() const { return DictOf(FBaseObject); }

// AExists is true for any entry under AKey, so a caller can tell an absent key from one whose
// value is not a dictionary.
const TvnPDDictionary* TvnPDResource::SubDict(const char* AKey, bool& AExists) const {
  const TvnPDDictionary* d = Dict();
  const TvnPDBaseObject* o = d ? d->LookUp(AKey) : nullptr;
  AExists = o != nullptr;
  return DictOf(o);
}

void TvnPDResource::BuildXObjects() {
  // The list is created before the early return, so a missing XObject entry counts as built
  // (empty) and is not read again.
  FXObjectList = std::make_unique<std::vector<std::unique_ptr<TvnPDXObject>>>();
  bool exists = false;
  const TvnPDDictionary* xobjects = SubDict("XObject", exists);
  if (!xobjects) return;
  for (size_t i = 0; i < xobjects->GetLength(); ++i) {
    TvnPDBaseObject* value = xobjects->GetValue(i);
    std::unique_ptr<TvnPDXObject> x;
    // Null values and rejected entries stay as null slots, so indices keep the dictionary's order.
    if (value) x = TvnPDXObject::MakeXObject(FParentDoc, this, value, xobjects->GetKey(i));
    if (x && x->IsForm()) {
      auto* form = static_cast<TvnPDForm*>(x.get());
      // A form with no resources of its own is given this one, so its content resolves names here.
      if (!form->GetResources()) form->SetResources(this);
    }
    FXObjectList->push_back(std::move(x));
  }
}

TvnPDXObject* TvnPDResource::LookUpXObject(std::string_view AName) {
  if (!FXObjectList) BuildXObjects();
  for (const auto& x : *FXObjectList)
    if (x && x->IsName(AName)) return x.get();
  return nullptr;
}

void TvnPDResource::BuildColorSpaces() {
  FColorSpaceList = std::make_unique<std::vector<std::unique_ptr<TvnPDColorSpace>>>();
  bool exists = false;
  const TvnPDDictionary* spaces = SubDict("ColorSpace", exists);
  if (!spaces) return;
  for (size_t i = 0; i < spaces->GetLength(); ++i) {
    std::unique_ptr<TvnPDColorSpace> cs;
    try {
      cs = TvnPDColorSpace::MakeColorSpace(spaces->GetValue(i), spaces->GetKey(i));
    } catch (const std::exception&) {
      // Unusable: the entry keeps its place empty.
    }
    FColorSpaceList->push_back(std::move(cs));
  }
}

TvnPDColorSpace* TvnPDResource::LookUpColorSpace(std::string_view AName) {
  if (!FColorSpaceList) BuildColorSpaces();
  for (const auto& cs : *FColorSpaceList)
    if (cs && cs->IsName(AName)) return cs.get();
  return nullptr;
}

// Unlike the other builders, nothing is kept when ExtGState is absent, so each later call reads
// the dictionary again. The first entry whose key equals AName is picked up during the build,
// saving a second scan.
TvnPDGState* TvnPDResource::BuildGStates(std::string_view AName) {
  bool exists = false;
  const TvnPDDictionary* states = SubDict("ExtGState", exists);
  if (!exists) return nullptr;
  FGStateList = std::make_unique<std::vector<std::unique_ptr<TvnPDGState>>>();
  TvnPDGState* found = nullptr;
  if (!states) return nullptr;
  for (size_t i = 0; i < states->GetLength(); ++i) {
    const std::string key = states->GetKey(i);
    FGStateList->push_back(std::make_unique<TvnPDGState>(FParentDoc, this, states->GetValue(i), key));
    if (!found && key == AName) found = FGStateList->back().get();
  }
  return found;
}

TvnPDGState* TvnPDResource::LookUpGState(std::string_view AName) {
  // The first call builds and answers in one pass.
  if (!FGStateList) return BuildGStates(AName);
  for (const auto& g : *FGStateList)
    if (g->Tag() == AName) return g.get();
  return nullptr;
}

TvnPDXObject* TvnPDResource::GetXObject(int32_t AIndex) {
  if (!FXObjectList) BuildXObjects();
  if (AIndex < 0 || static_cast<size_t>(AIndex) >= FXObjectList->size()) return nullptr;
  return (*FXObjectList)[AIndex].get();
}

TvnPDGState* TvnPDResource::GetGState(int32_t AIndex) {
  // The empty name only starts the build. FGStateList can still be null afterwards when there is
  // no ExtGState entry, hence the check below.
  if (!FGStateList) LookUpGState("");
  if (!FGStateList || AIndex < 0 || static_cast<size_t>(AIndex) >= FGStateList->size()) return nullptr;
  return (*FGStateList)[AIndex].get();
}

TvnPDColorSpace* TvnPDResource::GetColorSpace(int32_t AIndex) {
  if (!FColorSpaceList) BuildColorSpaces();
  if (AIndex < 0 || static_cast<size_t>(AIndex) >= FColorSpaceList->size()) return nullptr;
  return (*FColorSpaceList)[AIndex].get();
}

std::string TvnPDResource::GetResourceName(TvnPDResourceType AResourceType) const {
  // Both tables are indexed by TvnPDResourceType, so their order must follow the enum.
  static const char* const kPrefix[] = {"PPGS", "PPCS", "PPPtrn", "PPShd", "PPXbj", "PPFnt", "PPProS", "PPProp"};
  static const char* const kKey[] = {"ExtGState", "ColorSpace", "Pattern", "Shading",
                                     "XObject",   "Font",       "ProcSet", "Properties"};
  // One generator per thread, seeded once; the numbers run from 0 to 2147483646.
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int32_t> number(0, 2147483646);
  bool exists = false;
  const TvnPDDictionary* names = SubDict(kKey[AResourceType], exists);
  // A name already in use is drawn again: a second entry under it would
  // replace the first one's resource for the content that uses it.
  for (;;) {
    std::string name = kPrefix[AResourceType] + std::to_string(number(generator));
    // With no sub-dictionary, the first draw is taken. Example: resXObject gives names such as
    // PPXbj48213.
    if (!names || !names->LookupRefObj(name)) return name;
  }
}

int32_t TvnPDResource::AddColorSpace(std::unique_ptr<TvnPDColorSpace> AColorSpace) {
  if (!FColorSpaceList) FColorSpaceList = std::make_unique<std::vector<std::unique_ptr<TvnPDColorSpace>>>();
  FColorSpaceList->push_back(std::move(AColorSpace));
  return static_cast<int32_t>(FColorSpaceList->size() - 1);
}

int32_t TvnPDResource::AddExtGState(std::unique_ptr<TvnPDGState> AGState) {
  if (!FGStateList) FGStateList = std::make_unique<std::vector<std::unique_ptr<TvnPDGState>>>();
  FGStateList->push_back(std::move(AGState));
  return static_cast<int32_t>(FGStateList->size() - 1);
}

int32_t TvnPDResource::AddXObject(std::unique_ptr<TvnPDXObject> AXObject) {
  if (!FXObjectList) FXObjectList = std::make_unique<std::vector<std::unique_ptr<TvnPDXObject>>>();
  // A pointer already in the list would otherwise have two owners. The second unique_ptr gives up
  // ownership without deleting, and the existing index is returned.
  for (size_t i = 0; i < FXObjectList->size(); ++i)
    if ((*FXObjectList)[i].get() == AXObject.get()) {
      AXObject.release();  // already owned by the list
      return static_cast<int32_t>(i);
    }
  FXObjectList->push_back(std::move(AXObject));
  return static_cast<int32_t>(FXObjectList->size() - 1);
}

int32_t TvnPDResource::GetXObjectCount() {
  if (!FXObjectList) BuildXObjects();
  return static_cast<int32_t>(FXObjectList->size());
}

int32_t TvnPDResource::GetGStateCount() {
  // Zero when the resource has no ExtGState entry.
  if (!FGStateList) LookUpGState("");
  return FGStateList ? static_cast<int32_t>(FGStateList->size()) : 0;
}

int32_t TvnPDResource::GetColorSpaceCount() {
  if (!FColorSpaceList) BuildColorSpaces();
  return static_cast<int32_t>(FColorSpaceList->size());
}

