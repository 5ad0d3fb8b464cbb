// The nested drawings the interpreter drives on a device that draws groups
// itself: forms (and transparency groups), soft-mask groups and tiling
// cells; and the shadings it describes to such a device before it paints
// with them. The content runs here, under the page's run context (depth limit,
// objects in progress, operator budget); the device only opens and closes
// the drawing it goes into.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/content/vn_pd_pattern.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/content/vn_shading_paint.h"
#include "pdf/objects/vn_types.h"
#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/graphics/vn_pd_export_device.h"
#include "pdf/graphics/vn_pd_form.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/graphics/vn_pd_resource.h"

namespace {

TvnDeviceBox BoxOf(const TvnPDRect& ARect) { return {ARect.Left(), ARect.Top(), ARect.Right(), ARect.Bottom()}; }

// The form's own resources, else those it was found in.
TvnPDElement* FormResources(TvnPDForm* AForm) {
  TvnPDElement* res = AForm->GetResources();
  return res ? res : AForm->ParentElement();
}

// Runs AObject's content on AState with the device.
void RunNested(TvnPDExportDevice* AExportDev, TvnPDElement* AObject, TvnPDElement* AResources, TvnPDState* AState) {
  TvnPDContentStream cs(AObject->ParentDoc(), AResources, AObject->BaseObject());
  cs.DispalyObject(AExportDev, AState, dynamic_cast<TvnPDResource*>(AResources));
}

// Runs AObject's content into a nested drawing of the device that AEnd
// closes however the run ends; an error of the content is noted on the
// device and the drawing keeps what it drew.
template <class F>
void RunIntoDrawing(TvnPDExportDevice* AExportDev, TvnPDElement* AObject, TvnPDElement* AResources,
                    TvnPDState* AState, F AEnd) {
  try {
    RunNested(AExportDev, AObject, AResources, AState);
  } catch (const EQuillwork& e) {
    AExportDev->NoteDrawingError(e.what());
  } catch (...) {
    AEnd();
    throw;
  }
  AEnd();
}

// The state a form's content starts on: a copy of the state it is drawn
// in, with the form's matrix, no path and no soft mask of its own. Its
// space (the form's matrix on the CTM where it is drawn) is the pattern
// space of the patterns it uses.
std::unique_ptr<TvnPDState> FormState(TvnPDState* AState, TvnPDForm* AForm) {
  std::unique_ptr<TvnPDState> st = AState->Copy();
  if (TvnPDMatrix* m = AForm->GetMatrix()) st->ConcatCTM(*m);
  st->SetPatternSpace(st->CTM());
  st->ClearPath();
  st->SetSMaskStateRef(nullptr);
  return st;
}

// The state a tiling cell starts on: transparent, opaque and in the
// normal mode, in its own space (also the pattern space of the patterns
// the cell uses); an uncoloured cell paints in the pattern's colour (ARGB:
// red, green and blue, 16.16).
std::unique_ptr<TvnPDState> CellState(TvnPDState* AState, const TvnPDMatrix& ACellCTM,
                                      const std::array<int64_t, 3>* ARGB) {
  std::unique_ptr<TvnPDState> st = AState->Copy();
  st->SetCTM(ACellCTM);
  st->SetPatternSpace(ACellCTM);
  st->ClearPath();
  st->SetFillOpacity(1);
  st->SetStrokeOpacity(1);
  st->SetFillPattern(nullptr);
  st->SetSMaskStateRef(nullptr);
  st->SetBlendMode(TvnBlendMode::Normal);
  if (ARGB) {
    st->SetFillColorSpace(std::make_unique<TvnPDDeviceRGBColorSpace>());
    st->SetStrokeColorSpace(std::make_unique<TvnPDDeviceRGBColorSpace>());
    TvnColor c{};
    c.Comps[0] = (*ARGB)[0], c.Comps[1] = (*ARGB)[1], c.Comps[2] = (*ARGB)[2];
    st->SetFillColor(c);
    st->SetStrokeColor(c);
  }
  return st;
}

bool IsFormStream(TvnPDForm* AForm) { return AForm && AForm->BaseObject() && AForm->BaseObject()->IsStream(); }

}  // namespace

void TvnPDContentStream::PaintForm(TvnPDExportDevice* AExportDev, TvnPDState* AState, TvnPDForm* AForm) {
  if (!AExportDev) return;
  if (!AExportDev->UseNestedContent()) {
    AExportDev->DrawFormXObject(AState, AForm);
    return;
  }
  if (!AState || !IsFormStream(AForm)) return;
  std::unique_ptr<TvnPDState> st = FormState(AState, AForm);
  TvnGroupParams group;
  if (TvnPDRect* bbox = AForm->GetBBox()) {
    group.HasBBox = true;
    group.BBox = BoxOf(*bbox);
  }
  if (TvnPDGroup* g = AForm->GetGroup()) {
    group.Transparency = g->GetGroupSubtype() == TGrouptype::transparency;
    group.Isolated = g->IsIsolatedGroup();
    group.Knockout = g->IsKnockoutGroup();
  }
  group.Alpha = AState->FillOpacity();
  group.Blend = AState->BlendMode();
  try {
    if (AExportDev->BeginGroup(st.get(), group)) {
      // The group's opacity and blend mode apply to it as a whole, once.
      st->SetFillOpacity(1);
      st->SetStrokeOpacity(1);
      st->SetBlendMode(TvnBlendMode::Normal);
    }
    RunNested(AExportDev, AForm, FormResources(AForm), st.get());
  } catch (...) {
    AExportDev->EndGroup(st.get(), false);
    throw;
  }
  AExportDev->EndGroup(st.get(), true);
}

void TvnPDContentStream::PaintSoftMaskGroup(TvnPDForm* AForm, const TvnSoftMaskParams& AParams) {
  if (!IsFormStream(AForm) || FExportDev->SkipSoftMaskGroups()) return;
  std::unique_ptr<TvnPDState> st = FormState(FState, AForm);
  // The mask group is drawn opaque in the normal mode: its colours (or
  // coverage) are the mask.
  st->SetFillOpacity(1);
  st->SetStrokeOpacity(1);
  st->SetBlendMode(TvnBlendMode::Normal);
  TvnSoftMaskGroup mask;
  mask.Params = AParams;
  if (TvnPDRect* bbox = AForm->GetBBox()) {
    mask.HasBBox = true;
    mask.BBox = BoxOf(*bbox);
  }
  FExportDev->BeginSoftMask(st.get(), mask);
  // A broken mask keeps what it drew.
  RunIntoDrawing(FExportDev, AForm, FormResources(AForm), st.get(), [&] { FExportDev->EndSoftMask(st.get()); });
}

void TvnPDContentStream::PrepareStrokePaint() {
  if (!FExportDev || !FExportDev->UseGroupPrimitives() || !FState->StrokeIsShading()) return;
  const TvnShadingDesc shading = DescribeShading(static_cast<TvnPDShadingPattern*>(FState->StrokePattern()));
  FExportDev->SetShadingPaint(FState, true, &shading);
}

void TvnPDContentStream::PrepareFillPaint(bool APathFill, bool AEvenOdd) {
  if (!FExportDev || !FExportDev->UseGroupPrimitives()) return;
  if (FState->FillIsShading()) {
    const TvnShadingDesc shading = DescribeShading(static_cast<TvnPDShadingPattern*>(FState->FillPattern()));
    FExportDev->SetShadingPaint(FState, false, &shading);
    return;
  }
  if (!FState->FillIsTiling()) return;
  auto* pattern = static_cast<TvnPDTilingPattern*>(FState->FillPattern());
  TvnTileCell cell;
  cell.Id = pattern->BaseObject() ? static_cast<const void*>(pattern->BaseObject()) : pattern;
  if (TvnPDRect* bbox = pattern->GetBBox()) {
    cell.HasBBox = true;
    cell.BBox = BoxOf(*bbox);
  }
  cell.XStep = pattern->GetCellXSpacing();
  cell.YStep = pattern->GetCellYSpacing();
  if (TvnPDMatrix* m = pattern->GetMatrix()) cell.Matrix = *m;
  cell.PaintType = pattern->GetPaintType();
  cell.PathFill = APathFill;
  cell.EvenOdd = AEvenOdd;
  const bool uncoloured = cell.PaintType == 2;
  if (uncoloured) {
    // The colour given with the pattern, as RGB.
    const TvnColor& c = pattern->FillColor();
    cell.RGB = {c.Comps[0], c.Comps[1], c.Comps[2]};
  }
  TvnPDElement* res = pattern->GetResources();
  if (!res) res = pattern->ParentElement();
  std::vector<TvnPDMatrix> copies;
  if (!FExportDev->BeginTile(FState, cell, copies)) return;
  // Every copy of the cell is drawn, each clipped to the cell's box; what
  // a broken copy drew stays.
  try {
    // The fill's path stays behind: the copies start from one state
    // without it.
    std::unique_ptr<TvnPDState> base = FState->Copy();
    base->ClearPath();
    for (const TvnPDMatrix& ctm : copies) {
      std::unique_ptr<TvnPDState> st = CellState(base.get(), ctm, uncoloured ? &cell.RGB : nullptr);
      FExportDev->BeginTileCopy(st.get());
      RunIntoDrawing(FExportDev, pattern, res, st.get(), [&] { FExportDev->EndTileCopy(st.get()); });
    }
  } catch (...) {
    FExportDev->EndTile(FState);
    throw;
  }
  FExportDev->EndTile(FState);
}
