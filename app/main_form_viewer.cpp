// The window's read access to the viewer, for the program's tests and tools.

#include "app/main_form.h"
#include "app/viewer_view.h"

void TMainForm::ShowPage(int Index) { FViewerCtl->View()->ShowPage(Index); }

std::vector<int32_t> TMainForm::SelectedIndexes() const { return FViewerCtl->View()->SelectedIndexes(); }

bool TMainForm::InReaderMode() const { return FViewerCtl && FViewerCtl->View()->InReaderMode(); }

int TMainForm::OldPos() const { return FViewerCtl ? FViewerCtl->View()->OldPos() : -1; }
