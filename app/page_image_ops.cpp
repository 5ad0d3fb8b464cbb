/*
 * Pixel-level page edits on QImage: joining two pages side by side, cropping to the selection's
 * rectangle, cutting out a vertical band of columns, and encoding a page as BMP bytes. Each
 * function takes its input by const reference and returns or fills a new image, so callers keep
 * their originals. Bad geometry raises std::invalid_argument and a failed allocation or encoding
 * raises std::runtime_error, leaving the caller to report them.
 */
#include "app/page_image_ops.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include <QBuffer>
#include <QPainter>

void JoinSideBySide(const QImage& First, const QImage& Second, QImage& Target) {
  if (First.isNull()) throw std::invalid_argument("JoinSideBySide: empty first page");
  const int w = First.width();
  const int h = First.height();
  // Widths above 2^29 are refused so that 2 * w below stays inside int.
  if (w > (1 << 29)) throw std::invalid_argument("JoinSideBySide: page too wide");
  QImage::Format format = First.format();
  // QPainter cannot draw into indexed images: such pages join in RGB.
  if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono || format == QImage::Format_MonoLSB)
    format = QImage::Format_RGB32;
  // A null Second leaves the right half of the white fill showing.
  Target = QImage(2 * w, h, format);
  if (Target.isNull()) throw std::runtime_error("JoinSideBySide: out of memory");
  Target.fill(Qt::white);
  QPainter painter(&Target);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(QPoint(0, 0), First);
  if (!Second.isNull()) painter.drawImage(QRect(w, 0, w, h), Second);
}

QImage CropToPolygon(const QImage& Image, const TCropPolygon& Corners) {
  const int x0 = int(std::lround(Corners[0].x()));
  const int y0 = int(std::lround(Corners[0].y()));
  const int x1 = int(std::lround(Corners[2].x()));
  const int y1 = int(std::lround(Corners[2].y()));
  // Corners[2] is the exclusive bottom-right edge, hence the minus one: corners (10, 20) and (110,
  // 70) give a QRect from x 10 to 109 and y 20 to 69, 100 by 50 pixels.
  const QRect r = QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)).intersected(Image.rect());
  if (r.isEmpty()) throw std::invalid_argument("Crop: the selection lies outside the page");
  return Image.copy(r);
}

QImage ClipBand(const QImage& Image, int X0, int X1) {
  const int w = Image.width();
  // Both the left keep and the right keep must be at least one column wide; X0 == X1 cuts nothing.
  if (!(X0 > 0 && X1 < w && X0 <= X1)) throw std::invalid_argument("ClipBand: band outside the page");
  const int h = Image.height();
  // Width example: w 100, X0 30, X1 60 gives 30 + 40 = 70 columns.
  QImage out(X0 + w - X1, h, Image.format());
  if (out.isNull()) throw std::runtime_error("ClipBand: out of memory");
  if (Image.format() == QImage::Format_Indexed8) out.setColorTable(Image.colorTable());
  const int bpp = Image.depth() / 8;
  if (bpp > 0) {
    for (int y = 0; y < h; ++y) {
      const uchar* src = Image.constScanLine(y);
      uchar* dst = out.scanLine(y);
      memcpy(dst, src, size_t(X0) * size_t(bpp));
      memcpy(dst + size_t(X0) * size_t(bpp), src + size_t(X1) * size_t(bpp), size_t(w - X1) * size_t(bpp));
    }
  } else {
    // Sub-byte pixels: go through 32 bits.
    return ClipBand(Image.convertToFormat(QImage::Format_RGB32), X0, X1);
  }
  return out;
}

QByteArray BitmapBytes(const QImage& Image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Image.save picks the format from the "BMP" name; any failure there becomes an exception rather
  // than empty bytes.
  if (!Image.save(&buffer, "BMP")) throw std::runtime_error("Cannot write the page as BMP");
  return bytes;
}
