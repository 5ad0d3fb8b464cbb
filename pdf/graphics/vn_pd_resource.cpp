#include "pdf/graphics/vn_pd_resource.h"

#include <random>

#include "pdf/content/vn_pd_pattern.h"
#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/graphics/graphics_internal.h"
#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/graphics/vn_pd_form.h"
#include "pdf/graphics/vn_pd_gstate.h"
#include "pdf/graphics/vn_pd_model_document.h"

using namespace vnGraphicsInternal;

TvnPDResource::TvnPDResource(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject) {}

TvnPDResource::~TvnPDResource() = default;

TvnPDObjectHolder* TvnPDResource::BaseDocOf(TvnObject* AParentDoc) {
  if (auto* b = dynamic_cast<TvnPDObjectHolder*>(AParentDoc)) return b;
  if (auto* m = dynamic_cast<TvnPDModelDocument*>(AParentDoc)) return m->GetBaseDoc();
  return nullptr;
}

const TvnPDDictionary* TvnPDResource::Dict() const { return DictOf(FBaseObject); }

const TvnPDDictionary* TvnPDResource::SubDict(const char* AKey, bool& AExists) const {
  const TvnPDDictionary* d = Dict();
  const TvnPDBaseObject* o = d ? d->LookUp(AKey) : nullptr;
  AExists = o != nullptr;
  return DictOf(o);
}

TvnPDFont* TvnPDResource::BuildFonts(std::string_view AName) {
  bool exists = false;
  const TvnPDDictionary* fonts = SubDict("Font", exists);
  if (!exists) return nullptr;
  FOwnFontList = std::make_unique<TvnPDFontList>();
  FFontList = FOwnFontList.get();
  FCanFreeFont = true;
  FFontTags.clear();
  TvnPDFont* found = nullptr;
  TvnPDObjectHolder* doc = BaseDocOf(FParentDoc);
  if (!fonts) return nullptr;
  for (size_t i = 0; i < fonts->GetLength(); ++i) {
    const std::string key = fonts->GetKey(i);
    TvnPDBaseObject* value = fonts->GetValue(i);
    if (!value) continue;
    TvnPDFont* font = nullptr;
    for (const auto& f : *FFontList)
      if (f->BaseObject() == value) font = f.get();
    if (!font) {
      std::unique_ptr<TvnPDFont> made;
      try {
        made = TvnPDFont::MakeFont(doc, this, key, value);
      } catch (const std::exception&) {
        // A font that cannot be read is left out; text in it is skipped.
      }
      if (!made) continue;
      font = made.get();
      FFontList->push_back(std::move(made));
    }
    FFontTags.emplace_back(key, font);
    if (!found && key == AName) found = font;
  }
  return found;
}

TvnPDFont* TvnPDResource::LookUpFont(std::string_view AName) {
  if (!FFontList) return BuildFonts(AName);
  for (const auto& [tag, font] : FFontTags)
    if (tag == AName) return font;
  if (!FOwnFontList) {
    // A lent list: its fonts by their own tags.
    for (const auto& f : *FFontList)
      if (f->GetTag() == AName) return f.get();
  }
  return nullptr;
}

void TvnPDResource::BuildXObjects() {
  FXObjectList = std::make_unique<std::vector<std::unique_ptr<TvnPDXObject>>>();
  bool exists = false;
  const TvnPDDictionary* xobjects = SubDict("XObject", exists);
  if (!xobjects) return;
  for (size_t i = 0; i < xobjects->GetLength(); ++i) {
    TvnPDBaseObject* value = xobjects->GetValue(i);
    std::unique_ptr<TvnPDXObject> x;
    if (value) x = TvnPDXObject::MakeXObject(FParentDoc, this, value, xobjects->GetKey(i));
    if (x && x->IsForm()) {
      auto* form = static_cast<TvnPDForm*>(x.get());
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
  if (!FGStateList) return BuildGStates(AName);
  for (const auto& g : *FGStateList)
    if (g->Tag() == AName) return g.get();
  return nullptr;
}

void TvnPDResource::BuildPatterns(std::string_view AName, TvnPDPattern*& AFound) {
  bool exists = false;
  const TvnPDDictionary* patterns = SubDict("Pattern", exists);
  if (!exists) return;
  FPatternList = std::make_unique<std::vector<std::unique_ptr<TvnPDPattern>>>();
  if (!patterns) return;
  for (size_t i = 0; i < patterns->GetLength(); ++i) {
    const std::string key = patterns->GetKey(i);
    std::unique_ptr<TvnPDPattern> p;
    try {
      p = TvnPDPattern::MakePattern(FParentDoc, this, key, patterns->GetValue(i));
    } catch (const std::exception&) {
    }
    if (!p) continue;
    if (key == AName) AFound = p.get();
    FPatternList->push_back(std::move(p));
  }
}

void TvnPDResource::BuildShadings(std::string_view AName, TvnPDShadingPattern*& AFound) {
  bool exists = false;
  const TvnPDDictionary* shadings = SubDict("Shading", exists);
  if (!exists) return;
  FShadingList = std::make_unique<std::vector<std::unique_ptr<TvnPDShadingPattern>>>();
  if (!shadings) return;
  for (size_t i = 0; i < shadings->GetLength(); ++i) {
    const std::string key = shadings->GetKey(i);
    std::unique_ptr<TvnPDShadingPattern> s;
    try {
      s = TvnPDPattern::MakeShaddingPattern(FParentDoc, this, key, shadings->GetValue(i));
    } catch (const std::exception&) {
    }
    if (!s) continue;
    if (key == AName) AFound = s.get();
    FShadingList->push_back(std::move(s));
  }
}

TvnPDPattern* TvnPDResource::LookUpPattern(std::string_view AName) {
  TvnPDPattern* found = nullptr;
  TvnPDShadingPattern* shading = nullptr;
  if (!FPatternList) BuildPatterns(AName, found);
  if (!FShadingList) BuildShadings(AName, shading);
  if (shading) return shading;
  if (found) return found;
  if (FPatternList)
    for (const auto& p : *FPatternList)
      if (p->Tag() == AName) return p.get();
  if (FShadingList)
    for (const auto& s : *FShadingList)
      if (s->Tag() == AName) return s.get();
  return nullptr;
}

TvnPDShadingPattern* TvnPDResource::LookUpShading(std::string_view AName) {
  TvnPDShadingPattern* found = nullptr;
  if (!FShadingList) BuildShadings(AName, found);
  if (found) return found;
  if (FShadingList)
    for (const auto& s : *FShadingList)
      if (s->Tag() == AName) return s.get();
  return nullptr;
}

TvnPDFont* TvnPDResource::GetFont(int32_t AIndex) {
  if (!FFontList) LookUpFont("");
  if (!FFontList || AIndex < 0 || static_cast<size_t>(AIndex) >= FFontList->size()) return nullptr;
  return (*FFontList)[AIndex].get();
}

TvnPDXObject* TvnPDResource::GetXObject(int32_t AIndex) {
  if (!FXObjectList) BuildXObjects();
  if (AIndex < 0 || static_cast<size_t>(AIndex) >= FXObjectList->size()) return nullptr;
  return (*FXObjectList)[AIndex].get();
}

TvnPDGState* TvnPDResource::GetGState(int32_t AIndex) {
  if (!FGStateList) LookUpGState("");
  if (!FGStateList || AIndex < 0 || static_cast<size_t>(AIndex) >= FGStateList->size()) return nullptr;
  return (*FGStateList)[AIndex].get();
}

TvnPDColorSpace* TvnPDResource::GetColorSpace(int32_t AIndex) {
  if (!FColorSpaceList) BuildColorSpaces();
  if (AIndex < 0 || static_cast<size_t>(AIndex) >= FColorSpaceList->size()) return nullptr;
  return (*FColorSpaceList)[AIndex].get();
}

TvnPDFont* TvnPDResource::GetFontByName(std::string_view APostScriptName) {
  if (!FBaseObject) return nullptr;
  const int32_t n = GetFontCount();
  for (int32_t i = 0; i < n; ++i)
    if (TvnPDFont* f = GetFont(i); f && f->GetName() == APostScriptName) return f;
  return nullptr;
}

std::string TvnPDResource::GetResourceName(TvnPDResourceType AResourceType) const {
  static const char* const kPrefix[] = {"PPGS", "PPCS", "PPPtrn", "PPShd", "PPXbj", "PPFnt", "PPProS", "PPProp"};
  static const char* const kKey[] = {"ExtGState", "ColorSpace", "Pattern", "Shading",
                                     "XObject",   "Font",       "ProcSet", "Properties"};
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int32_t> number(0, 2147483646);
  bool exists = false;
  const TvnPDDictionary* names = SubDict(kKey[AResourceType], exists);
  // A name already in use is drawn again: a second entry under it would
  // replace the first one's resource for the content that uses it.
  for (;;) {
    std::string name = kPrefix[AResourceType] + std::to_string(number(generator));
    if (!names || !names->LookupRefObj(name)) return name;
  }
}

void TvnPDResource::SetFontResource(TvnPDFontList* AFontList) {
  FOwnFontList.reset();
  FFontTags.clear();
  FCanFreeFont = false;
  FFontList = AFontList;
}

int32_t TvnPDResource::AddFont(std::unique_ptr<TvnPDFont> AFont) {
  if (!FFontList) {
    FOwnFontList = std::make_unique<TvnPDFontList>();
    FFontList = FOwnFontList.get();
  }
  if (AFont && FOwnFontList) FFontTags.emplace_back(AFont->GetTag(), AFont.get());
  FFontList->push_back(std::move(AFont));
  return static_cast<int32_t>(FFontList->size() - 1);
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
  for (size_t i = 0; i < FXObjectList->size(); ++i)
    if ((*FXObjectList)[i].get() == AXObject.get()) {
      AXObject.release();  // already owned by the list
      return static_cast<int32_t>(i);
    }
  FXObjectList->push_back(std::move(AXObject));
  return static_cast<int32_t>(FXObjectList->size() - 1);
}

int32_t TvnPDResource::GetFontCount() {
  if (!FFontList) LookUpFont("");
  if (FFontList) FFontCount = static_cast<int32_t>(FFontList->size());
  return FFontCount;
}

int32_t TvnPDResource::GetXObjectCount() {
  if (!FXObjectList) BuildXObjects();
  return static_cast<int32_t>(FXObjectList->size());
}

int32_t TvnPDResource::GetGStateCount() {
  if (!FGStateList) LookUpGState("");
  return FGStateList ? static_cast<int32_t>(FGStateList->size()) : 0;
}

int32_t TvnPDResource::GetColorSpaceCount() {
  if (!FColorSpaceList) BuildColorSpaces();
  return static_cast<int32_t>(FColorSpaceList->size());
}

TvnPDFontList* TvnPDResource::GetFontList() { return GetFontCount() != 0 ? FFontList : nullptr; }

void TvnPDResource::Update() {
  if (FFontList) {
    for (const auto& f : *FFontList)
      if (f) f->Update();
    FOwnFontList.reset();
    FFontList = nullptr;
    FFontTags.clear();
    FCanFreeFont = true;
  }
  if (FColorSpaceList) {
    for (const auto& cs : *FColorSpaceList)
      if (cs) cs->Update();
    FColorSpaceList.reset();
  }
}
