#pragma once

#include <string>
#include <string_view>

#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_pd_element.h"

// A graphics-state parameter dictionary (an ExtGState resource). Reads on
// demand the entries the renderer uses: the stroke ("CA") and fill ("ca")
// opacities, the blend mode ("BM") and the soft mask ("SMask"). An opacity is -1 while the entry
// is absent or no number (and is looked up again on the next read). Owns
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
  // Not read from the dictionary: always 0.
  double LineWidth() const { return 0; }
  int LineCapStyle() const { return 0; }

  void Update() override { TvnPDElement::Update(); }

 private:
  double ReadAlpha(const char* AKey, double& AField);

  std::string FTag;
  double FStrokeAlpha = -1;
  double FNonStrokeAlpha = -1;
  TvnPDBaseObject* FSMask = nullptr;  // not owned
};
