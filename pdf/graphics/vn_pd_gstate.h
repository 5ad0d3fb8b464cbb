#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_pd_element.h"

// A graphics-state parameter dictionary (an ExtGState resource). Reads on
// demand the entries the interpreter applies: the line width ("LW"), cap
// ("LC"), join ("LJ"), miter limit ("ML") and dash ("D"), the font
// ("Font"), the stroke ("CA") and fill ("ca") opacities, the blend mode
// ("BM") and the soft mask ("SMask"). An opacity is -1 while the entry is
// absent or no number (and is looked up again on the next read). Owns
// nothing; the dictionary belongs to the document.
class TvnPDGState : public TvnPDElement {
 public:
  TvnPDGState(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject,
              std::string_view ATag);

  const std::string& Tag() const { return FTag; }
  double GetStrokeAlpha();
  double GetNonStrokeAlpha();
  // The SMask dictionary or null (a name such as /None gives null). Lent.
  TvnPDBaseObject* GetSMask();
  // The blend mode of "BM" (a name, or an array of names of which the
  // first known one counts); false when there is none to use.
  bool GetBlendMode(TvnBlendMode& AMode) const;
  // Each false (AValue unchanged) when the entry is absent or of the wrong
  // kind: LW and ML numbers, LC and LJ integers.
  bool GetLineWidth(double& AValue) const;
  bool GetLineCap(int& AValue) const;
  bool GetLineJoin(int& AValue) const;
  bool GetMiterLimit(double& AValue) const;
  // "D" [[dash lengths] phase]: false unless it is an array of an array of
  // numbers (at most AMaxLengths kept) and a number.
  bool GetDash(std::vector<double>& ALengths, double& APhase, size_t AMaxLengths) const;
  // "Font" [font size]: the font dictionary (lent) and the size; false
  // unless it is an array of a dictionary and a number.
  bool GetFont(TvnPDBaseObject*& AFont, double& ASize) const;
  // LW, else 0; LC, else 0.
  double LineWidth() const;
  int LineCapStyle() const;

  void Update() override { TvnPDElement::Update(); }

 private:
  double ReadAlpha(const char* AKey, double& AField);
  // The entry of AKey (resolved), or none.
  TvnPDBaseObject* Entry(const char* AKey) const;

  std::string FTag;
  double FStrokeAlpha = -1;
  double FNonStrokeAlpha = -1;
  TvnPDBaseObject* FSMask = nullptr;  // not owned
};
