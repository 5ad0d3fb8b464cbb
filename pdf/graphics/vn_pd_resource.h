#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/graphics/vn_pd_element.h"

class TvnPDObjectHolder;
class TvnPDColorSpace;
class TvnPDDictionary;
class TvnPDFont;
class TvnPDGState;
class TvnPDPattern;
class TvnPDShadingPattern;
class TvnPDXObject;

enum TvnPDResourceType {
  resExtGState,
  resColorSpace,
  resPattern,
  resShading,
  resXObject,
  resFont,
  resProcSet,
  resProperties
};

using TvnPDFontList = std::vector<std::unique_ptr<TvnPDFont>>;

// The model element over one resource dictionary (of a page, page-tree
// node, form, tiling pattern or Type 3 font): the named fonts, XObjects,
// colour spaces, ExtGStates, patterns and shadings its content refers to.
// Each kind's list is built on the first request of that kind and owned
// here; lookups lend what they answer. Names compare byte for byte.
// A BaseObject that is no dictionary reads as an empty dictionary.
//
// Fonts: entries that name the same font dictionary share one font
// object, so that whatever is cached per font (the device's glyph cache,
// an embedded program) is keyed by the font, not by the resource name.
class TvnPDResource : public TvnPDElement {
 public:
  TvnPDResource(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDResource() override;

  // Updates the fonts and drops the font and colour-space lists; they are
  // built again on the next lookup.
  void Update() override;

  TvnPDFont* LookUpFont(std::string_view AName);
  // The font of a font dictionary met elsewhere than under a name (an
  // ExtGState's "Font"): the one made for it before, else a new one held
  // with the named fonts; none when it cannot be read.
  TvnPDFont* FontOfObject(TvnPDBaseObject* AFontDict);
  TvnPDXObject* LookUpXObject(std::string_view AName);
  TvnPDColorSpace* LookUpColorSpace(std::string_view AName);
  TvnPDGState* LookUpGState(std::string_view AName);
  // A pattern of "Pattern", else a shading pattern of "Shading".
  TvnPDPattern* LookUpPattern(std::string_view AName);
  // The entry of "Shading" only (the sh operator).
  TvnPDShadingPattern* LookUpShading(std::string_view AName);

  // By 0-based index; none beyond the list.
  TvnPDFont* GetFont(int32_t AIndex);
  TvnPDXObject* GetXObject(int32_t AIndex);
  TvnPDGState* GetGState(int32_t AIndex);
  TvnPDColorSpace* GetColorSpace(int32_t AIndex);
  // The first font whose font name equals it.
  TvnPDFont* GetFontByName(std::string_view APostScriptName);
  // A fresh name of the kind: its prefix and a pseudo-random number.
  std::string GetResourceName(TvnPDResourceType AResourceType) const;
  // Uses another resource object's font list (not owned) from now on.
  void SetFontResource(TvnPDFontList* AFontList);
  int32_t AddFont(std::unique_ptr<TvnPDFont> AFont);
  int32_t AddColorSpace(std::unique_ptr<TvnPDColorSpace> AColorSpace);
  int32_t AddExtGState(std::unique_ptr<TvnPDGState> AGState);
  // The index of AXObject, appended when not listed yet (then owned).
  int32_t AddXObject(std::unique_ptr<TvnPDXObject> AXObject);
  // Stores nothing; answers 0.
  int32_t AddPattern(TvnPDPattern* APattern) { return 0; }

  int32_t GetFontCount();
  int32_t GetXObjectCount();
  int32_t GetGStateCount();
  int32_t GetColorSpaceCount();
  // None while there is no font.
  TvnPDFontList* GetFontList();
  int32_t FontCount() { return GetFontCount(); }
  int32_t XObjectCount() { return GetXObjectCount(); }
  int32_t GStateCount() { return GetGStateCount(); }
  int32_t ColorSpaceCount() { return GetColorSpaceCount(); }

  // The reader-level document of AParentDoc (a base document, or a model
  // document's); none for anything else.
  static TvnPDObjectHolder* BaseDocOf(TvnObject* AParentDoc);

 private:
  const TvnPDDictionary* Dict() const;
  // The sub-dictionary of AKey, or none; AExists tells whether the entry
  // exists at all.
  const TvnPDDictionary* SubDict(const char* AKey, bool& AExists) const;
  TvnPDFont* BuildFonts(std::string_view AName);
  void BuildXObjects();
  void BuildColorSpaces();
  TvnPDGState* BuildGStates(std::string_view AName);
  void BuildPatterns(std::string_view AName, TvnPDPattern*& AFound);
  void BuildShadings(std::string_view AName, TvnPDShadingPattern*& AFound);

  int32_t FFontCount = 0;
  std::unique_ptr<TvnPDFontList> FOwnFontList;
  TvnPDFontList* FFontList = nullptr;  // FOwnFontList, or lent
  std::unique_ptr<std::vector<std::unique_ptr<TvnPDXObject>>> FXObjectList;
  std::unique_ptr<std::vector<std::unique_ptr<TvnPDColorSpace>>> FColorSpaceList;
  std::unique_ptr<std::vector<std::unique_ptr<TvnPDGState>>> FGStateList;
  std::unique_ptr<std::vector<std::unique_ptr<TvnPDPattern>>> FPatternList;
  std::unique_ptr<std::vector<std::unique_ptr<TvnPDShadingPattern>>> FShadingList;
  // Fonts keyed by tag (the entries), each pointing into the font list.
  std::vector<std::pair<std::string, TvnPDFont*>> FFontTags;
  bool FCanFreeFont = true;
};
