/*
 * Reads a destination lazily from its array: element 0 gives the page, element 1 the view name,
 * and later elements the numbers. Each value is cached once found. GetRect asks GetDisplayOptions
 * first, so the view decides which elements fill which rectangle slots. A destination built
 * without an array keeps only what its constructor and setters gave.
 */
#include "pdf/graphics/vn_pd_destination.h"

#include "pdf/graphics/graphics_internal.h"
#include "pdf/graphics/vn_pd_model_document.h"

using namespace vnGraphicsInternal;

TvnPageDisplayOptions DisplayOptionOfName(std::string_view AName) {
  using O = TvnPageDisplayOptions;
  // Names are compared case-sensitively. Note that FitH maps to FitHeight and FitV to FitWidth,
  // and GetRect picks its slots by these pairings.
  if (AName == "XYZ") return O::FitZoom;
  if (AName == "Fit") return O::FitAll;
  if (AName == "FitH") return O::FitHeight;
  if (AName == "FitV") return O::FitWidth;
  if (AName == "FitR") return O::FitRect;
  if (AName == "FitB") return O::FitBoundingBox;
  if (AName == "FitBH") return O::FitBoundingBoxHeight;
  if (AName == "FitBV") return O::FitBoundingBoxWidth;
  return O::None;
}

namespace {

// A new destination's rectangle: -1 in all four slots, the value the
// document component reads as "not set" (0 is a real coordinate).
std::unique_ptr<TvnPDRect> UnsetRect() {
  auto r = std::make_unique<TvnPDRect>(nullptr);
  r->SetValues(-1, -1, -1, -1);
  return r;
}

}  // namespace

TvnPDDestination::TvnPDDestination() : FRect(UnsetRect()) {}

TvnPDDestination::TvnPDDestination(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject), FRect(UnsetRect()) {}

TvnPDDestination::TvnPDDestination(TvnObject* AParentDoc, TvnObject* APage, TvnPageDisplayOptions ADisplayOption,
                                   const TvnPDRect* ARect)
    : TvnPDElement(AParentDoc, nullptr, nullptr),
      FPage(APage),
      FDisplayOption(ADisplayOption),
      FRect(UnsetRect()) {
  // A given rectangle counts as set, so GetRect never overwrites it.
  if (ARect) {
    FRect->SetValues(ARect->Left(), ARect->Top(), ARect->Right(), ARect->Bottom());
    FIsRectSet = true;
  }
}

TvnObject* TvnPDDestination::GetPage() {
  const TvnPDArray* a = ArrayOf(FBaseObject);
  // The lookup runs only while FPage is null and the parent is a model document. A reference with
  // no page leaves FPage null, so the next call looks again.
  if (a && !FPage && a->GetLength() > 0) {
    if (auto* doc = dynamic_cast<TvnPDModelDocument*>(FParentDoc)) FPage = doc->GetPageByIndRef(a->GetRefObj(0));
  }
  return FPage;
}

TvnPageDisplayOptions TvnPDDestination::GetDisplayOptions() {
  const TvnPDArray* a = ArrayOf(FBaseObject);
  // An unknown or missing name keeps None, so every later call reads element 1 again.
  if (a && FDisplayOption == TvnPageDisplayOptions::None) {
    const TvnPDBaseObject* n = a->Get(1);
    if (n && n->IsName()) FDisplayOption = DisplayOptionOfName(static_cast<const TvnPDName*>(n)->GetValue());
  }
  return FDisplayOption;
}

TvnPDRect* TvnPDDestination::GetRect() {
  const TvnPDArray* a = ArrayOf(FBaseObject);
  if (!a || FIsRectSet) return FRect.get();
  auto num = [&](size_t i) {
    double v = 0;
    // A missing or non-numeric element, a null included, reads as 0.
    return NumberOf(a->Get(i), v) ? v : 0.0;
  };
  using O = TvnPageDisplayOptions;
  switch (GetDisplayOptions()) {
    // For example, [p /XYZ 100 700 0] gives slots (100, 700, 0, 0).
    case O::FitZoom: FRect->SetValues(num(2), num(3), num(4), 0); break;
    case O::FitAll:
    case O::FitBoundingBox: FRect->SetValues(0, 0, 0, 0); break;
    case O::FitHeight:
    case O::FitBoundingBoxHeight: FRect->SetValues(0, num(2), 0, 0); break;
    case O::FitWidth:
    case O::FitBoundingBoxWidth: FRect->SetValues(num(2), 0, 0, 0); break;
    case O::FitRect: FRect->SetValues(num(2), num(3), num(4), num(5)); break;
    // With no known view the four -1 slots stay, but FIsRectSet still turns true below, so a later
    // SetDisplayOptions does not refill the rectangle.
    case O::None: break;
  }
  FIsRectSet = true;
  return FRect.get();
}
