#include "app/folder_tree.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QMouseEvent>

#include "foundation/files.h"

bool TTreeNode::operator<(const QTreeWidgetItem& other) const {
  return CompareLogical(text(0), other.text(0)) < 0;
}

TFolderTree::TFolderTree(QWidget* Parent, TCanDrop CanDrop, TDrop Drop)
    : QTreeWidget(Parent), FCanDrop(std::move(CanDrop)), FDrop(std::move(Drop)) {
  setObjectName(QStringLiteral("TreeView1"));
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setUniformRowHeights(true);
  setAnimated(false);
}

void TFolderTree::dragMoveEvent(QDragMoveEvent* event) {
  if (event->source() == this && FCanDrop && FCanDrop(itemAt(event->position().toPoint()))) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TFolderTree::dropEvent(QDropEvent* event) {
  QTreeWidgetItem* target = itemAt(event->position().toPoint());
  // The window moves the file and rebuilds the node itself; the view must
  // not move items on its own.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  if (event->source() == this && FCanDrop && FCanDrop(target) && FDrop) FDrop(target);
}

void TFolderTree::mousePressEvent(QMouseEvent* event) {
  // Any button makes the node under the mouse the selection (a right click
  // on a node outside the selection too), so the popup acts on it.
  if (event->button() == Qt::RightButton) {
    QTreeWidgetItem* node = itemAt(event->position().toPoint());
    if (node && !node->isSelected()) setCurrentItem(node);
  }
  QTreeWidget::mousePressEvent(event);
}

void TFolderTree::enterEvent(QEnterEvent* event) {
  // The tree takes the keys as soon as the mouse is over it, as the stamp
  // grid and the page view do, so the arrows move through the tree.
  QTreeWidget::enterEvent(event);
  setFocus(Qt::MouseFocusReason);
}


QString TFolderTree::PathOf(const QTreeWidgetItem* Node) {
  QStringList parts;
  for (const QTreeWidgetItem* n = Node; n; n = n->parent()) parts.prepend(n->text(0));
  if (parts.isEmpty()) return QString();
  if (parts.first() == QLatin1String("/")) {
    parts.removeFirst();
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
  }
  return parts.join(QLatin1Char('/'));
}
