#pragma once

#include <memory>

#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_pd_element.h"
#include "pdf/graphics/vn_pd_rect.h"

// A destination (ISO 32000-1, 12.3.2.2): a page and a view of it, read
// lazily from a destination array [page /View numbers...] and kept. The
// setters store values only; nothing is written into the array. Owns its
// rectangle (never bound to an array); the page belongs to the document.
class TvnPDDestination : public TvnPDElement {
 public:
  // Empty: no page, view None, rectangle -1 in all four slots (unset).
  TvnPDDestination();
  // Over a destination array of the document.
  TvnPDDestination(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  // Without an array; ARect (copied) may be null.
  TvnPDDestination(TvnObject* AParentDoc, TvnObject* APage, TvnPageDisplayOptions ADisplayOption,
                   const TvnPDRect* ARect);

  // The page of element 0 through the document's page lookup; null when
  // no page has that reference (a page number, a foreign document).
  TvnObject* GetPage();
  void SetPage(TvnObject* APage) { FPage = APage; }
  // From the view name of element 1 while None; kept.
  TvnPageDisplayOptions GetDisplayOptions();
  void SetDisplayOptions(TvnPageDisplayOptions AValue) { FDisplayOption = AValue; }
  // The view's numbers (XYZ: left, top, zoom; FitR: left, bottom, right,
  // top in the array's order; FitH/FitBH: top; FitV/FitBV: left); filled
  // from the array once. Lent.
  TvnPDRect* GetRect();

 private:
  TvnObject* FPage = nullptr;  // not owned
  TvnPageDisplayOptions FDisplayOption = TvnPageDisplayOptions::None;
  std::unique_ptr<TvnPDRect> FRect;
  bool FIsRectSet = false;
};

// The view named by a destination array ("XYZ" -> FitZoom ...); None for
// any other name.
TvnPageDisplayOptions DisplayOptionOfName(std::string_view AName);
