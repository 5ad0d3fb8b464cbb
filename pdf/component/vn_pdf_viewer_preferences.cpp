/*
 * Every getter and setter goes through Pref(), which gives the model object unless the wrapper is
 * guarded and its document's liveness token has expired; then getters report false and setters do
 * nothing. A clone copies the pointer, the weak token and the guard flag, so it lapses together
 * with the original.
 */
#include "pdf/component/vn_pdf_viewer_preferences.h"

#include "pdf/document/vn_pd_viewer_pref.h"

// Only a non-null token turns the guard on; FAlive holds it weakly and so never keeps the document
// alive.
TvnPDFViewerPreferences::TvnPDFViewerPreferences(TvnPDViewerPref* APref, std::shared_ptr<const void> AAlive)
    : FPDFViewerPref(APref), FAlive(AAlive), FGuarded(AAlive != nullptr) {}

std::unique_ptr<TvnPDFViewerPreferences> TvnPDFViewerPreferences::Clone() const {
  auto copy = std::make_unique<TvnPDFViewerPreferences>();
  copy->FPDFViewerPref = FPDFViewerPref;
  copy->FAlive = FAlive;
  copy->FGuarded = FGuarded;
  return copy;
}

TvnPDViewerPref* TvnPDFViewerPreferences::Pref() const {
  if (FGuarded && FAlive.expired()) return nullptr;
  return FPDFViewerPref;
}

// Pref() is checked first, so once the document is gone each read is false without touching the
// model object.
bool TvnPDFViewerPreferences::GetHideToolbar() const { return Pref() && Pref()->GetHideToolBar(); }
bool TvnPDFViewerPreferences::GetHideMenubar() const { return Pref() && Pref()->GetHideMenuBar(); }
bool TvnPDFViewerPreferences::GetHideWindowUI() const { return Pref() && Pref()->GetHideWindowUI(); }
bool TvnPDFViewerPreferences::GetFitWindow() const { return Pref() && Pref()->GetFitWindow(); }
bool TvnPDFViewerPreferences::GetCenterWindow() const { return Pref() && Pref()->GetCenterWindow(); }
bool TvnPDFViewerPreferences::GetDisplayDocTitle() const { return Pref() && Pref()->GetDisplayDocTitle(); }

void TvnPDFViewerPreferences::SetHideToolbar(bool AValue) {
  if (TvnPDViewerPref* p = Pref()) p->SetHideToolBar(AValue);
}
void TvnPDFViewerPreferences::SetHideMenubar(bool AValue) {
  if (TvnPDViewerPref* p = Pref()) p->SetHideMenuBar(AValue);
}
void TvnPDFViewerPreferences::SetHideWindowUI(bool AValue) {
  if (TvnPDViewerPref* p = Pref()) p->SetHideWindowUI(AValue);
}
void TvnPDFViewerPreferences::SetFitWindow(bool AValue) {
  if (TvnPDViewerPref* p = Pref()) p->SetFitWindow(AValue);
}
void TvnPDFViewerPreferences::SetCenterWindow(bool AValue) {
  if (TvnPDViewerPref* p = Pref()) p->SetCenterWindow(AValue);
}
void TvnPDFViewerPreferences::SetDisplayDocTitle(bool AValue) {
  if (TvnPDViewerPref* p = Pref()) p->SetDisplayDocTitle(AValue);
}
