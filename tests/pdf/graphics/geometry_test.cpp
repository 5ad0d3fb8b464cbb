/*
 * Checks the numeric helpers used when graphics values are written back into PDF objects, then the
 * rectangle and matrix wrappers. RoundHalfEven, Trunc and ToFixed must give defined results for
 * ties, NaN and infinities. A rectangle bound to an array writes each side back, keeping the
 * integer or real kind of the entry. A matrix reads six numbers from an array or falls back to
 * identity, and it composes and inverts without changing the receiver unless asked to.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "pdf/graphics/vn_graphics_math.h"
#include "pdf/graphics/vn_pd_matrix.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_pd_array.h"

namespace {

std::unique_ptr<TvnPDArray> IntArray(std::initializer_list<int> AValues) {
  auto a = std::make_unique<TvnPDArray>(nullptr);
  for (int v : AValues) a->Add(std::make_unique<TvnPDInteger>(v));
  return a;
}

std::unique_ptr<TvnPDArray> RealArray(std::initializer_list<double> AValues) {
  auto a = std::make_unique<TvnPDArray>(nullptr);
  for (double v : AValues) a->Add(std::make_unique<TvnPDReal>(v));
  return a;
}

// Callers must only ask for an entry that holds an integer, since the cast is not checked.
int64_t IntAt(const TvnPDArray& A, size_t I) { return static_cast<TvnPDInteger*>(A.Get(I))->GetValue(); }

void ExpectMatrix(const TvnPDMatrix& M, double A, double B, double C, double D, double E, double F) {
  EXPECT_DOUBLE_EQ(M.M11(), A);
  EXPECT_DOUBLE_EQ(M.M12(), B);
  EXPECT_DOUBLE_EQ(M.M21(), C);
  EXPECT_DOUBLE_EQ(M.M22(), D);
  EXPECT_DOUBLE_EQ(M.Dx(), E);
  EXPECT_DOUBLE_EQ(M.Dy(), F);
}

TEST(GraphicsMath, RoundingAndClamping) {
  const struct {
    double In;
    int64_t Round, Trunc;
  } kCases[] = {
      {0.5, 0, 0},   {1.5, 2, 1},     {2.5, 2, 2},     {-0.5, 0, 0},   {-1.5, -2, -1},
      {-2.7, -3, -2}, {595.5, 596, 595}, {594.5, 594, 594}, {0.49999, 0, 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(vnGraphicsMath::RoundHalfEven(c.In), c.Round) << c.In;
    EXPECT_EQ(vnGraphicsMath::Trunc(c.In), c.Trunc) << c.In;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(vnGraphicsMath::RoundHalfEven(nan), 0);
  // Infinities and huge values saturate at large finite numbers; the 32-bit form clamps to the
  // int32 limits.
  EXPECT_GT(vnGraphicsMath::RoundHalfEven(inf), int64_t(1) << 61);
  EXPECT_LT(vnGraphicsMath::RoundHalfEven(-1e300), -(int64_t(1) << 61));
  EXPECT_EQ(vnGraphicsMath::RoundHalfEven32(1e300), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(vnGraphicsMath::RoundHalfEven32(-1e300), std::numeric_limits<int32_t>::min());
  // Fixed point truncates: 1.0 is 65536; a hair below one unit stays 0.
  EXPECT_EQ(vnGraphicsMath::ToFixed(1.0), 65536);
  EXPECT_EQ(vnGraphicsMath::ToFixed(0.5), 32768);
  EXPECT_EQ(vnGraphicsMath::ToFixed(0.99999 / 65536), 0);
  EXPECT_EQ(vnGraphicsMath::ToFixed(-0.99999 / 65536), 0);
  EXPECT_EQ(vnGraphicsMath::ToFixed(nan), 0);
  // Infinity maps to the cap 2^40 in 16.16 fixed point.
  EXPECT_EQ(vnGraphicsMath::ToFixed(inf), int64_t(1) << 40);
}

TEST(PDRect, NewRectangleIsUnsetAndUnbound) {
  TvnPDRect r;
  EXPECT_EQ(r.Left(), -1);
  EXPECT_EQ(r.Top(), -1);
  EXPECT_EQ(r.Right(), -1);
  EXPECT_EQ(r.Bottom(), -1);
  EXPECT_FALSE(r.IsValid());
  EXPECT_EQ(r.GetArray(), nullptr);
}

TEST(PDRect, IntegerArrayKeepsIntegersRoundedHalfToEven) {
  auto a = IntArray({0, 0, 612, 792});
  TvnPDRect r(a.get());
  EXPECT_EQ(r.Right(), 612);
  EXPECT_EQ(r.Bottom(), 792);
  // Sides read from the array leave IsValid false; a setter call marks the rectangle valid.
  EXPECT_FALSE(r.IsValid());
  r.SetRight(595.5);
  EXPECT_TRUE(r.IsValid());
  // The rectangle keeps the exact double, while the integer entry receives 596 by half-even
  // rounding.
  EXPECT_EQ(r.Right(), 595.5);
  ASSERT_TRUE(a->Get(2)->IsInteger());
  EXPECT_EQ(IntAt(*a, 2), 596);
  r.SetRight(594.5);
  EXPECT_EQ(IntAt(*a, 2), 594);
  r.SetLeft(std::numeric_limits<double>::quiet_NaN());  // no undefined conversion
  // NaN is stored as 0, and 1e300 as the int32 maximum.
  EXPECT_EQ(IntAt(*a, 0), 0);
  r.SetTop(1e300);
  EXPECT_EQ(IntAt(*a, 1), std::numeric_limits<int32_t>::max());
}

TEST(PDRect, RealArrayKeepsReals) {
  auto a = RealArray({0.0, 0.0, 612.0, 792.0});
  TvnPDRect r(a.get());
  r.SetBottom(841.89);
  ASSERT_TRUE(a->Get(3)->IsReal());
  EXPECT_DOUBLE_EQ(static_cast<TvnPDReal*>(a->Get(3))->GetValue(), 841.89);
}

TEST(PDRect, ShortArrayAndOtherKinds) {
  auto a = IntArray({1, 2, 3});
  TvnPDRect r(a.get());
  // A missing fourth entry reads as 0; setting it changes only the rectangle, and the array stays
  // three long.
  EXPECT_EQ(r.Bottom(), 0);
  r.SetBottom(7);
  EXPECT_EQ(r.Bottom(), 7);
  EXPECT_EQ(a->GetLength(), 3u);

  auto b = IntArray({1, 2, 3, 4});
  b->SetValue(std::make_unique<TvnPDName>("X"), 1);
  TvnPDRect s(b.get());
  // A name at index 1 is not a number, so Top reads as 0.
  EXPECT_EQ(s.Top(), 0);
}

TEST(PDRect, AssignAndClone) {
  auto a = IntArray({0, 0, 0, 0});
  TvnPDRect r(a.get());
  TvnPDRect src(10, 20, 30.5, 40);
  EXPECT_TRUE(src.IsValid());
  TvnPDMatrix m;
  r.Assign(&m);  // not a rectangle: ignored
  EXPECT_FALSE(r.IsValid());
  r.Assign(nullptr);
  r.Assign(&src);
  // Assign writes through to the array, so 30.5 is rounded half-even to 30 there.
  EXPECT_EQ(IntAt(*a, 2), 30);
  EXPECT_EQ(IntAt(*a, 3), 40);
  auto c = r.Clone();
  // The clone is bound to no array and keeps the unrounded 30.5.
  EXPECT_EQ(c->GetArray(), nullptr);
  EXPECT_TRUE(c->IsValid());
  EXPECT_EQ(c->Right(), 30.5);
}

TEST(PDMatrix, ReadFromArray) {
  ExpectMatrix(TvnPDMatrix(), 1, 0, 0, 1, 0, 0);
  auto five = IntArray({2, 0, 0, 2, 5});
  EXPECT_TRUE(TvnPDMatrix(five.get()).IsIdentity());
  auto six = IntArray({2, 0, 0, 3, 5, 6});
  six->SetValue(std::make_unique<TvnPDReal>(0.5), 1);
  // Integer and real entries can be mixed in one matrix array.
  ExpectMatrix(TvnPDMatrix(six.get()), 2, 0.5, 0, 3, 5, 6);
  TvnPDName name("X");
  EXPECT_TRUE(TvnPDMatrix(&name).IsIdentity());
  EXPECT_TRUE(TvnPDMatrix(nullptr).IsIdentity());

  auto arr = TvnPDMatrix(1, 2, 3, 4, 5, 6).GetArray();
  ASSERT_TRUE(arr->IsArray());
  auto* pa = static_cast<TvnPDArray*>(arr.get());
  ASSERT_EQ(pa->GetLength(), 6u);
  // GetArray writes reals even for whole values, and reading the array back gives the same matrix.
  EXPECT_TRUE(pa->Get(5)->IsReal());
  ExpectMatrix(TvnPDMatrix(pa), 1, 2, 3, 4, 5, 6);
}

TEST(PDMatrix, PreMultiplyAppliesArgumentFirst) {
  TvnPDMatrix scale(2, 0, 0, 2, 0, 0);
  TvnPDMatrix move(1, 0, 0, 1, 10, 20);
  // The argument applies first: (0,0) moves to (10,20) and then scales to (20,40); the product is
  // returned as a new matrix and scale is unchanged.
  auto m = scale.PreMultiply(move);
  ExpectMatrix(*m, 2, 0, 0, 2, 20, 40);
  ExpectMatrix(scale, 2, 0, 0, 2, 0, 0);
  double x, y;
  m->Transform(0, 0, x, y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 40);
}

TEST(PDMatrix, Inverse) {
  TvnPDMatrix m(2, 0, 0, 2, 10, 20);
  // The inverse of scale 2 with move (10,20) is scale 0.5 with move (−5,−10), which takes (10,20)
  // back to the origin.
  ExpectMatrix(*m.GetInverse(), 0.5, 0, 0, 0.5, -5, -10);
  TvnPDMatrix singular(1, 2, 2, 4, 0, 0);
  // The determinant is 0, so GetInverse answers identity and Inverse leaves the matrix as it was.
  EXPECT_TRUE(singular.GetInverse()->IsIdentity());
  singular.Inverse();
  ExpectMatrix(singular, 1, 2, 2, 4, 0, 0);
  m.Inverse();
  ExpectMatrix(m, 0.5, 0, 0, 0.5, -5, -10);
  TvnPDMatrix rot(0, 1, -1, 0, 3, 4);
  auto back = rot.PreMultiply(*rot.GetInverse());
  // A rotation plus translation, composed with its own inverse, gives identity.
  EXPECT_TRUE(back->IsIdentity());
}

}  // namespace
