#include "pdf/render/vn_page_run.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/content/vn_pd_contents.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/filters/jbig2/limits.h"
#include "pdf/filters/jbig2/vn_jbig2_work.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/graphics/pd_model_exception.h"
#include "pdf/graphics/vn_pd_export_device.h"
#include "pdf/graphics/vn_pd_form.h"
#include "pdf/graphics/vn_pd_matrix.h"
#include "pdf/graphics/vn_pd_rect.h"

namespace {

// Where an appearance goes (ISO 32000-1, 12.5.5): its BBox turned by its
// Matrix, bounded, is mapped onto the annotation's rectangle. Answers that
// mapping (the form's Matrix is applied by the form itself); false for an
// empty or unusable box.
bool PlacementMatrix(TvnPDForm& AForm, const TvnPDRect& ARect, TvnPDMatrix& AOut) {
  TvnPDRect* bbox = AForm.GetBBox();
  if (!bbox) return false;
  const TvnPDMatrix* m = AForm.GetMatrix();
  const TvnPDMatrix matrix = m ? *m : TvnPDMatrix();
  double xs[4], ys[4];
  matrix.Transform(bbox->Left(), bbox->Top(), xs[0], ys[0]);
  matrix.Transform(bbox->Right(), bbox->Top(), xs[1], ys[1]);
  matrix.Transform(bbox->Left(), bbox->Bottom(), xs[2], ys[2]);
  matrix.Transform(bbox->Right(), bbox->Bottom(), xs[3], ys[3]);
  const double x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
  const double y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
  const double rx0 = std::min(ARect.Left(), ARect.Right()), rx1 = std::max(ARect.Left(), ARect.Right());
  const double ry0 = std::min(ARect.Top(), ARect.Bottom()), ry1 = std::max(ARect.Top(), ARect.Bottom());
  if (!(x1 - x0 > 1e-9) || !(y1 - y0 > 1e-9) || !std::isfinite(x1 - x0) || !std::isfinite(y1 - y0)) return false;
  const double sx = (rx1 - rx0) / (x1 - x0), sy = (ry1 - ry0) / (y1 - y0);
  AOut = TvnPDMatrix(sx, 0, 0, sy, rx0 - x0 * sx, ry0 - y0 * sy);
  return std::isfinite(AOut.M11()) && std::isfinite(AOut.M22()) && std::isfinite(AOut.Dx()) &&
         std::isfinite(AOut.Dy());
}

}  // namespace

TvnPageRun::TvnPageRun(TvnPageRunSource ASource) : FSource(std::move(ASource)) {}

TvnPageRun::~TvnPageRun() = default;

void TvnPageRun::Draw(TvnPDExportDevice* AExportDev, double AhDPI, double AvDPI, int ARotation, TvnPDRect* ABox,
                      TvnPDRect* ACropBox) {
  if (!AExportDev) return;
  // A page without contents whose annotations carry everything it shows
  // (forms filled in, stamped pages) still draws them on a blank page.
  if (!FSource.Contents && FSource.Appearances.empty()) return;
  TvnPDResource resources(FSource.Doc, FSource.Page, FSource.Resources);
  DrawContents(AExportDev, AhDPI, AvDPI, ARotation, ABox, ACropBox, &resources);
}

void TvnPageRun::DrawContents(TvnPDExportDevice* AExportDev, double AhDPI, double AvDPI, int ARotation,
                              TvnPDRect* ABox, TvnPDRect* ACropBox, TvnPDResource* AResources) {
  AExportDev->ClearDrawingErrors();
  // All JBIG2 images of the page share one work budget, however many
  // times they are drawn.
  jbig2::TvnWorkScope jbig2Work(jbig2::kMaxPageWork, "page");
  FContext = vnContentRun::TRunContext{};
  TvnPDContents contents(FSource.Doc, FSource.Page, FSource.Contents);
  std::unique_ptr<TvnPDContentStream> content = contents.GetJoinedStream();
  if (contents.UnreadStreams() > 0)
    AExportDev->NoteDrawingError("Content stream cannot be decoded: " + contents.UnreadError());
  content->SetState(std::make_unique<TvnPDState>(AhDPI, AvDPI, ARotation, ACropBox));
  TvnPDState* state = content->State();
  state->SetRunContext(&FContext);
  AExportDev->StartPage(FSource.PageNum, state);
  // EndPage runs however the page ends; an error it meets is the page's,
  // never one that leaves a destructor.
  struct TEnd {
    TvnPDExportDevice* D;
    ~TEnd() {
      try {
        D->EndPage();
      } catch (const std::exception& e) {
        D->NoteDrawingError(e.what());
      } catch (...) {
        D->NoteDrawingError("Page could not be ended");
      }
    }
  } end{AExportDev};
  if (ACropBox && ACropBox->IsValid()) {
    state->MoveTo(ACropBox->Left(), ACropBox->Top());
    state->LineTo(ACropBox->Right(), ACropBox->Top());
    state->LineTo(ACropBox->Right(), ACropBox->Bottom());
    state->LineTo(ACropBox->Left(), ACropBox->Bottom());
    state->ClosePath();
    AExportDev->Clip(state);
    state->ClearPath();
  }
  AExportDev->SaveState(state);
  content->Display(AExportDev, AhDPI, AvDPI, FSource.PageNum, ARotation, ABox, ACropBox, AResources);
  try {
    AExportDev->RestoreState(state);
    // The annotations are drawn over the contents, inside the same page.
    for (const TvnPageAppearance& a : FSource.Appearances) DrawAppearance(a, AExportDev, AResources);
  } catch (const std::exception& e) {
    // The page keeps what was drawn; the device knows it was drawn with
    // an error.
    AExportDev->NoteDrawingError(e.what());
  }
}

void TvnPageRun::DrawAppearance(const TvnPageAppearance& AAppearance, TvnPDExportDevice* AExportDev,
                                TvnPDResource* APageResources) {
  if (!AAppearance.Stream || !AExportDev->DefaultCTM()) return;
  TvnPDRect rect(AAppearance.Left, AAppearance.Top, AAppearance.Right, AAppearance.Bottom);
  // An appearance without resources of its own uses the page's.
  TvnPDForm form(FSource.Doc, APageResources, AAppearance.Stream);
  TvnPDMatrix placement;
  if (!PlacementMatrix(form, rect, placement)) return;
  // Text in an appearance whose resources hold no font is drawn with the
  // page's fonts.
  if (auto* res = dynamic_cast<TvnPDResource*>(form.GetResources()); res && APageResources) {
    if (res->GetFontCount() == 0)
      if (TvnPDFontList* fonts = APageResources->GetFontList()) res->SetFontResource(fonts);
  }
  // The appearance is placed on the page's default matrix, whatever the
  // contents left in their state.
  TvnPDState st(72, 72, 0, &rect);
  st.SetPageNumber(FSource.PageNum);
  st.SetRunContext(&FContext);
  st.SetCTM(*AExportDev->DefaultCTM());
  st.ConcatCTM(placement);
  AExportDev->ResetDevice(&st);
  AExportDev->SaveState(&st);
  AExportDev->UpdateAll(&st);
  try {
    TvnPDContentStream::PaintForm(AExportDev, &st, &form);
  } catch (const EQuillwork&) {
    // A broken appearance leaves its annotation out; the page stays.
  }
  AExportDev->RestoreState(&st);
}
