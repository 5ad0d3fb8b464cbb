/*
 * Records a path as subpaths of point arrays, with each point flagged when it is a Bézier control
 * point, so a curve adds two flagged points and an unflagged end point. TvnPDPath keeps the last
 * move-to point and opens a subpath from it only when a line, curve or close follows, so moves in
 * a row leave no empty subpaths. Copy and Append deep-copy every subpath.
 */
#include "pdf/content/vn_pd_path.h"

TvnPDSubPath::TvnPDSubPath(double AX1, double AY1) { AddPoint(AX1, AY1, false); }

void TvnPDSubPath::AddPoint(double AX, double AY, bool ACurve) {
  FX.push_back(AX);
  FY.push_back(AY);
  FCurve.push_back(ACurve);
}

// When FIsIncreased is false, the call only sets it and counts nothing; once it is set, every call
// adds one to FCount.
void TvnPDSubPath::CountSegment() {
  if (FIsIncreased) ++FCount;
  FIsIncreased = true;
}

void TvnPDSubPath::LineTo(double AX1, double AY1) {
  AddPoint(AX1, AY1, false);
  CountSegment();
}

void TvnPDSubPath::CurveTo(double AX1, double AY1, double AX2, double AY2, double AX3, double AY3) {
  AddPoint(AX1, AY1, true);
  AddPoint(AX2, AY2, true);
  AddPoint(AX3, AY3, false);
  CountSegment();
}

void TvnPDSubPath::ClosePath() {
  // A closing line is added only when the last point differs from the first: a square already
  // drawn back to (0,0) gets no extra segment.
  if (FX.back() != FX.front() || FY.back() != FY.front()) LineTo(FX.front(), FY.front());
  FClosed = true;
}

// Indexes below 0 read the first point and indexes past the end read the last; the constructor's
// point keeps the arrays from being empty.
double TvnPDSubPath::X(int AIndex) const {
  if (AIndex < 0) AIndex = 0;
  return static_cast<size_t>(AIndex) < FX.size() ? FX[AIndex] : FX.back();
}

double TvnPDSubPath::Y(int AIndex) const {
  if (AIndex < 0) AIndex = 0;
  return static_cast<size_t>(AIndex) < FY.size() ? FY[AIndex] : FY.back();
}

bool TvnPDSubPath::Curve(int AIndex) const {
  return AIndex >= 0 && static_cast<size_t>(AIndex) < FCurve.size() && FCurve[AIndex];
}

void TvnPDSubPath::AddOffset(double ADx, double ADy) {
  for (double& x : FX) x += ADx;
  for (double& y : FY) y += ADy;
}

TvnPDPath::TvnPDPath(bool AJustMoved, double AFirstX, double AFirstY,
                     const std::vector<std::unique_ptr<TvnPDSubPath>>& ASubPaths)
    : FJustMoved(AJustMoved), FFirstX(AFirstX), FFirstY(AFirstY) {
  FSubPathList.reserve(ASubPaths.size());
  // Each subpath is copied through Copy, so the new path holds subpaths of its own.
  for (const auto& s : ASubPaths) FSubPathList.push_back(s->Copy());
}

std::unique_ptr<TvnPDPath> TvnPDPath::Copy() const {
  return std::make_unique<TvnPDPath>(FJustMoved, FFirstX, FFirstY, FSubPathList);
}

void TvnPDPath::MoveTo(double AX, double AY) {
  FJustMoved = true;
  FFirstX = AX;
  FFirstY = AY;
}

// A move followed by another move leaves nothing behind, since the subpath is opened here at the
// latest move point.
TvnPDSubPath& TvnPDPath::Current() {
  if (FJustMoved || FSubPathList.empty()) {
    FSubPathList.push_back(std::make_unique<TvnPDSubPath>(FFirstX, FFirstY));
    FJustMoved = false;
  }
  return *FSubPathList.back();
}

void TvnPDPath::LineTo(double AX, double AY) { Current().LineTo(AX, AY); }

void TvnPDPath::CurveTo(double AX1, double AY1, double AX2, double AY2, double AX3, double AY3) {
  Current().CurveTo(AX1, AY1, AX2, AY2, AX3, AY3);
}

void TvnPDPath::Close() {
  // A close right after a move, or on an empty path, closes a one-point subpath at the move point.
  if (FJustMoved || FSubPathList.empty()) {
    Current();
  } else if (LastX() == FFirstX && LastY() == FFirstY) {
    // The subpath already ends where it started: it stays open and a
    // closed one-point subpath marks the close.
    FSubPathList.push_back(std::make_unique<TvnPDSubPath>(FFirstX, FFirstY));
  }
  FSubPathList.back()->ClosePath();
}

// An empty path reports (0, 0).
double TvnPDPath::LastX() const { return FSubPathList.empty() ? 0 : FSubPathList.back()->LastX(); }
double TvnPDPath::LastY() const { return FSubPathList.empty() ? 0 : FSubPathList.back()->LastY(); }

TvnPDSubPath* TvnPDPath::GetSubPath(int AIndex) const {
  if (AIndex < 0 || static_cast<size_t>(AIndex) >= FSubPathList.size()) return nullptr;
  return FSubPathList[AIndex].get();
}

void TvnPDPath::Append(const TvnPDPath& APath) {
  if (&APath != this) {
    for (const auto& s : APath.FSubPathList) FSubPathList.push_back(s->Copy());
  } else {
    // The count is taken first, so appending a path to itself copies only the subpaths it had
    // before and does not loop over its own copies.
    const size_t n = FSubPathList.size();
    for (size_t i = 0; i < n; ++i) FSubPathList.push_back(FSubPathList[i]->Copy());
  }
  // Later lines and curves continue the last appended subpath instead of starting a new one at the
  // old move point.
  FJustMoved = false;
}

void TvnPDPath::AddOffset(double ADx, double ADy) {
  for (auto& s : FSubPathList) s->AddOffset(ADx, ADy);
}
