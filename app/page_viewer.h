#pragma once

// The page viewer: shows one bitmap, zooms to fit or with the mouse wheel
// at the mouse position (smooth scaling), and carries the crop tool, a
// rectangle selection drawn with the left button, moved by dragging it and
// resized by dragging its sides or corners.
// Selection corners are in bitmap coordinates, as edges: a selection of
// columns 100 to 199 runs from x 100 to x 200.
//
// Main thread only.

#include <array>
#include <functional>

#include <QGraphicsView>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QGraphicsPixmapItem;
class QGraphicsRectItem;

// The four corners of a crop selection: top-left, top-right, bottom-right,
// bottom-left.
using TCropPolygon = std::array<QPointF, 4>;

class TPageViewer : public QGraphicsView {
 public:
  explicit TPageViewer(QWidget* Parent = nullptr);

  // Shows a copy of Image; the crop selection is cancelled.
  void SetBitmap(const QImage& Image);
  // Removes the bitmap, the selection and the crop tool.
  void Clear();
  bool HasBitmap() const { return !FBitmap.isNull(); }
  const QImage& Bitmap() const { return FBitmap; }

  // Scales the bitmap to fit the view, enlarging small ones too.
  void Fit();
  double Zoom() const;

  // The crop tool as the only mouse interaction (true), or none.
  void SetCropTool(bool Active);
  bool CropTool() const { return FCropTool; }
  bool HasCropSelection() const;
  TCropPolygon CropSelection() const;
  // Sets the selection (bitmap coordinates, cut to the bitmap).
  void SetCropSelection(const QRectF& Rect);
  void CancelCropSelection();

  std::function<void()> OnCropChanged;
  std::function<void()> OnMouseEnter;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;

 private:
  QGraphicsScene* EnsureScene();
  QRectF BitmapRect() const;
  void NotifyCrop();

  QImage FBitmap;
  QGraphicsPixmapItem* FItem = nullptr;   // owned by the scene
  QGraphicsRectItem* FCropItem = nullptr;  // owned by the scene
  QGraphicsScene* FItemScene = nullptr;    // the scene that owns both
  bool FCropTool = false;
  bool FFitted = true;  // follow the view's size until the user zooms
  // Sides of the selection under a point of the scene (bits kLeft ..).
  int EdgesAt(const QPointF& ScenePos) const;
  void UpdateCursor(const QPointF& ScenePos);

  enum class TDrag { None, Draw, Move, Resize } FDrag = TDrag::None;
  int FEdges = 0;  // the sides a resize moves
  QPointF FDragStart;
  QRectF FDragRect;
};
