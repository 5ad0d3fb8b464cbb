/*
 * Wraps a model destination for the component: the constructors create and own one, set its
 * rectangle to -1 on every side and set its view kind. Every accessor goes through
 * ModelDestination, which answers null once an adopted destination's document is gone, so reads
 * then give neutral values and writes are dropped. Component type n is model kind n + 1, and the
 * mapping runs both ways.
 */
#include "pdf/component/vn_pdf_destination.h"

#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/graphics/vn_pd_rect.h"

namespace {

using TKind = TvnPageDisplayOptions;

// Called only after IsType has passed, so the kind is always 1..8; for example dtFitBV (7) becomes
// kind 8.
TKind KindOfType(TvnPDFDestinationType AType) { return static_cast<TKind>(static_cast<int>(AType) + 1); }

bool IsType(int AValue) { return AValue >= dtXYZ && AValue <= dtFitBV; }

}  // namespace

TvnPDFDestinationType DestinationTypeOfKind(int AKind, TvnPDFDestinationType ANone) {
  // Kind 2 (Fit) gives dtFit (1), while kind 0 (None) or a kind above 8 gives ANone.
  if (AKind >= 1 && AKind <= 8) return static_cast<TvnPDFDestinationType>(AKind - 1);
  return ANone;
}

TvnPDFDestination::TvnPDFDestination()
    : FOwned(std::make_unique<TvnPDDestination>()), FDestination(FOwned.get()), FPageNo(1) {
  // A fresh model rectangle reads 0; the component's new destinations read -1.
  FDestination->GetRect()->SetValues(-1, -1, -1, -1);
  // The fresh kind None reads as Fit and is written back as such.
  SetDestinationType(GetDestinationType());
}

TvnPDFDestination::TvnPDFDestination(int32_t APageNo, TvnPDFDestinationType ADestinationType)
    : FOwned(std::make_unique<TvnPDDestination>()), FDestination(FOwned.get()), FPageNo(APageNo) {
  FDestination->GetRect()->SetValues(-1, -1, -1, -1);
  SetDestinationType(ADestinationType);
}

TvnPDFDestination::TvnPDFDestination(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ATopOrLeft)
    : TvnPDFDestination(APageNo, ADestinationType) {
  // Other types leave the rectangle at the -1 values set by the delegated constructor.
  if (ADestinationType == dtFitH) SetTop(ATopOrLeft);
  else if (ADestinationType == dtFitV) SetLeft(ATopOrLeft);
}

TvnPDFDestination::TvnPDFDestination(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ALeft,
                                     double ATop, double AZoom)
    : TvnPDFDestination(APageNo, ADestinationType) {
  SetLeft(ALeft);
  SetTop(ATop);
  SetBottom(-1);
  SetRight(AZoom);
}

// The parameters come in the order left, bottom, right, top, and each is written to its own side.
TvnPDFDestination::TvnPDFDestination(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ALeft,
                                     double ABottom, double ARight, double ATop)
    : TvnPDFDestination(APageNo, ADestinationType) {
  SetLeft(ALeft);
  SetRight(ARight);
  SetTop(ATop);
  SetBottom(ABottom);
}

TvnPDFDestination::~TvnPDFDestination() = default;

TvnPDDestination* TvnPDFDestination::ModelDestination() const {
  // An owned destination, or an adopted one with a null token, is always returned; only an adopted
  // one whose token has expired gives null.
  if (FAdopted && FAlive.expired()) return nullptr;
  return FDestination;
}

TvnPDRect* TvnPDFDestination::Rect() const {
  TvnPDDestination* d = ModelDestination();
  return d ? d->GetRect() : nullptr;
}

// The page number lives in the wrapper, not the model, and reads 0 once the destination is gone.
int32_t TvnPDFDestination::GetPageNo() const { return ModelDestination() ? FPageNo : 0; }

void TvnPDFDestination::SetPageNo(int32_t AValue) {
  if (ModelDestination()) FPageNo = AValue;
}

TvnPDFDestinationType TvnPDFDestination::GetDestinationType() const {
  TvnPDDestination* d = ModelDestination();
  // A missing destination, or kind None, reads as dtFit.
  return d ? DestinationTypeOfKind(static_cast<int>(d->GetDisplayOptions()), dtFit) : dtFit;
}

void TvnPDFDestination::SetDestinationType(TvnPDFDestinationType AValue) {
  TvnPDDestination* d = ModelDestination();
  if (d && IsType(AValue)) d->SetDisplayOptions(KindOfType(AValue));
}

double TvnPDFDestination::GetLeft() const { return Rect() ? Rect()->Left() : 0; }
double TvnPDFDestination::GetTop() const { return Rect() ? Rect()->Top() : 0; }
double TvnPDFDestination::GetRight() const { return Rect() ? Rect()->Right() : 0; }
double TvnPDFDestination::GetBottom() const { return Rect() ? Rect()->Bottom() : 0; }

void TvnPDFDestination::SetLeft(double AValue) {
  if (TvnPDRect* r = Rect()) r->SetLeft(AValue);
}
void TvnPDFDestination::SetTop(double AValue) {
  if (TvnPDRect* r = Rect()) r->SetTop(AValue);
}
void TvnPDFDestination::SetRight(double AValue) {
  if (TvnPDRect* r = Rect()) r->SetRight(AValue);
}
void TvnPDFDestination::SetBottom(double AValue) {
  if (TvnPDRect* r = Rect()) r->SetBottom(AValue);
}

void TvnPDFDestination::AttachModelDestination(TvnPDDestination* ADestination,
                                               const std::shared_ptr<const void>& AAlive) {
  // The owned destination is freed first; the adopted one stays the document's and is never freed
  // here.
  FOwned.reset();
  FDestination = ADestination;
  FAlive = AAlive;
  FAdopted = AAlive != nullptr;
}
