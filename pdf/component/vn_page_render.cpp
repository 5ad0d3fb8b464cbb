#include "pdf/component/vn_page_render.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pdf/annotations/vn_pd_appearance_stream.h"
#include "pdf/content/vn_canvas.h"
#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/content/vn_pd_contents.h"
#include "pdf/content/vn_pd_image_device.h"
#include "pdf/content/vn_pd_resource.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_matrix.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

namespace {

// Where an appearance goes (ISO 32000-1, 12.5.5): its BBox turned by its
// Matrix, bounded, is mapped onto the annotation's rectangle. Answers the
// form-to-user matrix (Matrix, then that mapping); false for an empty box.
bool PlacementMatrix(TvnPDDictionary* AForm, TvnPDRect& ARect, TvnPDMatrix& AOut) {
  TvnPDBaseObject* bboxObj = AForm->LookUp("BBox");
  if (!bboxObj || !bboxObj->IsArray()) return false;
  const TvnPDRect bbox(static_cast<TvnPDArray*>(bboxObj));
  TvnPDBaseObject* m = AForm->LookUp("Matrix");
  const TvnPDMatrix matrix = m && m->IsArray() ? TvnPDMatrix(m) : TvnPDMatrix();
  double xs[4], ys[4];
  matrix.Transform(bbox.Left(), bbox.Top(), xs[0], ys[0]);
  matrix.Transform(bbox.Right(), bbox.Top(), xs[1], ys[1]);
  matrix.Transform(bbox.Left(), bbox.Bottom(), xs[2], ys[2]);
  matrix.Transform(bbox.Right(), bbox.Bottom(), xs[3], ys[3]);
  const double x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
  const double y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
  const double rx0 = std::min(ARect.Left(), ARect.Right()), rx1 = std::max(ARect.Left(), ARect.Right());
  const double ry0 = std::min(ARect.Top(), ARect.Bottom()), ry1 = std::max(ARect.Top(), ARect.Bottom());
  if (!(x1 - x0 > 1e-9) || !(y1 - y0 > 1e-9) || !std::isfinite(x1 - x0) || !std::isfinite(y1 - y0)) return false;
  const double sx = (rx1 - rx0) / (x1 - x0), sy = (ry1 - ry0) / (y1 - y0);
  const TvnPDMatrix toRect(sx, 0, 0, sy, rx0 - x0 * sx, ry0 - y0 * sy);
  AOut = *toRect.PreMultiply(matrix);
  return std::isfinite(AOut.M11()) && std::isfinite(AOut.M22()) && std::isfinite(AOut.Dx()) &&
         std::isfinite(AOut.Dy());
}

// Draws one annotation's appearance on the page state's base: the page's
// default matrix, whatever the content left in its state.
void DrawAppearance(TvnPDDocument& ADoc, TvnPDPage& APage, TvnPDExportDevice& ADevice, const TvnPDState& APageState,
                    const TvnPDAnnotDraw& AAnnot, TvnPDResource& APageResources) {
  TvnPDAppearanceStream ap(&ADoc, AAnnot.Annot, AAnnot.State);
  TvnPDBaseObject* stream = ap.AppearanceObject();
  TvnPDRect* rect = ap.DestRect();
  if (!stream || !rect || !ADevice.DefaultCTM()) return;
  auto* form = static_cast<TvnPDStream*>(stream)->GetDict();
  TvnPDMatrix placement;
  if (!form || !PlacementMatrix(form, *rect, placement)) return;
  std::unique_ptr<TvnPDState> state = APageState.Copy();
  state->CTM() = *ADevice.DefaultCTM();
  state->ConcatCTM(placement);
  state->ClearPath();
  TvnPDBaseObject* res = form->LookUp("Resources");
  TvnPDResource formResources(&ADoc, &APage, res && res->IsDict() ? res : APage.GetResourceDict());
  TvnPDContentStream content(&ADoc, &APage, stream);
  ADevice.SaveState(state.get());
  ADevice.UpdateAll(state.get());
  try {
    content.DispalyObject(&ADevice, state.get(), res && res->IsDict() ? &formResources : &APageResources);
  } catch (const EQuillwork&) {
    // A broken appearance leaves its annotation out; the page stays.
  }
  ADevice.RestoreState(state.get());
}

}  // namespace

std::unique_ptr<TvnCanvas> RenderPage(TvnPDDocument& ADoc, int32_t APageNum, double AhDPI, double AvDPI,
                                      bool AAntiAlias, bool AAnnots) {
  TvnPDPage* page = ADoc.GetPage(APageNum);
  if (!page) return nullptr;
  // The picture covers the crop box, else the media box, else a US-letter
  // sheet: the same box the bitmap was sized from.
  TvnPDRect* pageRect = page->GetCropbox();
  if (!pageRect) pageRect = page->GetMediabox();
  std::unique_ptr<TvnPDRect> clipRect =
      pageRect ? pageRect->Clone() : std::make_unique<TvnPDRect>(0, 0, 612, 792);
  TvnPDImageDevice device(AAntiAlias);
  const int r = page->DisplayRotation(0);
  TvnPDRect box(clipRect->Left(), clipRect->Top(), clipRect->Right(), clipRect->Bottom());
  TvnPDDictionary* dict = page->GetDict();
  TvnPDBaseObject* contentsObj = dict ? dict->LookUp("Contents") : nullptr;
  TvnPDResource resources(&ADoc, page, page->GetResourceDict());
  TvnPDContents contents(&ADoc, page, contentsObj);
  std::unique_ptr<TvnPDContentStream> content = contents.GetJoinedStream();
  content->SetState(std::make_unique<TvnPDState>(AhDPI, AvDPI, r, clipRect.get()));
  TvnPDState* state = content->State();
  device.StartPage(APageNum, state);
  {
    struct TEnd {
      TvnPDExportDevice* D;
      ~TEnd() { D->EndPage(); }
    } end{&device};
    state->MoveTo(clipRect->Left(), clipRect->Top());
    state->LineTo(clipRect->Right(), clipRect->Top());
    state->LineTo(clipRect->Right(), clipRect->Bottom());
    state->LineTo(clipRect->Left(), clipRect->Bottom());
    state->ClosePath();
    device.Clip(state);
    state->ClearPath();
    device.SaveState(state);
    if (contentsObj)
      content->Display(&device, AhDPI, AvDPI, APageNum, r, &box, clipRect.get(), &resources);
    else
      device.SetDefaultCTM(state->CTM());
    device.RestoreState(state);
    const std::vector<TvnPDAnnotDraw> annots = AAnnots ? page->GetAnnotsToRender() : page->GetSignaturesToRender();
    for (const TvnPDAnnotDraw& a : annots) DrawAppearance(ADoc, *page, device, *content->State(), a, resources);
  }
  return device.TakeCanvas();
}
