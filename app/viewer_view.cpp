// The viewer: showing a page, stamps, selection, keys, orientation and
// reader mode.

#include "app/viewer_view.h"

#include <optional>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStyle>

#include "app/draw_grid.h"
#include "app/page_viewer.h"
#include "app/wait_cursor.h"
#include "engine/cbz.h"

// Mouse-down and key-up events go through FRun, so the grid's clicks and keys are handled the way
// the window handles the user's commands. Drawing and cell selection call straight in, and
// SelectCell's result goes back to the grid.
TViewerView::TViewerView(const TParts& Parts, TBookSource Book, TRunner Run, QObject* Parent)
    : QObject(Parent), P(Parts), FBook(std::move(Book)), FRun(std::move(Run)) {
  P.Grid->OnDrawCell = [this](QPainter& p, const QRect& r, int i) { DrawCell(p, r, i); };
  P.Grid->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int i) {
    FRun([&] { MouseDown(b, m, i); });
  };
  // The grid gets false while no book is open.
  P.Grid->OnSelectCell = [this](int i, bool shift) { return SelectCell(i, shift); };
  P.Grid->OnKeyUp = [this](int key) { FRun([&] { KeyUp(key); }); };
  P.Grid->OnMouseEnter = [this] {
    if (BookOpen()) P.Grid->setFocus(Qt::MouseFocusReason);
  };
  P.Page->OnMouseEnter = [this] {
    // The page view takes focus only when it shows a bitmap and is enabled and visible.
    if (P.Page->HasBitmap() && P.Page->isEnabled() && P.Page->isVisible()) P.Page->setFocus(Qt::MouseFocusReason);
  };
  // A change of the crop selection can change which page commands apply, so the owner re-reads
  // their states.
  P.Page->OnCropChanged = [this] { emit StatesChanged(); };
}

void TViewerView::SetModeActions(QAction* HorizView, QAction* VerticalView, QAction* Reader, QAction* Normal) {
  P.HorizView = HorizView;
  P.VerticalView = VerticalView;
  P.Reader = Reader;
  P.Normal = Normal;
}

bool TViewerView::BookOpen() const {
  const TCbz* book = FBook();
  // A null book counts as closed, so callers may use FBook() after this returns true.
  return book && book->Zip().Mode() != zmClosed;
}

// ---------------------------------------------------------------------------
// The book and its pages.

void TViewerView::ShowBook() {
  // Needs an open book, since FBook() is dereferenced without a check; the grid is hidden while
  // its size and position are reset.
  P.Grid->setVisible(false);
  P.Grid->SetMax(FBook()->ImageCount());
  P.Grid->SetPosition(0);
  P.Grid->setVisible(true);
  PostRefreshPage();
}

void TViewerView::Clear() {
  // One empty cell, nothing selected; the closed book paints no stamp.
  P.Grid->SetMax(1);
  P.Grid->viewport()->update();
  // Resets the shift-selection anchor. MouseDown clamps it, so a later shift-click on cell 5 with
  // no anchor selects cells 0 to 5: from = max(0, min(-1, 5)) = 0.
  FoldPos = -1;
  P.Page->Clear();
  P.Page->SetCropTool(false);
  P.PageName->clear();
}

void TViewerView::ShowPage(int Index) {
  // The wait cursor also stays through the early returns.
  TWaitCursor wait;
  TCbz* book = FBook();
  // BookOpen() is checked first, so book is dereferenced only when it is not null.
  if (!BookOpen() || Index < 0 || Index >= book->ImageCount()) {
    P.Page->Clear();
    P.PageName->clear();
    return;
  }
  P.Page->setVisible(true);
  std::optional<QImage> bitmap = book->GetImage(Index);
  if (!bitmap) {
    // An unreadable page: its name, and no picture of another page.
    P.Page->Clear();
    P.PageName->setText(book->Zip().GetFileName(Index));
    return;
  }
  // For example, "name (800x1200)": the entry's name followed by the image's size.
  P.PageName->setText(QStringLiteral("%1 (%2x%3)")
                          .arg(book->Zip().GetFileName(Index))
                          .arg(bitmap->width())
                          .arg(bitmap->height()));
  // The old page's crop selection is dropped before the new bitmap arrives. Fit runs last, once
  // the bitmap is set.
  P.Page->CancelCropSelection();
  P.Page->SetBitmap(*bitmap);
  P.Page->SetCropTool(true);
  P.Page->viewport()->update();
  P.Page->Fit();
}

void TViewerView::PostRefreshPage() {
  // The call is queued, so it runs after the current event is done and goes through FRun like a
  // command. Qt drops the queued call if this object is destroyed first.
  QMetaObject::invokeMethod(this, [this] { FRun([this] { RefreshPage(); }); }, Qt::QueuedConnection);
}

void TViewerView::RefreshPage() {
  // States are sent before the page is drawn.
  emit StatesChanged();
  ShowPage(P.Grid->Position());
}

std::vector<int32_t> TViewerView::SelectedIndexes() const {
  // Cells are scanned in order, so the indexes come out sorted.
  std::vector<int32_t> out;
  for (int i = 0; i < P.Grid->Max(); ++i)
    if (P.Grid->GetSelected(i)) out.push_back(i);
  return out;
}

// ---------------------------------------------------------------------------
// Grid events.

void TViewerView::DrawCell(QPainter& Canvas, const QRect& Rect, int Index) {
  TDrawGrid* grid = P.Grid;
  if (!BookOpen() || Index < 0) {
    Canvas.fillRect(Rect, grid->palette().color(QPalette::Base));
    return;
  }
  const bool selected = grid->GetSelected(Index);
  // Selected cells take the highlight colour. Others are white whatever the palette is.
  Canvas.fillRect(Rect, selected ? grid->palette().color(QPalette::Highlight) : QColor(Qt::white));
  const QImage stamp = FBook()->Thumbnails().Get(Index);
  if (!stamp.isNull()) {
    // The stamp is centred in the default cell size. With a column width of 120 and a stamp 100
    // wide, x is Rect.left() + 10.
    const int x = Rect.left() + (grid->DefaultColWidth() - stamp.width()) / 2;
    const int y = Rect.top() + (grid->DefaultRowHeight() - stamp.height()) / 2;
    Canvas.drawImage(QPoint(x, y), stamp);
    // A thin frame, so white pages stand out from the white cell.
    Canvas.setPen(QColor(0xa0, 0xa0, 0xa0));
    Canvas.drawRect(QRect(x - 1, y - 1, stamp.width() + 1, stamp.height() + 1));
  }
  // The current cell gets a dotted frame inside its edges, drawn over the stamp.
  if (Index == grid->Position()) {
    QPen pen(grid->palette().color(QPalette::Highlight).darker(140), 1, Qt::DotLine);
    Canvas.setPen(pen);
    Canvas.drawRect(Rect.adjusted(1, 1, -2, -2));
  }
}

void TViewerView::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int Index) {
  TDrawGrid* grid = P.Grid;
  if (Index < 0) return;
  // Ctrl toggles one cell without moving the position or showing another page.
  if (Button == Qt::LeftButton && Shift.testFlag(Qt::ControlModifier)) {
    grid->SetSelected(Index, !grid->GetSelected(Index));
  } else if (Button == Qt::LeftButton && Shift.testFlag(Qt::ShiftModifier)) {
    grid->ClearSelection();
    const int from = qMax(0, qMin(FoldPos, Index));
    const int to = qMax(FoldPos, Index);
    for (int i = from; i <= to; ++i) grid->SetSelected(i, true);
  } else if (Button == Qt::LeftButton || (Button == Qt::RightButton && !grid->GetSelected(Index))) {
    if (grid->Position() != Index) grid->SetPosition(Index);
    grid->ClearSelection();
    grid->SetSelected(Index, true);
    PostRefreshPage();
  }
  grid->viewport()->update();
  emit StatesChanged();
}

bool TViewerView::SelectCell(int Index, bool ShiftHeld) {
  // The anchor moves only on clicks without Shift, so repeated shift-clicks all extend from the
  // same cell. It moves even while no book is open.
  if (!ShiftHeld) FoldPos = Index;
  if (!BookOpen()) return false;
  emit StatesChanged();
  return true;
}

void TViewerView::KeyUp(int Key) {
  if (!BookOpen() || P.Grid->Max() <= 0) return;
  const int p = P.Grid->Position();
  // Only Left and Right react, and only for a position of zero or more. The current cell becomes
  // the only selection and its page is shown.
  if ((Key == Qt::Key_Left && p >= 0) || (Key == Qt::Key_Right && p <= P.Grid->Max())) {
    if (p < 0) return;
    P.Grid->ClearSelection();
    P.Grid->SetSelected(p, true);
    ShowPage(p);
  }
}

// ---------------------------------------------------------------------------
// Orientation, navigation, fit.

void TViewerView::SetStampView(TStampView View) {
  TDrawGrid* grid = P.Grid;
  grid->SetStampView(View);
  const int bar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  auto* splitter = qobject_cast<QSplitter*>(grid->parentWidget());
  if (splitter) splitter->setOrientation(View == tsvHoriz ? Qt::Vertical : Qt::Horizontal);
  // setFixedHeight and setFixedWidth fix both limits of one dimension. So each branch first
  // releases the other dimension, which the other orientation fixed.
  if (View == tsvHoriz) {
    grid->setMinimumWidth(0);
    grid->setMaximumWidth(QWIDGETSIZE_MAX);
    // One row of stamps, plus room for the scroll bar and a small margin.
    grid->setFixedHeight(bar + grid->DefaultRowHeight() + 5);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  } else {
    grid->setMinimumHeight(0);
    grid->setMaximumHeight(QWIDGETSIZE_MAX);
    grid->setFixedWidth(bar + grid->DefaultColWidth() + 5);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  if (splitter && splitter->count() == 2) {
    // The page takes all the room the stamps leave.
    const int gridIndex = splitter->indexOf(grid);
    const int page = 1 - gridIndex;
    splitter->setStretchFactor(gridIndex, 0);
    splitter->setStretchFactor(page, 1);
    QList<int> sizes{0, 0};
    // The page asks for far more than can fit, and the grid asks for its fixed size. The splitter
    // then gives the page all the rest.
    sizes[page] = 100000;
    sizes[gridIndex] = View == tsvHoriz ? grid->maximumHeight() : grid->maximumWidth();
    splitter->setSizes(sizes);
  }
  // SetModeActions must have run before this, or these actions are null. The reader-mode methods
  // need the same.
  P.HorizView->setChecked(View == tsvHoriz);
  P.VerticalView->setChecked(View != tsvHoriz);
  grid->viewport()->update();
}

void TViewerView::First() {
  if (!BookOpen()) return;
  P.Grid->SetPosition(0);
  PostRefreshPage();
}

void TViewerView::Last() {
  if (!BookOpen()) return;
  P.Grid->SetPosition(FBook()->ImageCount() - 1);
  PostRefreshPage();
}

void TViewerView::Fit() {
  if (P.Page->HasBitmap()) P.Page->Fit();
}

// ---------------------------------------------------------------------------
// Reader mode: the page alone on the whole screen.

void TViewerView::EnterReaderMode() {
  QMainWindow* w = P.Window;
  w->setUpdatesEnabled(false);
  // The normal bounds are saved before going full screen, so LeaveReaderMode can bring them back.
  FNormalGeometry = w->saveGeometry();
  FReaderMode = true;
  for (QWidget* panel : P.HiddenInReader) panel->setVisible(false);
  w->setWindowTitle(QString());
  w->menuBar()->setVisible(false);
  P.Normal->setVisible(true);
  P.Reader->setVisible(false);
  w->setWindowState(w->windowState() | Qt::WindowFullScreen);
  w->setUpdatesEnabled(true);
  Fit();
}

void TViewerView::LeaveReaderMode() {
  QMainWindow* w = P.Window;
  w->setUpdatesEnabled(false);
  FReaderMode = false;
  // Both full screen and maximized are cleared before the saved geometry is restored.
  w->setWindowState(w->windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized));
  if (!FNormalGeometry.isEmpty()) w->restoreGeometry(FNormalGeometry);
  for (QWidget* panel : P.HiddenInReader) panel->setVisible(true);
  // The owner takes its caption back here, since entering reader mode blanked it.
  emit ReaderModeLeft();
  w->menuBar()->setVisible(true);
  P.Normal->setVisible(false);
  P.Reader->setVisible(true);
  w->setUpdatesEnabled(true);
  // Refits after updates resume, because the room for the page has changed.
  Fit();
}
