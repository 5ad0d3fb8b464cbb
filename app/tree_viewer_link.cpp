// The window's link between the folder tree and the viewer.
#include "app/tree_viewer_link.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QTreeWidget>

#include "app/folder_tree.h"
#include "app/folder_watch.h"
#include "app/main_form.h"
#include "app/options_controller.h"
#include "app/queue_controller.h"
#include "engine/conversion_service.h"
#include "engine/thread_do_operations.h"

namespace {
// The tree marks a book it has just received as new (bold); opening it in
// the viewer clears the mark.
constexpr int kTreeNewFlagRole = Qt::UserRole;

// Uses the same role and bold font as the controller's SetNewFlag, so both role constants must
// stay equal.
void ClearNewFlag(QTreeWidgetItem* Node) {
  Node->setData(0, kTreeNewFlagRole, false);
  QFont f = Node->font(0);
  f.setBold(false);
  Node->setFont(0, f);
}

}  // namespace

// ---------------------------------------------------------------------------
// The tree's selection opens the viewer book.

void TTreeViewerLink::OpenSelected() {
  // Does nothing unless exactly one node is selected. A folder node closes the view, and a path
  // that is not a file leaves the view alone. Otherwise the view is closed, and when the viewer
  // has a book object, the new mark is cleared and the book is opened.
  const QList<QTreeWidgetItem*> selection = FParts.TreeView->selectedItems();
  if (selection.size() != 1) return;
  QTreeWidgetItem* node = selection.first();
  if (!node || node->childCount() > 0) {
    FViewer->CloseView();
    return;
  }
  const QString path = TFolderTree::PathOf(node);
  if (!QFileInfo(path).isFile()) return;
  FViewer->CloseView();
  if (!FViewer->Book()) return;
  ClearNewFlag(node);
  // Repaints so the dropped bold font shows at once.
  FParts.TreeView->viewport()->update();
  FViewer->OpenBook(path);
}

// ---------------------------------------------------------------------------
// The viewer's host.

void TTreeViewerLink::ViewerProgress(QObject* Sender, int32_t ID, int32_t Pos, int32_t Max, const QString& Msg) {
  FParts.Window->Queue()->WorkerProgress(Sender, ID, Pos, Max, Msg);
}

// Returns the watch's earlier ignoring state so nested scopes restore correctly. For example, the
// outer begin returns false and the inner begin returns true; the inner end restores true and the
// outer end restores false. Each call pushes an override cursor that EndOwnWrites pops.
bool TTreeViewerLink::BeginOwnWrites() {
  TFolderWatch& watch = FParts.Window->Tree()->Watch();
  const bool previous = watch.Ignoring();
  watch.SetIgnoring(true);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  return previous;
}

void TTreeViewerLink::EndOwnWrites(bool Previous) {
  TFolderWatch& watch = FParts.Window->Tree()->Watch();
  // inotify delivers the program's own changes after the write returned:
  // hand them to the watch now, while they are still ignored.
  if (watch.Running()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  watch.SetIgnoring(Previous);
  QApplication::restoreOverrideCursor();
}

int64_t TTreeViewerLink::FreeSpaceTemp() const { return FParts.Window->Options()->FreeSpaceTemp(); }

TConfig* TTreeViewerLink::ViewerConfig() const { return FParts.Window->Config(); }

QString TTreeViewerLink::CurrentBookPath() const {
  QTreeWidgetItem* node = FParts.TreeView->currentItem();
  return node ? TFolderTree::PathOf(node) : QString();
}

void TTreeViewerLink::CurrentBookRenamed(const QString& Name) {
  if (QTreeWidgetItem* node = FParts.TreeView->currentItem()) node->setText(0, Name);
}

// Refuses when there is no current node, when the node is a folder, or when the pipeline has
// stopped. Otherwise the book is handed to the operations list, and its node leaves the tree after
// the selection moves to its parent.
bool TTreeViewerLink::QueueCurrentBook(TImgOperations Operations) {
  QTreeWidgetItem* node = FParts.TreeView->currentItem();
  TConversionService* service = Service();
  if (!node || node->childCount() > 0 || !service) return false;
  service->Operations().Add({TFolderTree::PathOf(node), Operations});
  if (node->parent()) FParts.TreeView->setCurrentItem(node->parent());
  delete node;
  return true;
}

// IsNew is true, so the written book's node shows in bold until it is opened.
void TTreeViewerLink::BookWritten(const QString& Path) { FParts.Window->Tree()->BookDone(Path, true); }

void TTreeViewerLink::ViewerStatesChanged() { FParts.Window->UpdateActionStates(); }

// ---------------------------------------------------------------------------
// The tree's host.

TConversionService* TTreeViewerLink::Service() const { return FParts.Window->Service(); }

// The caption and log callbacks are optional; when they are unset, the calls do nothing.
void TTreeViewerLink::TreeRootChanged() {
  if (FParts.CaptionChanged) FParts.CaptionChanged();
}

void TTreeViewerLink::TreeLog(const QString& Line) {
  if (FParts.Log) FParts.Log(Line);
}
