#pragma once

#include <memory>

#include "pdf/annotations/vn_pd_annot.h"

namespace vnFont {
class TvnFont;
}

enum class TvnFreeTextIntent { ftCallout, ftTypeWriter, ftNone };
enum class TvnFreeTextAllign { ftLeftJustified, ftCentered, ftRightJustified };

// A free-text annotation ("Subtype" "FreeText", ISO 32000-1, 12.5.6.6):
// intent ("IT") and alignment ("Q"), read on every request, and a font
// description of its own (the "DA" string is not read). Owns the font.
class TvnPDFreeTextAnnot : public TvnPDAnnot {
 public:
  TvnPDFreeTextAnnot();
  TvnPDFreeTextAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDFreeTextAnnot() override;

  // Lent; changed in place by the caller.
  vnFont::TvnFont* GetFont();
  TvnFreeTextIntent GetIntent();
  void SetIntent(TvnFreeTextIntent AValue);
  TvnFreeTextAllign GetTextAllign();
  void SetTextAllign(TvnFreeTextAllign AValue);

 private:
  std::unique_ptr<vnFont::TvnFont> FFont;
  TvnFreeTextIntent FIntent = TvnFreeTextIntent::ftNone;
  TvnFreeTextAllign FTextAllign = TvnFreeTextAllign::ftLeftJustified;
};
