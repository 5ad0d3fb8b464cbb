// The main window's side of the viewer: the tree's selection opens the
// viewer book, and the window serves the viewer controller as its host.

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
#include "app/queue_controller.h"
#include "engine/conversion_service.h"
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
// The tree's selection opens the viewer book.

void TMainForm::TreeView1Change() {
  const QList<QTreeWidgetItem*> selection = FParts.TreeView1->selectedItems();
  if (selection.size() != 1) return;
  QTreeWidgetItem* node = selection.first();
  if (!node || node->childCount() > 0) {
    FViewerCtl->CloseView();
    return;
  }
  const QString path = TFolderTree::PathOf(node);
  if (!QFileInfo(path).isFile()) return;
  FViewerCtl->CloseView();
  if (!FViewerCtl->Book()) return;
  ClearNewFlag(node);
  FParts.TreeView1->viewport()->update();
  FViewerCtl->OpenBook(path);
}

void TMainForm::ShowPage(int Index) { FViewerCtl->View()->ShowPage(Index); }

std::vector<int32_t> TMainForm::SelectedIndexes() const { return FViewerCtl->View()->SelectedIndexes(); }

bool TMainForm::InReaderMode() const { return FViewerCtl && FViewerCtl->View()->InReaderMode(); }

int TMainForm::OldPos() const { return FViewerCtl ? FViewerCtl->View()->OldPos() : -1; }

// ---------------------------------------------------------------------------
// The viewer's host.

void TMainForm::ViewerProgress(QObject* Sender, int32_t ID, int32_t Pos, int32_t Max, const QString& Msg) {
  FQueue->WorkerProgress(Sender, ID, Pos, Max, Msg);
}

QString TMainForm::CurrentBookPath() const {
  QTreeWidgetItem* node = FParts.TreeView1->currentItem();
  return node ? TFolderTree::PathOf(node) : QString();
}

void TMainForm::CurrentBookRenamed(const QString& Name) {
  if (QTreeWidgetItem* node = FParts.TreeView1->currentItem()) node->setText(0, Name);
}

bool TMainForm::QueueCurrentBook(TImgOperations Operations) {
  QTreeWidgetItem* node = FParts.TreeView1->currentItem();
  if (!node || node->childCount() > 0 || !Service()) return false;
  Service()->Operations().Add({TFolderTree::PathOf(node), Operations});
  if (node->parent()) FParts.TreeView1->setCurrentItem(node->parent());
  delete node;
  return true;
}
