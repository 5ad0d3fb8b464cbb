/*
 * Holds the four numbers of a PDF rectangle, either unbound or bound to an array of the object
 * model. Each setter updates the cached value and then calls Store, which writes the value into
 * the matching array element and marks the array changed. SetValues, Assign and the value
 * constructor all go through the setters.
 */
#include "pdf/graphics/vn_pd_rect.h"

#include <memory>

#include "pdf/graphics/vn_graphics_math.h"
#include "pdf/objects/vn_pd_array.h"

namespace {

// A missing element, or one that is not a number, reads as 0; an integer is widened to double.
double NumberAt(TvnPDArray* AArray, size_t AIndex) {
  TvnPDBaseObject* o = AArray->Get(AIndex);
  if (!o) return 0;
  if (o->IsReal()) return static_cast<TvnPDReal*>(o)->GetValue();
  if (o->IsInteger()) return static_cast<double>(static_cast<TvnPDInteger*>(o)->GetValue());
  return 0;
}

}  // namespace

// Elements are read directly, not through the setters, so nothing is written back and FIsValid
// stays false. A null array gives 0s rather than the default -1.
TvnPDRect::TvnPDRect(TvnPDArray* AArray) : FBaseObject(AArray) {
  FLeft = FTop = FRight = FBottom = 0;
  if (!AArray) return;
  FLeft = NumberAt(AArray, 0);
  FTop = NumberAt(AArray, 1);
  FRight = NumberAt(AArray, 2);
  FBottom = NumberAt(AArray, 3);
}

TvnPDRect::TvnPDRect(double ALeft, double ATop, double ARight, double ABottom) {
  SetValues(ALeft, ATop, ARight, ABottom);
}

// FIsValid is set before the bounds check, so an unbound rectangle or a short array still becomes
// valid, only without a write.
void TvnPDRect::Store(int AIndex, double AValue) {
  FIsValid = true;
  if (!FBaseObject || static_cast<size_t>(AIndex) >= FBaseObject->GetLength()) return;
  TvnPDBaseObject* o = FBaseObject->Get(AIndex);
  if (o && o->IsReal()) {
    static_cast<TvnPDReal*>(o)->SetValue(AValue);
  } else if (o && o->IsInteger()) {
    // Example: 2.5 stores 2, 3.5 stores 4.
    static_cast<TvnPDInteger*>(o)->SetValue(vnGraphicsMath::RoundHalfEven32(AValue));
  } else {
    // Not a number: it becomes an integer, as integers are what the
    // element most likely meant.
    FBaseObject->SetValue(std::make_unique<TvnPDInteger>(vnGraphicsMath::RoundHalfEven32(AValue)), AIndex);
  }
  // The number objects do not mark themselves; the array carries the change
  // to the writer.
  FBaseObject->SetIsChanged(true);
}

void TvnPDRect::SetLeft(double AValue) {
  FLeft = AValue;
  Store(0, AValue);
}

void TvnPDRect::SetTop(double AValue) {
  FTop = AValue;
  Store(1, AValue);
}

void TvnPDRect::SetRight(double AValue) {
  FRight = AValue;
  Store(2, AValue);
}

void TvnPDRect::SetBottom(double AValue) {
  FBottom = AValue;
  Store(3, AValue);
}

void TvnPDRect::SetValues(double ALeft, double ATop, double ARight, double ABottom) {
  SetLeft(ALeft);
  SetTop(ATop);
  SetRight(ARight);
  SetBottom(ABottom);
}

void TvnPDRect::Assign(const TvnObject* ASource) {
  auto* r = dynamic_cast<const TvnPDRect*>(ASource);
  if (!r || r == this) return;
  SetValues(r->FLeft, r->FTop, r->FRight, r->FBottom);
}

// The copy is unbound even when this one is bound.
std::unique_ptr<TvnPDRect> TvnPDRect::Clone() const { return std::make_unique<TvnPDRect>(FLeft, FTop, FRight, FBottom); }
