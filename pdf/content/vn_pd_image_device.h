#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "pdf/content/vn_canvas.h"
#include "pdf/content/vn_glyph_paths.h"
#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/graphics/vn_pd_export_device.h"

class TvnPDFont;
class TvnPDPath;
class TvnGlyphResolver;

// Width or height of one rendered pattern cell, in pixels.
constexpr int kMaxTileSide = 2048;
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
  // AAllowAntiAlias false draws text (glyph outlines filled, stroked or
  // clipped to) without smoothing; shapes are smoothed either way.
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
  // Shadings come described (fill, stroke and sh); the device paints them
  // through vn_shading_paint.
  void SetShadingPaint(TvnPDState* AState, bool AStroke, const TvnShadingDesc* AShading) override;
  void PaintShading(TvnPDState* AState, const TvnShadingDesc& AShading) override;
  void DrawChar(TvnPDState* AState, double AX, double AY, double ADx, double ADy, int ACode,
                const std::string& ACharName) override;
  void EndTextObject(TvnPDState* AState) override;
  void BeginStringOp(TvnPDState* AState) override;
  void EndStringOp(TvnPDState* AState) override;
  void DrawImage(TvnPDState* AState, TvnPDImage* AImage) override;
  // A form is clipped to its BBox; a transparency group drawn with an
  // opacity below 1 or a blend mode goes offscreen and is laid down as a
  // whole with the opacity as alpha through the blend mode.
  bool BeginGroup(TvnPDState* AState, const TvnGroupParams& AGroup) override;
  void EndGroup(TvnPDState* AState, bool AComplete) override;
  // A mask group is drawn on a page-sized canvas of its own (a luminosity
  // mask over its backdrop colour, an alpha mask over nothing) and becomes
  // the pending soft mask.
  void BeginSoftMask(TvnPDState* AState, const TvnSoftMaskGroup& AMask) override;
  void EndSoftMask(TvnPDState* AState) override;
  // A tiling cell is drawn on a canvas of its own, one step a side and at
  // most kMaxTileSide pixels, its content wrapped in from the steps before
  // it (a BBox larger than the step), and kept for the page (per pattern,
  // tile size and, for uncoloured patterns, colour) as the repeating
  // source of every fill with it. A cell larger than that (or much larger
  // than the area a path fill covers) is drawn straight into the filled
  // path, once for each cell that meets it, at the page's resolution.
  bool BeginTile(TvnPDState* AState, const TvnTileCell& ACell, std::vector<TvnPDMatrix>& ACellCTMs) override;
  void BeginTileCopy(TvnPDState* AState) override;
  void EndTileCopy(TvnPDState* AState) override;
  void EndTile(TvnPDState* AState) override;
  // Soft masks: the mask group drawn by BeginSoftMask .. EndSoftMask waits
  // here; UpdateExGStateforGroup starts redirecting drawing into an
  // offscreen group; EndExGState (or restoring the state that set it)
  // composites the group through the mask's luminosity.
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
  void ClipPath(TvnPDState* AState, bool AEvenOdd);
  // Builds the state's path on the canvas and measures it (FPathSegments,
  // FPathEdgeRows, FPathBox); a path of more than kMaxPathSegments segments
  // is built flattened to device resolution, and when that is still too
  // long, not at all: false (FPathBox and FPathSegments still tell its
  // extent and length).
  bool AddStatePath(TvnPDState* AState);
  // AddStatePath's flattened form, under the canvas matrix AMatrix.
  bool AddFlattenedPath(const TvnPDPath& APath, const cairo_matrix_t& AMatrix);
  // The path work budget of the page: charges the path last built as a
  // stroke or as a fill (or clip), with AExtraSegments (dashes) on top of
  // its own; false, nothing charged and the reason in FPathRefusal, when
  // that would take the page past kMaxPagePathWork or the path past
  // kMaxPathSegments.
  bool ChargePathWork(bool AStroke, double AExtraSegments);
  // The path last built was too long even flattened: what the error says.
  std::string TooLong() const;
  // The pixel budget: once a charge passes its cap the page stops drawing
  // (ExCanvasError, raised again by every later charge of the page).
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
  // The shading's paint as the canvas source, in device pixels, placed on
  // the pattern space of AState; false when it paints nothing.
  bool SetShadingSource(TvnPDState* AState, const TvnShadingDesc& AShading);
  // Shading space to device space (y up): the shading pattern's matrix on
  // the pattern space of the content where it is used.
  static TvnPDMatrix ShadingSpace(TvnPDState* AState, const TvnShadingDesc& AShading);
  // The state's fill pattern (shading or tiling) as the canvas source for
  // text and stencil masks; false when the fill is a plain colour.
  bool SetPatternFillSource(TvnPDState* AState);
  // Fills the current canvas path through the state's shading fill
  // pattern, clipped to the shading's BBox; false when the fill pattern is
  // not one.
  bool FillWithShading(TvnPDState* AState, bool AEvenOdd);
  void StrokeCurrent(TvnPDState* AState);
  // Fills the current canvas path with the tile made ready by the last
  // BeginTile at the fill opacity (nothing when it could not be drawn, or
  // when its cells were drawn straight into the path).
  void FillWithTiling(TvnPDState* AState, bool AEvenOdd);
  // BeginTile's two ways: a tile of its own canvas, or the cells drawn
  // straight into the fill's path (false when they cannot be).
  void BeginTileCanvas(const TvnTileCell& ACell, const TvnPDMatrix& APatternSpace, int AWidth, int AHeight,
                       std::vector<TvnPDMatrix>& ACellCTMs);
  bool BeginDirectTile(TvnPDState* AState, const TvnTileCell& ACell, const TvnPDMatrix& APatternSpace,
                       bool ACapped, double ACellPixels, std::vector<TvnPDMatrix>& ACellCTMs);
  bool FAllowAntiAlias;
  bool FTransparantBackground = false;
  std::unique_ptr<TvnCanvas> FCanvas;
  double FPageHeight = 0;
  double FPageWidth = 0;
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
  void PopSoftMask();
  // Ends soft masks and groups and restores saves down to canvas depth
  // ADepth.
  void UnwindTo(int ADepth);

  struct TSoftMask {
    TvnCairoSurface Mask;  // A8, page pixels
    int Depth;              // canvas depth of its group
  };
  std::vector<TSoftMask> FSoftMasks;
  // A drawn tile: its pixels (null while it is drawn, or when it could
  // not be) and where the cell lies in them: tile pixels per cell unit,
  // the cell origin (the BBox's corner) and the step upwards.
  struct TTileGeometry {
    double Kx = 1, Ky = 1, X0 = 0, Y0 = 0, YStep = 0;
  };
  struct TTile {
    TvnCairoSurface Surface;
    TTileGeometry Geometry;
  };
  // Tiles per pattern, tile size in pixels and, for uncoloured patterns,
  // colour: one tile serves every place and turn of its pattern space.
  using TTileKey = std::tuple<const void*, int64_t, int64_t, int64_t, int, int>;
  std::map<TTileKey, TTile> FTiles;
  // Fills drawn straight per pattern because the cell was larger than
  // what they covered.
  std::map<TTileKey, int> FDirectFills;
  // The repeating source of the fill, a drawn tile laid on the pattern
  // space of its content (null: none could be drawn).
  TvnCairoPattern FFillTile;
  // That source for ATile laid on APatternSpace (pattern space to device
  // space, y up); null when the space cannot be used.
  TvnCairoPattern TileSource(const TTile& ATile, const TvnPDMatrix& APatternSpace) const;
  // The cells of the fill were drawn straight into its path: the fill
  // paints nothing more.
  bool FTileDrawnDirect = false;
  // A cell being drawn (tiles may nest: a cell that fills with another
  // pattern): its box in cell space, straight into the page or not, the
  // canvas depth to unwind to (and the depth and alpha of its offscreen
  // group, -1: none), and the depth each copy unwinds to.
  struct TTileDraw {
    TvnDeviceBox BBox;
    bool Direct = false;
    int Depth = 0;
    int GroupAt = -1;
    double Alpha = 1;
    std::vector<int> CopyDepths;
  };
  std::vector<TTileDraw> FTileDraws;
  // A form being drawn: the canvas depth to unwind to, and the depth of
  // its offscreen group (-1: none) with the alpha it is laid down with.
  struct TGroup {
    int Depth;
    int GroupAt;
    double Alpha;
  };
  std::vector<TGroup> FGroups;
  // A soft-mask group or tiling cell being drawn on a canvas of its own:
  // the drawing it interrupts waits here, with what the nested one needs
  // when it ends.
  struct TNested {
    std::unique_ptr<TvnCanvas> Canvas;  // the outer canvas (null when no page was open)
    double PageHeight = 0;
    std::vector<TSoftMask> SoftMasks;
    bool Tile = false;
    // Soft-mask group.
    TvnSoftMaskParams Params;
    cairo_rectangle_int_t Region{};
    // Tiling cell: its cache key, pattern space on the page, and its
    // pixel geometry (cell units per pixel, origin, height).
    TTileKey Key{};
    TvnPDMatrix PatternSpace;
    TTileGeometry Geometry;
  };
  // Open nested drawings, innermost last.
  std::vector<TNested> FNested;
  // Opens a nested drawing on ACanvas (AHeight pixels high); the current
  // canvas waits in it.
  TNested& EnterNested(bool ATile, std::unique_ptr<TvnCanvas> ACanvas, double AHeight);
  // Closes the innermost nested drawing (false when it is not of kind
  // ATile or none is open): its surface (a new reference) and its record;
  // the outer canvas is in place again.
  bool LeaveNested(bool ATile, TvnCairoSurface& ASurface, TNested& ARecord);
  // Gives the page's canvas back from every nested drawing left open.
  void DropNested();
  // Ends the offscreen group opened at canvas depth AGroupAt (and what was
  // opened inside it) and lays it down with AAlpha through the canvas
  // operator.
  void LayDownGroup(int AGroupAt, double AAlpha);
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
  // Why ChargePathWork refused the path last charged.
  std::string FPathRefusal;
  // The shadings of the fill and the stroke, given before the painting
  // that uses them (their colour callbacks lean on the page's resources:
  // used only during that painting).
  TvnShadingDesc FFillShading;
  TvnShadingDesc FStrokeShading;
};
