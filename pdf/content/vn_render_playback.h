#pragma once

#include "pdf/content/vn_canvas.h"

// Draws a rendered page onto a target canvas: the rectangle (0, 0, AWidth,
// AHeight) of the target is painted white first, then the page is drawn
// into it, stretched to fill it. ARotation 0 draws the page as it is;
// 90, 180, 270 and -90, -180, -270 turn the picture once more by that angle
// (clockwise for positive angles) before it is stretched; any other angle
// leaves only the white rectangle. An empty page (null) draws nothing at
// all, not even the white rectangle.
void PlayRenderedPage(const TvnCanvas* APage, TvnCanvas& ATarget, int AWidth, int AHeight, int ARotation);

// Paints the rectangle (0, 0, AWidth, AHeight) of the target white.
void PaintPageBackground(TvnCanvas& ATarget, int AWidth, int AHeight);
