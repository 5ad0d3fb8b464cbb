// The members of TvnPDResource that make, hold and free fonts, patterns and
// shadings. The class is declared with the graphics elements, which know
// neither fonts nor patterns; what needs their types is built here, above
// both.
#include <exception>
#include <memory>
#include <random>

#include "pdf/content/vn_pd_pattern.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/graphics/graphics_internal.h"
#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/graphics/vn_pd_form.h"
#include "pdf/graphics/vn_pd_gstate.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/objects/vn_pd_object_holder.h"

using namespace vnGraphicsInternal;

TvnPDResource::TvnPDResource(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject) {}

TvnPDResource::~TvnPDResource() = default;

TvnPDFont* TvnPDResource::BuildFonts(std::string_view AName) {
  bool exists = false;
  // SubDict reports through exists whether a Font entry is present. Without one the list stays
  // null, so every later font lookup calls back here.
  const TvnPDDictionary* fonts = SubDict("Font", exists);
  if (!exists) return nullptr;
  // The list exists from here on even if the entry is not a dictionary, so a malformed Font entry
  // gives an empty list that is never rebuilt.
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
    // The object is compared by pointer, so two tags that name the same font object share one
    // TvnPDFont, and both tags are still recorded.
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
    // Callers that only want the list built pass an empty name and ignore the result.
    if (!found && key == AName) found = font;
  }
  return found;
}

TvnPDFont* TvnPDResource::LookUpFont(std::string_view AName) {
  // A null list means it has not been built yet. A built list is searched by the tags recorded
  // while building or adding fonts.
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

TvnPDFont* TvnPDResource::FontOfObject(TvnPDBaseObject* AFontDict) {
  if (!AFontDict || !AFontDict->IsDict()) return nullptr;
  // The tagged list is built first, so a font already made for a tag is reused rather than made a
  // second time from the same dictionary.
  if (!FFontList) BuildFonts("");
  if (FFontList)
    for (const auto& f : *FFontList)
      if (f->BaseObject() == AFontDict) return f.get();
  std::unique_ptr<TvnPDFont> made;
  try {
    made = TvnPDFont::MakeFont(BaseDocOf(FParentDoc), this, "", AFontDict);
  } catch (const std::exception&) {
    // A font that cannot be read is left out; text in it is skipped.
  }
  if (!made) return nullptr;
  // Reached when the resources have no Font entry at all; the list is created here so that the new
  // font has an owner.
  if (!FFontList) {
    FOwnFontList = std::make_unique<TvnPDFontList>();
    FFontList = FOwnFontList.get();
  }
  // Held without a name: no Tf finds it.
  FFontList->push_back(std::move(made));
  return FFontList->back().get();
}

void TvnPDResource::BuildPatterns(std::string_view AName, TvnPDPattern*& AFound) {
  bool exists = false;
  const TvnPDDictionary* patterns = SubDict("Pattern", exists);
  if (!exists) return;
  // The list is created before the entries are read. A Pattern entry that is not a dictionary, or
  // whose entries all fail, still counts as built and is not read again.
  FPatternList = std::make_unique<std::vector<std::unique_ptr<TvnPDPattern>>>();
  if (!patterns) return;
  for (size_t i = 0; i < patterns->GetLength(); ++i) {
    const std::string key = patterns->GetKey(i);
    std::unique_ptr<TvnPDPattern> p;
    try {
      // A pattern that throws while being read is dropped, the same as one that MakePattern
      // rejects.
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
  // Both lists are built on the first call. In that call a shading with the name wins over a
  // pattern; on later calls the pattern list is searched before the shading list.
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
  // Only the Shading entry is consulted, so patterns of PatternType 2 are not found here.
  if (!FShadingList) BuildShadings(AName, found);
  if (found) return found;
  if (FShadingList)
    for (const auto& s : *FShadingList)
      if (s->Tag() == AName) return s.get();
  return nullptr;
}

TvnPDFont* TvnPDResource::GetFont(int32_t AIndex) {
  // This forces the list to be built. Indices follow the Font dictionary's order of fonts that
  // were made, then any fonts added by FontOfObject or AddFont.
  if (!FFontList) LookUpFont("");
  if (!FFontList || AIndex < 0 || static_cast<size_t>(AIndex) >= FFontList->size()) return nullptr;
  return (*FFontList)[AIndex].get();
}

TvnPDFont* TvnPDResource::GetFontByName(std::string_view APostScriptName) {
  if (!FBaseObject) return nullptr;
  const int32_t n = GetFontCount();
  // Compares the font's own name, not its resource tag; the first match in list order wins.
  for (int32_t i = 0; i < n; ++i)
    if (TvnPDFont* f = GetFont(i); f && f->GetName() == APostScriptName) return f;
  return nullptr;
}

void TvnPDResource::SetFontResource(TvnPDFontList* AFontList) {
  // The lent list is not owned. Resetting frees only a list built earlier, and clearing the tags
  // sends later lookups to the fonts' own tags.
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
  // Tags are recorded only for an owned list. The return value is the new index, for example 0 for
  // the first font.
  if (AFont && FOwnFontList) FFontTags.emplace_back(AFont->GetTag(), AFont.get());
  FFontList->push_back(std::move(AFont));
  return static_cast<int32_t>(FFontList->size() - 1);
}

int32_t TvnPDResource::GetFontCount() {
  if (!FFontList) LookUpFont("");
  // With no Font entry the list stays null, and the last counted value is returned.
  if (FFontList) FFontCount = static_cast<int32_t>(FFontList->size());
  return FFontCount;
}

TvnPDFontList* TvnPDResource::GetFontList() { return GetFontCount() != 0 ? FFontList : nullptr; }

void TvnPDResource::Update() {
  if (FFontList) {
    for (const auto& f : *FFontList)
      if (f) f->Update();
    // After each font's Update the list is dropped (a lent list is only detached), so the next
    // font lookup rebuilds it from the dictionary. Patterns and shadings are kept.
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
