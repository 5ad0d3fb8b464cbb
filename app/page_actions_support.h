#pragma once

// Helpers shared by the page actions of the main window
// (main_form_page_actions.cpp, main_form_page_io.cpp).

#include <algorithm>
#include <stdexcept>

#include <QString>

#include "app/draw_grid.h"
#include "app/main_form.h"
#include "engine/cbz.h"

namespace page_actions {

inline std::runtime_error Error(const QString& Message) { return std::runtime_error(Message.toStdString()); }

inline bool HasPage(TCbz* Book, int P) { return Book && Book->Zip().Mode() != zmClosed && P >= 0 && P < Book->ImageCount(); }

// After an edit that may have changed the number of pages: the grid takes
// the book's page count, page P (kept inside the book) becomes its position
// and its one selected stamp, and the view and the page label show it, so
// the three always agree.
inline void ShowEditedPage(TMainForm* Form, TDrawGrid* grid, TCbz& Book, int P) {
  grid->SetMax(Book.ImageCount());
  P = std::clamp(P, 0, std::max(0, Book.ImageCount() - 1));
  grid->SetPosition(P);
  grid->ClearSelection();
  grid->SetSelected(P, true);
  grid->viewport()->update();
  Form->ShowPage(P);
  Form->UpdateActionStates();
}

// The window's progress handler as an engine callback.
inline TProgressEvent ProgressOf(TMainForm* Form) {
  return [Form](QObject* Sender, int32_t ID, int32_t Pos, int32_t Max, const QString& Msg) {
    Form->WorkerProgress(Sender, ID, Pos, Max, Msg);
  };
}

}  // namespace page_actions
