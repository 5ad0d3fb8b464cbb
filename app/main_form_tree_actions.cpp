// The folder tree's search box, drag and drop onto it, and its actions.
#include <stdexcept>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QStyle>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTableWidget>

#include "app/frm_report.h"
#include "app/actions_view.h"
#include "app/main_form.h"
#include "app/main_form_internal.h"
#include "app/user_prompts.h"
#include "engine/cbz.h"
#include "engine/conversion_service.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/sh_change_notify.h"
#include "foundation/thread_search_files.h"
#include "foundation/ui_strings.h"
#include "foundation/zip_file.h"

namespace {
// Only a to z are shifted by 32; every other character is kept, so "été" becomes "éTé".
QString AsciiUpper(const QString& Text) {
  QString out = Text;
  for (QChar& c : out)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
  return out;
}
}  // namespace

// ---------------------------------------------------------------------------
// Search box, drag and drop.

void TMainForm::btnSearchClick() {
  const QString wanted = AsciiUpper(edtSearch->text());
  // Keys are folder paths, so only folders are searched; the first match in the map's iteration
  // order is selected and the search stops there.
  for (auto it = FTreeViewPaths.cbegin(); it != FTreeViewPaths.cend(); ++it) {
    if (QLocale().toUpper(it.key()).contains(wanted)) {
      TreeView1->clearSelection();
      TreeView1->setCurrentItem(it.value());
      TreeView1->scrollToItem(it.value());
      return;
    }
  }
}

bool TMainForm::TreeView1DragOver(QTreeWidgetItem* Target) const {
  QTreeWidgetItem* selected = TreeView1->currentItem();
  // Only a leaf node with a parent can be dragged.
  if (!selected || !selected->parent() || selected->childCount() > 0) return false;
  // Dropping onto itself or its own folder is refused.
  if (!Target || Target == selected || Target == selected->parent()) return false;
  // An empty folder has no children either: only books are moved.
  if (!QFileInfo(NodePath(selected)).isFile()) return false;
  // The target must be an existing folder on disk.
  return QFileInfo(NodePath(Target)).isDir();
}

void TMainForm::TreeView1DragDrop(QTreeWidgetItem* Target) {
  QTreeWidgetItem* selected = TreeView1->currentItem();
  if (!selected || !Target) return;
  TOwnWrites scope(*this);
  // The view is closed before the file under it is moved.
  FViewerCtl->CloseView();
  const QString source = NodePath(selected);
  const QString target = NodePath(Target) + QLatin1Char('/') + QFileInfo(source).fileName();
  MoveFileNoReplace(source, target);
  // The old node is removed, and AddFileToTree builds the node at the new place, which may give
  // none depending on the service's verdict.
  delete selected;
  if (QTreeWidgetItem* node = AddFileToTree(target, false)) TreeView1->setCurrentItem(node);
}

// ---------------------------------------------------------------------------
// Tree actions.

void TMainForm::ActionChooseFolderExecute() {
  QString folder = FPath;
  if (!FPrompts || !FPrompts->SelectFolder(this, QStringLiteral("Choose folder..."), folder)) return;
  SetFPath(folder);
  // The view is closed only when exactly one item is selected.
  if (TreeView1->selectedItems().size() == 1) FViewerCtl->CloseView();
  // The watch starts before the fill when the configuration asks for it.
  if (FConfig->WatchFS) StartWatch();
  FillTree(FPath);
  FActions->Actions().Window.ActionSetDefaultPath->setEnabled(true);
  UpdateCaption();
}

void TMainForm::ActionSetDefaultPathExecute() { FConfig->DefaultPath = FPath; }

void TMainForm::ActionRefreshExecute() { FillTree(FPath); }

void TMainForm::ActionCollapsenodesExecute() {
  QTreeWidgetItem* node = TreeView1->currentItem();
  if (!node) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TreeView1->collapseItem(node);
  // Every descendant is collapsed, then the node itself is opened again, so only its direct
  // children stay visible.
  std::function<void(QTreeWidgetItem*)> collapse = [&](QTreeWidgetItem* n) {
    for (int i = 0; i < n->childCount(); ++i) {
      n->child(i)->setExpanded(false);
      collapse(n->child(i));
    }
  };
  collapse(node);
  node->setExpanded(true);
  QApplication::restoreOverrideCursor();
}

void TMainForm::ActionExpandNodesExecute() {
  QTreeWidgetItem* node = TreeView1->currentItem();
  if (!node) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TreeView1->expandRecursively(TreeView1->indexFromItem(node));
  QApplication::restoreOverrideCursor();
}

void TMainForm::ActionCreateFolderExecute() {
  QTreeWidgetItem* parent = TreeView1->currentItem();
  if (!parent || !FPrompts) return;
  const QString base = NodePath(parent);
  QString answer = FLastFolderAnswer;
  QString path;
  for (;;) {
    // A cancel stops here; an accepted answer is remembered as the next starting text.
    if (!FPrompts->InputQuery(this, SCreateFolder, SEnterFolderName, answer)) return;
    FLastFolderAnswer = answer;
    const QString name = answer.trimmed();
    // One new folder inside the selected one: no separators, no way up.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
      continue;
    // An empty name, "a/b", "." or ".." asks again, and so does a name that already exists.
    path = base + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path)) break;
  }
  TOwnWrites scope(*this);
  // A failed mkpath throws before any node is added.
  if (!QDir().mkpath(path)) throw std::runtime_error(("Cannot create the folder " + path).toStdString());
  auto* node = new TTreeNode(parent, {QFileInfo(path).fileName()});
  node->setIcon(0, FolderIcon());
  // Stored without trailing slashes, the form FindFolderNode looks up.
  FTreeViewPaths.insert(StripTrailingSlashes(path), node);
  parent->setExpanded(true);
}

void TMainForm::ActionDeleteFileExecute() {
  QTreeWidgetItem* node = TreeView1->currentItem();
  // Only leaf nodes that are files on disk can be deleted.
  if (!node || node->childCount() > 0 || !FPrompts) return;
  const QString path = NodePath(node);
  if (!QFileInfo(path).isFile()) return;
  if (!FPrompts->AskYesNo(this, QStringLiteral("Delete \"") + QFileInfo(path).fileName() + QStringLiteral("\" ?")))
    return;
  TOwnWrites scope(*this);
  // The parent becomes current first, so the cleanup below starts from the deleted file's folder.
  if (node->parent()) TreeView1->setCurrentItem(node->parent());
  FViewerCtl->CloseView();
  // If the file cannot go to the trash, the error is thrown and the node stays.
  if (!SendToRecycleBin(path)) throw std::runtime_error(("Cannot move " + path + " to the trash").toStdString());
  delete node;
  // Folders left empty go too, up to the first one that still holds nodes.
  for (QTreeWidgetItem* current = TreeView1->currentItem(); current && current->childCount() == 0;
       current = TreeView1->currentItem()) {
    QTreeWidgetItem* up = current->parent();
    FTreeViewPaths.remove(FTreeViewPaths.key(current));
    delete current;
    if (up) TreeView1->setCurrentItem(up);
    else break;
  }
}
