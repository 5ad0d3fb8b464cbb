#pragma once

#include <memory>

#include "pdf/objects/vn_object.h"

class TvnPDViewerPref;

// Six switches that tell a PDF reader how to present the document window,
// read and written straight through the document model's viewer
// preferences (the catalog's /ViewerPreferences; reading adds no
// dictionary, the first write does). A clone shares the model object. The
// model object belongs to the document: once the document is reset or
// replaced (its liveness token gone) every switch reads false and writes
// change nothing.
class TvnPDFViewerPreferences : public TvnObject {
 public:
  // No model object: reads false, writes nothing.
  TvnPDFViewerPreferences() = default;
  // Over the model object of a document; AAlive is the document's liveness
  // token (null: always there).
  TvnPDFViewerPreferences(TvnPDViewerPref* APref, std::shared_ptr<const void> AAlive);

  // A new object over the same model object.
  std::unique_ptr<TvnPDFViewerPreferences> Clone() const;

  bool GetHideToolbar() const;
  bool GetHideMenubar() const;
  bool GetHideWindowUI() const;
  bool GetFitWindow() const;
  bool GetCenterWindow() const;
  bool GetDisplayDocTitle() const;
  void SetHideToolbar(bool AValue);
  void SetHideMenubar(bool AValue);
  void SetHideWindowUI(bool AValue);
  void SetFitWindow(bool AValue);
  void SetCenterWindow(bool AValue);
  void SetDisplayDocTitle(bool AValue);

 private:
  TvnPDViewerPref* Pref() const;

  TvnPDViewerPref* FPDFViewerPref = nullptr;  // the document's
  std::weak_ptr<const void> FAlive;
  bool FGuarded = false;
};
