#pragma once

#include <QTreeWidget>

class TMainForm;

// A node of the folder tree; siblings sort in natural order of their texts.
class TTreeNode : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override;
};

// The folder tree: a QTreeWidget whose drops of a book onto a folder are
// decided and carried out by the main window.
class TFolderTree : public QTreeWidget {
 public:
  explicit TFolderTree(TMainForm* Form);

 protected:
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  TMainForm* FForm;
};
