// The page's side of a display: the rotation and the part of the page a
// device (or a slice of it) shows, and the resolution cap every display
// goes through.
#include <algorithm>
#include <cmath>

#include "pdf/document/limits.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/document/vn_pd_page_box.h"

int32_t TvnPDPage::DisplayRotation(int32_t ARotate) {
  return PageBox::NormalizeRotate(static_cast<int64_t>(ARotate) + GetRotate());
}

void TvnPDPage::MakeBox(double hDPI, double vDPI, int32_t ARotate, bool UseMediaBox, bool UpsideDown,
                        int32_t SliceX, int32_t SliceY, int32_t SliceW, int32_t SliceH, TvnPDRect& ABox,
                        bool& ACrop) {
  TvnPDRect* source = UseMediaBox ? GetMediabox() : GetCropbox();
  if (SliceW < 0 || SliceH < 0) {
    if (source) ABox.SetValues(source->Left(), source->Top(), source->Right(), source->Bottom());
    ACrop = true;
    return;
  }
  if (!source || hDPI <= 0 || vDPI <= 0) return;
  const double a = 72.0 / hDPI, b = 72.0 / vDPI;
  const double SL = source->Left(), ST = source->Top(), SR = source->Right(), SB = source->Bottom();
  // Sums in 64 bits: the slice values are the caller's, any 32-bit value.
  const double X = SliceX, Y = SliceY, XW = double(int64_t(SliceX) + SliceW), YH = double(int64_t(SliceY) + SliceH);
  double l, r, t, bt;
  switch (ARotate) {
    case 90:
      l = UpsideDown ? SL + b * Y : SR - b * YH;
      r = UpsideDown ? SL + b * YH : SR - b * Y;
      t = ST + a * X;
      bt = ST + a * XW;
      break;
    case 180:
      l = SR - a * XW;
      r = SR - a * X;
      t = UpsideDown ? ST + b * Y : SB - b * YH;
      bt = UpsideDown ? ST + b * YH : SB - b * Y;
      break;
    case 270:
      l = UpsideDown ? SR - b * YH : SL + b * Y;
      r = UpsideDown ? SR - b * Y : SL + b * YH;
      t = SB - a * XW;
      bt = SB - a * X;
      break;
    default:
      l = SL + a * X;
      r = SL + a * XW;
      t = UpsideDown ? SB - b * YH : ST + b * Y;
      bt = UpsideDown ? SB - b * Y : ST + b * YH;
      break;
  }
  ABox.SetLeft(l);
  ABox.SetRight(r);
  ABox.SetTop(t);
  ABox.SetBottom(bt);
}

bool TvnPDPage::LimitResolution(double AWidth, double AHeight, double& hDPI, double& vDPI) {
  if (!(hDPI > 0) || !(vDPI > 0) || !std::isfinite(hDPI) || !std::isfinite(vDPI)) return false;
  const double w = std::fabs(AWidth) * hDPI / 72.0, h = std::fabs(AHeight) * vDPI / 72.0;
  if (!std::isfinite(w) || !std::isfinite(h)) {
    hDPI = vDPI = 0;
    return true;
  }
  double scale = 1;
  if (w > kMaxPagePixels) scale = std::min(scale, kMaxPagePixels / w);
  if (h > kMaxPagePixels) scale = std::min(scale, kMaxPagePixels / h);
  if (w * h * scale * scale > kMaxPageArea) scale = std::min(scale, std::sqrt(kMaxPageArea / (w * h)));
  if (scale >= 1) return false;
  hDPI *= scale;
  vDPI *= scale;
  return true;
}
