#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "pdf/content/vn_canvas.h"
#include "pdf/content/vn_glyph_paths.h"
#include "pdf/fonts/vn_font_engine.h"
#include "pdf/graphics/vn_pd_export_device.h"

class TvnPDFont;
class TvnGlyphResolver;
class TvnPDShadingPattern;
class TvnPDTilingPattern;

// Width or height of one rendered pattern cell, in pixels.
constexpr int kMaxTileSide = 2048;
class TvnPDForm;
class TvnPDElement;
class TvnPDState;

// The output device that turns a page into pixels: every drawing operation
// of the interpreter is drawn at once onto a cairo image surface through
// TvnCanvas, the page's device space (state page size, y downwards). The
// state's CTM maps user space to device space with y upwards; the device
// flips it onto the surface.
//
// Drawing errors (cairo failures, undecodable images, bad font programs)
// are raised out of the operation that met them; the page run catches
// them. Geometry the canvas refuses (singular matrices, a restore without
// a save) is skipped without error so the rest of the page still paints.
class TvnPDImageDevice : public TvnPDExportDevice {
 public:
  explicit TvnPDImageDevice(bool AAllowAntiAlias = true);
  ~TvnPDImageDevice() override;

  bool TransparantBackground() const { return FTransparantBackground; }
  void SetTransparantBackground(bool AValue) { FTransparantBackground = AValue; }

  // The page drawn by the last StartPage .. EndPage; null before.
  TvnCanvas* Canvas() const { return FCanvas.get(); }
  // Takes the page's canvas away from the device.
  std::unique_ptr<TvnCanvas> TakeCanvas() { return std::move(FCanvas); }

  void StartPage(int AnPage, TvnPDState* AState) override;
  void EndPage() override;
  void SaveState(TvnPDState* AState) override;
  void RestoreState(TvnPDState* AState) override;
  void ResetDevice(TvnPDState* AState) override;
  void UpdateFont(TvnPDState* AState) override;
  void Stroke(TvnPDState* AState) override;
  void Fill(TvnPDState* AState) override;
  void EvenOddFill(TvnPDState* AState) override;
  void Clip(TvnPDState* AState) override;
  void EvenOddClip(TvnPDState* AState) override;
  void DoPathShade(TvnPDState* AState) override;
  void ProcessShadingPattern(TvnPDState* AState, TvnPDShadingPattern* AShadingPattern, const TvnPDMatrix* ACTM,
                             bool AIsSCN) override;
  void DrawChar(TvnPDState* AState, double AX, double AY, double ADx, double ADy, int ACode,
                const std::string& ACharName) override;
  void EndTextObject(TvnPDState* AState) override;
  void BeginStringOp(TvnPDState* AState) override;
  void EndStringOp(TvnPDState* AState) override;
  void DrawImage(TvnPDState* AState, TvnPDImage* AImage) override;
  // Runs the form's content on a copy of the state, clipped to its BBox;
  // a transparency group is drawn offscreen and laid down with the fill
  // opacity as alpha; while CurrentDrawingIsSMask is set the form becomes
  // the pending soft mask instead.
  void DrawFormXObject(TvnPDState* AState, TvnPDForm* AForm) override;
  // Soft masks: the mask group drawn by DrawFormXObject waits here;
  // UpdateExGStateforGroup starts redirecting drawing into an offscreen
  // group; EndExGState (or restoring the state that set it) composites the
  // group through the mask's luminosity.
  void UpdateExGStateforGroup(TvnPDState* AState) override;
  void EndExGState(TvnPDState* AState) override;
  // The blend mode becomes the canvas operator.
  void UpdateBlendMode(TvnPDState* AState) override;
  // Takes over ASurface (the page-sized ARGB32 drawing of a mask group) as
  // the mask the next UpdateExGStateforGroup applies, made as AParams say.
  // ARegion: the pixels the mask group covers (its box on the page; none:
  // the whole page). Outside it the mask is what ASurface holds there (the
  // backdrop of a luminosity mask, nothing for an alpha mask).
  void SetPendingSoftMask(cairo_surface_t* ASurface, const TvnSoftMaskParams& AParams,
                          const cairo_rectangle_int_t* ARegion = nullptr);

  // The canvas matrix for a CTM: user space to surface pixels; false when
  // the canvas refuses it.
  bool ApplyCTM(const TvnPDMatrix& ACTM);

  // Glyphs come from AResolver (one per document, shared by the devices
  // drawing or reading its pages); null: the device's own, which forgets
  // the fonts at the end of every page.
  void SetGlyphResolver(std::shared_ptr<TvnGlyphResolver> AResolver);
  TvnGlyphResolver& GlyphResolver() const { return *FGlyphResolver; }

 private:
  void PaintPath(TvnPDState* AState, bool AFill, bool AEvenOdd, bool AStroke);
  // Builds the state's path on the canvas and measures it (FPathSegments,
  // FPathEdgeRows, FPathBox); a path of too many segments is refused.
  void AddStatePath(TvnPDState* AState);
  // The page's work budget: once a charge passes a cap the page stops
  // drawing (ExCanvasError, raised again by every later charge of the page).
  // Charges the path last built as a stroke or as a fill (or clip), with
  // AExtraSegments (dashes) on top of its own.
  void ChargePathWork(bool AStroke, double AExtraSegments);
  // Pixels composited: the area of the device box (x0, y0, x1, y1) inside
  // the clip's device box.
  void ChargePixels(double AX0, double AY0, double AX1, double AY1);
  // The clip's device box (what a paint covers).
  void ChargeCanvasPixels();
  void BudgetSpent(const std::string& AWhat);
  void SetFillSource(TvnPDState* AState);
  void SetStrokeSource(TvnPDState* AState);
  // A shading stroke pattern as the source of the next stroke; false when
  // the stroke colour is not one.
  bool SetShadingStrokeSource(TvnPDState* AState);
  // The shading's gradient as the canvas source, in device pixels; false
  // when it is not a kind painted as a gradient.
  bool SetShadingSource(TvnPDShadingPattern* APattern);
  // Pattern space of a shading pattern on this page: its matrix on the
  // page's default space.
  TvnPDMatrix ShadingSpace(TvnPDShadingPattern* APattern) const;
  // The state's fill pattern (shading or tiling) as the canvas source for
  // text and stencil masks; false when the fill is a plain colour.
  bool SetPatternFillSource(TvnPDState* AState);
  // Fills the current canvas path through the state's shading fill
  // pattern, clipped to the shading's BBox; false when the fill pattern is
  // not one.
  bool FillWithShading(TvnPDState* AState, bool AEvenOdd);
  void StrokeCurrent(TvnPDState* AState);
  // Fills the current canvas path with the state's tiling pattern; false
  // when the fill pattern is not one.
  bool FillWithTiling(TvnPDState* AState, bool AEvenOdd);
  // The pattern's cell rendered as a repeating cairo pattern for the
  // surface's device space (cached per pattern and colour); null when the
  // cell cannot be made.
  cairo_pattern_t* TilePattern(TvnPDState* AState, TvnPDTilingPattern* APattern);
  // Runs AForm's (or a pattern's) content on AState with this device.
  void RunContent(TvnPDElement* AObject, TvnPDElement* AResources, TvnPDState* AState);
  bool FAllowAntiAlias;
  bool FTransparantBackground = false;
  std::unique_ptr<TvnCanvas> FCanvas;
  double FPageHeight = 0;
  double FPageWidth = 0;
  std::unique_ptr<TvnPDMatrix> FPageCTM;  // the state's CTM at StartPage
  // Glyphs of the page's fonts: the device's own resolver, or the
  // document's when the caller hands one in.
  std::shared_ptr<TvnGlyphResolver> FGlyphResolver;
  bool FOwnResolver = true;
  TvnGlyphPathCache FGlyphs;
  // Glyphs of the clipping text render modes, in surface pixels, clipped
  // to at the end of the text object.
  std::vector<TvnCairoPath> FTextClip;
  // Filled glyphs of the current text operator wait on the canvas path and
  // are filled together when it ends: one fill per string, not per glyph.
  bool FPendingGlyphs = false;
  TvnGlyphRun FGlyphRun;  // the masks of the glyphs waiting with them
  void FillPendingGlyphs(TvnPDState* AState);
  // The mask of a mask drawing as an A8 surface of the page's size: its
  // luminosity (drawn over an opaque backdrop) or its alpha, through the
  // transfer function when there is one.
  static cairo_surface_t* MaskOf(cairo_surface_t* ASurface, const TvnSoftMaskParams& AParams,
                                 const cairo_rectangle_int_t& ARegion);
  void EndSoftMask();
  // Ends soft masks and groups and restores saves down to canvas depth
  // ADepth.
  void UnwindTo(int ADepth);

  struct TSoftMask {
    TvnCairoSurface Mask;  // A8, page pixels
    int Depth;              // canvas depth of its group
  };
  std::vector<TSoftMask> FSoftMasks;
  // Tiles per pattern and, for uncoloured patterns, colour.
  std::map<std::tuple<const void*, int64_t, int64_t, int64_t>, TvnCairoPattern> FTiles;
  int FNesting = 0;  // forms, masks and cells being drawn
  TvnCairoSurface FPendingMask;
  TvnSoftMaskParams FPendingMaskParams;
  cairo_rectangle_int_t FPendingMaskRegion{};
  // Work of the page so far (see limits.h) and the device box of the path
  // last built.
  uint64_t FPathWork = 0;
  uint64_t FPixelWork = 0;
  bool FBudgetSpent = false;
  double FPathBox[4] = {0, 0, 0, 0};
  uint64_t FPathSegments = 0;
  double FPathEdgeRows = 0;  // pixel rows crossed by its edges, summed
  TvnPDShadingPattern* FShading = nullptr;  // set for sh, lent
  std::unique_ptr<TvnPDMatrix> FShadingCTM;
};
