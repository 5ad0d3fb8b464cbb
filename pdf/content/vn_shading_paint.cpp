#include "pdf/content/vn_shading_paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/vn_pd_pattern.h"
#include "pdf/graphics/graphics_internal.h"
#include "pdf/graphics/limits.h"
#include "pdf/graphics/vn_graphics_math.h"
#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/graphics/vn_pd_function.h"

using namespace vnGraphicsInternal;

namespace {

// An axial or radial shading's colours are sampled about once per device
// pixel of its axis (at least kMinShadingSamples times); the stops keep
// only what linear steps between them cannot give within this much of
// each sample (a unit colour channel).
constexpr int kMinShadingSamples = 64;
constexpr double kShadingStopTolerance = 0.5 / 255;

double Unit16(int64_t AValue) { return std::clamp(double(AValue) / 65536.0, 0.0, 1.0); }

bool Finite(double AV) { return std::isfinite(AV) && std::fabs(AV) < 1e9; }

// Shading colour components (or, with a function, its parameters) to RGB
// through the shading's function and colour space.
class TShadingColourSource {
 public:
  explicit TShadingColourSource(TvnPDShadingPattern* AShading)
      : FFn(AShading->GetFunction()),
        FSpace(TvnPDColorSpace::MakeColorSpace(AShading->GetColorSpaceObject(), "")) {}

  TvnPDFunction* Function() const { return FFn; }
  // Components a mesh vertex carries: 1 with a function, else the space's.
  int VertexComps() const { return FFn ? 1 : FSpace ? std::clamp(FSpace->GetNoOfComps(), 1, 32) : 0; }

  void ToRGB(const double* AIn, int AInCount, double ARGB[3]) const {
    TvnDoubleArray c{};
    int n = AInCount;
    if (FFn) {
      TvnDoubleArray in{};
      for (int i = 0; i < AInCount && i < 32; ++i) in[size_t(i)] = AIn[i];
      FFn->Transform(in, c);
      n = FFn->GetOutputSize();
    } else {
      for (int i = 0; i < AInCount && i < 32; ++i) c[size_t(i)] = AIn[i];
    }
    if (FSpace) {
      // Colours go through the shading's own space (CMYK, Separation ...).
      TvnColor col;
      for (int k = 0; k < std::min(n, 32); ++k) col.Comps[size_t(k)] = vnGraphicsMath::ToFixed(c[size_t(k)]);
      TvnRGB rgb;
      FSpace->GetRGB(col, rgb);
      ARGB[0] = Unit16(rgb.R), ARGB[1] = Unit16(rgb.G), ARGB[2] = Unit16(rgb.B);
      return;
    }
    if (n >= 3) {
      ARGB[0] = c[0], ARGB[1] = c[1], ARGB[2] = c[2];
    } else {
      ARGB[0] = ARGB[1] = ARGB[2] = n >= 1 ? c[0] : 0;
    }
    for (int i = 0; i < 3; ++i) ARGB[i] = std::isfinite(ARGB[i]) ? std::clamp(ARGB[i], 0.0, 1.0) : 0.0;
  }

 private:
  TvnPDFunction* FFn;
  std::unique_ptr<TvnPDColorSpace> FSpace;
};

// The colours of a shading as the painter sees them: the description's
// callback.
class TShadingColours {
 public:
  explicit TShadingColours(const TvnShadingDesc& AShading) : FShading(AShading) {}
  bool Function() const { return FShading.HasFunction; }
  int VertexComps() const { return FShading.VertexComps; }
  void ToRGB(const double* AIn, int AInCount, double ARGB[3]) const {
    if (FShading.ToRGB) {
      FShading.ToRGB(AIn, AInCount, ARGB);
    } else {
      ARGB[0] = ARGB[1] = ARGB[2] = 0;
    }
  }

 private:
  const TvnShadingDesc& FShading;
};

// ---------------------------------------------------------------------------
// Axial and radial

// A colour sample of an axial or radial shading at s (0 .. 1 along the
// domain); Hard: a stop that must stay (a piece of the function ends or
// starts there).
struct TSample {
  double S;
  double RGB[3];
  bool Hard = false;
};

// The samples: ACount steps over the domain, and at each break of the
// function the colours just before and just after it, both at the break.
std::vector<TSample> SampleShading(const TvnShadingDesc& AShading, const TShadingColours& AColours, int ACount) {
  const double t0 = AShading.Domain[0], t1 = AShading.Domain[1];
  auto at = [&](double AS, bool AHard) {
    TSample x{AS, {0, 0, 0}, AHard};
    const double t = t0 + (t1 - t0) * AS;
    AColours.ToRGB(&t, 1, x.RGB);
    return x;
  };
  std::vector<double> breaks;
  if (t1 != t0)
    for (double b : AShading.FunctionBreaks) {
      const double sb = (b - t0) / (t1 - t0);
      if (sb > 0 && sb < 1) breaks.push_back(sb);
    }
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  std::vector<TSample> out;
  out.reserve(size_t(ACount) + 1 + 2 * breaks.size());
  size_t next = 0;
  for (int i = 0; i <= ACount; ++i) {
    const double sk = double(i) / ACount;
    for (; next < breaks.size() && breaks[next] <= sk; ++next) {
      // Just inside each piece, placed on the break itself.
      const double sb = breaks[next], d = 1e-9;
      TSample before = at(sb - d, true), after = at(sb + d, true);
      before.S = after.S = sb;
      out.push_back(before);
      out.push_back(after);
    }
    if (out.empty() || out.back().S < sk) out.push_back(at(sk, i == 0 || i == ACount));
  }
  return out;
}

// The stops: the samples that linear steps between kept stops cannot skip
// (every sample left out lies within kShadingStopTolerance of the step
// across it); hard samples stay.
std::vector<TSample> ShadingStops(const std::vector<TSample>& ASamples) {
  std::vector<TSample> stops;
  if (ASamples.empty()) return stops;
  size_t anchor = 0;
  stops.push_back(ASamples[0]);
  // The slopes from the anchor that pass every sample since it.
  double lo[3], hi[3];
  auto reset = [&] {
    for (int c = 0; c < 3; ++c) lo[c] = -1e300, hi[c] = 1e300;
  };
  reset();
  for (size_t k = anchor + 1; k < ASamples.size(); ++k) {
    const TSample& a = ASamples[anchor];
    const TSample& x = ASamples[k];
    const double ds = x.S - a.S;
    bool fits = ds > 0 && !(k - 1 > anchor && ASamples[k - 1].Hard);
    for (int c = 0; c < 3 && fits; ++c) {
      const double m = (x.RGB[c] - a.RGB[c]) / ds;
      fits = m >= lo[c] && m <= hi[c];
    }
    if (!fits && k - 1 > anchor) {
      // The sample before this one ends the step; start again from it.
      anchor = k - 1;
      stops.push_back(ASamples[anchor]);
      reset();
      --k;
      continue;
    }
    if (!fits) {
      // Two samples at one place (a break): a step of no width.
      anchor = k;
      stops.push_back(x);
      reset();
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::max(lo[c], (x.RGB[c] - kShadingStopTolerance - a.RGB[c]) / ds);
      hi[c] = std::min(hi[c], (x.RGB[c] + kShadingStopTolerance - a.RGB[c]) / ds);
    }
  }
  if (anchor + 1 < ASamples.size()) stops.push_back(ASamples.back());
  return stops;
}

// Device pixels along which an axial or radial shading's colour changes.
double AxisPixels(const TvnShadingDesc& AShading, const cairo_matrix_t& AToDevice) {
  const std::array<double, 6>& c = AShading.Coords;
  if (AShading.Type == 2) {
    double dx = c[2] - c[0], dy = c[3] - c[1];
    cairo_matrix_transform_distance(&AToDevice, &dx, &dy);
    return std::hypot(dx, dy);
  }
  const double scale = std::max(std::hypot(AToDevice.xx, AToDevice.yx), std::hypot(AToDevice.xy, AToDevice.yy));
  return (std::hypot(c[3] - c[0], c[4] - c[1]) + std::fabs(c[5] - c[2])) * scale;
}

cairo_pattern_t* Gradient(const TvnShadingDesc& AShading, const cairo_matrix_t& AToDevice) {
  const std::array<double, 6>& c = AShading.Coords;
  const std::array<double, 2>& dom = AShading.Domain;
  const double t0 = dom[0], t1 = dom[1];
  if (!std::isfinite(t0) || !std::isfinite(t1)) return nullptr;
  for (int i = 0; i < 6; ++i)
    if (!Finite(c[size_t(i)])) return nullptr;
  TShadingColours colours(AShading);
  if (!colours.Function()) return nullptr;
  cairo_pattern_t* p;
  if (AShading.Type == 2) {
    if (c[0] == c[2] && c[1] == c[3]) return nullptr;
    p = cairo_pattern_create_linear(c[0], c[1], c[2], c[3]);
  } else {
    if (c[2] < 0 || c[5] < 0 || (c[2] == 0 && c[5] == 0)) return nullptr;
    p = cairo_pattern_create_radial(c[0], c[1], c[2], c[3], c[4], c[5]);
  }
  const double pixels = AxisPixels(AShading, AToDevice);
  const int count = int(std::clamp(std::isfinite(pixels) ? std::ceil(pixels) : 0.0, double(kMinShadingSamples),
                                   double(kMaxShadingSamples)));
  const std::vector<TSample> stops = ShadingStops(SampleShading(AShading, colours, count));
  // The gradient is padded beyond both ends; an end that is not extended
  // gets a transparent stop at its own offset, so the padding beyond it is
  // transparent and the other end still extends.
  const TSample& first = stops.front();
  const TSample& last = stops.back();
  if (!AShading.Extend[0]) cairo_pattern_add_color_stop_rgba(p, 0, first.RGB[0], first.RGB[1], first.RGB[2], 0);
  for (const TSample& x : stops) cairo_pattern_add_color_stop_rgb(p, x.S, x.RGB[0], x.RGB[1], x.RGB[2]);
  if (!AShading.Extend[1]) cairo_pattern_add_color_stop_rgba(p, 1, last.RGB[0], last.RGB[1], last.RGB[2], 0);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  return p;
}

// ---------------------------------------------------------------------------
// Function-based

cairo_pattern_t* FunctionBased(const TvnShadingDesc& AShading, const cairo_matrix_t& AToDevice) {
  TShadingColours colours(AShading);
  if (!colours.Function()) return nullptr;
  const std::array<double, 4>& dom = AShading.FunctionDomain;
  for (double v : dom)
    if (!Finite(v)) return nullptr;
  if (!(dom[1] > dom[0]) || !(dom[3] > dom[2])) return nullptr;
  const std::array<double, 6>& m = AShading.FunctionMatrix;
  for (double v : m)
    if (!Finite(v)) return nullptr;
  cairo_matrix_t domToShading;
  cairo_matrix_init(&domToShading, m[0], m[1], m[2], m[3], m[4], m[5]);
  // The grid: about one sample per device pixel of the domain's sides.
  cairo_matrix_t domToDevice;
  cairo_matrix_multiply(&domToDevice, &domToShading, &AToDevice);
  const double w = dom[1] - dom[0], h = dom[3] - dom[2];
  const double sideX = std::hypot(domToDevice.xx * w, domToDevice.yx * w);
  const double sideY = std::hypot(domToDevice.xy * h, domToDevice.yy * h);
  if (!std::isfinite(sideX) || !std::isfinite(sideY)) return nullptr;
  const int nx = int(std::clamp(std::ceil(sideX), 2.0, double(kMaxFunctionShadingSamples)));
  const int ny = int(std::clamp(std::ceil(sideY), 2.0, double(kMaxFunctionShadingSamples)));
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, nx, ny);
  if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(img);
    return nullptr;
  }
  uint8_t* data = cairo_image_surface_get_data(img);
  const int stride = cairo_image_surface_get_stride(img);
  for (int j = 0; j < ny; ++j) {
    uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(j) * size_t(stride));
    for (int i = 0; i < nx; ++i) {
      const double xy[2] = {dom[0] + (i + 0.5) * w / nx, dom[2] + (j + 0.5) * h / ny};
      double rgb[3];
      colours.ToRGB(xy, 2, rgb);
      auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
      row[i] = 0xFF000000u | byte(rgb[0]) << 16 | byte(rgb[1]) << 8 | byte(rgb[2]);
    }
  }
  cairo_surface_mark_dirty(img);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(img);
  cairo_surface_destroy(img);
  // Shading space -> domain -> grid pixels.
  cairo_matrix_t gridToDom, gridToShading;
  cairo_matrix_init(&gridToDom, w / nx, 0, 0, h / ny, dom[0], dom[2]);
  cairo_matrix_multiply(&gridToShading, &gridToDom, &domToShading);
  if (cairo_matrix_invert(&gridToShading) != CAIRO_STATUS_SUCCESS) {
    cairo_pattern_destroy(p);
    return nullptr;
  }
  cairo_pattern_set_matrix(p, &gridToShading);
  // Outside its domain the shading paints nothing.
  cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
  cairo_pattern_set_filter(p, CAIRO_FILTER_BILINEAR);
  return p;
}

// ---------------------------------------------------------------------------
// Meshes

// Most significant bit first over the shading stream's bytes.
class TBitReader {
 public:
  explicit TBitReader(std::string AData) : FData(std::move(AData)) {}
  bool Read(int ABits, uint32_t& AValue) {
    if (ABits < 1 || ABits > 32) return false;
    uint64_t v = 0;
    for (int i = 0; i < ABits; ++i) {
      if (FBit >= FData.size() * 8) return false;
      const unsigned char byte = static_cast<unsigned char>(FData[FBit >> 3]);
      v = v << 1 | ((byte >> (7 - (FBit & 7))) & 1);
      ++FBit;
    }
    AValue = uint32_t(v);
    return true;
  }
  void Align() { FBit = (FBit + 7) & ~size_t(7); }
  bool AtEnd() const { return FBit >= FData.size() * 8; }

 private:
  std::string FData;
  size_t FBit = 0;
};

struct TVertex {
  double X = 0, Y = 0;
  double Rgb[3] = {0, 0, 0};
  double T = 0;  // the function's parameter, for a shading with a function
};

struct TMeshFormat {
  int BitsCoord = 0, BitsComp = 0, BitsFlag = 0;
  int NComps = 0;
  std::vector<double> Decode;  // 2 x (2 + NComps)
};

class TMeshReader {
 public:
  TMeshReader(TBitReader& AReader, const TMeshFormat& AFormat, const TShadingColours& AColours)
      : R(AReader), F(AFormat), C(AColours) {}

  bool Flag(uint32_t& AFlag) { return R.Read(F.BitsFlag, AFlag); }
  bool Point(double& AX, double& AY) {
    uint32_t x, y;
    if (!R.Read(F.BitsCoord, x) || !R.Read(F.BitsCoord, y)) return false;
    const double maxC = std::ldexp(1.0, F.BitsCoord) - 1;
    AX = F.Decode[0] + x * (F.Decode[1] - F.Decode[0]) / maxC;
    AY = F.Decode[2] + y * (F.Decode[3] - F.Decode[2]) / maxC;
    return Finite(AX) && Finite(AY);
  }
  bool Colour(double ARgb[3], double* AT = nullptr) {
    double comps[32];
    const double maxV = std::ldexp(1.0, F.BitsComp) - 1;
    for (int i = 0; i < F.NComps; ++i) {
      uint32_t v;
      if (!R.Read(F.BitsComp, v)) return false;
      const double lo = F.Decode[size_t(4 + 2 * i)], hi = F.Decode[size_t(5 + 2 * i)];
      comps[i] = lo + v * (hi - lo) / maxV;
    }
    C.ToRGB(comps, F.NComps, ARgb);
    if (AT) *AT = comps[0];
    return true;
  }
  bool Vertex(TVertex& AV) { return Point(AV.X, AV.Y) && Colour(AV.Rgb, &AV.T); }
  void Align() { R.Align(); }
  bool AtEnd() const { return R.AtEnd(); }

 private:
  TBitReader& R;
  const TMeshFormat& F;
  const TShadingColours& C;
};

// The device area of the boxes of the patches added so far; false once
// the mesh has used up kMaxMeshPaintArea.
class TAreaBudget {
 public:
  explicit TAreaBudget(const cairo_matrix_t& AToDevice) : FM(AToDevice) {}
  bool Take(const double* AXY, int ACount) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int i = 0; i < ACount; ++i) {
      double x = AXY[2 * i], y = AXY[2 * i + 1];
      cairo_matrix_transform_point(&FM, &x, &y);
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    const double area = (x1 - x0 + 1) * (y1 - y0 + 1);
    if (!std::isfinite(area)) return false;
    FUsed += area;
    return FUsed <= kMaxMeshPaintArea;
  }

 private:
  cairo_matrix_t FM;
  double FUsed = 0;
};

// A triangle whose colours come from a function of the parameter: cairo
// blends the corner colours linearly, so a triangle over which the
// parameter changes by more than a sixteenth of the Decode range is cut into
// four (to a depth of 3) and the new corners take the function's colour.
void AddFunctionTriangle(cairo_pattern_t* AP, const TVertex& AA, const TVertex& AB, const TVertex& AC,
                         const TShadingColours& AColours, double ASpan, int ADepth, size_t& APatches);

void AddTriangle(cairo_pattern_t* AP, const TVertex& AA, const TVertex& AB, const TVertex& AC) {
  cairo_mesh_pattern_begin_patch(AP);
  cairo_mesh_pattern_move_to(AP, AA.X, AA.Y);
  cairo_mesh_pattern_line_to(AP, AB.X, AB.Y);
  cairo_mesh_pattern_line_to(AP, AC.X, AC.Y);
  const TVertex* v[3] = {&AA, &AB, &AC};
  for (unsigned i = 0; i < 3; ++i)
    cairo_mesh_pattern_set_corner_color_rgb(AP, i, v[i]->Rgb[0], v[i]->Rgb[1], v[i]->Rgb[2]);
  cairo_mesh_pattern_end_patch(AP);
}

void AddFunctionTriangle(cairo_pattern_t* AP, const TVertex& AA, const TVertex& AB, const TVertex& AC,
                         const TShadingColours& AColours, double ASpan, int ADepth, size_t& APatches) {
  const double lo = std::min({AA.T, AB.T, AC.T}), hi = std::max({AA.T, AB.T, AC.T});
  if (ADepth >= 3 || !(hi - lo > ASpan / 16)) {
    AddTriangle(AP, AA, AB, AC);
    ++APatches;
    return;
  }
  auto mid = [&](const TVertex& AP1, const TVertex& AP2) {
    TVertex m;
    m.X = (AP1.X + AP2.X) / 2, m.Y = (AP1.Y + AP2.Y) / 2, m.T = (AP1.T + AP2.T) / 2;
    AColours.ToRGB(&m.T, 1, m.Rgb);
    return m;
  };
  const TVertex ab = mid(AA, AB), bc = mid(AB, AC), ca = mid(AC, AA);
  AddFunctionTriangle(AP, AA, ab, ca, AColours, ASpan, ADepth + 1, APatches);
  AddFunctionTriangle(AP, ab, AB, bc, AColours, ASpan, ADepth + 1, APatches);
  AddFunctionTriangle(AP, ca, bc, AC, AColours, ASpan, ADepth + 1, APatches);
  AddFunctionTriangle(AP, ab, bc, ca, AColours, ASpan, ADepth + 1, APatches);
}

bool ReadFormat(const TvnShadingDesc& AShading, const TShadingColours& AColours, bool AFlags, TMeshFormat& AOut) {
  if (!AShading.HasDict) return false;
  // An entry that is no integer is -1, which no check below lets through.
  const int64_t bc = AShading.BitsPerCoordinate, bk = AShading.BitsPerComponent;
  const int64_t bf = AFlags ? AShading.BitsPerFlag : 0;
  const bool coordOk = bc == 1 || bc == 2 || bc == 4 || bc == 8 || bc == 12 || bc == 16 || bc == 24 || bc == 32;
  const bool compOk = bk == 1 || bk == 2 || bk == 4 || bk == 8 || bk == 12 || bk == 16;
  if (!coordOk || !compOk || (AFlags && bf != 2 && bf != 4 && bf != 8)) return false;
  AOut.BitsCoord = int(bc), AOut.BitsComp = int(bk), AOut.BitsFlag = int(bf);
  AOut.NComps = AColours.VertexComps();
  if (AOut.NComps < 1) return false;
  const size_t want = size_t(4 + 2 * AOut.NComps);
  if (AShading.Decode.size() < want) return false;
  AOut.Decode.assign(AShading.Decode.begin(), AShading.Decode.begin() + std::ptrdiff_t(want));
  for (double v : AOut.Decode)
    if (!Finite(v)) return false;
  return true;
}

std::string ReadMeshData(TvnPDShadingPattern* AShading) {
  std::string data;
  const TvnPDBaseObject* o = AShading->BaseObject();
  if (!o || !o->IsStream()) return data;
  TvnStream* s = static_cast<const TvnPDStream*>(o)->GetStream();
  if (!s) return data;
  try {
    s->Reset();
    for (int c; data.size() < kMaxMeshDataBytes && (c = s->GetChar()) >= 0;) data += char(c);
  } catch (const std::exception&) {
    // A decoder that fails part-way: the patches read so far are drawn.
  }
  return data;
}

const std::string& MeshData(const TvnShadingDesc& AShading) {
  static const std::string kNone;
  return AShading.MeshData ? *AShading.MeshData : kNone;
}

cairo_pattern_t* TriangleMesh(const TvnShadingDesc& AShading, bool ALattice, const cairo_matrix_t& AToDevice) {
  TAreaBudget budget(AToDevice);
  auto within = [&](const TVertex& AA, const TVertex& AB, const TVertex& AC) {
    const double xy[6] = {AA.X, AA.Y, AB.X, AB.Y, AC.X, AC.Y};
    return budget.Take(xy, 3);
  };
  TShadingColours colours(AShading);
  TMeshFormat fmt;
  if (!ReadFormat(AShading, colours, !ALattice, fmt)) return nullptr;
  int64_t perRow = 0;
  if (ALattice) {
    perRow = AShading.VerticesPerRow;
    if (perRow < 2 || perRow > kMaxLatticeRow) return nullptr;
  }
  TBitReader bits(MeshData(AShading));
  TMeshReader in(bits, fmt, colours);
  cairo_pattern_t* p = cairo_pattern_create_mesh();
  size_t patches = 0;
  const double span = std::fabs(fmt.Decode[5] - fmt.Decode[4]);
  auto add = [&](const TVertex& AA, const TVertex& AB, const TVertex& AC) {
    if (colours.Function())
      AddFunctionTriangle(p, AA, AB, AC, colours, span, 0, patches);
    else
      AddTriangle(p, AA, AB, AC), ++patches;
  };
  if (!ALattice) {
    // Free-form: each vertex starts on a byte; flag 0 begins a triangle,
    // 1 and 2 add one vertex to the last triangle's (b, c) or (a, c).
    TVertex tri[3];
    int have = 0;  // vertices of the triangle being read
    bool any = false;
    while (!in.AtEnd() && patches < kMaxMeshPatches) {
      uint32_t flag;
      TVertex v;
      if (!in.Flag(flag) || !in.Vertex(v)) break;
      in.Align();
      if (have == 0) {
        if (flag == 0) {
          tri[0] = v;
          have = 1;
          continue;
        }
        if (!any || flag > 2) break;
        if (flag == 1) tri[0] = tri[1];
        tri[1] = tri[2];
        tri[2] = v;
      } else {
        tri[have++] = v;
        if (have < 3) continue;
      }
      have = 0;
      any = true;
      if (!within(tri[0], tri[1], tri[2])) break;
      add(tri[0], tri[1], tri[2]);
    }
  } else {
    // Lattice: rows of VerticesPerRow vertices, each pair of rows a strip
    // of quads split into two triangles.
    std::vector<TVertex> prev, row;
    bool full = false;  // the area budget is used up
    while (!full && !in.AtEnd() && patches < kMaxMeshPatches) {
      row.clear();
      for (int64_t i = 0; i < perRow; ++i) {
        TVertex v;
        if (!in.Vertex(v)) break;
        row.push_back(v);
      }
      if (row.size() != size_t(perRow)) break;
      for (size_t i = 0; !prev.empty() && i + 1 < row.size() && patches < kMaxMeshPatches; ++i) {
        if (!within(prev[i], prev[i + 1], row[i]) || !within(prev[i + 1], row[i + 1], row[i])) {
          full = true;
          break;
        }
        add(prev[i], prev[i + 1], row[i]);
        add(prev[i + 1], row[i + 1], row[i]);
      }
      prev.swap(row);
    }
  }
  if (patches == 0) {
    cairo_pattern_destroy(p);
    return nullptr;
  }
  return p;
}

cairo_pattern_t* PatchMesh(const TvnShadingDesc& AShading, bool ATensor, const cairo_matrix_t& AToDevice) {
  TAreaBudget budget(AToDevice);
  TShadingColours colours(AShading);
  TMeshFormat fmt;
  if (!ReadFormat(AShading, colours, true, fmt)) return nullptr;
  TBitReader bits(MeshData(AShading));
  TMeshReader in(bits, fmt, colours);
  cairo_pattern_t* p = cairo_pattern_create_mesh();
  size_t patches = 0;
  // The boundary of 12 points (corners at 0, 3, 6, 9) and, for tensor
  // patches, the 4 inner points next to corners 0 .. 3; colours at the
  // corners. Flags 1 .. 3 take the new patch's first edge from the last
  // patch's second, third or fourth edge.
  std::array<std::array<double, 2>, 12> pts{}, prevPts{};
  std::array<std::array<double, 2>, 4> inner{};
  std::array<std::array<double, 3>, 4> col{}, prevCol{};
  bool havePrev = false;
  while (!in.AtEnd() && patches < kMaxMeshPatches) {
    uint32_t flag;
    if (!in.Flag(flag) || flag > 3 || (flag != 0 && !havePrev)) break;
    int firstPt = 0, firstCol = 0;
    if (flag != 0) {
      const int e = int(flag) * 3;  // 3, 6 or 9: the shared edge's first point
      for (int k = 0; k < 4; ++k) pts[size_t(k)] = prevPts[size_t((e + k) % 12)];
      col[0] = prevCol[size_t(flag)];
      col[1] = prevCol[size_t((flag + 1) % 4)];
      firstPt = 4, firstCol = 2;
    }
    bool ok = true;
    for (int k = firstPt; k < 12 && ok; ++k) ok = in.Point(pts[size_t(k)][0], pts[size_t(k)][1]);
    if (ATensor)
      for (int k = 0; k < 4 && ok; ++k) ok = in.Point(inner[size_t(k)][0], inner[size_t(k)][1]);
    for (int k = firstCol; k < 4 && ok; ++k) ok = in.Colour(col[size_t(k)].data());
    if (!ok) break;
    in.Align();
    double xy[24];
    for (int k = 0; k < 12; ++k) xy[2 * k] = pts[size_t(k)][0], xy[2 * k + 1] = pts[size_t(k)][1];
    if (!budget.Take(xy, 12)) break;
    cairo_mesh_pattern_begin_patch(p);
    cairo_mesh_pattern_move_to(p, pts[0][0], pts[0][1]);
    for (int k = 0; k < 4; ++k) {
      const auto& a = pts[size_t(3 * k + 1)];
      const auto& b = pts[size_t(3 * k + 2)];
      const auto& c = pts[size_t((3 * k + 3) % 12)];
      cairo_mesh_pattern_curve_to(p, a[0], a[1], b[0], b[1], c[0], c[1]);
    }
    if (ATensor)
      for (unsigned k = 0; k < 4; ++k) cairo_mesh_pattern_set_control_point(p, k, inner[k][0], inner[k][1]);
    for (unsigned k = 0; k < 4; ++k) cairo_mesh_pattern_set_corner_color_rgb(p, k, col[k][0], col[k][1], col[k][2]);
    cairo_mesh_pattern_end_patch(p);
    ++patches;
    prevPts = pts;
    prevCol = col;
    havePrev = true;
  }
  if (patches == 0) {
    cairo_pattern_destroy(p);
    return nullptr;
  }
  return p;
}

}  // namespace

cairo_pattern_t* MakeShadingPaint(const TvnShadingDesc& AShading, const cairo_matrix_t& AShadingToDevice) {
  cairo_pattern_t* p = nullptr;
  switch (AShading.Type) {
    case 1: p = FunctionBased(AShading, AShadingToDevice); break;
    case 2:
    case 3: p = Gradient(AShading, AShadingToDevice); break;
    case 4: p = TriangleMesh(AShading, false, AShadingToDevice); break;
    case 5: p = TriangleMesh(AShading, true, AShadingToDevice); break;
    case 6: p = PatchMesh(AShading, false, AShadingToDevice); break;
    case 7: p = PatchMesh(AShading, true, AShadingToDevice); break;
    default: break;
  }
  if (p && cairo_pattern_status(p) != CAIRO_STATUS_SUCCESS) {
    cairo_pattern_destroy(p);
    return nullptr;
  }
  return p;
}

namespace {

// The breaks of AFn, a function of x = AA + AB x t, over t in [AT0, AT1]:
// the bounds of its stitching pieces and of theirs, as values of t.
void CollectBreaks(const TvnPDFunction* AFn, double AA, double AB, double AT0, double AT1, int ADepth,
                   std::vector<double>& AOut) {
  if (!AFn || AFn->GetType() != ftStitching || ADepth > kMaxFunctionDepth || AB == 0 || !std::isfinite(AB)) return;
  const auto* st = static_cast<const TvnPDStitchingFunction*>(AFn);
  const std::vector<double>& bounds = st->GetBounds();
  const std::vector<double>& encode = st->GetEncode();
  const int k = st->GetNoOfFunctions();
  if (int(bounds.size()) != k - 1 || int(encode.size()) < 2 * k) return;
  const double x0 = std::min(AA + AB * AT0, AA + AB * AT1), x1 = std::max(AA + AB * AT0, AA + AB * AT1);
  for (int i = 0; i < k && AOut.size() < kMaxShadingBreaks; ++i) {
    const double low = i == 0 ? st->GetDomainMin(0) : bounds[size_t(i) - 1];
    const double high = i == k - 1 ? st->GetDomainMax(0) : bounds[size_t(i)];
    const double u = std::max(low, x0), v = std::min(high, x1);
    if (!(v > u)) continue;
    if (i > 0 && low > x0 && low < x1) AOut.push_back((low - AA) / AB);
    // The piece's own input: e = E0 + (x - low) x (E1 - E0) / (high - low).
    if (high > low) {
      const double r = (encode[2 * size_t(i) + 1] - encode[2 * size_t(i)]) / (high - low);
      const double tu = (u - AA) / AB, tv = (v - AA) / AB;
      CollectBreaks(st->GetFunc(i), encode[2 * size_t(i)] + (AA - low) * r, AB * r, std::min(tu, tv),
                    std::max(tu, tv), ADepth + 1, AOut);
    }
  }
}

}  // namespace

TvnShadingDesc DescribeShading(TvnPDShadingPattern* AShading) {
  TvnShadingDesc d;
  if (!AShading) return d;
  switch (AShading->GetShadingPatternType()) {
    case ptSHADING_TYPE_1_FUNCTION_BASED: d.Type = 1; break;
    case ptSHADING_TYPE_2_AXIAL: d.Type = 2; break;
    case ptSHADING_TYPE_3_RADIAL: d.Type = 3; break;
    case ptSHADING_TYPE_4_FREE_FORM_GOURAUD_SHADED_TRIANGLE_MESH: d.Type = 4; break;
    case ptSHADING_TYPE_5_LATTICE_FORM_GOURAUD_SHADED_TRIANGLE_MESH: d.Type = 5; break;
    case ptSHADING_TYPE_6_COONS_PATCH_MESH: d.Type = 6; break;
    case ptSHADING_TYPE_7_TENSOR_PRODUCT_PATCH_MESH: d.Type = 7; break;
  }
  if (TvnPDMatrix* m = AShading->GetMatrix()) d.Matrix = *m;
  const TvnPDDictionary* dict = AShading->GetShadingDict();
  d.HasDict = dict != nullptr;
  // The BBox, ordered; none when it is not four finite numbers.
  double v[4];
  if (const TvnPDArray* a = ArrayOf(dict ? dict->LookUp("BBox") : nullptr); a && ReadNumbers(a, 4, v)) {
    bool finite = true;
    for (double x : v) finite = finite && Finite(x);
    if (finite) {
      d.HasBBox = true;
      d.BBox[0] = std::min(v[0], v[2]), d.BBox[2] = std::max(v[0], v[2]);
      d.BBox[1] = std::min(v[1], v[3]), d.BBox[3] = std::max(v[1], v[3]);
    }
  }
  auto colours = std::make_shared<TShadingColourSource>(AShading);
  d.HasFunction = colours->Function() != nullptr;
  d.VertexComps = colours->VertexComps();
  d.ToRGB = [colours](const double* AIn, int ACount, double ARGB[3]) { colours->ToRGB(AIn, ACount, ARGB); };
  if (d.Type == 2 || d.Type == 3) {
    const TvnDoubleArray c = AShading->GetCoords();
    for (size_t i = 0; i < 6; ++i) d.Coords[i] = c[i];
    const TvnDoubleArray dom = AShading->GetDomain();
    d.Domain = {dom[0], dom[1]};
    const TvnBooleanArray& ext = AShading->GetExtend();
    d.Extend[0] = ext.size() > 0 && ext[0];
    d.Extend[1] = ext.size() > 1 && ext[1];
    if (std::isfinite(d.Domain[0]) && std::isfinite(d.Domain[1]))
      CollectBreaks(AShading->GetFunction(), 0, 1, std::min(d.Domain[0], d.Domain[1]),
                    std::max(d.Domain[0], d.Domain[1]), 0, d.FunctionBreaks);
    std::sort(d.FunctionBreaks.begin(), d.FunctionBreaks.end());
  } else if (d.Type == 1) {
    // An element that is no number keeps its default.
    if (const TvnPDArray* a = ArrayOf(dict ? dict->LookUp("Domain") : nullptr); a && a->GetLength() >= 4)
      for (size_t i = 0; i < 4; ++i) NumberOf(a->Get(i), d.FunctionDomain[i]);
    if (const TvnPDArray* a = ArrayOf(dict ? dict->LookUp("Matrix") : nullptr))
      for (size_t i = 0; i < 6 && i < a->GetLength(); ++i) NumberOf(a->Get(i), d.FunctionMatrix[i]);
  } else if (d.Type >= 4 && dict) {
    int64_t n = 0;
    if (IntegerOf(dict->LookUp("BitsPerCoordinate"), n)) d.BitsPerCoordinate = n;
    if (IntegerOf(dict->LookUp("BitsPerComponent"), n)) d.BitsPerComponent = n;
    if (IntegerOf(dict->LookUp("BitsPerFlag"), n)) d.BitsPerFlag = n;
    if (IntegerOf(dict->LookUp("VerticesPerRow"), n)) d.VerticesPerRow = n;
    // No mesh asks for more than a coordinate pair and 32 colour ranges.
    if (const TvnPDArray* dec = ArrayOf(dict->LookUp("Decode"))) {
      const size_t len = std::min<size_t>(dec->GetLength(), 4 + 2 * 32);
      d.Decode.resize(len);
      for (size_t i = 0; i < len; ++i)
        if (!NumberOf(dec->Get(i), d.Decode[i])) d.Decode[i] = std::numeric_limits<double>::quiet_NaN();
    }
    d.MeshData = std::make_shared<const std::string>(ReadMeshData(AShading));
  }
  return d;
}
