#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/objects/vn_types.h"

// A drawing operation of the canvas failed (cairo reported an error, or
// the surface could not be made); ends the page's drawing.
SV_DECLARE_QUILLWORK_EXCEPTION(ExCanvasError);

// Owners of cairo objects: each frees its object with the matching cairo
// call.
struct TvnCairoDeleter {
  void operator()(cairo_surface_t* AObject) const { cairo_surface_destroy(AObject); }
  void operator()(cairo_pattern_t* AObject) const { cairo_pattern_destroy(AObject); }
  void operator()(cairo_path_t* AObject) const { cairo_path_destroy(AObject); }
  void operator()(cairo_t* AObject) const { cairo_destroy(AObject); }
};
using TvnCairoSurface = std::unique_ptr<cairo_surface_t, TvnCairoDeleter>;
using TvnCairoPattern = std::unique_ptr<cairo_pattern_t, TvnCairoDeleter>;
using TvnCairoPath = std::unique_ptr<cairo_path_t, TvnCairoDeleter>;

// A transparent ARGB32 image surface, as cairo_image_surface_create makes
// it; a large one lies on memory the kernel can map in huge pages (a page
// of pixels is written once, and per-4 KB faults were a good share of
// drawing it). Check its status as cairo's.
cairo_surface_t* CreatePixelSurface(int AWidth, int AHeight);

// Our drawing layer over a cairo image surface. It keeps cairo inside what
// it handles well:
//  - save/restore depth is counted; a restore without a save does nothing;
//  - every matrix is checked (finite, invertible) before cairo sees it; a
//    bad one is refused (SetMatrix/Transform answer false, nothing changes);
//  - a stroke thinner than a device pixel in every direction is drawn one
//    device pixel wide (see Stroke);
//  - path coordinates are clamped into a guard box around the surface, in
//    device space, so sloped edges a billion units away cannot upset the
//    rasteriser;
//  - cairo's status is checked after each operation and turned into
//    ExCanvasError.
// Pixels are cairo's premultiplied ARGB32, rows top-down.
class TvnCanvas {
 public:
  // A white-or-transparent ARGB32 surface of AWidth x AHeight pixels; sizes
  // are checked against kMaxCanvasPixels.
  TvnCanvas(int AWidth, int AHeight, bool ATransparent = false);
  ~TvnCanvas();
  TvnCanvas(const TvnCanvas&) = delete;
  TvnCanvas& operator=(const TvnCanvas&) = delete;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  cairo_t* Context() const { return FCr; }
  cairo_surface_t* Surface() const { return FSurface; }
  int Depth() const { return FDepth; }

  void Save();
  // Does nothing at depth 0, and nothing at the depth of an open group
  // (PopGroup ends that one).
  void Restore();
  // Restores every save still open; open groups are painted as they are.
  void RestoreAll();

  // Redirects drawing into a transparent offscreen group (counts as a
  // save); PopGroup ends it and answers its pattern in device pixels, to
  // be drawn under the identity matrix (the caller destroys it), or null
  // when the current depth is not the group's.
  void PushGroup();
  cairo_pattern_t* PopGroup();
  // Depth of the innermost open group; -1 when none.
  int GroupDepth() const { return FGroups.empty() ? -1 : FGroups.back(); }

  // The current transform, user space to device pixels (cairo's order:
  // x' = xx*x + xy*y + x0, y' = yx*x + yy*y + y0).
  cairo_matrix_t GetMatrix() const;
  // False (and nothing changes) when the matrix is not finite or singular.
  bool SetMatrix(const cairo_matrix_t& AMatrix);
  // Prepends AMatrix (applied to user points first); false when refused.
  bool Transform(const cairo_matrix_t& AMatrix);
  static bool IsUsableMatrix(const cairo_matrix_t& AMatrix);

  // Path building in user space; points go to device space at once and
  // are clamped into the guard box.
  void NewPath();
  void MoveTo(double AX, double AY);
  void LineTo(double AX, double AY);
  void CurveTo(double AX1, double AY1, double AX2, double AY2, double AX3, double AY3);
  void ClosePath();
  void Rectangle(double AX, double AY, double AW, double AH);
  bool HasCurrentPoint() const;

  void SetSourceRGBA(double AR, double AG, double AB, double AA);
  void SetSource(cairo_pattern_t* APattern);

  void Fill(bool AEvenOdd, bool APreserve = false);
  // Line width in user space. A line thinner than a device pixel in every
  // direction is drawn one device pixel wide; under a matrix that stretches
  // one way much more than the other it keeps its width along the larger
  // scale (at least a quarter pixel). Dashes shorter than a tenth of a
  // device pixel are drawn solid.
  // Dashes in user space; a dash array of only zeros (or negatives) is
  // dropped.
  void Stroke(double ALineWidth, cairo_line_cap_t ACap, cairo_line_join_t AJoin, double AMiterLimit,
              const std::vector<double>& ADashes, double ADashPhase, bool APreserve = false);
  void Clip(bool AEvenOdd);
  // Clips to the empty set.
  void ClipNothing();
  // Paints the source over the clip with alpha.
  void Paint(double AAlpha = 1.0);

  // Raises ExCanvasError when cairo is in an error state, once: cairo's
  // context stays in error and draws nothing more, so the first raise ends
  // the page's drawing; later checks (restores and unwinding after it) stay
  // silent.
  void Check(const char* AWhat) const;
  // Cairo's context went into an error state: nothing draws any more.
  bool Failed() const { return FFailed || cairo_status(FCr) != CAIRO_STATUS_SUCCESS; }
  // After a failure: a fresh context on the same surface (depth 0, no
  // groups, the identity matrix), so the pixels drawn so far can still be
  // finished and read. Does nothing when the context is sound.
  void Recover();

  // The guard box: device coordinates are kept within this margin (pixels)
  // around the surface.
  static constexpr double kGuard = 1 << 14;
  // Largest canvas: 2^28 pixels (1 GB of ARGB32).
  static constexpr int64_t kMaxCanvasPixels = int64_t(1) << 28;

 private:
  void DevicePoint(double AX, double AY, double& ADx, double& ADy) const;

  int FWidth = 0;
  int FHeight = 0;
  int FDepth = 0;
  std::vector<int> FGroups;  // depths of the open groups
  cairo_surface_t* FSurface = nullptr;
  cairo_t* FCr = nullptr;
  mutable bool FFailed = false;  // the error has been raised
};
