// The folder tree's nodes by path.
#include "app/tree_index.h"

#include <QFileInfo>
#include <QLocale>

#include "app/folder_tree.h"
#include "app/main_form_internal.h"

// A file's path is reduced to its folder, and trailing slashes are stripped so /lib/a/ and /lib/a
// share one key. A cached node is returned as it is. A missing one is built with its ancestors and
// expanded. Any exception while building gives null.
QTreeWidgetItem* TTreeIndex::FindFolderNode(const QString& Path) {
  QString folder = QFileInfo(Path).isDir() ? Path : QFileInfo(Path).path();
  folder = StripTrailingSlashes(folder);
  if (QTreeWidgetItem* node = FTreeViewPaths.value(folder)) return node;
  try {
    QTreeWidgetItem* node = AddFolderPath(folder);
    ExpandToNode(node);
    return node;
  } catch (...) {
    return nullptr;
  }
}

// The key grows one part at a time; for /lib/a it is "/", then "/lib", then "/lib/a". Existing
// nodes are reused, so paths with a common prefix share nodes. Each new level hangs under the
// previous node, or at the top for the first one.
QTreeWidgetItem* TTreeIndex::AddFolderPath(const QString& Path) {
  QTreeWidgetItem* node = nullptr;
  QString key;
  const QStringList parts = Path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  auto step = [&](const QString& text) {
    if (key.isEmpty()) key = text;
    else if (key == QLatin1String("/")) key += text;
    else key += QLatin1Char('/') + text;
    QTreeWidgetItem* next = FTreeViewPaths.value(key);
    if (!next) {
      next = node ? new TTreeNode(node, {text}) : new TTreeNode(FTree, {text});
      next->setIcon(0, FolderIcon());
      FTreeViewPaths.insert(key, next);
    }
    node = next;
  };
  if (Path.startsWith(QLatin1Char('/'))) step(QStringLiteral("/"));
  for (const QString& part : parts) step(part);
  return node;
}

// Walks up from Node. Each collapsed node is opened with expandRecursively, which also opens
// everything below it.
void TTreeIndex::ExpandToNode(QTreeWidgetItem* Node) {
  for (QTreeWidgetItem* n = Node; n; n = n->parent())
    if (!n->isExpanded()) FTree->expandRecursively(FTree->indexFromItem(n));
}

// Has the side effect of building the folder's nodes. The file is then found by a linear scan that
// compares each child's full path.
QTreeWidgetItem* TTreeIndex::FindFileNode(const QString& Path) {
  QTreeWidgetItem* folder = FindFolderNode(Path);
  if (!folder) return nullptr;
  for (int i = 0; i < folder->childCount(); ++i)
    if (TFolderTree::PathOf(folder->child(i)) == Path) return folder->child(i);
  return nullptr;
}

void TTreeIndex::AddFolderNode(const QString& Path, QTreeWidgetItem* Node) {
  FTreeViewPaths.insert(StripTrailingSlashes(Path), Node);
}

void TTreeIndex::RemoveFolderNode(QTreeWidgetItem* Node) { FTreeViewPaths.remove(FTreeViewPaths.key(Node)); }

namespace {
QString AsciiUpper(const QString& Text) {
  QString out = Text;
  for (QChar& c : out)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
  return out;
}
}  // namespace

// Only a to z in Text are upper-cased, while each key is upper-cased through the locale and then
// searched as a substring. QHash order is arbitrary, so with several matches any one of them may
// be selected.
void TTreeIndex::Search(const QString& Text) {
  const QString wanted = AsciiUpper(Text);
  for (auto it = FTreeViewPaths.cbegin(); it != FTreeViewPaths.cend(); ++it) {
    if (QLocale().toUpper(it.key()).contains(wanted)) {
      FTree->clearSelection();
      FTree->setCurrentItem(it.value());
      FTree->scrollToItem(it.value());
      return;
    }
  }
}
