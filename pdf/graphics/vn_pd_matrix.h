#pragma once

#include <memory>

#include "pdf/objects/vn_pd_base_object.h"

// The affine matrix of the PDF model, [a b c d e f] = [M11 M12 M21 M22 Dx
// Dy]: a point (x, y) maps to (M11*x + M21*y + Dx, M12*x + M22*y + Dy).
// Plain value object; the creator owns it and what its factories answer.
class TvnPDMatrix : public TvnObject {
 public:
  // The identity.
  TvnPDMatrix() = default;
  // From an array of at least six numbers; anything else gives the identity.
  explicit TvnPDMatrix(const TvnPDBaseObject* AArrayObject);
  TvnPDMatrix(double AM11, double AM12, double AM21, double AM22, double ADx, double ADy)
      : FM11(AM11), FM12(AM12), FM21(AM21), FM22(AM22), FDx(ADx), FDy(ADy) {}

  double M11() const { return FM11; }
  double M12() const { return FM12; }
  double M21() const { return FM21; }
  double M22() const { return FM22; }
  double Dx() const { return FDx; }
  double Dy() const { return FDy; }
  void SetM11(double V) { FM11 = V; }
  void SetM12(double V) { FM12 = V; }
  void SetM21(double V) { FM21 = V; }
  void SetM22(double V) { FM22 = V; }
  void SetDx(double V) { FDx = V; }
  void SetDy(double V) { FDy = V; }

  void SetValues(double AM11, double AM12, double AM21, double AM22, double ADx, double ADy);
  void Assign(const TvnPDMatrix& AValue) { *this = AValue; }
  // A new matrix with the same values.
  std::unique_ptr<TvnPDMatrix> Copy() const { return std::make_unique<TvnPDMatrix>(*this); }
  // A new array object (no document) of six reals.
  TvnPDObjectPtr GetArray() const;
  // A new matrix A x S: AMatrix applied first, then this one. Neither
  // operand changes.
  std::unique_ptr<TvnPDMatrix> PreMultiply(const TvnPDMatrix& AMatrix) const;
  // A new matrix, the inverse; the identity when the determinant is 0.
  std::unique_ptr<TvnPDMatrix> GetInverse() const;
  // Inverts in place; a singular matrix is left unchanged.
  void Inverse();
  bool IsIdentity() const;
  // The point transformed.
  void Transform(double AX, double AY, double& AOutX, double& AOutY) const;

 private:
  // Answers false (and leaves AOut alone) when the determinant is 0.
  bool Invert(TvnPDMatrix& AOut) const;

  double FM11 = 1;
  double FM12 = 0;
  double FM21 = 0;
  double FM22 = 1;
  double FDx = 0;
  double FDy = 0;
};
