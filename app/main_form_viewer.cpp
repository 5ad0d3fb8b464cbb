// The main window's stamp grid and page viewer: opening and closing the
// viewer book, showing a page, stamps, selection, keys, orientation,
// reader mode and the enabling rules of the viewer's actions.

#include <QApplication>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>

#include "app/draw_grid.h"
#include "app/main_form.h"
#include "app/wait_cursor.h"
#include "engine/cbz.h"
#include "engine/thread_do_operations.h"
#include "foundation/ui_strings.h"

namespace {
// The tree marks a book it has just received as new (bold); opening it in
// the viewer clears the mark.
constexpr int kTreeNewFlagRole = Qt::UserRole;

void ClearNewFlag(QTreeWidgetItem* Node) {
  Node->setData(0, kTreeNewFlagRole, false);
  QFont f = Node->font(0);
  f.setBold(false);
  Node->setFont(0, f);
}

}  // namespace

// ---------------------------------------------------------------------------
// The viewer book.

static bool BookOpen(const TCbz* Book) { return Book && Book->Mode() != zmClosed; }

void TMainForm::TreeView1Change() {
  const QList<QTreeWidgetItem*> selection = TreeView1->selectedItems();
  if (selection.size() != 1) return;
  QTreeWidgetItem* node = selection.first();
  if (!node || node->childCount() > 0) {
    CloseView();
    return;
  }
  const QString path = NodePath(node);
  if (!QFileInfo(path).isFile()) return;
  CloseView();
  if (!zf) return;
  try {
    ClearNewFlag(node);
    TreeView1->viewport()->update();
    zf->Open(path, zmRead, nullptr, 0);
    zf->SetProgress([this](QObject* Sender, int32_t ID, int32_t Pos, int32_t Max, const QString& Msg) {
      WorkerProgress(Sender, ID, Pos, Max, Msg);
    });
    DrawGrid1->setVisible(false);
    DrawGrid1->SetMax(zf->ImageCount());
    DrawGrid1->SetPosition(0);
    DrawGrid1->setVisible(true);
    PostRefreshPage();
  } catch (const std::exception& e) {
    // A book that cannot be opened leaves the view closed.
    FLog->Log(QStringLiteral("Viewer cannot open ") + path + QStringLiteral(" : ") + QString::fromUtf8(e.what()));
    CloseViewerBookQuietly();
  } catch (...) {
    FLog->Log(QStringLiteral("Viewer cannot open ") + path + QStringLiteral(" : unknown exception"));
    CloseViewerBookQuietly();
  }
}

void TMainForm::CloseViewerBookQuietly() {
  try {
    zf->Close();
  } catch (const std::exception& e) {
    FLog->Log(QStringLiteral("Viewer close : ") + QString::fromUtf8(e.what()));
  } catch (...) {
    FLog->Log(QStringLiteral("Viewer close : unknown exception"));
  }
  UpdateActionStates();
}

void TMainForm::CloseView() {
  if (zf) zf->Close();
  if (DrawGrid1) {
    // One empty cell, nothing selected; the closed book paints no stamp.
    DrawGrid1->SetMax(1);
    DrawGrid1->viewport()->update();
  }
  FoldPos = -1;
  if (ImageEnView1) {
    ImageEnView1->Clear();
    ImageEnView1->SetCropTool(false);
  }
  pnlimgName->clear();
  UpdateActionStates();
}

void TMainForm::ShowPage(int Index) {
  TWaitCursor wait;
  if (!BookOpen(zf.get()) || Index < 0 || Index >= zf->ImageCount()) {
    ImageEnView1->Clear();
    pnlimgName->clear();
    return;
  }
  ImageEnView1->setVisible(true);
  std::optional<QImage> bitmap = zf->GetImage(Index);
  if (!bitmap) {
    // An unreadable page: its name, and no picture of another page.
    ImageEnView1->Clear();
    pnlimgName->setText(zf->GetFileName(Index));
    return;
  }
  pnlimgName->setText(QStringLiteral("%1 (%2x%3)")
                          .arg(zf->GetFileName(Index))
                          .arg(bitmap->width())
                          .arg(bitmap->height()));
  ImageEnView1->CancelCropSelection();
  ImageEnView1->SetBitmap(*bitmap);
  ImageEnView1->SetCropTool(true);
  ImageEnView1->viewport()->update();
  ImageEnView1->Fit();
}

void TMainForm::PostRefreshPage() {
  QMetaObject::invokeMethod(this, [this] { RunAction([this] { WMRefreshPage(); }); }, Qt::QueuedConnection);
}

void TMainForm::WMRefreshPage() {
  UpdateActionStates();
  ShowPage(DrawGrid1->Position());
}

std::vector<int32_t> TMainForm::SelectedIndexes() const {
  std::vector<int32_t> out;
  for (int i = 0; i < DrawGrid1->Max(); ++i)
    if (DrawGrid1->GetSelected(i)) out.push_back(i);
  return out;
}

void TMainForm::StampReady(int32_t ProgressID, int32_t Index) {
  if (FClosing) return;
  if (Index < 0) {
    WorkerProgress(zf.get(), ProgressID, 0, 0, QString());
    return;
  }
  // A report may arrive after the book was closed or replaced.
  if (!BookOpen(zf.get())) return;
  WorkerProgress(zf.get(), ProgressID, zf->StampCount(), zf->ImageCount(), SCreatingThumbnails);
  DrawGrid1->viewport()->update();
}

// ---------------------------------------------------------------------------
// Grid events.

void TMainForm::DrawGrid1DrawCell(QPainter& Canvas, const QRect& Rect, int Index) {
  if (!BookOpen(zf.get()) || Index < 0) {
    Canvas.fillRect(Rect, DrawGrid1->palette().color(QPalette::Base));
    return;
  }
  const bool selected = DrawGrid1->GetSelected(Index);
  Canvas.fillRect(Rect, selected ? DrawGrid1->palette().color(QPalette::Highlight) : QColor(Qt::white));
  const QImage stamp = zf->GetStamp(Index);
  if (!stamp.isNull()) {
    const int x = Rect.left() + (DrawGrid1->DefaultColWidth() - stamp.width()) / 2;
    const int y = Rect.top() + (DrawGrid1->DefaultRowHeight() - stamp.height()) / 2;
    Canvas.drawImage(QPoint(x, y), stamp);
    // A thin frame, so white pages stand out from the white cell.
    Canvas.setPen(QColor(0xa0, 0xa0, 0xa0));
    Canvas.drawRect(QRect(x - 1, y - 1, stamp.width() + 1, stamp.height() + 1));
  }
  if (Index == DrawGrid1->Position()) {
    QPen pen(DrawGrid1->palette().color(QPalette::Highlight).darker(140), 1, Qt::DotLine);
    Canvas.setPen(pen);
    Canvas.drawRect(Rect.adjusted(1, 1, -2, -2));
  }
}

void TMainForm::DrawGrid1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int Index) {
  if (Index < 0) return;
  if (Button == Qt::LeftButton && Shift.testFlag(Qt::ControlModifier)) {
    DrawGrid1->SetSelected(Index, !DrawGrid1->GetSelected(Index));
  } else if (Button == Qt::LeftButton && Shift.testFlag(Qt::ShiftModifier)) {
    DrawGrid1->ClearSelection();
    const int from = qMax(0, qMin(FoldPos, Index));
    const int to = qMax(FoldPos, Index);
    for (int i = from; i <= to; ++i) DrawGrid1->SetSelected(i, true);
  } else if (Button == Qt::LeftButton || (Button == Qt::RightButton && !DrawGrid1->GetSelected(Index))) {
    if (DrawGrid1->Position() != Index) DrawGrid1->SetPosition(Index);
    DrawGrid1->ClearSelection();
    DrawGrid1->SetSelected(Index, true);
    PostRefreshPage();
  }
  DrawGrid1->viewport()->update();
  UpdateActionStates();
}

bool TMainForm::DrawGrid1SelectCell(int Index, bool ShiftHeld) {
  if (!ShiftHeld) FoldPos = Index;
  if (!BookOpen(zf.get())) return false;
  UpdateActionStates();
  return true;
}

void TMainForm::DrawGrid1KeyUp(int Key) {
  if (!BookOpen(zf.get()) || DrawGrid1->Max() <= 0) return;
  const int p = DrawGrid1->Position();
  if ((Key == Qt::Key_Left && p >= 0) || (Key == Qt::Key_Right && p <= DrawGrid1->Max())) {
    if (p < 0) return;
    DrawGrid1->ClearSelection();
    DrawGrid1->SetSelected(p, true);
    ShowPage(p);
  }
}

void TMainForm::DrawGrid1MouseEnter() {
  if (BookOpen(zf.get())) DrawGrid1->setFocus(Qt::MouseFocusReason);
}

void TMainForm::ImageEnView1MouseEnter() {
  if (ImageEnView1->HasBitmap() && ImageEnView1->isEnabled() && ImageEnView1->isVisible())
    ImageEnView1->setFocus(Qt::MouseFocusReason);
}

// ---------------------------------------------------------------------------
// Orientation, navigation, fit.

void TMainForm::SetStampView() {
  const TStampView view = FConfig ? FConfig->StampView : tsvVert;
  DrawGrid1->SetStampView(view);
  const int bar = DrawGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  auto* splitter = qobject_cast<QSplitter*>(DrawGrid1->parentWidget());
  if (splitter) splitter->setOrientation(view == tsvHoriz ? Qt::Vertical : Qt::Horizontal);
  if (view == tsvHoriz) {
    DrawGrid1->setMinimumWidth(0);
    DrawGrid1->setMaximumWidth(QWIDGETSIZE_MAX);
    DrawGrid1->setFixedHeight(bar + DrawGrid1->DefaultRowHeight() + 5);
    DrawGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DrawGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  } else {
    DrawGrid1->setMinimumHeight(0);
    DrawGrid1->setMaximumHeight(QWIDGETSIZE_MAX);
    DrawGrid1->setFixedWidth(bar + DrawGrid1->DefaultColWidth() + 5);
    DrawGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DrawGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  if (splitter && splitter->count() == 2) {
    // The page takes all the room the stamps leave.
    const int grid = splitter->indexOf(DrawGrid1);
    const int page = 1 - grid;
    splitter->setStretchFactor(grid, 0);
    splitter->setStretchFactor(page, 1);
    QList<int> sizes{0, 0};
    sizes[page] = 100000;
    sizes[grid] = view == tsvHoriz ? DrawGrid1->maximumHeight() : DrawGrid1->maximumWidth();
    splitter->setSizes(sizes);
  }
  ActionHorizView->setChecked(view == tsvHoriz);
  ActionVerticalView->setChecked(view != tsvHoriz);
  DrawGrid1->viewport()->update();
}

void TMainForm::ActionHorizViewExecute() {
  if (FConfig) FConfig->StampView = tsvHoriz;
  SetStampView();
}

void TMainForm::ActionVerticalViewExecute() {
  if (FConfig) FConfig->StampView = tsvVert;
  SetStampView();
}

void TMainForm::ActionFirstExecute() {
  if (!BookOpen(zf.get())) return;
  DrawGrid1->SetPosition(0);
  PostRefreshPage();
}

void TMainForm::ActionLastExecute() {
  if (!BookOpen(zf.get())) return;
  DrawGrid1->SetPosition(zf->ImageCount() - 1);
  PostRefreshPage();
}

void TMainForm::ActionFitExecute() {
  if (ImageEnView1->HasBitmap()) ImageEnView1->Fit();
}

// ---------------------------------------------------------------------------
// Reader mode: the page alone on the whole screen.

void TMainForm::ActionReaderExecute() {
  setUpdatesEnabled(false);
  FNormalGeometry = saveGeometry();
  FReaderMode = true;
  pnlTreeView->setVisible(false);
  Panel2->setVisible(false);
  setWindowTitle(QString());
  menuBar()->setVisible(false);
  ActionNormal->setVisible(true);
  ActionReader->setVisible(false);
  setWindowState(windowState() | Qt::WindowFullScreen);
  setUpdatesEnabled(true);
  ActionFitExecute();
}

void TMainForm::ActionNormalExecute() {
  setUpdatesEnabled(false);
  FReaderMode = false;
  setWindowState(windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized));
  if (!FNormalGeometry.isEmpty()) restoreGeometry(FNormalGeometry);
  pnlTreeView->setVisible(true);
  Panel2->setVisible(true);
  UpdateCaption();
  menuBar()->setVisible(true);
  ActionNormal->setVisible(false);
  ActionReader->setVisible(true);
  setUpdatesEnabled(true);
  ActionFitExecute();
}

// ---------------------------------------------------------------------------
// Enabling rules of the viewer's actions (the tree's own are set by
// UpdateActionStates before it calls this).

void TMainForm::UpdateViewerActionStates() {
  if (!ActionUndo) return;
  const bool open = BookOpen(zf.get());
  const int images = open ? zf->ImageCount() : 0;
  const int selected = open ? int(SelectedIndexes().size()) : 0;
  const bool crop = ImageEnView1->HasCropSelection();
  const bool bitmap = ImageEnView1->HasBitmap();
  const int p = DrawGrid1->Position();
  const QList<QTreeWidgetItem*> nodes = TreeView1->selectedItems();
  QTreeWidgetItem* node = TreeView1->currentItem();
  const bool canUndo = open && zf->CanUndo();

  ActionUndo->setEnabled(canUndo);
  ActionUndoAll->setEnabled(canUndo);
  ActionCrop->setEnabled(open && crop);
  ActionCropAll->setEnabled(open && crop);
  ActionClip->setEnabled(open && crop);
  ActionFilters->setEnabled(open && bitmap);
  ActionFit->setEnabled(open && bitmap);
  ActionDelete->setEnabled(open);
  ActionRemoveAllBorders->setEnabled(open);
  ActionRewriteManga->setEnabled(open);
  ActionReader->setEnabled(open);
  ActionJoin->setEnabled(open && selected == 2);
  ActionExport->setEnabled(open && selected == 1);
  ActionImportAbove->setEnabled(open && selected == 1);
  ActionImportBelow->setEnabled(open && selected == 1);
  ActionRemoveBorders->setEnabled(open && selected == 1);
  ActionSplitPage->setEnabled(open && selected == 1);
  ActionExportSelection->setEnabled(open && selected >= 1);
  const bool pageEdits = open && images > 0 && selected >= 1;
  ActionRotateLeft->setEnabled(pageEdits);
  ActionRotateRight->setEnabled(pageEdits);
  ActionHorizflip->setEnabled(pageEdits);
  ActionVertflip->setEnabled(pageEdits);
  ActionMoveUp->setEnabled(open && p > 0);
  ActionMoveToTop->setEnabled(open && p > 0);
  ActionMoveDown->setEnabled(open && p < images - 1);
  ActionMoveToBottom->setEnabled(open && p < images - 1);
  ActionFirst->setEnabled(open && images > 0 && p > 0);
  ActionLast->setEnabled(open && images > 0 && p < images - 1);
  ActionSplitAllPages->setEnabled(true);
  ActionRewrite->setEnabled(node && nodes.size() == 1);
  ActionRename->setEnabled(nodes.size() == 1 && nodes.first()->childCount() == 0);
  ActionJoinFiles->setEnabled(nodes.size() > 1);
  ActionTest->setEnabled(node != nullptr);
  ActionFixFilenames->setEnabled(node != nullptr);
  ActionHorizView->setEnabled(true);
  ActionVerticalView->setEnabled(true);
  CleanCbz1->setEnabled(open);
}
