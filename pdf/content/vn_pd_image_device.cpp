#include "pdf/graphics/vn_graphics_math.h"
#include "pdf/content/vn_pd_image_device.h"

#include <algorithm>
#include <exception>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "pdf/content/limits.h"
#include "pdf/fonts/vn_glyph_resolver.h"
#include "pdf/content/vn_pd_image.h"
#include "pdf/content/vn_pd_path.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/content/vn_shading_paint.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/graphics/vn_pd_color_space.h"

namespace {

// Outlines are asked for at this size and scaled to the text size.
double Unit16(int64_t AValue) { return std::clamp(double(AValue) / 65536.0, 0.0, 1.0); }

cairo_line_cap_t CapOf(int AValue) {
  return AValue == 1 ? CAIRO_LINE_CAP_ROUND : AValue == 2 ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t JoinOf(int AValue) {
  return AValue == 1 ? CAIRO_LINE_JOIN_ROUND : AValue == 2 ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER;
}

// Cairo has an operator for every blend mode of the transparency model.
cairo_operator_t OperatorOf(TvnBlendMode AMode) {
  switch (AMode) {
    case TvnBlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case TvnBlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case TvnBlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case TvnBlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
    case TvnBlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case TvnBlendMode::ColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case TvnBlendMode::ColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case TvnBlendMode::HardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case TvnBlendMode::SoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case TvnBlendMode::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case TvnBlendMode::Exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case TvnBlendMode::Hue: return CAIRO_OPERATOR_HSL_HUE;
    case TvnBlendMode::Saturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case TvnBlendMode::Color: return CAIRO_OPERATOR_HSL_COLOR;
    case TvnBlendMode::Luminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case TvnBlendMode::Normal: break;
  }
  return CAIRO_OPERATOR_OVER;
}

// Anti-aliasing off turns off the smoothing of text only: while it lives,
// the glyph outlines filled, stroked or clipped to on ACr are drawn with
// the text's smoothing, and the context's own (that of shapes, always
// smoothed) comes back after.
class TTextSmoothing {
 public:
  TTextSmoothing(cairo_t* ACr, bool AAntiAlias) : FCr(ACr), FShapes(cairo_get_antialias(ACr)) {
    cairo_set_antialias(FCr, AAntiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  }
  ~TTextSmoothing() { cairo_set_antialias(FCr, FShapes); }
  TTextSmoothing(const TTextSmoothing&) = delete;
  TTextSmoothing& operator=(const TTextSmoothing&) = delete;

 private:
  cairo_t* FCr;
  cairo_antialias_t FShapes;
};

cairo_matrix_t ToCairo(const TvnPDMatrix& AM) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, AM.M11(), AM.M12(), AM.M21(), AM.M22(), AM.Dx(), AM.Dy());
  return m;
}

// The page, drawn over nothing, laid on white paper in place: premultiplied
// c over white is c + 255 - alpha in every channel, exactly.
void LayOnWhite(cairo_surface_t* ASurface) {
  unsigned char* data = cairo_image_surface_get_data(ASurface);
  if (!data || cairo_image_surface_get_format(ASurface) != CAIRO_FORMAT_ARGB32) return;
  const int w = cairo_image_surface_get_width(ASurface), h = cairo_image_surface_get_height(ASurface);
  const size_t stride = size_t(cairo_image_surface_get_stride(ASurface));
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
    for (int x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      if (p == 0) {
        row[x] = 0xFFFFFFFFu;
        continue;
      }
      const uint32_t gap = 255 - (p >> 24);
      if (gap == 0) continue;
      // Saturated, as cairo's compositing is, should a channel exceed its
      // alpha.
      const uint32_t r = std::min<uint32_t>(((p >> 16) & 0xFF) + gap, 255);
      const uint32_t g = std::min<uint32_t>(((p >> 8) & 0xFF) + gap, 255);
      const uint32_t b = std::min<uint32_t>((p & 0xFF) + gap, 255);
      row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(ASurface);
}

}  // namespace

TvnPDImageDevice::TvnPDImageDevice(bool AAllowAntiAlias)
    : FAllowAntiAlias(AAllowAntiAlias), FGlyphResolver(std::make_shared<TvnGlyphResolver>()) {
  FCIDToGIDNeeded = true;
  FUseShadedFill = true;
  FNeedNonText = true;
  FInterpretType3Chars = true;
  FUseDrawChar = true;
  FUseDrawForm = true;
  FUseTillingPatternFill = true;
  FUseGroupPrimitives = true;
  FUpsideDown = true;
  FCurrentDrawingIsSMask = false;
}

TvnPDImageDevice::~TvnPDImageDevice() {
}

void TvnPDImageDevice::StartPage(int AnPage, TvnPDState* AState) {
  FGlyphs.Clear();
  FPendingGlyphs = false;
  FGlyphRun.Clear();
  FPageWidth = std::fabs(AState->PageWidth());
  FPageHeight = std::fabs(AState->PageHeight());
  // Rounded as the component rounds its bitmaps (to the nearest, halves to
  // even), so the page is drawn at the bitmap's size and never rescaled.
  int w = int(std::min(std::nearbyint(FPageWidth), 1e9)), h = int(std::min(std::nearbyint(FPageHeight), 1e9));
  // The page is drawn as a group over nothing and laid on white paper when
  // it ends, so blend modes of the page's objects meet a transparent
  // backdrop, as the usual viewers draw them.
  FCanvas = std::make_unique<TvnCanvas>(std::max(w, 1), std::max(h, 1), true);
  FPathWork = 0;
  FPixelWork = 0;
  FBudgetSpent = false;
}

void TvnPDImageDevice::EndPage() {
  // Glyphs left over by a text operator that failed are dropped.
  FPendingGlyphs = false;
  FGlyphRun.Clear();
  // Nested drawings left open by a failure give the page's canvas back.
  DropNested();
  // Never raises: the page ends once, whatever state its canvas is in; an
  // error met on the way is the page's.
  try {
    UnwindTo(0);
    while (!FSoftMasks.empty()) PopSoftMask();
    if (FCanvas) FCanvas->RestoreAll();
  } catch (const std::exception& e) {
    NoteDrawingError(e.what());
  }
  FGroups.clear();
  FSoftMasks.clear();
  FFillTile.reset();
  FTileDrawnDirect = false;
  FTileDraws.clear();
  FTiles.clear();
  FDirectFills.clear();
  FFillShading = TvnShadingDesc{};
  FStrokeShading = TvnShadingDesc{};
  FPendingMask.reset();
  if (FCanvas) {
    // A context in error keeps the pixels drawn before it failed; a fresh
    // one lays them on the paper.
    if (FCanvas->Failed()) FCanvas->Recover();
    cairo_surface_flush(FCanvas->Surface());
    if (!FTransparantBackground) LayOnWhite(FCanvas->Surface());
  }
  FTextClip.clear();
  FGlyphs.Clear();
  // The device's own resolver knows the fonts of this page only; one handed
  // in by the caller keeps them for the document.
  if (FOwnResolver) FGlyphResolver->Clear();
}

void TvnPDImageDevice::SaveState(TvnPDState* AState) {
  if (FCanvas) FCanvas->Save();
}

void TvnPDImageDevice::RestoreState(TvnPDState* AState) {
  // A soft mask ends when the state that set it is restored.
  while (FCanvas && !FSoftMasks.empty() && FSoftMasks.back().Depth >= FCanvas->Depth()) PopSoftMask();
  if (FCanvas) FCanvas->Restore();
  UpdateAll(AState);
}

void TvnPDImageDevice::ResetDevice(TvnPDState* AState) { UnwindTo(0); }

void TvnPDImageDevice::UpdateBlendMode(TvnPDState* AState) {
  // The operator belongs to the canvas state: q and Q keep it with the rest.
  if (FCanvas) cairo_set_operator(FCanvas->Context(), OperatorOf(AState->BlendMode()));
}

bool TvnPDImageDevice::ApplyCTM(const TvnPDMatrix& ACTM) {
  if (!FCanvas) return false;
  cairo_matrix_t m;
  // y flipped onto the surface: surface y = page height - device y.
  cairo_matrix_init(&m, ACTM.M11(), -ACTM.M12(), ACTM.M21(), -ACTM.M22(), ACTM.Dx(), FPageHeight - ACTM.Dy());
  return FCanvas->SetMatrix(m);
}

void TvnPDImageDevice::BudgetSpent(const std::string& AWhat) {
  FBudgetSpent = true;
  throw ExCanvasError("Page drawing stopped: " + AWhat);
}

bool TvnPDImageDevice::ChargePathWork(bool AStroke, double AExtraSegments) {
  if (FBudgetSpent) BudgetSpent("work budget spent");
  const double segments = double(FPathSegments) + std::max(AExtraSegments, 0.0);
  if (segments > double(kMaxPathSegments)) {
    FPathRefusal = std::to_string(uint64_t(std::min(segments, 1e18))) + " segments (at most " +
                   std::to_string(kMaxPathSegments) + ")";
    return false;
  }
  // Edges crossing a pixel row, per row of the path's height: what the
  // scan converter sorts on every row.
  const double active = FPathEdgeRows / std::max(1.0, FPathBox[3] - FPathBox[1]);
  const double work = segments * double(AStroke ? kStrokeSegmentWork : kFillSegmentWork) +
                      FPathEdgeRows * active * (AStroke ? kStrokeCrossingWork : kFillCrossingWork);
  if (!(work <= double(kMaxPagePathWork - FPathWork))) {
    FPathRefusal = "path work above " + std::to_string(kMaxPagePathWork) + " for the page";
    return false;
  }
  FPathWork += uint64_t(std::max(work, 0.0));
  return true;
}

std::string TvnPDImageDevice::TooLong() const {
  return std::to_string(FPathSegments) + " segments, more than " + std::to_string(kMaxPathSegments) +
         " once flattened";
}

void TvnPDImageDevice::ChargePixels(double AX0, double AY0, double AX1, double AY1) {
  if (FBudgetSpent) BudgetSpent("work budget spent");
  if (!FCanvas) return;
  // Only what the clip lets through is composited: its device box.
  cairo_t* cr = FCanvas->Context();
  cairo_matrix_t keep;
  cairo_get_matrix(cr, &keep);
  cairo_identity_matrix(cr);
  double cx0 = 0, cy0 = 0, cx1 = FCanvas->Width(), cy1 = FCanvas->Height();
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  cairo_set_matrix(cr, &keep);
  const double x0 = std::clamp(std::min(AX0, AX1), cx0, cx1), x1 = std::clamp(std::max(AX0, AX1), cx0, cx1);
  const double y0 = std::clamp(std::min(AY0, AY1), cy0, cy1), y1 = std::clamp(std::max(AY0, AY1), cy0, cy1);
  if (!(x1 > x0) || !(y1 > y0)) return;
  FPixelWork += uint64_t((x1 - x0 + 1) * (y1 - y0 + 1));
  if (FPixelWork > kMaxPagePixelWork) BudgetSpent("pixels composited above " + std::to_string(kMaxPagePixelWork));
}

void TvnPDImageDevice::ChargeCanvasPixels() {
  if (FCanvas) ChargePixels(0, 0, FCanvas->Width(), FCanvas->Height());
}

bool TvnPDImageDevice::AddStatePath(TvnPDState* AState) {
  const TvnPDPath& path = AState->Path();
  // The path is measured before cairo sees it (a path too long is built
  // flattened, or not at all): its segments, the pixel rows its edges
  // cross inside the surface, its device box.
  uint64_t segments = 0;
  for (int s = 0; s < path.GetSubPathCount(); ++s)
    if (const TvnPDSubPath* sp = path.GetSubPath(s)) segments += uint64_t(std::max(sp->NumPoints(), 0)) + 1;
  FPathSegments = segments;
  FPathEdgeRows = 0;
  const cairo_matrix_t m = FCanvas->GetMatrix();
  if (segments > kMaxPathSegments) return AddFlattenedPath(path, m);
  {
    const double w = FCanvas->Width(), h = FCanvas->Height();
    double rows = 0, py = 0;
    double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
    for (int s = 0; s < path.GetSubPathCount(); ++s) {
      const TvnPDSubPath* sp = path.GetSubPath(s);
      if (!sp) continue;
      for (int i = 0; i < sp->PointCount(); ++i) {
        double x = sp->X(i), y = sp->Y(i);
        cairo_matrix_transform_point(&m, &x, &y);
        x = std::isnan(x) ? 0.0 : std::clamp(x, 0.0, w);
        y = std::isnan(y) ? 0.0 : std::clamp(y, 0.0, h);
        if (i > 0) rows += std::fabs(y - py) + 1;
        py = y;
        bx0 = std::min(bx0, x), by0 = std::min(by0, y), bx1 = std::max(bx1, x), by1 = std::max(by1, y);
      }
    }
    FPathBox[0] = bx0, FPathBox[1] = by0, FPathBox[2] = bx1, FPathBox[3] = by1;
    FPathEdgeRows = rows;
  }
  FCanvas->NewPath();
  for (int s = 0; s < path.GetSubPathCount(); ++s) {
    const TvnPDSubPath* sp = path.GetSubPath(s);
    if (!sp) continue;
    FCanvas->MoveTo(sp->X(0), sp->Y(0));
    int i = 0;
    for (int n = 0; n < sp->NumPoints() && i + 1 < sp->PointCount(); ++n) {
      if (sp->Curve(i + 1) && i + 3 < sp->PointCount()) {
        FCanvas->CurveTo(sp->X(i + 1), sp->Y(i + 1), sp->X(i + 2), sp->Y(i + 2), sp->X(i + 3), sp->Y(i + 3));
        i += 3;
      } else {
        FCanvas->LineTo(sp->X(i + 1), sp->Y(i + 1));
        i += 1;
      }
    }
    // Every subpath closed by h is closed, not only the last.
    if (sp->IsClosed()) FCanvas->ClosePath();
  }
  return true;
}

bool TvnPDImageDevice::AddFlattenedPath(const TvnPDPath& APath, const cairo_matrix_t& AMatrix) {
  const double w = FCanvas->Width(), h = FCanvas->Height();
  // Device pixels, clamped into the surface for the measures.
  auto device = [&](const TvnPDSubPath* ASub, int AIndex, double& AX, double& AY) {
    AX = ASub->X(AIndex), AY = ASub->Y(AIndex);
    cairo_matrix_transform_point(&AMatrix, &AX, &AY);
    if (std::isnan(AX)) AX = 0;
    if (std::isnan(AY)) AY = 0;
  };
  // The whole path's box first: a clip left unbuilt becomes that box.
  double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
  for (int s = 0; s < APath.GetSubPathCount(); ++s) {
    const TvnPDSubPath* sp = APath.GetSubPath(s);
    for (int i = 0; sp && i < sp->PointCount(); ++i) {
      double x, y;
      device(sp, i, x, y);
      x = std::clamp(x, 0.0, w), y = std::clamp(y, 0.0, h);
      bx0 = std::min(bx0, x), by0 = std::min(by0, y), bx1 = std::max(bx1, x), by1 = std::max(by1, y);
    }
  }
  FPathBox[0] = bx0, FPathBox[1] = by0, FPathBox[2] = bx1, FPathBox[3] = by1;
  // Points within the tolerance of the last point kept are dropped (a
  // curve whose control and end points all are, too); the last point of
  // each subpath is always kept.
  const double tol2 = kPathFlattenTolerance * kPathFlattenTolerance;
  cairo_t* cr = FCanvas->Context();
  FCanvas->NewPath();
  cairo_identity_matrix(cr);
  uint64_t kept = 0;
  double rows = 0;
  bool fits = true;
  for (int s = 0; s < APath.GetSubPathCount() && fits; ++s) {
    const TvnPDSubPath* sp = APath.GetSubPath(s);
    if (!sp || sp->PointCount() < 1) continue;
    double lx, ly;
    device(sp, 0, lx, ly);
    FCanvas->MoveTo(lx, ly);
    ++kept;
    double px = lx, py = ly;  // the last point met
    bool pending = false;     // it was dropped
    auto keep = [&](double AX, double AY) {
      rows += std::fabs(std::clamp(AY, 0.0, h) - std::clamp(ly, 0.0, h)) + 1;
      lx = AX, ly = AY;
      ++kept;
    };
    auto near = [&](double AX, double AY) { return (AX - lx) * (AX - lx) + (AY - ly) * (AY - ly) < tol2; };
    int i = 0;
    for (int n = 0; n < sp->NumPoints() && i + 1 < sp->PointCount() && fits; ++n) {
      if (sp->Curve(i + 1) && i + 3 < sp->PointCount()) {
        double x1, y1, x2, y2, x3, y3;
        device(sp, i + 1, x1, y1), device(sp, i + 2, x2, y2), device(sp, i + 3, x3, y3);
        i += 3;
        px = x3, py = y3;
        pending = near(x1, y1) && near(x2, y2) && near(x3, y3);
        if (pending) continue;
        FCanvas->CurveTo(x1, y1, x2, y2, x3, y3);
        keep(x3, y3);
      } else {
        device(sp, i + 1, px, py);
        i += 1;
        pending = near(px, py);
        if (pending) continue;
        FCanvas->LineTo(px, py);
        keep(px, py);
      }
      fits = kept <= kMaxPathSegments;
    }
    if (pending) {
      FCanvas->LineTo(px, py);
      keep(px, py);
    }
    if (sp->IsClosed()) FCanvas->ClosePath();
    fits = fits && kept <= kMaxPathSegments;
  }
  cairo_set_matrix(cr, &AMatrix);
  if (!fits) {
    FCanvas->NewPath();
    return false;
  }
  FPathSegments = kept;
  FPathEdgeRows = rows;
  return true;
}

void TvnPDImageDevice::SetFillSource(TvnPDState* AState) {
  TvnRGB rgb;
  AState->GetFillRGB(rgb);
  FCanvas->SetSourceRGBA(Unit16(rgb.R), Unit16(rgb.G), Unit16(rgb.B), std::clamp(AState->FillOpacity(), 0.0, 1.0));
}

void TvnPDImageDevice::SetStrokeSource(TvnPDState* AState) {
  TvnRGB rgb;
  AState->GetStrokeRGB(rgb);
  FCanvas->SetSourceRGBA(Unit16(rgb.R), Unit16(rgb.G), Unit16(rgb.B),
                         std::clamp(AState->StrokeOpacity(), 0.0, 1.0));
}

void TvnPDImageDevice::StrokeCurrent(TvnPDState* AState) {
  TvnDashArray dash;
  int len = 0;
  double phase = 0;
  AState->GetLineDash(dash, len, phase);
  std::vector<double> d;
  for (int i = 0; i < len && i < int(dash.size()); ++i) d.push_back(dash[size_t(i)]);
  FCanvas->Stroke(AState->LineWidth(), CapOf(AState->LineCap()), JoinOf(AState->LineJoin()), AState->MiterLimit(), d,
                  phase, true);
}

bool TvnPDImageDevice::FillWithShading(TvnPDState* AState, bool AEvenOdd) {
  if (!AState->FillIsShading()) return false;
  const TvnShadingDesc& sh = FFillShading;
  // A kind we do not paint draws nothing, but is handled.
  if (!SetShadingSource(AState, sh)) return true;
  if (!sh.HasBBox) {
    FCanvas->Fill(AEvenOdd, true);
    return true;
  }
  const double x0 = sh.BBox[0], y0 = sh.BBox[1], x1 = sh.BBox[2], y1 = sh.BBox[3];
  // The shading's BBox clips it, in pattern space: the path is kept aside
  // while the box becomes the clip.
  cairo_t* cr = FCanvas->Context();
  TvnCairoPath path(cairo_copy_path(cr));
  const cairo_matrix_t keep = FCanvas->GetMatrix();
  FCanvas->Save();
  try {
    if (ApplyCTM(ShadingSpace(AState, sh))) {
      FCanvas->NewPath();
      FCanvas->Rectangle(x0, y0, x1 - x0, y1 - y0);
      FCanvas->Clip(false);
    }
    FCanvas->SetMatrix(keep);
    FCanvas->NewPath();
    if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path.get());
    FCanvas->Fill(AEvenOdd, true);
  } catch (...) {
    FCanvas->Restore();
    throw;
  }
  FCanvas->Restore();
  FCanvas->NewPath();
  if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path.get());
  return true;
}

TvnPDMatrix TvnPDImageDevice::ShadingSpace(TvnPDState* AState, const TvnShadingDesc& AShading) {
  return *AState->PatternSpace().PreMultiply(AShading.Matrix);
}

bool TvnPDImageDevice::SetShadingSource(TvnPDState* AState, const TvnShadingDesc& AShading) {
  TvnPDMatrix m = ShadingSpace(AState, AShading);
  cairo_matrix_t keep = FCanvas->GetMatrix();
  bool set = false;
  if (ApplyCTM(m)) {
    // The pattern's matrix maps device pixels back to shading space; the
    // source is set under the identity matrix, so it stays in device
    // pixels whatever matrix paints through it (a path already built, or
    // a stroke in user space).
    cairo_matrix_t toDevice = FCanvas->GetMatrix();
    if (TvnCairoPattern g{MakeShadingPaint(AShading, toDevice)}) {
      cairo_matrix_t inv = toDevice;
      cairo_matrix_invert(&inv);
      cairo_pattern_set_matrix(g.get(), &inv);
      cairo_identity_matrix(FCanvas->Context());
      FCanvas->SetSource(g.get());
      set = true;
    }
  }
  FCanvas->SetMatrix(keep);
  return set;
}

void TvnPDImageDevice::SetShadingPaint(TvnPDState* AState, bool AStroke, const TvnShadingDesc* AShading) {
  (AStroke ? FStrokeShading : FFillShading) = AShading ? *AShading : TvnShadingDesc{};
}

bool TvnPDImageDevice::SetPatternFillSource(TvnPDState* AState) {
  if (!AState->FillPattern() || !AState->FillColorSpace() || AState->FillColorSpace()->GetMode() != csPattern)
    return false;
  if (AState->FillIsShading()) {
    if (!SetShadingSource(AState, FFillShading)) FCanvas->SetSourceRGBA(0, 0, 0, 0);
    return true;
  }
  // A tiling pattern: the tile made ready for this painting.
  if (!FFillTile) {
    FCanvas->SetSourceRGBA(0, 0, 0, 0);
    return true;
  }
  cairo_matrix_t keep = FCanvas->GetMatrix();
  cairo_identity_matrix(FCanvas->Context());
  FCanvas->SetSource(FFillTile.get());
  FCanvas->SetMatrix(keep);
  return true;
}

void TvnPDImageDevice::PaintPath(TvnPDState* AState, bool AFill, bool AEvenOdd, bool AStroke) {
  if (!FCanvas || !ApplyCTM(AState->CTM())) return;
  if (!AddStatePath(AState)) {
    // Too long even flattened: this path alone is left out.
    NoteDrawingError("Path left out: " + TooLong());
    FTileDrawnDirect = false;
    return;
  }
  // The fill and the stroke are charged apart: either may be left out
  // while the other is drawn.
  const bool fill = AFill && ChargePathWork(false, 0);
  if (AFill && !fill) NoteDrawingError("Path fill left out: " + FPathRefusal);
  bool stroke = false;
  // A stroke covers its path's box grown by the line width; a dashed one
  // has a segment per dash.
  double grow = 1;
  if (AStroke) {
    const cairo_matrix_t m = FCanvas->GetMatrix();
    const double scale = std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
    const double lw = std::fabs(AState->LineWidth());
    grow += std::isfinite(lw) ? lw * scale : 0.0;
    TvnDashArray dash;
    int len = 0;
    double phase = 0, period = 0;
    AState->GetLineDash(dash, len, phase);
    for (int i = 0; i < len && i < int(dash.size()); ++i)
      period += std::isfinite(dash[size_t(i)]) ? std::fabs(dash[size_t(i)]) : 0.0;
    double dashes = 0;
    if (period * scale > 0)
      dashes = (std::fabs(FPathBox[2] - FPathBox[0]) + std::fabs(FPathBox[3] - FPathBox[1]) + FPathEdgeRows) /
               (period * scale) * std::max(len, 1);
    stroke = ChargePathWork(true, dashes);
    if (!stroke) NoteDrawingError("Path stroke left out: " + FPathRefusal);
  }
  for (int t = int(fill) + int(stroke); t > 0; --t)
    ChargePixels(FPathBox[0] - grow, FPathBox[1] - grow, FPathBox[2] + grow, FPathBox[3] + grow);
  if (fill) {
    if (!FillWithShading(AState, AEvenOdd)) {
      if (!AState->FillIsTiling()) {
        SetFillSource(AState);
        FCanvas->Fill(AEvenOdd, true);
      } else {
        FillWithTiling(AState, AEvenOdd);
      }
    }
  }
  FTileDrawnDirect = false;
  if (stroke) {
    if (!SetShadingStrokeSource(AState)) SetStrokeSource(AState);
    StrokeCurrent(AState);
  }
  FCanvas->NewPath();
}

bool TvnPDImageDevice::SetShadingStrokeSource(TvnPDState* AState) {
  if (!AState->StrokeIsShading()) return false;
  return SetShadingSource(AState, FStrokeShading);
}

void TvnPDImageDevice::Stroke(TvnPDState* AState) { PaintPath(AState, false, false, true); }
void TvnPDImageDevice::Fill(TvnPDState* AState) { PaintPath(AState, true, false, false); }
void TvnPDImageDevice::EvenOddFill(TvnPDState* AState) { PaintPath(AState, true, true, false); }

void TvnPDImageDevice::ClipPath(TvnPDState* AState, bool AEvenOdd) {
  if (!FCanvas) return;
  if (!ApplyCTM(AState->CTM())) {
    FCanvas->ClipNothing();
    return;
  }
  const bool built = AddStatePath(AState);
  if (built && ChargePathWork(false, 0)) {
    FCanvas->Clip(AEvenOdd);
    return;
  }
  // A clip too long or too costly to build clips to its box instead.
  NoteDrawingError("Clip path taken as its box: " + (built ? FPathRefusal : TooLong()));
  const cairo_matrix_t keep = FCanvas->GetMatrix();
  cairo_identity_matrix(FCanvas->Context());
  FCanvas->NewPath();
  if (FPathBox[2] >= FPathBox[0] && FPathBox[3] >= FPathBox[1])
    FCanvas->Rectangle(FPathBox[0], FPathBox[1], FPathBox[2] - FPathBox[0], FPathBox[3] - FPathBox[1]);
  FCanvas->Clip(false);
  FCanvas->SetMatrix(keep);
}

void TvnPDImageDevice::Clip(TvnPDState* AState) { ClipPath(AState, false); }

void TvnPDImageDevice::EvenOddClip(TvnPDState* AState) { ClipPath(AState, true); }

void TvnPDImageDevice::PaintShading(TvnPDState* AState, const TvnShadingDesc& AShading) {
  if (!FCanvas || !ApplyCTM(AState->CTM())) return;
  TvnCairoPattern g(MakeShadingPaint(AShading, FCanvas->GetMatrix()));
  if (!g) return;
  FCanvas->Save();
  try {
    ChargeCanvasPixels();
    // The shading's BBox clips it, in the shading's (user) space.
    if (AShading.HasBBox) {
      const double* b = AShading.BBox;
      FCanvas->NewPath();
      FCanvas->Rectangle(b[0], b[1], b[2] - b[0], b[3] - b[1]);
      FCanvas->Clip(false);
    }
    FCanvas->SetSource(g.get());
    FCanvas->Paint(std::clamp(AState->FillOpacity(), 0.0, 1.0));
  } catch (...) {
    FCanvas->Restore();
    throw;
  }
  FCanvas->Restore();
}

// ---------------------------------------------------------------------------
// Text

void TvnPDImageDevice::SetGlyphResolver(std::shared_ptr<TvnGlyphResolver> AResolver) {
  if (FGlyphResolver != AResolver) FGlyphs.Clear();
  FOwnResolver = !AResolver;
  FGlyphResolver = AResolver ? std::move(AResolver) : std::make_shared<TvnGlyphResolver>();
}

void TvnPDImageDevice::UpdateFont(TvnPDState* AState) {
  // The font's program is chosen once, when the font is first used.
  if (TvnPDFont* font = AState->Font()) FGlyphResolver->ProgramFor(font);
}

void TvnPDImageDevice::DrawChar(TvnPDState* AState, double AX, double AY, double ADx, double ADy, int ACode,
                                const std::string& ACharName) {
  int mode = int(AState->Render());
  if (mode == 3 || !FCanvas) return;
  TvnPDFont* font = AState->Font();
  if (!font) return;
  TvnResolvedGlyph resolved = FGlyphResolver->Resolve(font, ACode, ACharName);
  if (!resolved.Outline) return;
  const cairo_path_t* glyph = FGlyphs.ForOutline(std::move(resolved.Outline));
  if (!glyph) return;
  // Text space -> user space -> device.
  if (!ApplyCTM(AState->CTM())) return;
  double fs = AState->FontSize() / TvnGlyphResolver::kGlyphSize;
  double th = AState->HorizScaling();
  const TvnPDMatrix& tm = AState->TextMatrix();
  // Glyph units (y downwards) -> user space: scale, place at (X, Y + rise)
  // in text space, then the text matrix.
  cairo_matrix_t g2t, t2u, g2u;
  cairo_matrix_init(&g2t, fs * th, 0, 0, -fs, AX, AY + AState->Rise());
  t2u = ToCairo(tm);
  cairo_matrix_multiply(&g2u, &g2t, &t2u);
  if (mode == 0) {
    // Plain filled text: the glyph's cached coverage joins the string's
    // run; a glyph too large for a mask joins the string's path instead
    // (points go to device space at once, so the matrix of the next glyph
    // does not matter).
    cairo_matrix_t g2d, u2d = FCanvas->GetMatrix();
    cairo_matrix_multiply(&g2d, &g2u, &u2d);
    int ox = 0, oy = 0;
    if (auto mask = FGlyphs.Mask(glyph, g2d, FAllowAntiAlias, ox, oy)) {
      const int x = ox + mask->Left, y = oy + mask->Top;
      FGlyphRun.Add(std::move(mask), x, y);
      return;
    }
    if (!FPendingGlyphs) FCanvas->NewPath();
    TvnGlyphPathCache::AppendPath(*FCanvas, glyph, g2u);
    FPendingGlyphs = true;
    return;
  }
  FillPendingGlyphs(AState);
  FCanvas->NewPath();
  TvnGlyphPathCache::AppendPath(*FCanvas, glyph, g2u);
  bool fill = mode == 0 || mode == 2 || mode == 4 || mode == 6;
  bool stroke = mode == 1 || mode == 2 || mode == 5 || mode == 6;
  TTextSmoothing smoothing(FCanvas->Context(), FAllowAntiAlias);
  if (fill) {
    if (!SetPatternFillSource(AState)) SetFillSource(AState);
    FCanvas->Fill(true, true);
  }
  if (stroke) {
    // Stroked text uses the user-space line width, and a shading pattern
    // as stroke colour shows through the stroke as it does on paths.
    if (!SetShadingStrokeSource(AState)) SetStrokeSource(AState);
    StrokeCurrent(AState);
  }
  if (mode >= 4) {
    cairo_matrix_t keep = FCanvas->GetMatrix();
    cairo_identity_matrix(FCanvas->Context());
    TvnCairoPath dev(cairo_copy_path(FCanvas->Context()));
    cairo_set_matrix(FCanvas->Context(), &keep);
    if (dev->status == CAIRO_STATUS_SUCCESS && FTextClip.size() < 100000) FTextClip.push_back(std::move(dev));
  }
  FCanvas->NewPath();
}

void TvnPDImageDevice::FillPendingGlyphs(TvnPDState* AState) {
  bool paths = FPendingGlyphs;
  FPendingGlyphs = false;
  if (!FCanvas) {
    FGlyphRun.Clear();
    return;
  }
  if (!paths && FGlyphRun.Empty()) return;
  // Text filled with a pattern shows the pattern through its glyphs.
  if (!SetPatternFillSource(AState)) SetFillSource(AState);
  if (paths) {
    // Glyph outlines fill by the non-zero rule, so glyphs that overlap
    // their neighbours (kerned pairs, accents) stay solid.
    TTextSmoothing smoothing(FCanvas->Context(), FAllowAntiAlias);
    FCanvas->Fill(false);
    FCanvas->NewPath();
  }
  if (!FGlyphRun.Empty()) {
    FGlyphRun.Paint(FCanvas->Context(), FCanvas->Width(), FCanvas->Height());
    FCanvas->Check("text");
  }
}

void TvnPDImageDevice::BeginStringOp(TvnPDState* AState) { FillPendingGlyphs(AState); }

void TvnPDImageDevice::EndStringOp(TvnPDState* AState) { FillPendingGlyphs(AState); }

void TvnPDImageDevice::EndTextObject(TvnPDState* AState) {
  FillPendingGlyphs(AState);
  if (FTextClip.empty() || !FCanvas) return;
  // Text render modes 4 to 7: the glyphs of the text object become the clip.
  cairo_t* cr = FCanvas->Context();
  cairo_matrix_t keep = FCanvas->GetMatrix();
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  for (const TvnCairoPath& p : FTextClip) cairo_append_path(cr, p.get());
  FTextClip.clear();
  cairo_set_matrix(cr, &keep);
  TTextSmoothing smoothing(cr, FAllowAntiAlias);
  FCanvas->Clip(false);
}

// ---------------------------------------------------------------------------
// Images

void TvnPDImageDevice::DrawImage(TvnPDState* AState, TvnPDImage* AImage) {
  if (!FCanvas || !AImage || !ApplyCTM(AState->CTM())) return;
  cairo_matrix_t m = FCanvas->GetMatrix();
  {
    // The image covers the unit square's device box.
    double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
    for (auto [px, py] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) {
      cairo_matrix_transform_point(&m, &px, &py);
      bx0 = std::min(bx0, px), by0 = std::min(by0, py), bx1 = std::max(bx1, px), by1 = std::max(by1, py);
    }
    ChargePixels(bx0, by0, bx1, by1);
  }
  // The device size of the unit square bounds the decoded size.
  double dw = std::hypot(m.xx, m.yx), dh = std::hypot(m.xy, m.yy);
  int maxW = int(std::clamp(std::ceil(dw) + 2, 1.0, 32768.0));
  int maxH = int(std::clamp(std::ceil(dh) + 2, 1.0, 32768.0));
  AImage->SetState(AState);
  cairo_surface_t* s = nullptr;
  try {
    s = AImage->DecodeToSurface(maxW, maxH);
  } catch (const std::exception& e) {
    // An image the decoders cannot read draws nothing; the state is as it
    // was and the page goes on, drawn with an error.
    NoteImageError(e.what());
    return;
  }
  if (!s || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    if (s) cairo_surface_destroy(s);
    NoteImageError("no surface");
    return;
  }
  int ow = cairo_image_surface_get_width(s), oh = cairo_image_surface_get_height(s);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
  cairo_surface_destroy(s);
  cairo_matrix_t pm;
  // Unit square (y up) -> surface pixels (first row at the top).
  cairo_matrix_init(&pm, ow, 0, 0, -oh, 0, oh);
  cairo_pattern_set_matrix(p, &pm);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  // Strongly enlarged images keep their pixels crisp, as the usual viewers
  // draw them; others are filtered.
  cairo_pattern_set_filter(p, (dw > 4.0 * ow && dh > 4.0 * oh) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  FCanvas->Save();
  try {
    FCanvas->NewPath();
    FCanvas->Rectangle(0, 0, 1, 1);
    FCanvas->Clip(false);
    if (AImage->GetImageMask() && SetPatternFillSource(AState)) {
      // A stencil mask filled with a pattern: the pattern shows through
      // the mask's coverage.
      cairo_mask(FCanvas->Context(), p);
      FCanvas->Check("image mask");
    } else {
      FCanvas->SetSource(p);
      FCanvas->Paint(std::clamp(AState->FillOpacity(), 0.0, 1.0));
    }
  } catch (...) {
    FCanvas->Restore();
    cairo_pattern_destroy(p);
    throw;
  }
  FCanvas->Restore();
  cairo_pattern_destroy(p);
}

// ---------------------------------------------------------------------------
// Soft masks

cairo_surface_t* TvnPDImageDevice::MaskOf(cairo_surface_t* ASurface, const TvnSoftMaskParams& AParams,
                                          const cairo_rectangle_int_t& ARegion) {
  cairo_surface_flush(ASurface);
  int w = cairo_image_surface_get_width(ASurface), h = cairo_image_surface_get_height(ASurface);
  cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  if (cairo_surface_status(a8) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(a8);
    throw ExCanvasError("Soft mask surface could not be made");
  }
  const uint8_t* src = cairo_image_surface_get_data(ASurface);
  int ss = cairo_image_surface_get_stride(ASurface);
  uint8_t* dst = cairo_image_surface_get_data(a8);
  int ds = cairo_image_surface_get_stride(a8);
  const double bl = 255 * (0.2126 * AParams.Backdrop[0] + 0.7152 * AParams.Backdrop[1] + 0.0722 * AParams.Backdrop[2]);
  const uint8_t outside = uint8_t(std::clamp(std::lround(bl), 0L, 255L));
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(src + size_t(y) * ss);
    for (int x = 0; x < w; ++x) {
      uint32_t p = row[x];
      uint8_t v;
      if (y < ARegion.y || y >= ARegion.y + ARegion.height || x < ARegion.x || x >= ARegion.x + ARegion.width) {
        // Outside the mask group's box the mask is the backdrop: its
        // luminosity, black without /BC (which hides the drawing), taken
        // without the transfer function as the reference renderers do; an
        // alpha mask is empty there.
        dst[size_t(y) * ds + x] = AParams.Alpha ? 0 : outside;
        continue;
      }
      if (AParams.Alpha) {
        v = uint8_t(p >> 24);
      } else {
        // Drawn over an opaque backdrop, the premultiplied colour is the
        // colour seen.
        double l = 0.2126 * ((p >> 16) & 0xFF) + 0.7152 * ((p >> 8) & 0xFF) + 0.0722 * (p & 0xFF);
        v = uint8_t(std::clamp(std::lround(l), 0L, 255L));
      }
      dst[size_t(y) * ds + x] = AParams.HasTransfer ? AParams.Transfer[v] : v;
    }
  }
  cairo_surface_mark_dirty(a8);
  return a8;
}

void TvnPDImageDevice::SetPendingSoftMask(cairo_surface_t* ASurface, const TvnSoftMaskParams& AParams,
                                          const cairo_rectangle_int_t* ARegion) {
  FPendingMask.reset(ASurface);
  FPendingMaskParams = AParams;
  FPendingMaskRegion = ARegion ? *ARegion
                               : cairo_rectangle_int_t{0, 0, cairo_image_surface_get_width(ASurface),
                                                       cairo_image_surface_get_height(ASurface)};
}

void TvnPDImageDevice::UpdateExGStateforGroup(TvnPDState* AState) {
  if (!FCanvas || !FPendingMask) return;
  TvnCairoSurface mask(MaskOf(FPendingMask.get(), FPendingMaskParams, FPendingMaskRegion));
  FPendingMask.reset();
  FCanvas->PushGroup();
  FSoftMasks.push_back({std::move(mask), FCanvas->Depth()});
}

void TvnPDImageDevice::PopSoftMask() {
  // The mask goes however the group ends.
  TSoftMask m = std::move(FSoftMasks.back());
  FSoftMasks.pop_back();
  cairo_pattern_t* group = FCanvas ? FCanvas->PopGroup() : nullptr;
  if (group && !FBudgetSpent) {
    // Counted, never raised here: ending a mask is part of unwinding.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_t* cr = FCanvas->Context();
    cairo_matrix_t keep;
    cairo_get_matrix(cr, &keep);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_set_matrix(cr, &keep);
    if (x1 > x0 && y1 > y0) FPixelWork += uint64_t((x1 - x0) * (y1 - y0));
  }
  if (group) {
    cairo_t* cr = FCanvas->Context();
    cairo_matrix_t keep = FCanvas->GetMatrix();
    cairo_identity_matrix(cr);
    cairo_set_source(cr, group);
    cairo_mask_surface(cr, m.Mask.get(), 0, 0);
    cairo_set_matrix(cr, &keep);
    cairo_pattern_destroy(group);
  }
  m.Mask.reset();
  if (FCanvas) FCanvas->Check("soft mask");
}

void TvnPDImageDevice::EndExGState(TvnPDState* AState) {
  if (FCanvas && !FSoftMasks.empty() && FSoftMasks.back().Depth == FCanvas->Depth()) PopSoftMask();
}

// ---------------------------------------------------------------------------
// Forms, soft-mask groups and tiling cells

TvnPDImageDevice::TNested& TvnPDImageDevice::EnterNested(bool ATile, std::unique_ptr<TvnCanvas> ACanvas,
                                                          double AHeight) {
  TNested& n = FNested.emplace_back();
  n.Tile = ATile;
  n.Canvas = std::move(FCanvas);
  n.PageHeight = FPageHeight;
  n.SoftMasks.swap(FSoftMasks);
  FCanvas = std::move(ACanvas);
  FPageHeight = AHeight;
  return n;
}

bool TvnPDImageDevice::LeaveNested(bool ATile, TvnCairoSurface& ASurface, TNested& ARecord) {
  if (FNested.empty() || FNested.back().Tile != ATile) return false;
  // Whatever the nested drawing left open ends with it; the outer canvas
  // comes back even when that fails.
  std::exception_ptr failed;
  try {
    UnwindTo(0);
  } catch (...) {
    failed = std::current_exception();
  }
  if (FCanvas) ASurface.reset(cairo_surface_reference(FCanvas->Surface()));
  ARecord = std::move(FNested.back());
  FNested.pop_back();
  FCanvas = std::move(ARecord.Canvas);
  FPageHeight = ARecord.PageHeight;
  FSoftMasks.swap(ARecord.SoftMasks);
  if (failed) std::rethrow_exception(failed);
  return true;
}

void TvnPDImageDevice::DropNested() {
  while (!FNested.empty()) {
    TNested& n = FNested.back();
    FCanvas = std::move(n.Canvas);
    FPageHeight = n.PageHeight;
    FSoftMasks.swap(n.SoftMasks);
    FNested.pop_back();
  }
}

bool TvnPDImageDevice::BeginGroup(TvnPDState* AState, const TvnGroupParams& AGroup) {
  // Recorded first, so that EndGroup unwinds whatever happens next.
  FGroups.push_back({-1, -1, 1.0});
  if (!FCanvas) return false;
  TGroup& g = FGroups.back();
  g.Depth = FCanvas->Depth();
  FCanvas->Save();
  if (AGroup.HasBBox && ApplyCTM(AState->CTM())) {
    const TvnDeviceBox& b = AGroup.BBox;
    FCanvas->NewPath();
    FCanvas->Rectangle(b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
    FCanvas->Clip(false);
  }
  const double alpha = std::clamp(AGroup.Alpha, 0.0, 1.0);
  if (!AGroup.Transparency || !(alpha < 1.0 || AGroup.Blend != TvnBlendMode::Normal)) return false;
  // Drawn offscreen in the normal mode (the canvas keeps the operator of
  // the state outside the group) and laid down as a whole.
  FCanvas->PushGroup();
  cairo_set_operator(FCanvas->Context(), CAIRO_OPERATOR_OVER);
  FGroups.back().GroupAt = FCanvas->Depth();
  FGroups.back().Alpha = alpha;
  return true;
}

void TvnPDImageDevice::EndGroup(TvnPDState* AState, bool AComplete) {
  if (FGroups.empty()) return;
  const TGroup g = FGroups.back();
  FGroups.pop_back();
  if (!FCanvas || g.Depth < 0) return;
  if (AComplete && g.GroupAt > 0) LayDownGroup(g.GroupAt, g.Alpha);
  UnwindTo(g.Depth);
}

void TvnPDImageDevice::LayDownGroup(int AGroupAt, double AAlpha) {
  UnwindTo(AGroupAt);
  ChargeCanvasPixels();
  if (cairo_pattern_t* p = FCanvas->PopGroup()) {
    cairo_matrix_t keep = FCanvas->GetMatrix();
    cairo_identity_matrix(FCanvas->Context());
    cairo_set_source(FCanvas->Context(), p);
    FCanvas->Paint(AAlpha);
    cairo_set_matrix(FCanvas->Context(), &keep);
    cairo_pattern_destroy(p);
  }
}

void TvnPDImageDevice::BeginSoftMask(TvnPDState* AState, const TvnSoftMaskGroup& AMask) {
  // Without a page nothing is drawn, but the drawing still opens so that
  // EndSoftMask finds it.
  auto mask = std::make_unique<TvnCanvas>(FCanvas ? FCanvas->Width() : 1, FCanvas ? FCanvas->Height() : 1, true);
  const TvnSoftMaskParams& params = AMask.Params;
  if (!params.Alpha) {
    mask->SetSourceRGBA(params.Backdrop[0], params.Backdrop[1], params.Backdrop[2], 1);
    mask->Paint();
  }
  const bool page = FCanvas != nullptr;
  TNested& n = EnterNested(false, std::move(mask), FPageHeight);
  n.Params = params;
  if (!page) return;
  n.Region = {0, 0, FCanvas->Width(), FCanvas->Height()};
  if (AMask.HasBBox && ApplyCTM(AState->CTM())) {
    const TvnDeviceBox& b = AMask.BBox;
    FCanvas->Rectangle(b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
    // The box in surface pixels, rounded outwards.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (auto [px, py] : {std::pair{b.Left, b.Top}, {b.Right, b.Top}, {b.Left, b.Bottom}, {b.Right, b.Bottom}}) {
      cairo_user_to_device(FCanvas->Context(), &px, &py);
      x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
    }
    const double w = FCanvas->Width(), h = FCanvas->Height();
    const int ix0 = int(std::clamp(std::floor(x0), 0.0, w)), iy0 = int(std::clamp(std::floor(y0), 0.0, h));
    const int ix1 = int(std::clamp(std::ceil(x1), 0.0, w)), iy1 = int(std::clamp(std::ceil(y1), 0.0, h));
    n.Region = {ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0)};
    FCanvas->Clip(false);
  }
}

void TvnPDImageDevice::EndSoftMask(TvnPDState* AState) {
  TvnCairoSurface surface;
  TNested n;
  if (!LeaveNested(false, surface, n) || !FCanvas || !surface) return;
  SetPendingSoftMask(surface.release(), n.Params, &n.Region);
}

bool TvnPDImageDevice::BeginTile(TvnPDState* AState, const TvnTileCell& ACell, std::vector<TvnPDMatrix>& ACellCTMs) {
  FFillTile.reset();
  FTileDrawnDirect = false;
  if (!FCanvas || !ACell.HasBBox) return false;
  const double xs = std::fabs(ACell.XStep), ys = std::fabs(ACell.YStep);
  if (!(xs > 0) || !(ys > 0) || !std::isfinite(xs) || !std::isfinite(ys)) return false;
  // Pattern space -> device (y up): the pattern matrix on the pattern
  // space of the content that paints with it.
  const TvnPDMatrix pm = *AState->PatternSpace().PreMultiply(ACell.Matrix);
  const double sx = std::hypot(pm.M11(), pm.M12()), sy = std::hypot(pm.M21(), pm.M22());
  if (!(sx > 0) || !(sy > 0) || !std::isfinite(sx * xs) || !std::isfinite(sy * ys)) return false;
  const bool capped = xs * sx > kMaxTileSide || ys * sy > kMaxTileSide;
  // The tile: one step a side at the page's resolution, within the cap.
  const int w = std::max(1, int(std::lround(std::clamp(xs * sx, 1.0, double(kMaxTileSide)))));
  const int h = std::max(1, int(std::lround(std::clamp(ys * sy, 1.0, double(kMaxTileSide)))));
  const bool uncoloured = ACell.PaintType == 2;
  const TTileKey key{ACell.Id, uncoloured ? ACell.RGB[0] : -1, uncoloured ? ACell.RGB[1] : -1,
                     uncoloured ? ACell.RGB[2] : -1, w, h};
  auto it = FTiles.find(key);
  // A cell too large for a tile, or one much larger than the area filled
  // (a few fills a page, before a tile is drawn), goes straight into the
  // path.
  const bool direct = capped || (it == FTiles.end() && FDirectFills[key] < kMaxDirectFillsPerCell);
  if (ACell.PathFill && direct && BeginDirectTile(AState, ACell, pm, capped, xs * sx * ys * sy, ACellCTMs)) {
    if (!capped) ++FDirectFills[key];
    return !ACellCTMs.empty();
  }
  if (it != FTiles.end()) {
    if (it->second.Surface) FFillTile = TileSource(it->second, pm);
    return false;
  }
  // No surface until drawn: a cell that fills with itself finds nothing.
  FTiles[key];
  BeginTileCanvas(ACell, pm, w, h, ACellCTMs);
  FNested.back().Key = key;
  return true;
}

void TvnPDImageDevice::BeginTileCanvas(const TvnTileCell& ACell, const TvnPDMatrix& APatternSpace, int AWidth,
                                       int AHeight, std::vector<TvnPDMatrix>& ACellCTMs) {
  const double xs = std::fabs(ACell.XStep), ys = std::fabs(ACell.YStep);
  const double bx0 = std::min(ACell.BBox.Left, ACell.BBox.Right), by0 = std::min(ACell.BBox.Top, ACell.BBox.Bottom);
  const double bw = std::fabs(ACell.BBox.Right - ACell.BBox.Left), bh = std::fabs(ACell.BBox.Bottom - ACell.BBox.Top);
  const double kx = AWidth / xs, ky = AHeight / ys;
  // The tile is one step from the BBox's corner; a cell wider than the
  // step reaches into the next tiles, so what its copies from the steps
  // before draw there wraps into this one.
  const auto wrap = [](double ASize, double AStep) {
    return int(std::clamp(std::floor(-ASize / AStep) + 1, -double(kMaxTileWrapSteps), 0.0));
  };
  for (int j = wrap(bh, ys); j <= 0; ++j)
    for (int i = wrap(bw, xs); i <= 0; ++i)
      ACellCTMs.emplace_back(kx, 0, 0, ky, (i * xs - bx0) * kx, (j * ys - by0) * ky);
  // The cell, transparent at first, in its own device space.
  TNested& n = EnterNested(true, std::make_unique<TvnCanvas>(AWidth, AHeight, true), double(AHeight));
  n.PatternSpace = APatternSpace;
  n.Geometry = {kx, ky, bx0, by0, ys};
  TTileDraw& t = FTileDraws.emplace_back();
  t.BBox = ACell.BBox;
  t.Depth = FCanvas->Depth();
}

bool TvnPDImageDevice::BeginDirectTile(TvnPDState* AState, const TvnTileCell& ACell, const TvnPDMatrix& APatternSpace,
                                       bool ACapped, double ACellPixels, std::vector<TvnPDMatrix>& ACellCTMs) {
  if (!ApplyCTM(AState->CTM()) || !AddStatePath(AState)) return false;
  // The area filled: the path's box inside the clip, in surface pixels.
  cairo_t* cr = FCanvas->Context();
  const cairo_matrix_t keep = FCanvas->GetMatrix();
  cairo_identity_matrix(cr);
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  cairo_set_matrix(cr, &keep);
  const double ax0 = std::max(FPathBox[0], cx0), ay0 = std::max(FPathBox[1], cy0);
  const double ax1 = std::min(FPathBox[2], cx1), ay1 = std::min(FPathBox[3], cy1);
  const double area = std::max(ax1 - ax0, 0.0) * std::max(ay1 - ay0, 0.0);
  if (!ACapped && !(ACellPixels >= kMinDirectCellPixels && ACellPixels > 4 * area)) return false;
  // The cells that meet the area: its corners in pattern space.
  const TvnPDMatrix& pm = APatternSpace;
  const double det = pm.M11() * pm.M22() - pm.M12() * pm.M21();
  if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return false;
  const std::unique_ptr<TvnPDMatrix> inv = pm.GetInverse();
  double qx0 = 1e300, qy0 = 1e300, qx1 = -1e300, qy1 = -1e300;
  for (auto [px, py] : {std::pair{ax0, ay0}, {ax1, ay0}, {ax0, ay1}, {ax1, ay1}}) {
    double x, y;
    inv->Transform(px, FPageHeight - py, x, y);
    qx0 = std::min(qx0, x), qy0 = std::min(qy0, y), qx1 = std::max(qx1, x), qy1 = std::max(qy1, y);
  }
  const double xs = std::fabs(ACell.XStep), ys = std::fabs(ACell.YStep);
  const double bx0 = std::min(ACell.BBox.Left, ACell.BBox.Right), bx1 = std::max(ACell.BBox.Left, ACell.BBox.Right);
  const double by0 = std::min(ACell.BBox.Top, ACell.BBox.Bottom), by1 = std::max(ACell.BBox.Top, ACell.BBox.Bottom);
  // Cell (i, j) covers the BBox moved by (i x XStep, j x YStep).
  const double i0 = std::floor((qx0 - bx1) / xs) + 1, i1 = std::ceil((qx1 - bx0) / xs) - 1;
  const double j0 = std::floor((qy0 - by1) / ys) + 1, j1 = std::ceil((qy1 - by0) / ys) - 1;
  if (!(area > 0) || !(i1 >= i0) || !(j1 >= j0)) {
    // Nothing of the fill shows: nothing to draw.
    FTileDrawnDirect = true;
    return true;
  }
  if (!((i1 - i0 + 1) * (j1 - j0 + 1) <= kMaxDirectTileCopies)) return false;
  if (!ChargePathWork(false, 0)) return false;
  TTileDraw& t = FTileDraws.emplace_back();
  t.BBox = ACell.BBox;
  t.Direct = true;
  t.Depth = FCanvas->Depth();
  FCanvas->Save();
  FCanvas->Clip(ACell.EvenOdd);
  const double alpha = std::clamp(AState->FillOpacity(), 0.0, 1.0);
  if (alpha < 1 || AState->BlendMode() != TvnBlendMode::Normal) {
    // Laid down as a whole, as a tile would be.
    FCanvas->PushGroup();
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    t.GroupAt = FCanvas->Depth();
    t.Alpha = alpha;
  }
  for (double j = j0; j <= j1; ++j)
    for (double i = i0; i <= i1; ++i)
      ACellCTMs.push_back(*pm.PreMultiply(TvnPDMatrix(1, 0, 0, 1, i * xs, j * ys)));
  return true;
}

void TvnPDImageDevice::BeginTileCopy(TvnPDState* AState) {
  if (FTileDraws.empty() || !FCanvas) return;
  TTileDraw& t = FTileDraws.back();
  t.CopyDepths.push_back(FCanvas->Depth());
  FCanvas->Save();
  if (ApplyCTM(AState->CTM())) {
    const TvnDeviceBox& b = t.BBox;
    FCanvas->NewPath();
    FCanvas->Rectangle(b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
    FCanvas->Clip(false);
  } else {
    FCanvas->ClipNothing();
  }
}

void TvnPDImageDevice::EndTileCopy(TvnPDState* AState) {
  if (FTileDraws.empty() || FTileDraws.back().CopyDepths.empty()) return;
  const int depth = FTileDraws.back().CopyDepths.back();
  FTileDraws.back().CopyDepths.pop_back();
  UnwindTo(depth);
}

void TvnPDImageDevice::EndTile(TvnPDState* AState) {
  FFillTile.reset();
  if (FTileDraws.empty()) return;
  const TTileDraw t = std::move(FTileDraws.back());
  FTileDraws.pop_back();
  if (t.Direct) {
    FTileDrawnDirect = true;
    if (!FCanvas) return;
    if (t.GroupAt > 0) LayDownGroup(t.GroupAt, t.Alpha);
    UnwindTo(t.Depth);
    return;
  }
  TvnCairoSurface tile;
  TNested n;
  if (!LeaveNested(true, tile, n) || !tile) return;
  TTile& kept = FTiles[n.Key];
  kept.Surface = std::move(tile);
  kept.Geometry = n.Geometry;
  FFillTile = TileSource(kept, n.PatternSpace);
}

TvnCairoPattern TvnPDImageDevice::TileSource(const TTile& ATile, const TvnPDMatrix& APatternSpace) const {
  // Surface pixels -> pattern space -> tile pixels.
  const TvnPDMatrix& pm = APatternSpace;
  cairo_matrix_t s;
  cairo_matrix_init(&s, pm.M11(), -pm.M12(), pm.M21(), -pm.M22(), pm.Dx(), FPageHeight - pm.Dy());
  if (!ATile.Surface || !TvnCanvas::IsUsableMatrix(s)) return nullptr;
  const TTileGeometry& g = ATile.Geometry;
  cairo_matrix_t sinv = s, tm, m;
  cairo_matrix_invert(&sinv);
  cairo_matrix_init(&tm, g.Kx, 0, 0, -g.Ky, -g.X0 * g.Kx, (g.Y0 + g.YStep) * g.Ky);
  cairo_matrix_multiply(&m, &sinv, &tm);
  TvnCairoPattern p(cairo_pattern_create_for_surface(ATile.Surface.get()));
  cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_matrix(p.get(), &m);
  return p;
}

void TvnPDImageDevice::UnwindTo(int ADepth) {
  while (FCanvas && FCanvas->Depth() > ADepth) {
    int d = FCanvas->Depth();
    if (!FSoftMasks.empty() && FSoftMasks.back().Depth >= d) {
      PopSoftMask();
    } else if (FCanvas->GroupDepth() == d) {
      cairo_pattern_t* p = FCanvas->PopGroup();
      if (p) {
        cairo_matrix_t keep = FCanvas->GetMatrix();
        cairo_identity_matrix(FCanvas->Context());
        cairo_set_source(FCanvas->Context(), p);
        FCanvas->Paint();
        cairo_set_matrix(FCanvas->Context(), &keep);
        cairo_pattern_destroy(p);
      }
    } else {
      FCanvas->Restore();
    }
    if (FCanvas->Depth() >= d) break;  // no progress: leave it
  }
  while (!FSoftMasks.empty() && FSoftMasks.back().Depth > ADepth) PopSoftMask();
}

void TvnPDImageDevice::FillWithTiling(TvnPDState* AState, bool AEvenOdd) {
  if (FTileDrawnDirect || !FFillTile) return;
  cairo_t* cr = FCanvas->Context();
  const cairo_matrix_t keep = FCanvas->GetMatrix();
  cairo_identity_matrix(cr);
  FCanvas->SetSource(FFillTile.get());
  const double alpha = std::clamp(AState->FillOpacity(), 0.0, 1.0);
  if (alpha < 1) {
    // The path stays for a stroke that follows.
    cairo_save(cr);
    cairo_set_fill_rule(cr, AEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip_preserve(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    FCanvas->Check("tiling pattern");
  } else {
    FCanvas->Fill(AEvenOdd, true);
  }
  FCanvas->SetMatrix(keep);
}
