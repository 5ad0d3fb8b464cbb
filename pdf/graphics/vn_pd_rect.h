#pragma once

#include <memory>

#include "pdf/objects/vn_object.h"

class TvnPDArray;

// A rectangle of the PDF model (page boxes, annotation rectangles, form
// bounding boxes, destination views). Left, Top, Right and Bottom are the
// array elements 0 to 3 in that order, whatever their geometry: nothing
// normalises them. A rectangle bound to an array writes every change back
// into it at once (a real element gets the value, an integer element the
// value rounded half to even), so an edited page box is saved as edited.
// The array is not owned. The creator owns the rectangle.
class TvnPDRect : public TvnObject {
 public:
  // Unbound, all four values -1, not valid.
  TvnPDRect() = default;
  // Bound to AArray; elements 0 .. 3 that are numbers give the values (0
  // otherwise). IsValid stays false. AArray may be null (then unbound, 0s).
  explicit TvnPDRect(TvnPDArray* AArray);
  // Unbound; the values set through the setters (valid).
  TvnPDRect(double ALeft, double ATop, double ARight, double ABottom);

  double Left() const { return FLeft; }
  double Top() const { return FTop; }
  double Right() const { return FRight; }
  double Bottom() const { return FBottom; }
  bool IsValid() const { return FIsValid; }
  TvnPDArray* GetArray() const { return FBaseObject; }

  void SetLeft(double AValue);
  void SetTop(double AValue);
  void SetRight(double AValue);
  void SetBottom(double AValue);
  void SetValues(double ALeft, double ATop, double ARight, double ABottom);
  // Copies a rectangle's values through the setters; any other object (or
  // null) is ignored.
  void Assign(const TvnObject* ASource);
  // A new unbound rectangle with the same values (valid).
  std::unique_ptr<TvnPDRect> Clone() const;

 private:
  void Store(int AIndex, double AValue);

  TvnPDArray* FBaseObject = nullptr;  // not owned
  double FLeft = -1;
  double FTop = -1;
  double FRight = -1;
  double FBottom = -1;
  bool FIsValid = false;
};
