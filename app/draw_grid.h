#pragma once

// The stamp grid: one cell per page of the viewer book, in one column
// (vertical view) or one row (horizontal view). The grid keeps its own
// multi-selection of stamps beside Qt's current cell; the current cell is
// the stamp position. Painting, mouse, key and cell-change handling are
// handed to the owner through the On* callbacks.
//
// Main thread only.

#include <functional>
#include <vector>

#include <QTableWidget>

#include "foundation/types.h"

class QPainter;

class TDrawGrid : public QTableWidget {
 public:
  static constexpr int kDefaultColWidth = 120;
  static constexpr int kDefaultRowHeight = 160;

  explicit TDrawGrid(QWidget* Parent = nullptr);

  // Orientation: stamp i is row i (tsvVert) or column i (tsvHoriz).
  TStampView StampView() const { return FStampView; }
  void SetStampView(TStampView Value);
  int DefaultColWidth() const { return kDefaultColWidth; }
  int DefaultRowHeight() const { return kDefaultRowHeight; }

  // Number of stamps; writing it resizes the selection and clears it.
  int Max() const;
  void SetMax(int Value);
  // The current stamp; -1 when the grid has none.
  int Position() const;
  void SetPosition(int Value);

  void ClearSelection();
  bool GetSelected(int Index) const;
  void SetSelected(int Index, bool Value);

  // The stamp index of a cell, -1 outside the cells.
  int StampAt(const QPoint& ViewportPos) const;
  // The viewport rectangle of a stamp's cell.
  QRect StampRect(int Index) const;

  // Paints the cell of stamp Index; unset: the grid paints it plainly.
  std::function<void(QPainter& Painter, const QRect& Rect, int Index)> OnDrawCell;
  // A mouse press on the viewport (Index -1 outside the cells).
  std::function<void(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, int Index)> OnMouseDown;
  // The current cell is about to move to Index; false refuses the move.
  std::function<bool(int Index, bool Shift)> OnSelectCell;
  std::function<void(int Key)> OnKeyUp;
  std::function<void()> OnMouseEnter;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  friend class TStampDelegate;
  int StampOf(const QModelIndex& Index) const;
  QModelIndex CellOf(int Stamp) const;

  TStampView FStampView = tsvVert;
  std::vector<bool> FSelections;
  Qt::KeyboardModifiers FLastModifiers;
  bool FReverting = false;
};
