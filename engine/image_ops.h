#pragma once

// Page operations over QImage: mirroring, rotation, automatic removal of
// white borders and splitting of a double page. Each refuses an empty
// (0 x 0) image with std::invalid_argument. Thread-safe (no shared state).

#include <utility>

#include <QImage>

// Mirrors in place: Direction 0 left to right, 1 top to bottom.
void FlipBitmap(QImage& Image, int Direction);

// Rotates in place by Angle degrees counter-clockwise (90 turns left, -90
// right); other angles grow the picture and fill the corners with white.
void RotateBitmap(QImage& Image, int Angle);

// Cuts away the border that differs from white (255, 255, 255) by at most
// Tolerance in every channel. A page that is white all over stays as it is.
void CropBorders(QImage& Image, int Tolerance = 10);

// The left and right halves, each Width / 2 columns wide; with an odd width
// the last column belongs to neither.
std::pair<QImage, QImage> SplitImage(const QImage& Image);
