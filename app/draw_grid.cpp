/*
 * Implements the stamp grid on a QTableWidget whose single row or single column holds one cell per
 * stamp; StampOf and CellOf translate between stamp numbers and model cells by the current
 * orientation. A delegate hands each cell's painting to OnDrawCell. The multi-selection lives in
 * FSelections, apart from Qt's current index. Mouse and key presses record their modifiers so that
 * currentChanged can tell OnSelectCell whether Shift was held, and a refused move is put back
 * without asking again.
 */
#include "app/draw_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

// Hands the painting of each cell to the grid's owner.
class TStampDelegate : public QStyledItemDelegate {
 public:
  explicit TStampDelegate(TDrawGrid* Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (FGrid->OnDrawCell) {
      // Saving and restoring keeps pen, brush or clip changes made by the owner from reaching the
      // next cell.
      painter->save();
      FGrid->OnDrawCell(*painter, option.rect, FGrid->StampOf(index));
      painter->restore();
      return;
    }
    QStyledItemDelegate::paint(painter, option, index);
  }

 private:
  TDrawGrid* FGrid;
};

// The grid starts vertical with one cell, and the fixed section modes keep every stamp at the
// default size.
TDrawGrid::TDrawGrid(QWidget* Parent) : QTableWidget(Parent) {
  setObjectName(QStringLiteral("DrawGrid1"));
  horizontalHeader()->setVisible(false);
  verticalHeader()->setVisible(false);
  horizontalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
  verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The grid keeps its own multi-selection; Qt only tracks the current cell.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setItemDelegate(new TStampDelegate(this));
  setColumnCount(1);
  setRowCount(1);
}

void TDrawGrid::SetStampView(TStampView Value) {
  if (Value == FStampView) return;
  // Count and position are read before the switch because Max and Position both depend on
  // FStampView; for example, 5 rows with the current stamp at 2 become 5 columns with column 2
  // current.
  const int count = Max();
  const int pos = Position();
  FStampView = Value;
  if (FStampView == tsvHoriz) {
    setRowCount(1);
    setColumnCount(count);
  } else {
    setColumnCount(1);
    setRowCount(count);
  }
  if (pos >= 0) SetPosition(pos);
  viewport()->update();
}

int TDrawGrid::Max() const { return FStampView == tsvHoriz ? columnCount() : rowCount(); }

void TDrawGrid::SetMax(int Value) {
  Value = qMax(0, Value);
  if (FStampView == tsvHoriz) {
    setRowCount(1);
    setColumnCount(Value);
  } else {
    setColumnCount(1);
    setRowCount(Value);
  }
  // Assigning resets every flag to false, so any change of size also clears the selection.
  FSelections.assign(size_t(Value), false);
  viewport()->update();
}

int TDrawGrid::Position() const { return StampOf(currentIndex()); }

void TDrawGrid::SetPosition(int Value) {
  // Out-of-range values are ignored, so with Max 0 nothing moves.
  if (Value < 0 || Value >= Max()) return;
  FLastModifiers = Qt::NoModifier;  // a move by the program, not a shift-click
  setCurrentIndex(CellOf(Value));
}

void TDrawGrid::ClearSelection() {
  // Bounded by both sizes, so a vector shorter than the cell count is never overrun.
  const size_t n = qMin(FSelections.size(), size_t(qMax(0, Max())));
  for (size_t i = 0; i < n; ++i) FSelections[i] = false;
  viewport()->update();
}

bool TDrawGrid::GetSelected(int Index) const {
  return Index >= 0 && size_t(Index) < FSelections.size() && FSelections[size_t(Index)];
}

void TDrawGrid::SetSelected(int Index, bool Value) {
  if (Index < 0 || size_t(Index) >= FSelections.size()) return;
  FSelections[size_t(Index)] = Value;
  viewport()->update(StampRect(Index));
}

int TDrawGrid::StampAt(const QPoint& ViewportPos) const { return StampOf(indexAt(ViewportPos)); }

QRect TDrawGrid::StampRect(int Index) const { return visualRect(CellOf(Index)); }

int TDrawGrid::StampOf(const QModelIndex& Index) const {
  if (!Index.isValid()) return -1;
  return FStampView == tsvHoriz ? Index.column() : Index.row();
}

QModelIndex TDrawGrid::CellOf(int Stamp) const {
  // Inverse of StampOf: stamp 3 is column 3 in the horizontal view and row 3 in the vertical view.
  return FStampView == tsvHoriz ? model()->index(0, Stamp) : model()->index(Stamp, 0);
}

void TDrawGrid::mousePressEvent(QMouseEvent* event) {
  FLastModifiers = event->modifiers();
  const int index = StampAt(event->position().toPoint());
  // Only the left button moves the current cell; a right click leaves it
  // to the owner (the popup menu acts on the selection).
  if (event->button() == Qt::LeftButton) QTableWidget::mousePressEvent(event);
  else setFocus(Qt::MouseFocusReason);
  // Index was taken before the base handler ran; on a left click, currentChanged and OnSelectCell
  // have already run by the time this is called.
  if (OnMouseDown) OnMouseDown(event->button(), event->modifiers(), index);
}

void TDrawGrid::keyPressEvent(QKeyEvent* event) {
  FLastModifiers = event->modifiers();
  QTableWidget::keyPressEvent(event);
}

void TDrawGrid::keyReleaseEvent(QKeyEvent* event) {
  QTableWidget::keyReleaseEvent(event);
  // Auto-repeats are skipped so that a held key gives one OnKeyUp.
  if (!event->isAutoRepeat() && OnKeyUp) OnKeyUp(event->key());
}

void TDrawGrid::enterEvent(QEnterEvent* event) {
  QTableWidget::enterEvent(event);
  if (OnMouseEnter) OnMouseEnter();
}

void TDrawGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // Putting the previous index back raises currentChanged again; FReverting keeps that call from
  // asking the owner a second time.
  if (!FReverting && current.isValid() && OnSelectCell &&
      !OnSelectCell(StampOf(current), FLastModifiers.testFlag(Qt::ShiftModifier))) {
    FReverting = true;
    selectionModel()->setCurrentIndex(previous, QItemSelectionModel::NoUpdate);
    FReverting = false;
    // Returning early skips the base handling and the repaint, so the cell stays where it was.
    return;
  }
  QTableWidget::currentChanged(current, previous);
  viewport()->update();
}
