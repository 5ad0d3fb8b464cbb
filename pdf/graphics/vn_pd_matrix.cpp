/*
 * Implements the six-value affine matrix: reading it from a PDF array, writing it back as six
 * reals, composing, inverting and transforming points. Invert is the only place an inverse is
 * computed; GetInverse and Inverse differ in what they keep for a singular matrix.
 */
#include "pdf/graphics/vn_pd_matrix.h"

#include <memory>

#include "pdf/objects/vn_pd_array.h"

TvnPDMatrix::TvnPDMatrix(const TvnPDBaseObject* AArrayObject) {
  // Returning early keeps the identity from the field initialisers.
  if (!AArrayObject || !AArrayObject->IsArray()) return;
  auto* a = static_cast<const TvnPDArray*>(AArrayObject);
  if (a->GetLength() < 6) return;
  double v[6];
  for (size_t i = 0; i < 6; ++i) {
    TvnPDBaseObject* o = a->Get(i);
    // Non-numeric entries become 0 instead of rejecting the array: [1 0 0 1 /x 5] gives Dx 0.
    if (o && o->IsReal())
      v[i] = static_cast<TvnPDReal*>(o)->GetValue();
    else if (o && o->IsInteger())
      v[i] = static_cast<double>(static_cast<TvnPDInteger*>(o)->GetValue());
    else
      v[i] = 0;
  }
  SetValues(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void TvnPDMatrix::SetValues(double AM11, double AM12, double AM21, double AM22, double ADx, double ADy) {
  FM11 = AM11;
  FM12 = AM12;
  FM21 = AM21;
  FM22 = AM22;
  FDx = ADx;
  FDy = ADy;
}

TvnPDObjectPtr TvnPDMatrix::GetArray() const {
  auto a = std::make_unique<TvnPDArray>(nullptr);
  for (double v : {FM11, FM12, FM21, FM22, FDx, FDy}) a->Add(std::make_unique<TvnPDReal>(v));
  return a;
}

std::unique_ptr<TvnPDMatrix> TvnPDMatrix::PreMultiply(const TvnPDMatrix& A) const {
  const TvnPDMatrix& S = *this;
  // Row-vector product A x S. With A a translation by (10, 0) and S a scale by 2, Dx becomes 10*2
  // = 20: A is applied first.
  return std::make_unique<TvnPDMatrix>(A.FM11 * S.FM11 + A.FM12 * S.FM21, A.FM11 * S.FM12 + A.FM12 * S.FM22,
                         A.FM21 * S.FM11 + A.FM22 * S.FM21, A.FM21 * S.FM12 + A.FM22 * S.FM22,
                         A.FDx * S.FM11 + A.FDy * S.FM21 + S.FDx, A.FDx * S.FM12 + A.FDy * S.FM22 + S.FDy);
}

bool TvnPDMatrix::Invert(TvnPDMatrix& AOut) const {
  double det = FM11 * FM22 - FM12 * FM21;
  // Only an exact zero counts as singular; a nearly singular matrix gives very large values.
  if (det == 0) return false;
  AOut.SetValues(FM22 / det, -FM12 / det, -FM21 / det, FM11 / det, (FM21 * FDy - FM22 * FDx) / det,
                 -(FM11 * FDy - FM12 * FDx) / det);
  return true;
}

std::unique_ptr<TvnPDMatrix> TvnPDMatrix::GetInverse() const {
  auto m = std::make_unique<TvnPDMatrix>();
  // The result is not checked: on a singular matrix m keeps its default identity.
  Invert(*m);
  return m;
}

void TvnPDMatrix::Inverse() {
  TvnPDMatrix m;
  // A singular matrix leaves *this as it was.
  if (Invert(m)) *this = m;
}

// Exact comparisons: a value off by rounding is not the identity.
bool TvnPDMatrix::IsIdentity() const {
  return FM11 == 1 && FM12 == 0 && FM21 == 0 && FM22 == 1 && FDx == 0 && FDy == 0;
}

void TvnPDMatrix::Transform(double AX, double AY, double& AOutX, double& AOutY) const {
  AOutX = FM11 * AX + FM21 * AY + FDx;
  AOutY = FM12 * AX + FM22 * AY + FDy;
}
