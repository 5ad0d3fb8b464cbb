/*
 * Turns glyph outlines into cairo paths, rasterises those paths into A8 coverage masks, and
 * composites runs of masks onto a canvas. Get and ForOutline build each path once through
 * BuildPath and keep it. Mask fills a path on a shared scratch surface at a given matrix and
 * sub-pixel phase, then copies the coverage out. TvnGlyphRun gathers one operator's masks into one
 * coverage image for a single cairo_mask_surface call. Masks are keyed by path pointer, so Clear
 * must drop them whenever paths are freed.
 */
#include "pdf/content/vn_glyph_paths.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "pdf/content/vn_canvas.h"

namespace {

// A scratch context for building paths: cairo needs one to make a path.
struct TScratch {
  // The 1x1 surface is never drawn on; it exists only so cairo_create yields a context that can
  // collect a path.
  cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* Cr = cairo_create(Surface);
  ~TScratch() {
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
  }
};

// Besides NaN and infinities, any coordinate beyond 1e7 makes the whole instruction (or transform)
// be skipped by its caller.
bool Finite(const double* AV, int AN) {
  for (int i = 0; i < AN; ++i)
    if (!std::isfinite(AV[i]) || std::fabs(AV[i]) > 1e7) return false;
  return true;
}

}  // namespace

TvnGlyphPathCache::TvnGlyphPathCache() = default;

// Clear frees every cached path first; the scratch surface and context exist only after the first
// mask was drawn.
TvnGlyphPathCache::~TvnGlyphPathCache() {
  Clear();
  if (FScratchCr) cairo_destroy(FScratchCr);
  if (FScratch) cairo_surface_destroy(FScratch);
}

void TvnGlyphPathCache::Clear() {
  for (auto& [k, p] : FPaths) cairo_path_destroy(p);
  FPaths.clear();
  for (auto& [k, o] : FOutlinePaths) cairo_path_destroy(o.Path);
  FOutlinePaths.clear();
  // Masks are keyed by path: they go with them.
  FMasks.clear();
  // The byte count must restart with the emptied map, or the mask budget would trip early.
  FMaskBytes = 0;
}

// A linear part beyond 1e4 or an offset beyond 1e9 answers null without caching, and the caller
// fills the path instead.
std::shared_ptr<const TvnGlyphMask> TvnGlyphPathCache::Mask(const cairo_path_t* APath, const cairo_matrix_t& AM,
                                                            bool AAntiAlias, int& AOriginX, int& AOriginY) {
  if (!APath) return nullptr;
  const double lin[4] = {AM.xx, AM.yx, AM.xy, AM.yy};
  for (double v : lin)
    if (!std::isfinite(v) || std::fabs(v) > 1e4) return nullptr;
  if (!std::isfinite(AM.x0) || !std::isfinite(AM.y0) || std::fabs(AM.x0) > 1e9 || std::fabs(AM.y0) > 1e9)
    return nullptr;
  // The origin's pixel and its phase in steps of 1/kPhases pixel.
  double fx = std::floor(AM.x0), fy = std::floor(AM.y0);
  // The phase rounds to the nearest eighth; e.g. x0 = 12.94 gives 0.94*8 = 7.52 -> 8, which wraps
  // to phase 0 at pixel 13.
  int qx = int(std::lround((AM.x0 - fx) * kPhases)), qy = int(std::lround((AM.y0 - fy) * kPhases));
  if (qx == kPhases) qx = 0, fx += 1;
  if (qy == kPhases) qy = 0, fy += 1;
  AOriginX = int(fx);
  AOriginY = int(fy);
  // Linear terms are quantised to 1/65536 so matrices that differ only by rounding share a mask.
  auto q = [](double AV) { return int64_t(std::llround(AV * 65536)); };
  MaskKey key{APath, q(AM.xx), q(AM.yx), q(AM.xy), q(AM.yy), qx, qy, AAntiAlias};
  auto it = FMasks.find(key);
  // A cached null (a glyph too large or a failed draw) is answered here too, so it is not tried
  // again.
  if (it != FMasks.end()) return it->second;
  // Bounds of the points (control points too: a box that holds the curve).
  cairo_matrix_t m;
  // Only the phase is kept as translation: the mask is drawn relative to the origin's pixel, which
  // the caller adds back.
  cairo_matrix_init(&m, AM.xx, AM.yx, AM.xy, AM.yy, double(qx) / kPhases, double(qy) / kPhases);
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  // Stepping by header.length walks element by element; k from 1 skips each header, and a
  // close-path adds no point.
  for (int i = 0; i < APath->num_data; i += APath->data[i].header.length) {
    for (int k = 1; k < APath->data[i].header.length; ++k) {
      double x = APath->data[i + k].point.x, y = APath->data[i + k].point.y;
      cairo_matrix_transform_point(&m, &x, &y);
      x0 = std::min(x0, x), x1 = std::max(x1, x);
      y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  std::shared_ptr<TvnGlyphMask> mask;
  // The negated tests make NaN bounds and an empty path (bounds still at +/-infinity) take this
  // branch.
  if (!(x0 <= x1) || !(y0 <= y1) || !(x1 - x0 < kMaxMaskSide) || !(y1 - y0 < kMaxMaskSide)) {
    // Too large (or nothing to draw): the path is filled instead.
  } else {
    if (!FScratch) {
      // The scratch is 4 pixels wider than kMaxMaskSide: a span under 256 plus ceil/floor rounding
      // and the 1-pixel margins gives at most 259.
      FScratch = cairo_image_surface_create(CAIRO_FORMAT_A8, kMaxMaskSide + 4, kMaxMaskSide + 4);
      FScratchCr = cairo_create(FScratch);
      cairo_set_fill_rule(FScratchCr, CAIRO_FILL_RULE_WINDING);
    }
    mask = std::make_shared<TvnGlyphMask>();
    // One spare pixel on each side holds antialiased edges that spill past the control-point box.
    mask->Left = int(std::floor(x0)) - 1;
    mask->Top = int(std::floor(y0)) - 1;
    mask->Width = int(std::ceil(x1)) + 1 - mask->Left;
    mask->Height = int(std::ceil(y1)) + 1 - mask->Top;
    cairo_t* cr = FScratchCr;
    cairo_surface_flush(FScratch);
    unsigned char* data = cairo_image_surface_get_data(FScratch);
    const int stride = cairo_image_surface_get_stride(FScratch);
    if (!data || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return nullptr;
    // Every mask is drawn at the scratch's top-left corner, so only that Width x Height area needs
    // zeroing; the rest is never read.
    for (int y = 0; y < mask->Height; ++y) std::fill_n(data + y * stride, mask->Width, 0);
    // The bytes were written directly, so cairo must be told before it draws over them.
    cairo_surface_mark_dirty(FScratch);
    cairo_set_antialias(cr, AAntiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    // Shifting by the mask's corner puts that corner at scratch pixel (0,0).
    m.x0 -= mask->Left;
    m.y0 -= mask->Top;
    cairo_set_matrix(cr, &m);
    cairo_new_path(cr);
    cairo_append_path(cr, APath);
    cairo_fill(cr);
    cairo_identity_matrix(cr);
    cairo_surface_flush(FScratch);
    // A failed fill caches null for this key; the glyph is then filled as a path.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      mask.reset();
    } else {
      mask->Data.resize(size_t(mask->Width) * size_t(mask->Height));
      for (int y = 0; y < mask->Height; ++y)
        std::copy_n(data + y * stride, mask->Width, mask->Data.data() + size_t(y) * size_t(mask->Width));
    }
  }
  if (mask) {
    int64_t bytes = int64_t(mask->Data.size());
    // Crossing the 32 MB budget drops every mask; runs still holding a shared_ptr keep theirs
    // alive. E.g. 32 MB minus 100 bytes held plus a 400-byte mask empties the map, and the count
    // becomes 400.
    if (FMaskBytes + bytes > kMaxMaskBytes) {
      FMasks.clear();
      FMaskBytes = 0;
    }
    FMaskBytes += bytes;
  }
  FMasks.emplace(key, mask);
  return mask;
}

void TvnGlyphRun::Add(std::shared_ptr<const TvnGlyphMask> AMask, int AX, int AY) {
  if (AMask) FItems.push_back({std::move(AMask), AX, AY});
}

// The box is the union of all items, cut to the surface; int64 keeps X + Width from overflowing.
void TvnGlyphRun::Paint(cairo_t* ACr, int AWidth, int AHeight) {
  if (FItems.empty()) return;
  // The run's box, inside the surface.
  int64_t bx0 = INT64_MAX, by0 = INT64_MAX, bx1 = INT64_MIN, by1 = INT64_MIN;
  for (const TItem& i : FItems) {
    bx0 = std::min<int64_t>(bx0, i.X);
    by0 = std::min<int64_t>(by0, i.Y);
    bx1 = std::max<int64_t>(bx1, int64_t(i.X) + i.Mask->Width);
    by1 = std::max<int64_t>(by1, int64_t(i.Y) + i.Mask->Height);
  }
  bx0 = std::max<int64_t>(bx0, 0);
  by0 = std::max<int64_t>(by0, 0);
  bx1 = std::min<int64_t>(bx1, AWidth);
  by1 = std::min<int64_t>(by1, AHeight);
  if (bx1 <= bx0 || by1 <= by0) {
    FItems.clear();
    return;
  }
  const int w = int(bx1 - bx0), h = int(by1 - by0);
  // A new image surface starts zeroed, so the coverage only needs adding into. If the surface
  // cannot be made, nothing is painted, but the run is still emptied.
  cairo_surface_t* run = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  if (cairo_surface_status(run) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(run);
    unsigned char* dst = cairo_image_surface_get_data(run);
    const int dstride = cairo_image_surface_get_stride(run);
    for (const TItem& i : FItems) {
      const TvnGlyphMask& g = *i.Mask;
      const unsigned char* sdata = g.Data.data();
      const int sstride = g.Width;
      // Overlap of the mask with the run's box, in run pixels.
      int64_t gx0 = std::max<int64_t>(i.X, bx0), gy0 = std::max<int64_t>(i.Y, by0);
      int64_t gx1 = std::min<int64_t>(int64_t(i.X) + g.Width, bx1), gy1 = std::min<int64_t>(int64_t(i.Y) + g.Height, by1);
      if (gx1 <= gx0 || gy1 <= gy0 || !sdata) continue;
      for (int64_t y = gy0; y < gy1; ++y) {
        // The source starts at the overlap's row and column inside the mask, the destination at
        // the same pixel inside the run's box.
        const unsigned char* s = sdata + (y - i.Y) * sstride + (gx0 - i.X);
        unsigned char* d = dst + (y - by0) * dstride + (gx0 - bx0);
        // The sum saturates: 200 + 100 becomes 255.
        for (int64_t x = gx0; x < gx1; ++x, ++s, ++d) {
          // Overlapping glyphs add up (kerned pairs, accents stay solid).
          unsigned v = unsigned(*d) + *s;
          *d = static_cast<unsigned char>(v > 255 ? 255 : v);
        }
      }
    }
    cairo_surface_mark_dirty(run);
    cairo_save(ACr);
    // Under the identity matrix bx0/by0 are device pixels; save/restore gives the caller back its
    // matrix.
    cairo_identity_matrix(ACr);
    cairo_mask_surface(ACr, run, double(bx0), double(by0));
    cairo_restore(ACr);
  }
  cairo_surface_destroy(run);
  FItems.clear();
}

// Instructions gather until otAddShape; flush then emits them through the latest otTransform, even
// one that came after them, and resets it to identity.
cairo_path_t* TvnGlyphPathCache::BuildPath(const TvnGlyphDrawingData& AData) {
  TScratch s;
  cairo_t* cr = s.Cr;
  cairo_matrix_t shape;
  cairo_matrix_init_identity(&shape);
  std::vector<const TvnGlyphDrawingInstruction*> pending;
  double curX = 0, curY = 0;
  bool hasCur = false;
  auto pt = [&](double AX, double AY, double& AOx, double& AOy) {
    AOx = AX, AOy = AY;
    cairo_matrix_transform_point(&shape, &AOx, &AOy);
  };
  auto startAt = [&](double AX, double AY) {
    // A segment carries its own start point, and a move is issued only when it differs from the
    // current point, so that connected segments keep one subpath.
    if (!hasCur || AX != curX || AY != curY) {
      double x, y;
      pt(AX, AY, x, y);
      cairo_move_to(cr, x, y);
    }
  };
  auto flush = [&] {
    // Each shape begins without a current point, so its first segment always starts with a move.
    hasCur = false;
    for (const TvnGlyphDrawingInstruction* in : pending) {
      const double* a = in->Arguments;
      double x1, y1, x2, y2, x3, y3;
      switch (in->Command) {
        case otMoveTo:
          if (!Finite(a, 2)) break;
          pt(a[0], a[1], x1, y1);
          cairo_move_to(cr, x1, y1);
          curX = a[0], curY = a[1], hasCur = true;
          break;
        case otLineTo:
          if (!Finite(a, 4)) break;
          startAt(a[0], a[1]);
          pt(a[2], a[3], x1, y1);
          cairo_line_to(cr, x1, y1);
          curX = a[2], curY = a[3], hasCur = true;
          break;
        case otCurveTo:
          if (!Finite(a, 8)) break;
          startAt(a[0], a[1]);
          pt(a[2], a[3], x1, y1);
          pt(a[4], a[5], x2, y2);
          pt(a[6], a[7], x3, y3);
          cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
          curX = a[6], curY = a[7], hasCur = true;
          break;
        case otClosePath:
          if (cairo_has_current_point(cr)) cairo_close_path(cr);
          // After a close the next segment moves explicitly to its start.
          hasCur = false;
          break;
        default:
          break;
      }
    }
    pending.clear();
    cairo_matrix_init_identity(&shape);
  };
  for (size_t i = 0; i < AData.Count(); ++i) {
    const TvnGlyphDrawingInstruction& in = AData.Get(i);
    if (in.Command == otTransform) {
      const double* a = in.Arguments;
      if (Finite(a, 6)) cairo_matrix_init(&shape, a[0], a[1], a[2], a[3], a[4], a[5]);
    } else if (in.Command == otAddShape) {
      flush();
    } else {
      pending.push_back(&in);
    }
  }
  flush();
  cairo_path_t* path = cairo_copy_path(cr);
  // A path without elements, or one cairo failed to copy, answers null.
  if (path->status != CAIRO_STATUS_SUCCESS || path->num_data == 0) {
    cairo_path_destroy(path);
    return nullptr;
  }
  return path;
}

const cairo_path_t* TvnGlyphPathCache::Get(TvnBaseFontHandler* AHandler, TvnGlyphKey AKind, uint32_t ACode,
                                           const std::string& AName, float ASize, TvnFontEncoding AEncoding) {
  if (!AHandler) return nullptr;
  // The name is part of the key only for gkName, so ID and char-code lookups are not split by a
  // leftover name.
  Key key{AHandler, int(AKind), ACode, AKind == gkName ? AName : std::string(), ASize, int(AEncoding)};
  auto it = FPaths.find(key);
  if (it != FPaths.end()) return it->second;
  TvnGlyphDrawingData* data = nullptr;
  try {
    switch (AKind) {
      case gkGlyphId:
        data = AHandler->GetOutlineForGlyphID(ACode, ASize, 72, AEncoding);
        break;
      case gkCharCode:
        data = AHandler->GetOutlineForCharCode(ACode, ASize, 72, AEncoding);
        break;
      case gkName:
        data = AHandler->GetOutlineForGlyphName(AName, ASize, 72, AEncoding);
        break;
    }
  } catch (const std::exception&) {
    data = nullptr;
  }
  cairo_path_t* path = data ? BuildPath(*data) : nullptr;
  // A full cache clears everything, paths from ForOutline and all masks included: pointers
  // answered earlier become invalid after any later Get.
  if (FPaths.size() >= kMaxCachedGlyphs) Clear();
  FPaths.emplace(std::move(key), path);
  return path;
}

const cairo_path_t* TvnGlyphPathCache::ForOutline(std::shared_ptr<const TvnGlyphDrawingData> AOutline) {
  if (!AOutline) return nullptr;
  // The cache keeps a shared_ptr to each outline, so its address cannot be reused for another
  // outline while the entry lives.
  auto it = FOutlinePaths.find(AOutline.get());
  if (it != FOutlinePaths.end()) return it->second.Path;
  cairo_path_t* path = BuildPath(*AOutline);
  if (FPaths.size() + FOutlinePaths.size() >= kMaxCachedGlyphs) Clear();
  const TvnGlyphDrawingData* key = AOutline.get();
  FOutlinePaths.emplace(key, TOutlinePath{std::move(AOutline), path});
  return path;
}

// Points go to user space through AToUser; the canvas then maps them to device space and clamps
// them into its guard box.
void TvnGlyphPathCache::AppendPath(TvnCanvas& ACanvas, const cairo_path_t* APath, const cairo_matrix_t& AToUser) {
  if (!APath) return;
  for (int i = 0; i < APath->num_data; i += APath->data[i].header.length) {
    const cairo_path_data_t* d = &APath->data[i];
    double p[6];
    int n = 0;
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
      case CAIRO_PATH_LINE_TO:
        n = 1;
        break;
      case CAIRO_PATH_CURVE_TO:
        n = 3;
        break;
      // A close takes no points; element types not listed here also read none and append nothing.
      case CAIRO_PATH_CLOSE_PATH:
        n = 0;
        break;
    }
    for (int k = 0; k < n; ++k) {
      p[2 * k] = d[k + 1].point.x;
      p[2 * k + 1] = d[k + 1].point.y;
      cairo_matrix_transform_point(&AToUser, &p[2 * k], &p[2 * k + 1]);
    }
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        ACanvas.MoveTo(p[0], p[1]);
        break;
      case CAIRO_PATH_LINE_TO:
        ACanvas.LineTo(p[0], p[1]);
        break;
      case CAIRO_PATH_CURVE_TO:
        ACanvas.CurveTo(p[0], p[1], p[2], p[3], p[4], p[5]);
        break;
      case CAIRO_PATH_CLOSE_PATH:
        ACanvas.ClosePath();
        break;
    }
  }
}
