#pragma once

#include <QHash>
#include <QString>

class QTreeWidgetItem;
class TFolderTree;

// The folder tree's nodes by path: every folder node is kept under its path,
// so a book's folder is found without walking the tree, and a folder the
// tree does not show yet gets its node and the nodes above it on demand.
// Main thread only.
class TTreeIndex {
 public:
  // Tree is borrowed and outlives the index.
  explicit TTreeIndex(TFolderTree* Tree) : FTree(Tree) {}

  // The node of Path's folder (Path itself when it is a folder), made with
  // the folders above it when missing and shown expanded; null when it
  // cannot be made.
  QTreeWidgetItem* FindFolderNode(const QString& Path);
  // The node of the file Path in its folder; null when the folder holds none.
  QTreeWidgetItem* FindFileNode(const QString& Path);
  // Expands Node and every node above it.
  void ExpandToNode(QTreeWidgetItem* Node);
  // A folder node made elsewhere joins the index under Path.
  void AddFolderNode(const QString& Path, QTreeWidgetItem* Node);
  // Node leaves the index (before it is deleted).
  void RemoveFolderNode(QTreeWidgetItem* Node);
  // Selects the first folder whose path holds Text (case-insensitive).
  void Search(const QString& Text);
  void Clear() { FTreeViewPaths.clear(); }

 private:
  QTreeWidgetItem* AddFolderPath(const QString& Path);

  TFolderTree* FTree;                               // borrowed
  QHash<QString, QTreeWidgetItem*> FTreeViewPaths;  // folder path -> node
};
