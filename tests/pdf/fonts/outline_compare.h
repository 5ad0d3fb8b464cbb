/*
 * Reduces two glyph outlines to the same form so a test can compare them. OursFlattened works on
 * the engine's drawing data after FlattenGlyphTransforms. It yields one list per figure of the
 * points that end segments, rounded and with y negated, plus a box grown by line end points and
 * sampled cubics. FreeTypeContours drops single-point contours from an FT_Outline, decomposes the
 * rest keeping only each segment's end point, and takes its box from FT_Outline_Get_BBox. Both
 * results pass through Close, so SamePoints can compare them point by point.
 */
#pragma once

// Outline comparison with FreeType shared by the font-program tests: our
// outline and FreeType's as lists of on-curve points per contour, with
// bounding boxes.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include "pdf/fonts/engine/vn_font_engine.h"

namespace outline_compare {

// Holds one FreeType library handle, created in the constructor and released in the destructor.
struct FTLib {
  FT_Library Lib = nullptr;
  FTLib() { FT_Init_FreeType(&Lib); }
  ~FTLib() { FT_Done_FreeType(Lib); }
};

struct Contours {
  std::vector<std::vector<std::pair<long, long>>> List;
  // The bounds start inverted so the first Extend sets all four; a Contours that never sees a
  // point keeps these sentinels.
  double XMin = 1e18, YMin = 1e18, XMax = -1e18, YMax = -1e18;
};

// Grows the box to take in (x, y); every caller passes y already negated.
inline void Extend(Contours& C, double x, double y) {
  C.XMin = std::min(C.XMin, x);
  C.XMax = std::max(C.XMax, x);
  C.YMin = std::min(C.YMin, y);
  C.YMax = std::max(C.YMax, y);
}

// Extremes of a cubic in one coordinate.
inline void CubicExtent(Contours& C, const double* a) {
  // a holds four points as x,y pairs: a[0..1] start, a[2..5] controls, a[6..7] end. The cubic is
  // sampled at 65 evenly spaced t from 0 to 1 inclusive, so both end points are included and
  // extremes between samples are approximated.
  for (int k = 0; k <= 64; ++k) {
    double t = k / 64.0, u = 1 - t;
    double x = u * u * u * a[0] + 3 * u * u * t * a[2] + 3 * u * t * t * a[4] + t * t * t * a[6];
    double y = u * u * u * a[1] + 3 * u * u * t * a[3] + 3 * u * t * t * a[5] + t * t * t * a[7];
    // y is negated to match the points stored by OursFlattened.
    Extend(C, x, -y);
  }
}

// Drops trailing points equal to the first, so an explicit return to the start, e.g.
// (0,0),(10,0),(0,0), becomes (0,0),(10,0); the size guard keeps a lone point.
inline void Close(Contours& C) {
  for (auto& c : C.List)
    while (c.size() > 1 && c.back() == c.front()) c.pop_back();
}

inline Contours OursFlattened(const TvnGlyphDrawingData& AOutline) {
  Contours c;
  const auto flat = FlattenGlyphTransforms(AOutline);
  for (size_t n = 0; n < flat->Count(); ++n) {
    const auto& ins = flat->Get(n);
    // Each instruction carries its own start point, so a lineto holds 2 points (4 numbers) and a
    // curveto 4 (8 numbers); Arguments[2*pts-2] and [2*pts-1] are the end point, [2],[3] or
    // [6],[7].
    const int pts = ins.Command == otLineTo ? 2 : ins.Command == otCurveTo ? 4 : 0;
    // A figure ends at a closepath and at a moveto.
    if (ins.Command == otClosePath || ins.Command == otMoveTo) {
      // Empty lists opened here are removed after the loop, so a closepath followed by a moveto
      // makes no extra contour.
      c.List.emplace_back();
      continue;
    }
    if (pts == 0) continue;
    // A segment drawn before any moveto opens the first contour.
    auto& cur = c.List.empty() ? c.List.emplace_back() : c.List.back();
    auto pt = [](double x, double y) { return std::make_pair(std::lround(x), std::lround(-y)); };
    // The start point goes in only for a contour's first segment; later segments add just their
    // end, mirroring FreeType's move_to followed by one point per segment.
    if (cur.empty()) cur.push_back(pt(ins.Arguments[0], ins.Arguments[1]));
    cur.push_back(pt(ins.Arguments[2 * pts - 2], ins.Arguments[2 * pts - 1]));
    if (ins.Command == otLineTo) {
      Extend(c, ins.Arguments[0], -ins.Arguments[1]);
      Extend(c, ins.Arguments[2], -ins.Arguments[3]);
    } else {
      CubicExtent(c, ins.Arguments);
    }
  }
  std::erase_if(c.List, [](const auto& l) { return l.empty(); });
  Close(c);
  return c;
}

// The same contours with the same number of points, each point within
// ATolerance units in x and in y.
inline bool SamePoints(const Contours& AGot, const Contours& AWant, long ATolerance) {
  if (AGot.List.size() != AWant.List.size()) return false;
  for (size_t k = 0; k < AGot.List.size(); ++k) {
    if (AGot.List[k].size() != AWant.List[k].size()) return false;
    for (size_t j = 0; j < AGot.List[k].size(); ++j)
      if (std::abs(AGot.List[k][j].first - AWant.List[k][j].first) > ATolerance ||
          std::abs(AGot.List[k][j].second - AWant.List[k][j].second) > ATolerance)
        return false;
  }
  return true;
}

inline Contours FreeTypeContours(FT_Outline& AOutline) {
  Contours c;
  FT_Outline_Funcs funcs{};
  // move_to opens a contour with its point; the other callbacks append only the segment's end and
  // ignore control points, so a conic or cubic adds one point just as a line does.
  funcs.move_to = [](const FT_Vector* to, void* u) {
    static_cast<Contours*>(u)->List.push_back({{to->x, to->y}});
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* u) {
    static_cast<Contours*>(u)->List.back().push_back({to->x, to->y});
    return 0;
  };
  funcs.conic_to = [](const FT_Vector*, const FT_Vector* to, void* u) {
    static_cast<Contours*>(u)->List.back().push_back({to->x, to->y});
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* u) {
    static_cast<Contours*>(u)->List.back().push_back({to->x, to->y});
    return 0;
  };
  // Contours of a single point (anchors) draw nothing; leave them out.
  std::vector<FT_Vector> pts;
  std::vector<char> tags;
  std::vector<short> ends;
  // start is the index after the previous contour's end. For contour ends {3,4} the first contour
  // spans 0..3; the second has start 4 and end 4, a single point, and is skipped.
  for (int k = 0, start = 0; k < AOutline.n_contours; start = AOutline.contours[k++] + 1) {
    if (AOutline.contours[k] == start) continue;
    for (int j = start; j <= AOutline.contours[k]; ++j) {
      pts.push_back(AOutline.points[j]);
      tags.push_back(AOutline.tags[j]);
    }
    // Ends are renumbered into the compacted arrays, so the last index of each kept contour is its
    // position in pts.
    ends.push_back(short(pts.size() - 1));
  }
  // kept only borrows the vectors' storage, which stays alive through the Decompose and BBox calls
  // below.
  FT_Outline kept{};
  kept.n_points = short(pts.size());
  kept.n_contours = short(ends.size());
  kept.points = pts.data();
  kept.tags = tags.data();
  kept.contours = ends.data();
  FT_Outline_Decompose(&kept, &funcs, &c);
  FT_BBox box;
  // The box covers the curves themselves, not just the on-curve points collected above.
  FT_Outline_Get_BBox(&kept, &box);
  c.XMin = box.xMin;
  c.YMin = box.yMin;
  c.XMax = box.xMax;
  c.YMax = box.yMax;
  Close(c);
  return c;
}

// A path that cannot be opened gives an empty string, since the iterator reads end-of-file at
// once.
inline std::string ReadFile(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace outline_compare
