/*
 * Wraps model actions (URI, go-to, go-to-remote, launch, JavaScript) with wide strings and
 * component enums. A wrapper either owns a model action it made (FOwned, with FAction pointing at
 * it) or only points at one owned elsewhere. Getters answer empty, 0 or false without a model
 * action; setters then do nothing. The go-to constructors chain: a new model action whose
 * rectangle reads -1, then Init sets page and destination type, then one InitTopOrLeft, InitZoom
 * or InitRect fills the coordinates.
 */
#include "pdf/component/vn_pdf_action.h"

#include <cstdint>

#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_methods.h"

namespace {

// The model keeps narrow strings; every text crosses between wide and ANSI here.
std::string ToModel(const std::u16string& AText) { return vnMethods::WideToAnsi(AText); }
std::u16string FromModel(const std::string& AText) { return vnMethods::AnsiToWide(AText); }

// Null for a null action, or an action without destination.
TvnPDRect* RectOf(TvnPDAction* AAction) {
  TvnPDDestination* d = AAction ? AAction->GetDestination() : nullptr;
  return d ? d->GetRect() : nullptr;
}

// A new model action of a go-to kind whose view rectangle reads -1.
template <class T>
std::unique_ptr<TvnPDAction> NewGoTo() {
  // The rectangle is set to -1 at once, so any side no later Init call sets reads -1.
  auto a = std::make_unique<T>();
  if (TvnPDRect* r = RectOf(a.get())) r->SetValues(-1, -1, -1, -1);
  return a;
}

}  // namespace

// --- TvnPDFAction -------------------------------------------------------------

TvnPDFAction::TvnPDFAction(std::unique_ptr<TvnPDAction> AAction) : FAction(AAction.get()), FOwned(std::move(AAction)) {}

// Borrowed: FOwned stays empty, and the model action has to outlive the wrapper.
TvnPDFAction::TvnPDFAction(TvnPDAction* AAction) : FAction(AAction) {}

TvnPDFAction::~TvnPDFAction() = default;

// FOwned is emptied; FAction is left pointing at the action the caller now owns.
std::unique_ptr<TvnPDAction> TvnPDFAction::ReleaseModelAction() { return std::move(FOwned); }

// --- URI ----------------------------------------------------------------------

TvnPDFURIAction::TvnPDFURIAction() : TvnPDFAction(std::make_unique<TvnPDURIAction>()) {}

TvnPDFURIAction::TvnPDFURIAction(TvnPDURIAction* AModel) : TvnPDFAction(static_cast<TvnPDAction*>(AModel)) {}

// The downcast holds because this wrapper is only made from a new or given TvnPDURIAction.
TvnPDURIAction* TvnPDFURIAction::Model() const { return static_cast<TvnPDURIAction*>(ModelAction()); }

std::u16string TvnPDFURIAction::GetURI() const { return Model() ? FromModel(Model()->GetURI()) : std::u16string(); }

void TvnPDFURIAction::SetURI(const std::u16string& AValue) { if (Model()) Model()->SetURI(ToModel(AValue)); }

// --- GoTo ---------------------------------------------------------------------

TvnPDFGoToAction::TvnPDFGoToAction() : TvnPDFAction(NewGoTo<TvnPDGoToAction>()) {}

TvnPDFGoToAction::TvnPDFGoToAction(std::unique_ptr<TvnPDAction> AAction) : TvnPDFAction(std::move(AAction)) {}

// The page number is only kept in FPageNo; the model action is not changed.
TvnPDFGoToAction::TvnPDFGoToAction(TvnPDGoToAction* AModel, int32_t APageNo)
    : TvnPDFAction(static_cast<TvnPDAction*>(AModel)), FPageNo(APageNo) {}

// The delegated default constructor makes the model action first, so Init finds a destination to
// set.
TvnPDFGoToAction::TvnPDFGoToAction(int32_t APageNo, TvnPDFDestinationType ADestinationType)
    : TvnPDFGoToAction() {
  Init(APageNo, ADestinationType);
}

TvnPDFGoToAction::TvnPDFGoToAction(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ATopOrLeft)
    : TvnPDFGoToAction(APageNo, ADestinationType) {
  // Only dtFitH (top) and dtFitV (left) use the value; other kinds ignore it.
  InitTopOrLeft(ADestinationType, ATopOrLeft);
}

TvnPDFGoToAction::TvnPDFGoToAction(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ALeft,
                                   double ATop, double AZoom)
    : TvnPDFGoToAction(APageNo, ADestinationType) {
  // Example: (3, dtXYZ, 50, 700, 1.5) gives left 50, top 700, and the zoom 1.5 in the right side.
  InitZoom(ALeft, ATop, AZoom);
}

TvnPDFGoToAction::TvnPDFGoToAction(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ALeft,
                                   double ABottom, double ARight, double ATop)
    : TvnPDFGoToAction(APageNo, ADestinationType) {
  // Four sides of the fit rectangle, each set on the model rectangle.
  InitRect(ALeft, ABottom, ARight, ATop);
}

void TvnPDFGoToAction::Init(int32_t APageNo, TvnPDFDestinationType ADestinationType) {
  // Through the virtual setter: a go-to-remote action keeps its own number.
  SetPageNo(APageNo);
  SetDestinationType(ADestinationType);
}

void TvnPDFGoToAction::InitTopOrLeft(TvnPDFDestinationType ADestinationType, double ATopOrLeft) {
  if (ADestinationType == dtFitH) SetTop(ATopOrLeft);
  else if (ADestinationType == dtFitV) SetLeft(ATopOrLeft);
}

void TvnPDFGoToAction::InitZoom(double ALeft, double ATop, double AZoom) {
  SetLeft(ALeft);
  SetTop(ATop);
  // The zoom is stored in the right side of the model rectangle.
  SetRight(AZoom);
}

void TvnPDFGoToAction::InitRect(double ALeft, double ABottom, double ARight, double ATop) {
  SetLeft(ALeft);
  SetBottom(ABottom);
  SetRight(ARight);
  SetTop(ATop);
}

TvnPDFDestinationType TvnPDFGoToAction::GetDestinationType() const {
  TvnPDDestination* d = ModelAction() ? ModelAction()->GetDestination() : nullptr;
  if (!d) return dtXYZ;
  // Model display options 2..8 map to types by subtracting one (option 3 gives type 2); any other
  // option reads dtXYZ, as does a missing destination.
  const int kind = static_cast<int>(d->GetDisplayOptions());
  return kind >= 2 && kind <= 8 ? static_cast<TvnPDFDestinationType>(kind - 1) : dtXYZ;
}

void TvnPDFGoToAction::SetDestinationType(TvnPDFDestinationType AValue) {
  TvnPDDestination* d = ModelAction() ? ModelAction()->GetDestination() : nullptr;
  if (!d) return;
  // Cleared first, so a type past dtFitBV leaves the option at None.
  d->SetDisplayOptions(TvnPageDisplayOptions::None);
  // The inverse of GetDestinationType: type t becomes option t + 1.
  if (AValue <= dtFitBV) d->SetDisplayOptions(static_cast<TvnPageDisplayOptions>(static_cast<int>(AValue) + 1));
}

double TvnPDFGoToAction::GetLeft() const {
  const TvnPDRect* r = RectOf(ModelAction());
  // Every coordinate getter reads 0 without a destination rectangle.
  return r ? r->Left() : 0;
}
double TvnPDFGoToAction::GetTop() const {
  const TvnPDRect* r = RectOf(ModelAction());
  return r ? r->Top() : 0;
}
double TvnPDFGoToAction::GetRight() const {
  const TvnPDRect* r = RectOf(ModelAction());
  return r ? r->Right() : 0;
}
double TvnPDFGoToAction::GetBottom() const {
  const TvnPDRect* r = RectOf(ModelAction());
  return r ? r->Bottom() : 0;
}
void TvnPDFGoToAction::SetLeft(double AValue) {
  // Every coordinate setter does nothing without a destination rectangle.
  if (TvnPDRect* r = RectOf(ModelAction())) r->SetLeft(AValue);
}
void TvnPDFGoToAction::SetTop(double AValue) {
  if (TvnPDRect* r = RectOf(ModelAction())) r->SetTop(AValue);
}
void TvnPDFGoToAction::SetRight(double AValue) {
  if (TvnPDRect* r = RectOf(ModelAction())) r->SetRight(AValue);
}
void TvnPDFGoToAction::SetBottom(double AValue) {
  if (TvnPDRect* r = RectOf(ModelAction())) r->SetBottom(AValue);
}

// --- GoToR --------------------------------------------------------------------

TvnPDFGoToRAction::TvnPDFGoToRAction() : TvnPDFGoToAction(NewGoTo<TvnPDGoToRemoteAction>()) {}

TvnPDFGoToRAction::TvnPDFGoToRAction(int32_t APageNo, TvnPDFDestinationType ADestinationType)
    : TvnPDFGoToRAction() {
  // Called in this constructor's body, Init's virtual SetPageNo reaches the go-to-remote override,
  // which stores the number 0-based.
  Init(APageNo, ADestinationType);
}

TvnPDFGoToRAction::TvnPDFGoToRAction(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ATopOrLeft)
    : TvnPDFGoToRAction(APageNo, ADestinationType) {
  InitTopOrLeft(ADestinationType, ATopOrLeft);
}

TvnPDFGoToRAction::TvnPDFGoToRAction(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ALeft,
                                     double ATop, double AZoom)
    : TvnPDFGoToRAction(APageNo, ADestinationType) {
  InitZoom(ALeft, ATop, AZoom);
}

TvnPDFGoToRAction::TvnPDFGoToRAction(int32_t APageNo, TvnPDFDestinationType ADestinationType, double ALeft,
                                     double ABottom, double ARight, double ATop)
    : TvnPDFGoToRAction(APageNo, ADestinationType) {
  InitRect(ALeft, ABottom, ARight, ATop);
}

TvnPDFGoToRAction::TvnPDFGoToRAction(TvnPDGoToRemoteAction* AModel)
    : TvnPDFGoToAction(static_cast<TvnPDAction*>(AModel)), FPageNo(AModel ? AModel->GetPageNum() : 0) {}

TvnPDGoToRemoteAction* TvnPDFGoToRAction::Model() const { return static_cast<TvnPDGoToRemoteAction*>(ModelAction()); }

void TvnPDFGoToRAction::SetPageNo(int32_t AValue) {
  // A page number of the other file, kept 0-based; no wrap at the bottom.
  FPageNo = AValue > INT32_MIN ? AValue - 1 : AValue;
  if (Model()) Model()->SetPageNum(FPageNo);
}

std::u16string TvnPDFGoToRAction::GetFileName() const {
  return Model() ? FromModel(Model()->GetFileName()) : std::u16string();
}
void TvnPDFGoToRAction::SetFileName(const std::u16string& AValue) {
  if (Model()) Model()->SetFileName(ToModel(AValue));
}
// False without a model action.
bool TvnPDFGoToRAction::GetOpenInNewWindow() const { return Model() && Model()->GetOpenInNewWindow(); }
void TvnPDFGoToRAction::SetOpenInNewWindow(bool AValue) { if (Model()) Model()->SetOpenInNewWindow(AValue); }

// --- Launch -------------------------------------------------------------------

TvnPDFLaunchAction::TvnPDFLaunchAction() : TvnPDFAction(std::make_unique<TvnPDLaunchAction>()) {}

TvnPDFLaunchAction::TvnPDFLaunchAction(TvnPDLaunchAction* AModel) : TvnPDFAction(static_cast<TvnPDAction*>(AModel)) {}

TvnPDLaunchAction* TvnPDFLaunchAction::Model() const { return static_cast<TvnPDLaunchAction*>(ModelAction()); }

std::u16string TvnPDFLaunchAction::GetApplicationToLaunch() const {
  return Model() ? FromModel(Model()->GetApplicationToLaunch()) : std::u16string();
}
void TvnPDFLaunchAction::SetApplicationToLaunch(const std::u16string& AValue) {
  if (Model()) Model()->SetApplicationToLaunch(ToModel(AValue));
}
std::u16string TvnPDFLaunchAction::GetParameterToApplication() const {
  return Model() ? FromModel(Model()->GetApplicationParameter()) : std::u16string();
}
void TvnPDFLaunchAction::SetParameterToApplication(const std::u16string& AValue) {
  if (Model()) Model()->SetApplicationParameter(ToModel(AValue));
}
TvnComponentLaunchActionType TvnPDFLaunchAction::GetLaunchActionType() const {
  // Every launch type other than ltPrint reads atOpen.
  return Model() && Model()->GetLaunchActionType() == ltPrint ? atPrint : atOpen;
}
void TvnPDFLaunchAction::SetLaunchActionType(TvnComponentLaunchActionType AValue) {
  // Any value other than atOpen or atPrint leaves the model unchanged.
  if (AValue == atOpen && Model()) Model()->SetLaunchActionType(ltOpen);
  else if (AValue == atPrint && Model()) Model()->SetLaunchActionType(ltPrint);
}
bool TvnPDFLaunchAction::GetOpenInNewWindow() const { return Model() && Model()->GetOpenInNewWindow(); }
void TvnPDFLaunchAction::SetOpenInNewWindow(bool AValue) { if (Model()) Model()->SetOpenInNewWindow(AValue); }

// --- JavaScript ---------------------------------------------------------------

TvnPDFJavaScriptAction::TvnPDFJavaScriptAction() : TvnPDFAction(std::make_unique<TvnPDJavaScriptAction>()) {}

TvnPDFJavaScriptAction::TvnPDFJavaScriptAction(TvnPDJavaScriptAction* AModel)
    : TvnPDFAction(static_cast<TvnPDAction*>(AModel)) {}

TvnPDJavaScriptAction* TvnPDFJavaScriptAction::Model() const {
  // The downcast holds because this wrapper is only made from a new or given
  // TvnPDJavaScriptAction.
  return static_cast<TvnPDJavaScriptAction*>(ModelAction());
}

std::u16string TvnPDFJavaScriptAction::GetJavaScript() const {
  return Model() ? FromModel(Model()->GetJavaScript()) : std::u16string();
}
void TvnPDFJavaScriptAction::SetJavaScript(const std::u16string& AValue) {
  if (Model()) Model()->SetJavaScript(ToModel(AValue));
}
