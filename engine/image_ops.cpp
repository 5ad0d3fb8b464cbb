/*
 * Works on page images held as QImage: mirroring, rotation, cutting away white borders and halving
 * a double page. Every public function first passes the image through RefuseEmpty. The first three
 * replace the caller's image, while SplitImage returns two copies and leaves its input alone.
 * Cropping reads pixels as 32-bit QRgb words and judges each one with IsWhite.
 */
#include "engine/image_ops.h"

#include <stdexcept>

#include <QTransform>

namespace {

void RefuseEmpty(const QImage& Image, const char* What) {
  if (Image.isNull() || Image.width() == 0 || Image.height() == 0)
    throw std::invalid_argument(std::string(What) + ": the image is empty (0 x 0)");
}

// Whether a pixel counts as background: every channel within Tolerance of 255.
inline bool IsWhite(QRgb c, int Tolerance) {
  // With Tolerance 10 the limit is 245, so (250, 250, 244) is not white; alpha is ignored.
  const int limit = 255 - Tolerance;
  return qRed(c) >= limit && qGreen(c) >= limit && qBlue(c) >= limit;
}

}  // namespace

void FlipBitmap(QImage& Image, int Direction) {
  RefuseEmpty(Image, "Flip");
  // Any Direction other than 0 mirrors top to bottom.
  Image = Direction == 0 ? Image.mirrored(true, false) : Image.mirrored(false, true);
}

void RotateBitmap(QImage& Image, int Angle) {
  RefuseEmpty(Image, "Rotate");
  // The angle is brought into 0..359, so -90 becomes 270 and 450 becomes 90.
  const int quarter = ((Angle % 360) + 360) % 360;
  if (quarter == 0) return;
  // QTransform turns clockwise on screen for positive angles.
  QTransform t;
  // The angle is negated so that a positive Angle turns counter-clockwise.
  t.rotate(-double(Angle));
  // Quarter turns map pixels exactly and need no filtering.
  if (quarter % 90 == 0) {
    Image = Image.transformed(t, Qt::FastTransformation);
    return;
  }
  // In ARGB the corners the rotation uncovers come out transparent; each pixel is then blended
  // over white, so alpha 0 gives 255, 255, 255.
  QImage rotated = Image.convertToFormat(QImage::Format_ARGB32).transformed(t, Qt::SmoothTransformation);
  QImage out(rotated.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  for (int y = 0; y < rotated.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(rotated.constScanLine(y));
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < rotated.width(); ++x) {
      const int a = qAlpha(src[x]);
      dst[x] = qRgb((qRed(src[x]) * a + 255 * (255 - a)) / 255, (qGreen(src[x]) * a + 255 * (255 - a)) / 255,
                    (qBlue(src[x]) * a + 255 * (255 - a)) / 255);
    }
  }
  Image = out;
}

void CropBorders(QImage& Image, int Tolerance) {
  RefuseEmpty(Image, "Crop borders");
  // Other formats are converted so that each scan line can be read as QRgb words.
  const QImage px = Image.format() == QImage::Format_RGB32 || Image.format() == QImage::Format_ARGB32
                        ? Image
                        : Image.convertToFormat(QImage::Format_RGB32);
  const int w = px.width(), h = px.height();
  int top = h, bottom = -1, left = w, right = -1;
  for (int y = 0; y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(px.constScanLine(y));
    int first = -1, last = -1;
    for (int x = 0; x < w; ++x)
      if (!IsWhite(row[x], Tolerance)) {
        first = x;
        break;
      }
    if (first < 0) continue;
    // The search from the right stops at first, so last is never smaller than first.
    for (int x = w - 1; x >= first; --x)
      if (!IsWhite(row[x], Tolerance)) {
        last = x;
        break;
      }
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (bottom < 0) return;  // white all over
  Image = Image.copy(left, top, right - left + 1, bottom - top + 1);
}

std::pair<QImage, QImage> SplitImage(const QImage& Image) {
  RefuseEmpty(Image, "Split");
  // Width 5 gives halves of 2 columns each, and column 4 is dropped.
  const int half = Image.width() / 2;
  if (half == 0) throw std::invalid_argument("Split: the image is one pixel wide");
  return {Image.copy(0, 0, half, Image.height()), Image.copy(half, 0, half, Image.height())};
}
