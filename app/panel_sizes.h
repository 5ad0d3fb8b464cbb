#pragma once

#include "app/main_form_internal.h"

struct TMainFormParts;

// The sizes the user gave the window's panels: the tree panel's width and
// the results panel's height. Read
// from and written to the window-position section of the settings file,
// and put back on the splitters once the window has its final size.
// Borrows the window's named widgets.
class TPanelSizes {
 public:
  explicit TPanelSizes(const TMainFormParts* Parts) : FParts(Parts) {}

  // Reads the saved sizes and gives the tree panel its width within
  // WindowWidth.
  void Read(int WindowWidth);
  // Writes the sizes as the panels have them now; throws when the
  // settings file cannot be written.
  void Write();

  // Puts the tree's width and the results' height back as saved.
  void Restore();
  // Gives the results panel, when it shows, its height (the user's last
  // or the modest default) and the page view the rest.
  void PlaceReport();
  // The user moved the splitter over the results: their height is kept.
  void NoteReportHeight();

 private:
  const TMainFormParts* FParts;
  int FTreeViewWidth = 0;
  int FReportHeight = kReportHeight;
};
