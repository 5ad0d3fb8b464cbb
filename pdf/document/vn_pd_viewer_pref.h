#pragma once

#include <cstdint>

#include "pdf/graphics/vn_pd_element.h"

class TvnPDDictionary;
class TvnPDDocument;

// Six Boolean entries of the catalog's ViewerPreferences (ISO 32000-1,
// 12.2). Each getter reads its entry once (absent, false or not a Boolean
// read false) and keeps the answer. Setters write the entry at once; a
// catalog without ViewerPreferences gets the dictionary on the first set,
// never on a read. One thread at a time.
class TvnPDViewerPref : public TvnPDElement {
 public:
  // ACatalog: the catalog dictionary whose ViewerPreferences this reads.
  TvnPDViewerPref(TvnPDDocument* AParentDoc, TvnPDElement* AParentElement, TvnPDDictionary* ACatalog);

  bool GetHideToolBar() { return Get(FHideToolBar, "HideToolbar"); }
  bool GetHideMenuBar() { return Get(FHideMenuBar, "HideMenubar"); }
  bool GetHideWindowUI() { return Get(FHideWindowUI, "HideWindowUI"); }
  bool GetFitWindow() { return Get(FFitWindow, "FitWindow"); }
  bool GetCenterWindow() { return Get(FCenterWindow, "CenterWindow"); }
  bool GetDisplayDocTitle() { return Get(FDisPlayDocTitle, "DisplayDocTitle"); }
  void SetHideToolBar(bool Value) { Set(FHideToolBar, "HideToolbar", Value); }
  void SetHideMenuBar(bool Value) { Set(FHideMenuBar, "HideMenubar", Value); }
  void SetHideWindowUI(bool Value) { Set(FHideWindowUI, "HideWindowUI", Value); }
  void SetFitWindow(bool Value) { Set(FFitWindow, "FitWindow", Value); }
  void SetCenterWindow(bool Value) { Set(FCenterWindow, "CenterWindow", Value); }
  void SetDisplayDocTitle(bool Value) { Set(FDisPlayDocTitle, "DisplayDocTitle", Value); }

 private:
  // The ViewerPreferences dictionary; made in the catalog when AMake.
  TvnPDDictionary* Prefs(bool AMake);
  bool Get(int32_t& ACache, const char* AKey);
  // Writes the entry and keeps the value as the answer of later reads.
  void Set(int32_t& ACache, const char* AKey, bool AValue);

  TvnPDDictionary* FCatalog;  // not owned
  // -1 not read yet, 0 false, 1 true.
  int32_t FHideToolBar = -1, FHideMenuBar = -1, FHideWindowUI = -1, FFitWindow = -1, FCenterWindow = -1,
          FDisPlayDocTitle = -1;
};
