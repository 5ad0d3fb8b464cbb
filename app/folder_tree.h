#pragma once

#include <functional>

#include <QTreeWidget>

// A node of the folder tree; siblings sort in natural order of their texts.
class TTreeNode : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override;
};

// The folder tree: a QTreeWidget whose drops of a book onto a folder are
// decided and carried out by its owner.
class TFolderTree : public QTreeWidget {
 public:
  // Whether a dragged node may be dropped on Target.
  using TCanDrop = std::function<bool(QTreeWidgetItem* Target)>;
  // Carries out the drop on Target (the tree has not moved anything).
  using TDrop = std::function<void(QTreeWidgetItem* Target)>;

  TFolderTree(QWidget* Parent, TCanDrop CanDrop, TDrop Drop);

  // The path a node stands for: its texts from the top joined by "/" (a
  // top-level "/" node is the file system's root).
  static QString PathOf(const QTreeWidgetItem* Node);

 protected:
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;

 private:
  TCanDrop FCanDrop;
  TDrop FDrop;
};
