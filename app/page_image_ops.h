#pragma once

// Bitmap work of the page actions: crop to a selection, cut out a vertical
// band, join two pages side by side. Plain QImage code, no shared state.

#include <QImage>

#include "app/page_viewer.h"

// Target takes First's format, twice First's width and First's height;
// First is drawn at (0, 0) and Second stretched over the right half.
void JoinSideBySide(const QImage& First, const QImage& Second, QImage& Target);

// The part of Image inside the rectangle from Corners[0] to Corners[2]
// (edges in bitmap coordinates, rounded), cut to the image.
QImage CropToPolygon(const QImage& Image, const TCropPolygon& Corners);

// Columns 0 .. X0 - 1 followed by columns X1 .. width - 1; needs
// 0 < X0 <= X1 < width (std::invalid_argument otherwise).
QImage ClipBand(const QImage& Image, int X0, int X1);

// The image as BMP bytes (the form every image takes on its way into a book).
QByteArray BitmapBytes(const QImage& Image);
