// The folder tree's own commands.
#include "app/tree_commands.h"

#include <functional>
#include <stdexcept>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "app/folder_tree.h"
#include "app/main_form_internal.h"
#include "app/tree_index.h"
#include "app/user_prompts.h"
#include "app/viewer_controller.h"
#include "foundation/config.h"
#include "foundation/files.h"
#include "foundation/ui_strings.h"

// Searches the window and all its descendants for an action with this object name. A missing name
// is a programming error, so it throws instead of returning a null that the callers' setEnabled
// calls would then use.
QAction* TreeAction(const QWidget* Window, const char* Name) {
  QAction* action = Window->findChild<QAction*>(QLatin1String(Name));
  if (!action) throw std::logic_error(std::string("no action ") + Name);
  return action;
}

TTreeCommands::TTreeCommands(TTreeController& Tree, const TTreeController::TParts& Parts, ITreeHost* Host,
                             IViewerHost* ViewerHost, TViewerController* Viewer, IUserPrompts* Prompts)
    : FTree(Tree), FParts(Parts), FHost(Host), FViewerHost(ViewerHost), FViewer(Viewer), FPrompts(Prompts) {}

// Each command is stored under its action's object name. The lambdas capture this, so the table
// must not be used after these commands are gone. Set Default Path does nothing when there is no
// config. Refresh refills the tree from the current root.
void TTreeCommands::AddCommands(TCommandTable& Commands) {
  Commands.insert(QStringLiteral("ActionChooseFolder"), [this] { ChooseFolder(); });
  Commands.insert(QStringLiteral("ActionSetDefaultPath"), [this] {
    if (TConfig* config = FViewerHost->ViewerConfig()) config->DefaultPath = FTree.Path();
  });
  Commands.insert(QStringLiteral("ActionRefresh"), [this] { FTree.FillTree(FTree.Path()); });
  Commands.insert(QStringLiteral("ActionCollapsenodes"), [this] { CollapseNodes(); });
  Commands.insert(QStringLiteral("ActionExpandNodes"), [this] { ExpandNodes(); });
  Commands.insert(QStringLiteral("ActionCreateFolder"), [this] { CreateFolder(); });
  Commands.insert(QStringLiteral("ActionDeleteFile"), [this] { DeleteFile(); });
}

// The prompt opens at the current root. If the prompt is cancelled, or no prompts were given, the
// tree is left as it is.
void TTreeCommands::ChooseFolder() {
  QString folder = FTree.Path();
  if (!FPrompts || !FPrompts->SelectFolder(FParts.Window, QStringLiteral("Choose folder..."), folder)) return;
  FTree.SetPath(folder);
  // A single selected node may be the book the viewer shows, so the view is closed before the tree
  // is cleared and refilled.
  if (FParts.Tree->selectedItems().size() == 1) FViewer->CloseView();
  // The watch is started on the new root only when WatchFS is set. The fill uses FTree.Path(), the
  // path after trailing slashes were stripped.
  if (FViewerHost->ViewerConfig()->WatchFS) FTree.StartWatch();
  FTree.FillTree(FTree.Path());
  TreeAction(FParts.Window, "ActionSetDefaultPath")->setEnabled(true);
  FHost->TreeRootChanged();
}

void TTreeCommands::Search() { FTree.Nodes().Search(FParts.Search->text()); }

// Only a leaf node that has a parent and is a regular file can be dragged. It can be dropped only
// on a different node that is a directory and is not the book's own folder. For example,
// /lib/a/x.cbz can go onto /lib/b but not onto /lib/a.
bool TTreeCommands::DragOver(QTreeWidgetItem* Target) const {
  QTreeWidgetItem* selected = FParts.Tree->currentItem();
  if (!selected || !selected->parent() || selected->childCount() > 0) return false;
  if (!Target || Target == selected || Target == selected->parent()) return false;
  // An empty folder has no children either: only books are moved.
  if (!QFileInfo(TFolderTree::PathOf(selected)).isFile()) return false;
  return QFileInfo(TFolderTree::PathOf(Target)).isDir();
}

// DragOver's checks are not repeated here; only null items are refused. The view is closed first,
// because the moved book may be the one it shows.
void TTreeCommands::DragDrop(QTreeWidgetItem* Target) {
  QTreeWidgetItem* selected = FParts.Tree->currentItem();
  if (!selected || !Target) return;
  TOwnWrites scope(*FViewerHost);
  FViewer->CloseView();
  const QString source = TFolderTree::PathOf(selected);
  // The target keeps the source's file name. For example, /lib/a/x.cbz dropped on /lib/b gives
  // /lib/b/x.cbz.
  const QString target = TFolderTree::PathOf(Target) + QLatin1Char('/') + QFileInfo(source).fileName();
  MoveFileNoReplace(source, target);
  // The old node goes, and AddFileToTree builds the new one under the target folder. That call
  // runs the file decision and can return null, in which case nothing is selected.
  delete selected;
  if (QTreeWidgetItem* node = FTree.AddFileToTree(target, false)) FParts.Tree->setCurrentItem(node);
}

// Collapses the current node and every node below it, then expands the node itself again, so only
// its direct children stay visible. The std::function lets the lambda call itself.
void TTreeCommands::CollapseNodes() {
  QTreeWidgetItem* node = FParts.Tree->currentItem();
  if (!node) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FParts.Tree->collapseItem(node);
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

void TTreeCommands::ExpandNodes() {
  QTreeWidgetItem* node = FParts.Tree->currentItem();
  if (!node) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // expandRecursively opens the node and all of its descendants.
  FParts.Tree->expandRecursively(FParts.Tree->indexFromItem(node));
  QApplication::restoreOverrideCursor();
}

// Asks again until the name is valid and nothing exists at that path. Cancelling leaves without a
// change. The last answer is kept even when it was rejected, so the next prompt starts from it.
// For example, "  new " is trimmed to "new", while "a/b", ".." or an existing name brings the
// prompt back.
void TTreeCommands::CreateFolder() {
  QTreeWidgetItem* parent = FParts.Tree->currentItem();
  if (!parent || !FPrompts) return;
  const QString base = TFolderTree::PathOf(parent);
  QString answer = FLastFolderAnswer;
  QString path;
  for (;;) {
    if (!FPrompts->InputQuery(FParts.Window, SCreateFolder, SEnterFolderName, answer)) return;
    FLastFolderAnswer = answer;
    const QString name = answer.trimmed();
    // One new folder inside the selected one: no separators, no way up.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
      continue;
    path = base + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path)) break;
  }
  TOwnWrites scope(*FViewerHost);
  // The name has no separators, so only one folder level is made. A failure throws before any node
  // is added.
  if (!QDir().mkpath(path)) throw std::runtime_error(("Cannot create the folder " + path).toStdString());
  // The node is built by hand, so it is registered in the index under its path; without that,
  // FindFolderNode would build a second node for the same folder.
  auto* node = new TTreeNode(parent, {QFileInfo(path).fileName()});
  node->setIcon(0, FolderIcon());
  FTree.Nodes().AddFolderNode(path, node);
  parent->setExpanded(true);
}

// Only a leaf whose path is a regular file is deleted, and only after a yes. Selection moves to
// the parent before the view is closed and the node is deleted, so the current item is never the
// deleted node. If the trash move fails, it throws and the node stays.
void TTreeCommands::DeleteFile() {
  QTreeWidgetItem* node = FParts.Tree->currentItem();
  if (!node || node->childCount() > 0 || !FPrompts) return;
  const QString path = TFolderTree::PathOf(node);
  if (!QFileInfo(path).isFile()) return;
  if (!FPrompts->AskYesNo(FParts.Window, QStringLiteral("Delete \"") + QFileInfo(path).fileName() + QStringLiteral("\" ?")))
    return;
  TOwnWrites scope(*FViewerHost);
  if (node->parent()) FParts.Tree->setCurrentItem(node->parent());
  FViewer->CloseView();
  QString error;
  if (!SendToRecycleBin(path, &error))
    throw std::runtime_error(("Cannot move " + path + " to the trash: " + error).toStdString());
  delete node;
  // Folders left empty go too, up to the first one that still holds nodes.
  for (QTreeWidgetItem* current = FParts.Tree->currentItem(); current && current->childCount() == 0;
       current = FParts.Tree->currentItem()) {
    QTreeWidgetItem* up = current->parent();
    FTree.Nodes().RemoveFolderNode(current);
    delete current;
    if (up) FParts.Tree->setCurrentItem(up);
    else break;
  }
}
