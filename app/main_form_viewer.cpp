// The main window's side of the viewer: opening and closing the viewer
// book, the viewer's commands (the view itself is TViewerView).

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
#include "app/viewer_view.h"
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

static bool BookOpen(const TCbz* Book) { return Book && Book->Zip().Mode() != zmClosed; }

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
    FViewer->ShowBook();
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
  if (FViewer) FViewer->Clear();
  UpdateActionStates();
}

void TMainForm::ShowPage(int Index) { FViewer->ShowPage(Index); }

void TMainForm::PostRefreshPage() { FViewer->PostRefreshPage(); }

std::vector<int32_t> TMainForm::SelectedIndexes() const { return FViewer->SelectedIndexes(); }

bool TMainForm::InReaderMode() const { return FViewer && FViewer->InReaderMode(); }

int TMainForm::OldPos() const { return FViewer ? FViewer->OldPos() : -1; }

void TMainForm::StampReady(int32_t ProgressID, int32_t Index) {
  if (FClosing) return;
  if (Index < 0) {
    WorkerProgress(zf.get(), ProgressID, 0, 0, QString());
    return;
  }
  // A report may arrive after the book was closed or replaced.
  if (!BookOpen(zf.get())) return;
  WorkerProgress(zf.get(), ProgressID, zf->Thumbnails().Count(), zf->ImageCount(), SCreatingThumbnails);
  DrawGrid1->viewport()->update();
}

// ---------------------------------------------------------------------------
// The viewer's commands.

void TMainForm::SetStampView() { FViewer->SetStampView(FConfig ? FConfig->StampView : tsvVert); }

void TMainForm::ActionHorizViewExecute() {
  if (FConfig) FConfig->StampView = tsvHoriz;
  SetStampView();
}

void TMainForm::ActionVerticalViewExecute() {
  if (FConfig) FConfig->StampView = tsvVert;
  SetStampView();
}

void TMainForm::ActionFirstExecute() { FViewer->First(); }

void TMainForm::ActionLastExecute() { FViewer->Last(); }

void TMainForm::ActionFitExecute() { FViewer->Fit(); }

void TMainForm::ActionReaderExecute() { FViewer->EnterReaderMode(); }

void TMainForm::ActionNormalExecute() { FViewer->LeaveReaderMode(); }
