#include "pdf/content/vn_canvas.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Pixel memory of a large surface: fresh anonymous pages (zero, so the
// surface starts transparent without being written), aligned to 2 MB and
// offered for huge pages, so a page-sized canvas is mapped in a handful of
// faults instead of one per 4 KB.
struct TPixelMemory {
  void* Base;
  size_t Size;
};

constexpr size_t kHugePage = size_t(2) << 20;

const cairo_user_data_key_t kPixelMemoryKey{};

void FreePixelMemory(void* AData) {
  auto* m = static_cast<TPixelMemory*>(AData);
  ::munmap(m->Base, m->Size);
  delete m;
}

}  // namespace

// An ARGB32 surface over such memory; null when it is small or the memory
// cannot be had (the caller lets cairo allocate).
static cairo_surface_t* CreateLargeSurface(int AWidth, int AHeight) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, AWidth);
  if (stride <= 0) return nullptr;
  const size_t bytes = size_t(stride) * size_t(AHeight);
  if (bytes < kHugePage) return nullptr;
  // Room to place the start on a 2 MB boundary.
  const size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
  void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(base) + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
  auto* data = reinterpret_cast<unsigned char*>(start);
#ifdef MADV_HUGEPAGE
  ::madvise(data, size - (start - reinterpret_cast<uintptr_t>(base)), MADV_HUGEPAGE);
#endif
  cairo_surface_t* s = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, AWidth, AHeight, stride);
  auto* memory = new TPixelMemory{base, size};
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(s, &kPixelMemoryKey, memory, FreePixelMemory) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    FreePixelMemory(memory);
    return nullptr;
  }
  return s;
}

cairo_surface_t* CreatePixelSurface(int AWidth, int AHeight) {
  if (AWidth > 0 && AHeight > 0)
    if (cairo_surface_t* s = CreateLargeSurface(AWidth, AHeight)) return s;
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, AWidth, AHeight);
}

namespace {

double ClampCoord(double AValue, double ALow, double AHigh) {
  if (std::isnan(AValue)) return ALow;
  return std::clamp(AValue, ALow, AHigh);
}

// Runs AFn with cairo's matrix set to the identity, so points given to it
// are device pixels.
template <class F>
void WithIdentity(cairo_t* ACr, F AFn) {
  cairo_matrix_t m;
  cairo_get_matrix(ACr, &m);
  cairo_identity_matrix(ACr);
  AFn();
  cairo_set_matrix(ACr, &m);
}

}  // namespace

TvnCanvas::TvnCanvas(int AWidth, int AHeight, bool ATransparent) {
  if (AWidth <= 0 || AHeight <= 0 || int64_t(AWidth) * AHeight > kMaxCanvasPixels || AWidth > 32767 ||
      AHeight > 32767)
    throw ExCanvasError("Canvas size out of range: " + std::to_string(AWidth) + " x " + std::to_string(AHeight));
  FWidth = AWidth;
  FHeight = AHeight;
  FSurface = CreatePixelSurface(AWidth, AHeight);
  if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) {
    std::string msg = cairo_status_to_string(cairo_surface_status(FSurface));
    cairo_surface_destroy(FSurface);
    throw ExCanvasError("Canvas surface could not be made: " + msg);
  }
  FCr = cairo_create(FSurface);
  if (cairo_status(FCr) != CAIRO_STATUS_SUCCESS) {
    std::string msg = cairo_status_to_string(cairo_status(FCr));
    cairo_destroy(FCr);
    cairo_surface_destroy(FSurface);
    throw ExCanvasError("Canvas context could not be made: " + msg);
  }
  if (!ATransparent) {
    cairo_set_source_rgb(FCr, 1, 1, 1);
    cairo_paint(FCr);
  }
  cairo_set_source_rgb(FCr, 0, 0, 0);
}

TvnCanvas::~TvnCanvas() {
  cairo_destroy(FCr);
  cairo_surface_destroy(FSurface);
}

void TvnCanvas::Check(const char* AWhat) const {
  cairo_status_t st = cairo_status(FCr);
  if (st == CAIRO_STATUS_SUCCESS || FFailed) return;
  FFailed = true;
  throw ExCanvasError(std::string("Drawing failed (") + AWhat + "): " + cairo_status_to_string(st));
}

void TvnCanvas::Recover() {
  if (cairo_status(FCr) == CAIRO_STATUS_SUCCESS) return;
  cairo_t* fresh = cairo_create(FSurface);
  if (cairo_status(fresh) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(fresh);
    return;
  }
  cairo_destroy(FCr);
  FCr = fresh;
  FDepth = 0;
  FGroups.clear();
}

void TvnCanvas::Save() {
  cairo_save(FCr);
  ++FDepth;
  Check("save");
}

void TvnCanvas::Restore() {
  if (FDepth <= 0 || (!FGroups.empty() && FGroups.back() == FDepth)) return;
  cairo_restore(FCr);
  --FDepth;
  Check("restore");
}

void TvnCanvas::RestoreAll() {
  while (FDepth > 0) {
    if (!FGroups.empty() && FGroups.back() == FDepth) {
      cairo_pattern_t* p = PopGroup();
      if (!p) continue;
      cairo_matrix_t keep;
      cairo_get_matrix(FCr, &keep);
      cairo_identity_matrix(FCr);
      cairo_set_source(FCr, p);
      cairo_paint(FCr);
      cairo_set_matrix(FCr, &keep);
      cairo_pattern_destroy(p);
      Check("group");
    } else {
      Restore();
    }
  }
}

void TvnCanvas::PushGroup() {
  cairo_push_group(FCr);
  ++FDepth;
  FGroups.push_back(FDepth);
  Check("push group");
}

cairo_pattern_t* TvnCanvas::PopGroup() {
  if (FGroups.empty() || FGroups.back() != FDepth) return nullptr;
  FGroups.pop_back();
  --FDepth;
  cairo_pattern_t* p = cairo_pop_group(FCr);
  if (cairo_status(FCr) != CAIRO_STATUS_SUCCESS || cairo_pattern_status(p) != CAIRO_STATUS_SUCCESS) {
    // The group is lost with the context (or could not be made).
    cairo_pattern_destroy(p);
    Check("pop group");
    return nullptr;
  }
  // Cairo ties the group to the matrix of the state it returns to; the
  // callers lay groups down under the identity matrix, in device pixels.
  cairo_matrix_t id;
  cairo_matrix_init_identity(&id);
  cairo_pattern_set_matrix(p, &id);
  return p;
}

cairo_matrix_t TvnCanvas::GetMatrix() const {
  cairo_matrix_t m;
  cairo_get_matrix(FCr, &m);
  return m;
}

bool TvnCanvas::IsUsableMatrix(const cairo_matrix_t& AMatrix) {
  const double v[6] = {AMatrix.xx, AMatrix.yx, AMatrix.xy, AMatrix.yy, AMatrix.x0, AMatrix.y0};
  for (double d : v)
    if (!std::isfinite(d) || std::fabs(d) > 1e12) return false;
  double det = AMatrix.xx * AMatrix.yy - AMatrix.xy * AMatrix.yx;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  cairo_matrix_t inv = AMatrix;
  return cairo_matrix_invert(&inv) == CAIRO_STATUS_SUCCESS;
}

bool TvnCanvas::SetMatrix(const cairo_matrix_t& AMatrix) {
  if (!IsUsableMatrix(AMatrix)) return false;
  cairo_set_matrix(FCr, &AMatrix);
  Check("set matrix");
  return true;
}

bool TvnCanvas::Transform(const cairo_matrix_t& AMatrix) {
  cairo_matrix_t cur = GetMatrix();
  cairo_matrix_t prod;
  cairo_matrix_multiply(&prod, &AMatrix, &cur);
  return SetMatrix(prod);
}

void TvnCanvas::DevicePoint(double AX, double AY, double& ADx, double& ADy) const {
  cairo_matrix_t m = GetMatrix();
  double x = AX, y = AY;
  cairo_matrix_transform_point(&m, &x, &y);
  ADx = ClampCoord(x, -kGuard, FWidth + kGuard);
  ADy = ClampCoord(y, -kGuard, FHeight + kGuard);
}

void TvnCanvas::NewPath() { cairo_new_path(FCr); }

void TvnCanvas::MoveTo(double AX, double AY) {
  double x, y;
  DevicePoint(AX, AY, x, y);
  WithIdentity(FCr, [&] { cairo_move_to(FCr, x, y); });
}

void TvnCanvas::LineTo(double AX, double AY) {
  double x, y;
  DevicePoint(AX, AY, x, y);
  WithIdentity(FCr, [&] {
    if (cairo_has_current_point(FCr))
      cairo_line_to(FCr, x, y);
    else
      cairo_move_to(FCr, x, y);
  });
}

void TvnCanvas::CurveTo(double AX1, double AY1, double AX2, double AY2, double AX3, double AY3) {
  double x1, y1, x2, y2, x3, y3;
  DevicePoint(AX1, AY1, x1, y1);
  DevicePoint(AX2, AY2, x2, y2);
  DevicePoint(AX3, AY3, x3, y3);
  WithIdentity(FCr, [&] {
    if (!cairo_has_current_point(FCr)) cairo_move_to(FCr, x1, y1);
    cairo_curve_to(FCr, x1, y1, x2, y2, x3, y3);
  });
}

void TvnCanvas::ClosePath() {
  if (cairo_has_current_point(FCr)) cairo_close_path(FCr);
}

void TvnCanvas::Rectangle(double AX, double AY, double AW, double AH) {
  MoveTo(AX, AY);
  LineTo(AX + AW, AY);
  LineTo(AX + AW, AY + AH);
  LineTo(AX, AY + AH);
  ClosePath();
}

bool TvnCanvas::HasCurrentPoint() const { return cairo_has_current_point(FCr); }

void TvnCanvas::SetSourceRGBA(double AR, double AG, double AB, double AA) {
  auto c = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
  cairo_set_source_rgba(FCr, c(AR), c(AG), c(AB), c(AA));
}

void TvnCanvas::SetSource(cairo_pattern_t* APattern) {
  if (APattern == nullptr || cairo_pattern_status(APattern) != CAIRO_STATUS_SUCCESS)
    throw ExCanvasError("Drawing failed (source): bad pattern");
  cairo_set_source(FCr, APattern);
  Check("source");
}

void TvnCanvas::Fill(bool AEvenOdd, bool APreserve) {
  cairo_set_fill_rule(FCr, AEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  if (APreserve)
    cairo_fill_preserve(FCr);
  else
    cairo_fill(FCr);
  Check("fill");
}

void TvnCanvas::Stroke(double ALineWidth, cairo_line_cap_t ACap, cairo_line_join_t AJoin, double AMiterLimit,
                       const std::vector<double>& ADashes, double ADashPhase, bool APreserve) {
  cairo_matrix_t m = GetMatrix();
  // The smaller scale of the matrix: how thin a user-space line can get.
  double sx = std::hypot(m.xx, m.yx), sy = std::hypot(m.xy, m.yy);
  double scale = std::min(sx, sy);
  double w = std::isfinite(ALineWidth) ? std::fabs(ALineWidth) : 0.0;
  // A line thinner than a pixel in every direction is drawn one device
  // pixel wide, in device space. Widened in user space instead, under a
  // matrix that scales x and y very differently (a chart squeezed by its
  // cm), it would grow to many pixels across in the direction that scales
  // more. A line thin in one direction only keeps its own width.
  const bool hairline = w * std::max(sx, sy) < 1.0 && std::max(sx, sy) > 0;
  if (w > 1e6) w = 1e6;
  cairo_set_line_width(FCr, w);
  cairo_set_line_cap(FCr, ACap);
  cairo_set_line_join(FCr, AJoin);
  cairo_set_miter_limit(FCr, (std::isfinite(AMiterLimit) && AMiterLimit >= 1.0) ? std::min(AMiterLimit, 1e4) : 10.0);
  bool useDash = false;
  for (double d : ADashes) {
    if (!std::isfinite(d) || d < 0) {
      useDash = false;
      break;
    }
    if (d > 0) useDash = true;
  }
  // Dashes shorter than a tenth of a device pixel would cost millions of
  // segments on a long line; draw those solid.
  if (useDash) {
    double total = 0;
    for (double d : ADashes) total += d;
    if (ADashes.size() % 2 == 1) total *= 2;
    if (total * scale < 0.1) useDash = false;
  }
  // Device-space dashes of a hairline: the user lengths at the matrix's
  // mean scale.
  const double expansion = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
  std::vector<double> dashes = ADashes;
  double phase = std::isfinite(ADashPhase) ? ADashPhase : 0.0;
  if (hairline) {
    for (double& d : dashes) d *= expansion;
    phase *= expansion;
  }
  if (useDash)
    cairo_set_dash(FCr, dashes.data(), int(dashes.size()), phase);
  else
    cairo_set_dash(FCr, nullptr, 0, 0);
  auto stroke = [&] {
    if (APreserve)
      cairo_stroke_preserve(FCr);
    else
      cairo_stroke(FCr);
  };
  // Under a matrix that stretches one way far more than the other, the
  // reference readers draw such a line at its width in the direction that
  // scales more (well under a pixel): so does this one.
  const double hairlineWidth =
      std::max(sx, sy) > 4 * scale ? std::clamp(w * std::max(sx, sy), 0.25, 1.0) : 1.0;
  if (hairline) {
    WithIdentity(FCr, [&] {
      cairo_set_line_width(FCr, hairlineWidth);
      stroke();
    });
  } else {
    stroke();
  }
  Check("stroke");
}

void TvnCanvas::Clip(bool AEvenOdd) {
  cairo_set_fill_rule(FCr, AEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(FCr);
  Check("clip");
}

void TvnCanvas::ClipNothing() {
  cairo_new_path(FCr);
  WithIdentity(FCr, [&] { cairo_rectangle(FCr, 0, 0, 0, 0); });
  cairo_clip(FCr);
  Check("clip");
}

void TvnCanvas::Paint(double AAlpha) {
  if (AAlpha >= 1.0)
    cairo_paint(FCr);
  else
    cairo_paint_with_alpha(FCr, std::isnan(AAlpha) ? 0.0 : std::max(0.0, AAlpha));
  Check("paint");
}
