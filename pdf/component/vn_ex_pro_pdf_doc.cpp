#include "pdf/component/vn_ex_pro_pdf_doc.h"

#include <cmath>

#include <algorithm>

#include <cairo.h>

#include "pdf/component/vn_bitmap.h"
#include "pdf/component/vn_page_render.h"
#include "pdf/content/vn_canvas.h"
#include "pdf/content/vn_render_playback.h"
#include "pdf/document/vn_pd_page.h"

namespace {

// Nearest integer, halves to the even neighbour; 0 for what is not a
// usable size.
int32_t RoundSize(double AValue) {
  if (!(AValue > 0) || !std::isfinite(AValue)) return 0;
  const double r = std::nearbyint(AValue);
  return r > 2147483647.0 ? 2147483647 : static_cast<int32_t>(r);
}

// The page picture onto ATarget over white; a page that drew nothing
// leaves the white rectangle alone.
void Play(const TvnCanvas* APage, TvnCanvas& ATarget, int AWidth, int AHeight, int32_t ARotation) {
  if (APage) return PlayRenderedPage(APage, ATarget, AWidth, AHeight, ARotation);
  PaintPageBackground(ATarget, AWidth, AHeight);
}

}  // namespace

std::unique_ptr<TvnCanvas> TvnExProPDFDocument::Render(int32_t APageNum, double AhDPI, double AvDPI, bool AAntiAlias,
                                                       bool AAnnots) {
  FLastPageErrors = 0;
  FLastPageError.clear();
  TvnPageDrawErrors errors;
  std::unique_ptr<TvnCanvas> page = RenderPage(*PDDoc(), APageNum, AhDPI, AvDPI, AAntiAlias, AAnnots, &errors);
  FLastPageErrors = errors.Count;
  FLastPageError = errors.First;
  return page;
}

uint16_t TvnExProPDFDocument::PelsPerMeter(int32_t ADpi) {
  const double v = std::nearbyint(double(ADpi) * 39.370079) + 1;
  return static_cast<uint16_t>(static_cast<int64_t>(v) & 0xFFFF);
}

void TvnExProPDFDocument::SetBitmapResolution(TvnBitmap& ABitmap, int32_t ADpi) {
  const uint16_t v = PelsPerMeter(ADpi);
  // Only the low 16 bits of the two fields are written.
  ABitmap.SetPelsPerMeter((ABitmap.XPelsPerMeter() & 0xFFFF0000u) | v, (ABitmap.YPelsPerMeter() & 0xFFFF0000u) | v);
}

std::unique_ptr<TvnBitmap> TvnExProPDFDocument::GetBitmap(int32_t aPageNumber, int32_t axDPI, int32_t ayDPI,
                                                          int32_t aRotationAngle) {
  if (!PDDoc()) throw EInvalidPageError(aPageNumber);
  auto bitmap = std::make_unique<TvnBitmap>();
  const TvnPageSize size = GetPageSize(aPageNumber, muPoints);
  double hDPI = axDPI, vDPI = ayDPI;
  // A page box of absurd size must not allocate gigabytes: the resolution
  // is lowered until the bitmap fits the caps of a page display.
  TvnPDPage::LimitResolution(size.Width, size.Height, hDPI, vDPI);
  bitmap->SetWidth(RoundSize(size.Width * hDPI / 72.0));
  bitmap->SetHeight(RoundSize(size.Height * vDPI / 72.0));
  SetBitmapResolution(*bitmap, ayDPI);
  if (bitmap->Width() == 0 || bitmap->Height() == 0) return bitmap;
  std::unique_ptr<TvnCanvas> page = Render(aPageNumber, hDPI, vDPI, true, true);
  // The page picture already has the bitmap's size in the usual case: it
  // becomes the bitmap without being drawn once more.
  if (aRotationAngle == 0 && bitmap->Adopt(page)) return bitmap;
  Play(page.get(), *bitmap->Canvas(), bitmap->Width(), bitmap->Height(), aRotationAngle);
  return bitmap;
}

void TvnExProPDFDocument::RenderToDC(TvnCanvas& aDC, uint32_t aWidth, uint32_t aHeight, int32_t aPageNum,
                                     double axDPI, double ayDPI, int32_t aRotationAngle, bool aAntiAliasing,
                                     bool aForPrinting) {
  std::unique_ptr<TvnCanvas> page = Render(aPageNum, axDPI, ayDPI, aAntiAliasing, aForPrinting);
  Play(page.get(), aDC, int(std::min<uint32_t>(aWidth, 32767)), int(std::min<uint32_t>(aHeight, 32767)),
       aRotationAngle);
}

void TvnExProPDFDocument::RenderToCanvas(int32_t PageNo, TvnCanvas& ACanvas, TvnTextOutputPrecision aTextPrecision,
                                         int32_t RotationAngle) {
  if (!PDDoc()) throw EInvalidPageError(PageNo);
  const TvnPageSize size = GetPageSize(PageNo, muPixels);
  RenderToDC(ACanvas, uint32_t(RoundSize(size.Width)), uint32_t(RoundSize(size.Height)), PageNo, 72.0, 72.0,
             RotationAngle, true, false);
}
