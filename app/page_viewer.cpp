/*
 * A zoomable QGraphicsView that shows one bitmap and lets the user draw, move or resize a
 * rectangular crop selection on it. SetBitmap and Clear swap the pixmap item; the selection is a
 * lazily made rect item in scene coordinates, which equal bitmap pixels, and every change goes
 * through SetCropSelection or CancelCropSelection, which call OnCropChanged. A left press with the
 * crop tool on picks a drag mode (draw, move, or resize by the gripped sides) that move events
 * apply and release ends. Fit scales the page into the viewport and is reapplied on every resize
 * until the wheel zooms.
 */
#include "app/page_viewer.h"

#include <algorithm>
#include <cmath>

#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPen>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
constexpr double kWheelStep = 1.15;   // zoom factor per wheel notch
constexpr double kMinZoom = 0.02;
constexpr double kMaxZoom = 32.0;
constexpr double kMinSelection = 2.0;  // a smaller drag is a click: no selection
constexpr int kFitMargin = 8;          // room around a fitted page
constexpr double kGripPixels = 6.0;    // how near a side the mouse grips it (screen pixels)
// Bit flags, so a corner grip is two sides ORed, such as kLeft | kTop.
constexpr int kLeft = 1, kTop = 2, kRight = 4, kBottom = 8;
}  // namespace

TPageViewer::TPageViewer(QWidget* Parent) : QGraphicsView(Parent) {
  setObjectName(QStringLiteral("ImageEnView1"));
  setRenderHint(QPainter::SmoothPixmapTransform, true);
  setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
  setResizeAnchor(QGraphicsView::AnchorViewCenter);
  setAlignment(Qt::AlignCenter);
  setDragMode(QGraphicsView::NoDrag);
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setScene(new QGraphicsScene(this));
  viewport()->setMouseTracking(true);
}

int TPageViewer::EdgesAt(const QPointF& P) const {
  if (!HasCropSelection()) return 0;
  // The grip is fixed in screen pixels, so it is divided by the zoom to get scene units: at zoom
  // 0.5 a side grips from 12 bitmap pixels away, at zoom 2 from 3.
  const double t = kGripPixels / std::max(Zoom(), 1e-6);
  const QRectF r = FCropItem->rect();
  if (P.x() < r.left() - t || P.x() > r.right() + t || P.y() < r.top() - t || P.y() > r.bottom() + t) return 0;
  int edges = 0;
  // Left is tested before right, and top before bottom, so on a selection narrower than the grip
  // the nearer-named side wins and at most one side per axis is set.
  if (std::abs(P.x() - r.left()) <= t) edges |= kLeft;
  else if (std::abs(P.x() - r.right()) <= t) edges |= kRight;
  if (std::abs(P.y() - r.top()) <= t) edges |= kTop;
  else if (std::abs(P.y() - r.bottom()) <= t) edges |= kBottom;
  return edges;
}

void TPageViewer::UpdateCursor(const QPointF& P) {
  if (!FCropTool) return;
  // During a resize the cursor keeps the grabbed sides even when the mouse strays from them.
  const int e = FDrag == TDrag::Resize ? FEdges : EdgesAt(P);
  Qt::CursorShape shape = Qt::CrossCursor;
  if (e == kLeft || e == kRight) shape = Qt::SizeHorCursor;
  else if (e == kTop || e == kBottom) shape = Qt::SizeVerCursor;
  else if (e == (kLeft | kTop) || e == (kRight | kBottom)) shape = Qt::SizeFDiagCursor;
  else if (e != 0) shape = Qt::SizeBDiagCursor;
  else if (FDrag == TDrag::Move || (HasCropSelection() && FCropItem->rect().contains(P))) shape = Qt::SizeAllCursor;
  viewport()->setCursor(shape);
}

QGraphicsScene* TPageViewer::EnsureScene() {
  if (!scene()) setScene(new QGraphicsScene(this));
  // FItemScene remembers which scene FItem and FCropItem were added to; a different scene means
  // those pointers no longer refer to items in it.
  if (scene() != FItemScene) {
    // The scene was replaced from outside: our items went with the old one.
    FItem = nullptr;
    FCropItem = nullptr;
    FItemScene = scene();
  }
  return scene();
}

QRectF TPageViewer::BitmapRect() const { return QRectF(0, 0, FBitmap.width(), FBitmap.height()); }

void TPageViewer::SetBitmap(const QImage& Image) {
  QGraphicsScene* s = EnsureScene();
  // Cancelled before the bitmap changes, so a selection never outlives the page it was drawn on;
  // the zoom is left as it was.
  CancelCropSelection();
  FBitmap = Image;
  if (!FItem) {
    FItem = new QGraphicsPixmapItem();
    FItem->setTransformationMode(Qt::SmoothTransformation);
    s->addItem(FItem);
  }
  FItem->setPixmap(QPixmap::fromImage(FBitmap));
  FItem->setVisible(true);
  // The scene rect is the bitmap's rect, so scrolling and centring work in bitmap pixels.
  s->setSceneRect(BitmapRect());
  viewport()->update();
}

void TPageViewer::Clear() {
  EnsureScene();
  CancelCropSelection();
  FBitmap = QImage();
  if (FItem) {
    FItem->setPixmap(QPixmap());
    FItem->setVisible(false);
  }
  scene()->setSceneRect(QRectF());
  FCropTool = false;
  // Clear also turns the crop tool off and drops any zoom, unlike SetBitmap.
  resetTransform();
  viewport()->update();
}

void TPageViewer::Fit() {
  if (!HasBitmap()) return;
  // Set before the size check, so a viewport too small to fit into still refits on the next
  // resize.
  FFitted = true;
  resetTransform();
  const QRectF area = viewport()->rect().adjusted(kFitMargin, kFitMargin, -kFitMargin, -kFitMargin);
  if (area.width() <= 0 || area.height() <= 0) return;
  // The smaller ratio keeps the whole page visible: a 1600 by 900 page in an 800 by 600 area gives
  // min(0.5, 0.667) = 0.5.
  const double k = std::min(area.width() / FBitmap.width(), area.height() / FBitmap.height());
  scale(k, k);
  centerOn(BitmapRect().center());
}

// Only resetTransform and uniform scale calls change the transform here, so m11 is the zoom for
// both axes.
double TPageViewer::Zoom() const { return transform().m11(); }

void TPageViewer::SetCropTool(bool Active) {
  FCropTool = Active;
  if (!Active) CancelCropSelection();
  viewport()->setCursor(Active ? Qt::CrossCursor : Qt::ArrowCursor);
}

bool TPageViewer::HasCropSelection() const { return FCropItem && FCropItem->isVisible() && HasBitmap(); }

TCropPolygon TPageViewer::CropSelection() const {
  if (!HasCropSelection()) return {};
  const QRectF r = FCropItem->rect();
  return {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
}

void TPageViewer::SetCropSelection(const QRectF& Rect) {
  QGraphicsScene* s = EnsureScene();
  // The rectangle is clipped to the bitmap; anything under one pixel on either side cancels the
  // selection instead.
  const QRectF r = Rect.normalized().intersected(BitmapRect());
  if (!HasBitmap() || r.width() < 1 || r.height() < 1) {
    CancelCropSelection();
    return;
  }
  if (!FCropItem) {
    FCropItem = new QGraphicsRectItem();
    // A cosmetic pen of width 0 stays one screen pixel thick at any zoom; Z value 1 keeps the
    // rectangle above the pixmap item.
    QPen pen(QColor(0x30, 0x8c, 0xe8), 0, Qt::DashLine);
    pen.setCosmetic(true);
    FCropItem->setPen(pen);
    FCropItem->setBrush(QColor(0x30, 0x8c, 0xe8, 40));
    FCropItem->setZValue(1);
    s->addItem(FCropItem);
  }
  FCropItem->setRect(r);
  FCropItem->setVisible(true);
  NotifyCrop();
}

void TPageViewer::CancelCropSelection() {
  EnsureScene();
  // Notifies only when a visible selection disappears, so repeated cancels do not call
  // OnCropChanged again.
  if (FCropItem && FCropItem->isVisible()) {
    FCropItem->setVisible(false);
    NotifyCrop();
  }
}

void TPageViewer::NotifyCrop() {
  if (OnCropChanged) OnCropChanged();
}

void TPageViewer::mousePressEvent(QMouseEvent* event) {
  if (!FCropTool || !HasBitmap() || event->button() != Qt::LeftButton) {
    QGraphicsView::mousePressEvent(event);
    return;
  }
  EnsureScene();
  FDragStart = mapToScene(event->position().toPoint());
  // Gripping a side takes priority over grabbing the inside, and a press elsewhere starts a fresh
  // rectangle and drops the old one.
  FEdges = EdgesAt(FDragStart);
  if (FEdges != 0) {
    FDrag = TDrag::Resize;
    FDragRect = FCropItem->rect();
  } else if (HasCropSelection() && FCropItem->rect().contains(FDragStart)) {
    FDrag = TDrag::Move;
    FDragRect = FCropItem->rect();
  } else {
    FDrag = TDrag::Draw;
    CancelCropSelection();
  }
  event->accept();
}

void TPageViewer::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = mapToScene(event->position().toPoint());
  UpdateCursor(p);
  if (FDrag == TDrag::None) {
    QGraphicsView::mouseMoveEvent(event);
    return;
  }
  if (FDrag == TDrag::Draw) {
    QRectF r = QRectF(FDragStart, p).normalized().intersected(BitmapRect());
    // The rectangle is clipped to the bitmap and snapped to whole pixels; a drag under
    // kMinSelection on either side is treated as a click and leaves no selection.
    r = QRectF(QPointF(std::round(r.left()), std::round(r.top())),
               QPointF(std::round(r.right()), std::round(r.bottom())));
    if (r.width() >= kMinSelection && r.height() >= kMinSelection) SetCropSelection(r);
  } else if (FDrag == TDrag::Resize) {
    QRectF r = FDragRect;
    // The dragged side is clamped to the bitmap; dragging a side past its opposite is undone by
    // normalized(), which swaps them.
    const double x = std::round(std::clamp(p.x(), 0.0, double(FBitmap.width())));
    const double y = std::round(std::clamp(p.y(), 0.0, double(FBitmap.height())));
    if (FEdges & kLeft) r.setLeft(x);
    if (FEdges & kRight) r.setRight(x);
    if (FEdges & kTop) r.setTop(y);
    if (FEdges & kBottom) r.setBottom(y);
    r = r.normalized();
    if (r.width() >= kMinSelection && r.height() >= kMinSelection) SetCropSelection(r);
  } else {
    // Moved as a whole, kept inside the bitmap.
    QPointF d = p - FDragStart;
    QRectF r = FDragRect.translated(std::round(d.x()), std::round(d.y()));
    const QRectF b = BitmapRect();
    // The clamp keeps the whole rectangle on the page: on a 500 pixel wide page a 100 pixel
    // selection may start between 0 and 400.
    r.moveLeft(std::clamp(r.left(), 0.0, std::max(0.0, b.width() - r.width())));
    r.moveTop(std::clamp(r.top(), 0.0, std::max(0.0, b.height() - r.height())));
    SetCropSelection(r);
  }
  event->accept();
}

void TPageViewer::mouseReleaseEvent(QMouseEvent* event) {
  if (FDrag == TDrag::None) {
    QGraphicsView::mouseReleaseEvent(event);
    return;
  }
  FDrag = TDrag::None;
  event->accept();
}

void TPageViewer::wheelEvent(QWheelEvent* event) {
  if (!HasBitmap()) {
    QGraphicsView::wheelEvent(event);
    return;
  }
  // One notch is 120 angle units, so a finer wheel gives fractional notches and a smaller step.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  const double factor = std::pow(kWheelStep, notches);
  const double next = Zoom() * factor;
  // A step that would leave the zoom range is dropped whole: at zoom 30 one notch up gives 34.5,
  // above kMaxZoom, so nothing changes.
  if (next < kMinZoom || next > kMaxZoom) return;
  // Any wheel zoom ends fit mode, so later resizes keep the chosen zoom.
  FFitted = false;
  scale(factor, factor);  // anchored under the mouse
  event->accept();
}

void TPageViewer::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  if (HasBitmap() && FFitted) Fit();
}

void TPageViewer::enterEvent(QEnterEvent* event) {
  QGraphicsView::enterEvent(event);
  if (OnMouseEnter) OnMouseEnter();
}
