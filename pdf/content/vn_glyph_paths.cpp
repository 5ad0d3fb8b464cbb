#include "pdf/content/vn_glyph_paths.h"

#include <cmath>
#include <vector>

#include "pdf/content/vn_canvas.h"

namespace {

// A scratch context for building paths: cairo needs one to make a path.
struct TScratch {
  cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* Cr = cairo_create(Surface);
  ~TScratch() {
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
  }
};

bool Finite(const double* AV, int AN) {
  for (int i = 0; i < AN; ++i)
    if (!std::isfinite(AV[i]) || std::fabs(AV[i]) > 1e7) return false;
  return true;
}

}  // namespace

TvnGlyphPathCache::TvnGlyphPathCache() = default;

TvnGlyphPathCache::~TvnGlyphPathCache() { Clear(); }

void TvnGlyphPathCache::Clear() {
  for (auto& [k, p] : FPaths) cairo_path_destroy(p);
  FPaths.clear();
}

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
    if (!hasCur || AX != curX || AY != curY) {
      double x, y;
      pt(AX, AY, x, y);
      cairo_move_to(cr, x, y);
    }
  };
  auto flush = [&] {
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
  if (path->status != CAIRO_STATUS_SUCCESS || path->num_data == 0) {
    cairo_path_destroy(path);
    return nullptr;
  }
  return path;
}

const cairo_path_t* TvnGlyphPathCache::Get(TvnBaseFontHandler* AHandler, TvnGlyphKey AKind, uint32_t ACode,
                                           const std::string& AName, float ASize, TvnFontEncoding AEncoding) {
  if (!AHandler) return nullptr;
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
  if (FPaths.size() >= kMaxCachedGlyphs) Clear();
  FPaths.emplace(std::move(key), path);
  return path;
}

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
