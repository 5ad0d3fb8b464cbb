#pragma once

#include <memory>
#include <vector>

#include "pdf/objects/vn_object.h"

// One subpath of the current path: a start point followed by line and
// curve segments. A line adds one point, a curve three (the two control
// points flagged as curve points). NumPoints is the number of segments,
// but at least 1, which is how many steps a device walks:
//   i := 0; repeat NumPoints times:
//     Curve(i + 1) ? Bezier i, i+1, i+2 -> i+3, i += 3 : line i -> i+1, i += 1
// A subpath of only its start point reads as a line from the point to
// itself (X and Y clamp the index to the last point).
class TvnPDSubPath : public TvnObject {
 public:
  TvnPDSubPath(double AX1, double AY1);
  TvnPDSubPath(const TvnPDSubPath& ASource) = default;
  std::unique_ptr<TvnPDSubPath> Copy() const { return std::make_unique<TvnPDSubPath>(*this); }

  void LineTo(double AX1, double AY1);
  void CurveTo(double AX1, double AY1, double AX2, double AY2, double AX3, double AY3);
  // Closes the subpath, adding a line back to the start point unless the
  // last point already equals it exactly.
  void ClosePath();
  bool IsClosed() const { return FClosed; }
  int GetNumPoints() const { return FCount; }
  int NumPoints() const { return FCount; }
  // Number of stored points (the start point included).
  int PointCount() const { return static_cast<int>(FX.size()); }
  // The coordinate of point AIndex; beyond the last point, the last one's.
  double X(int AIndex) const;
  double Y(int AIndex) const;
  // The curve flag of point AIndex; false beyond the last point.
  bool Curve(int AIndex) const;
  double LastX() const { return FX.back(); }
  double LastY() const { return FY.back(); }
  void AddOffset(double ADx, double ADy);

 private:
  void AddPoint(double AX, double AY, bool ACurve);
  void CountSegment();

  std::vector<double> FX;
  std::vector<double> FY;
  bool FClosed = false;
  std::vector<bool> FCurve;
  int FCount = 1;
  bool FIsIncreased = false;
};

// The current path of the graphics state: the subpaths built by the path
// operators, walked by the devices. Coordinates are user-space numbers as
// given; the path transforms nothing. Owns its subpaths.
//
// LineTo, CurveTo and Close on a path without a current point (no MoveTo,
// no subpath) start a subpath at (0, 0); LastX/LastY answer 0 there.
class TvnPDPath : public TvnObject {
 public:
  TvnPDPath() = default;
  TvnPDPath(bool AJustMoved, double AFirstX, double AFirstY,
            const std::vector<std::unique_ptr<TvnPDSubPath>>& ASubPaths);
  // A deep copy.
  std::unique_ptr<TvnPDPath> Copy() const;

  void MoveTo(double AX, double AY);
  void LineTo(double AX, double AY);
  void CurveTo(double AX1, double AY1, double AX2, double AY2, double AX3, double AY3);
  void Close();
  bool IsCurrentPoint() const { return FJustMoved || !FSubPathList.empty(); }
  bool IsPath() const { return !FSubPathList.empty(); }
  double LastX() const;
  double LastY() const;
  // Null when AIndex is not below the count.
  TvnPDSubPath* GetSubPath(int AIndex) const;
  int GetSubPathCount() const { return static_cast<int>(FSubPathList.size()); }
  int SubPathCount() const { return GetSubPathCount(); }
  double FirstX() const { return FFirstX; }
  double FirstY() const { return FFirstY; }
  // Appends copies of APath's subpaths (APath keeps its own); clears the
  // pending MoveTo.
  void Append(const TvnPDPath& APath);
  void AddOffset(double ADx, double ADy);

 private:
  TvnPDSubPath& Current();

  bool FJustMoved = false;
  double FFirstX = 0;
  double FFirstY = 0;
  std::vector<std::unique_ptr<TvnPDSubPath>> FSubPathList;
};
