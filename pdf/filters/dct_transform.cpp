#include "pdf/filters/dct_transform.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace pdf_filters {
namespace {

// Fixed-point constants of the Loeffler-Ligtenberg-Moschytz factorisation,
// 13-bit fractions (value x 8192, rounded).
constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;  // extra precision kept between the passes
constexpr int64_t k0_298631336 = 2446;
constexpr int64_t k0_390180644 = 3196;
constexpr int64_t k0_541196100 = 4433;
constexpr int64_t k0_765366865 = 6270;
constexpr int64_t k0_899976223 = 7373;
constexpr int64_t k1_175875602 = 9633;
constexpr int64_t k1_501321110 = 12299;
constexpr int64_t k1_847759065 = 15137;
constexpr int64_t k1_961570560 = 16069;
constexpr int64_t k2_053119869 = 16819;
constexpr int64_t k2_562915447 = 20995;
constexpr int64_t k3_072711026 = 25172;

template <class T>
inline T Descale(T x, int n) {
  return (x + (T{1} << (n - 1))) >> n;
}

// Inputs of at most this magnitude keep every sum of one 8-point pass
// inside 32 bits (the largest is about 71969 x 2^14 + 2^29); larger ones,
// which only damaged data holds, take the 64-bit path.
constexpr int32_t kSafe32 = 1 << 14;

// One 8-point inverse DCT over in[0], in[step], ... in[7 * step]; the
// results scaled by 2^13, before descaling.
template <class T>
struct Idct8 {
  T o[8];
  template <class In>
  Idct8(const In* in, int step) {
    // Even part: the rotation of coefficients 2 and 6 by sqrt(2) c6.
    T z2 = in[2 * step], z3 = in[6 * step];
    T z1 = (z2 + z3) * T{k0_541196100};
    T tmp2 = z1 - z3 * T{k1_847759065};
    T tmp3 = z1 + z2 * T{k0_765366865};
    T tmp0 = (T{in[0]} + T{in[4 * step]}) * (T{1} << kConstBits);
    T tmp1 = (T{in[0]} - T{in[4 * step]}) * (T{1} << kConstBits);
    T t10 = tmp0 + tmp3, t13 = tmp0 - tmp3, t11 = tmp1 + tmp2, t12 = tmp1 - tmp2;
    // Odd part.
    T a0 = in[7 * step], a1 = in[5 * step], a2 = in[3 * step], a3 = in[step];
    T y1 = a0 + a3, y2 = a1 + a2, y3 = a0 + a2, y4 = a1 + a3;
    T y5 = (y3 + y4) * T{k1_175875602};
    a0 *= T{k0_298631336};
    a1 *= T{k2_053119869};
    a2 *= T{k3_072711026};
    a3 *= T{k1_501321110};
    y1 *= T{-k0_899976223};
    y2 *= T{-k2_562915447};
    y3 = y3 * T{-k1_961570560} + y5;
    y4 = y4 * T{-k0_390180644} + y5;
    a0 += y1 + y3;
    a1 += y2 + y4;
    a2 += y2 + y3;
    a3 += y1 + y4;
    o[0] = t10 + a3;
    o[7] = t10 - a3;
    o[1] = t11 + a2;
    o[6] = t11 - a2;
    o[2] = t12 + a1;
    o[5] = t12 - a1;
    o[3] = t13 + a0;
    o[4] = t13 - a0;
  }
};

struct ColorTables {
  int32_t cr_r[256], cb_b[256], cb_g[256], cr_g[256];
  ColorTables() {
    for (int i = 0; i < 256; ++i) {
      int32_t c = i - 128;
      // (Y * 65536 + k * C + 32768) >> 16 == Y + ((k * C + 32768) >> 16)
      cr_r[i] = (91881 * c + 32768) >> 16;
      cb_b[i] = (116130 * c + 32768) >> 16;
      cb_g[i] = -22553 * c;
      cr_g[i] = -46802 * c + 32768;
    }
  }
};

const ColorTables& Colors() {
  static const ColorTables tables;
  return tables;
}

}  // namespace

const uint8_t kDctZigZag[80] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
    40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
    47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63,
};

// A separable 8-point inverse DCT (Loeffler, Ligtenberg and Moschytz, 1989,
// with 13-bit constants): columns first, keeping 2 extra bits, then rows,
// then the level shift of T.81, A.3.1. No input can overflow it.
void DctTransformDataUnitGeneral(const uint16_t* quant, const int16_t* coefs, uint8_t* out, int stride) {
  // Dequantised coefficients of 8-bit images stay far below 2^14; holding
  // them there keeps the column pass inside 32 bits.
  int32_t d[64];
  for (int i = 0; i < 64; ++i) d[i] = std::clamp<int32_t>(int32_t{coefs[i]} * quant[i], -kSafe32, kSafe32);

  int32_t ws[64];
  for (int c = 0; c < 8; ++c) {
    const int32_t* p = d + c;
    if ((p[8] | p[16] | p[24] | p[32] | p[40] | p[48] | p[56]) == 0) {
      int32_t dc = p[0] * (1 << kPass1Bits);
      for (int i = 0; i < 8; ++i) ws[i * 8 + c] = dc;
      continue;
    }
    Idct8<int32_t> t(p, 8);
    for (int i = 0; i < 8; ++i) ws[i * 8 + c] = Descale(t.o[i], kConstBits - kPass1Bits);
  }

  // Rows; the results carry 2^(pass-1 bits + 3) of scale (the 1/8 of the
  // 2-D transform) besides the constants.
  constexpr int kShift = kConstBits + kPass1Bits + 3;
  for (int r = 0; r < 8; ++r) {
    const int32_t* p = ws + r * 8;
    uint8_t* o = out + static_cast<ptrdiff_t>(r) * stride;
    if ((p[1] | p[2] | p[3] | p[4] | p[5] | p[6] | p[7]) == 0) {
      uint8_t v = DctClamp(128 + Descale(p[0], kPass1Bits + 3));
      for (int i = 0; i < 8; ++i) o[i] = v;
      continue;
    }
    int32_t big = 0;
    for (int i = 0; i < 8; ++i) big |= (p[i] > kSafe32) | (p[i] < -kSafe32);
    if (!big) {
      Idct8<int32_t> t(p, 1);
      for (int i = 0; i < 8; ++i) o[i] = DctClamp(128 + Descale(t.o[i], kShift));
    } else {
      Idct8<int64_t> t(p, 1);
      for (int i = 0; i < 8; ++i)
        o[i] = DctClamp(static_cast<int32_t>(std::clamp<int64_t>(128 + Descale(t.o[i], kShift), -1, 256)));
    }
  }
}

namespace {

// One 8-point inverse DCT on each of 8 lanes: in[k][lane] is input k of
// that lane. The lanes are independent, so the compiler runs them as
// vector operations.
void IdctLanes(const int32_t (*__restrict in)[8], int32_t (*__restrict out)[8], int shift) {
  const int32_t round = 1 << (shift - 1);
  for (int l = 0; l < 8; ++l) {
    int32_t z2 = in[2][l], z3 = in[6][l];
    int32_t z1 = (z2 + z3) * int32_t{k0_541196100};
    int32_t tmp2 = z1 - z3 * int32_t{k1_847759065};
    int32_t tmp3 = z1 + z2 * int32_t{k0_765366865};
    int32_t tmp0 = (in[0][l] + in[4][l]) * (1 << kConstBits);
    int32_t tmp1 = (in[0][l] - in[4][l]) * (1 << kConstBits);
    int32_t t10 = tmp0 + tmp3, t13 = tmp0 - tmp3, t11 = tmp1 + tmp2, t12 = tmp1 - tmp2;
    int32_t a0 = in[7][l], a1 = in[5][l], a2 = in[3][l], a3 = in[1][l];
    int32_t y1 = a0 + a3, y2 = a1 + a2, y3 = a0 + a2, y4 = a1 + a3;
    int32_t y5 = (y3 + y4) * int32_t{k1_175875602};
    a0 *= int32_t{k0_298631336};
    a1 *= int32_t{k2_053119869};
    a2 *= int32_t{k3_072711026};
    a3 *= int32_t{k1_501321110};
    y1 *= int32_t{-k0_899976223};
    y2 *= int32_t{-k2_562915447};
    y3 = y3 * int32_t{-k1_961570560} + y5;
    y4 = y4 * int32_t{-k0_390180644} + y5;
    a0 += y1 + y3;
    a1 += y2 + y4;
    a2 += y2 + y3;
    a3 += y1 + y4;
    out[0][l] = (t10 + a3 + round) >> shift;
    out[7][l] = (t10 - a3 + round) >> shift;
    out[1][l] = (t11 + a2 + round) >> shift;
    out[6][l] = (t11 - a2 + round) >> shift;
    out[2][l] = (t12 + a1 + round) >> shift;
    out[5][l] = (t12 - a1 + round) >> shift;
    out[3][l] = (t13 + a0 + round) >> shift;
    out[4][l] = (t13 - a0 + round) >> shift;
  }
}

}  // namespace

// The same transform, all eight columns (then rows) at once. Bit for bit
// the result of the general path: it runs in 32 bits while the values
// between the passes fit, else the general path takes the block.
void DctTransformDataUnit(const uint16_t* quant, const int16_t* coefs, uint8_t* out, int stride) {
  alignas(32) int32_t d[8][8];
  int32_t* flat = &d[0][0];
  for (int i = 0; i < 64; ++i) flat[i] = std::clamp<int32_t>(int32_t{coefs[i]} * quant[i], -kSafe32, kSafe32);
  // Columns: lane = column, input k = row k.
  alignas(32) int32_t ws[8][8];
  IdctLanes(d, ws, kConstBits - kPass1Bits);
  // Rows: lane = row, input k = column k.
  alignas(32) int32_t wt[8][8];
  int32_t big = 0;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      wt[c][r] = ws[r][c];
      big |= (ws[r][c] > kSafe32) | (ws[r][c] < -kSafe32);
    }
  if (big) {
    DctTransformDataUnitGeneral(quant, coefs, out, stride);
    return;
  }
  alignas(32) int32_t px[8][8];
  IdctLanes(wt, px, kConstBits + kPass1Bits + 3);
  for (int r = 0; r < 8; ++r) {
    uint8_t* o = out + static_cast<ptrdiff_t>(r) * stride;
    for (int c = 0; c < 8; ++c) o[c] = DctClamp(128 + px[c][r]);
  }
}

void DctTransformDcOnly(const uint16_t* quant, int16_t dc, uint8_t* out, int stride) {
  int32_t d = std::clamp<int32_t>(int32_t{dc} * quant[0], -kSafe32, kSafe32);
  // Both passes reduce to the DC term: (d << 2) descaled by 5 bits.
  uint8_t v = DctClamp(128 + Descale(d * (1 << kPass1Bits), kPass1Bits + 3));
  for (int r = 0; r < 8; ++r) std::memset(out + static_cast<ptrdiff_t>(r) * stride, v, 8);
}

namespace {

// Clamps Y + offset for Y in 0..255 and |offset| <= 256 (the colour
// offsets stay within +-227): every index lies inside the table.
struct ClampTable {
  uint8_t v[768];
  ClampTable() {
    for (int i = 0; i < 768; ++i) v[i] = DctClamp(i - 256);
  }
};

const uint8_t* ClampAt0() {
  static const ClampTable table;
  return table.v + 256;
}

template <int kSub, bool kYcck>
void ConvertRowT(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const uint8_t* k, int count,
                 uint8_t* out) {
  const ColorTables& t = Colors();
  const uint8_t* clamp = ClampAt0();
  constexpr int n = kYcck ? 4 : 3;
  for (int x = 0; x < count; ++x) {
    const int b = cb[x / kSub], r = cr[x / kSub];
    const int Y = y[x];
    uint8_t* o = out + static_cast<ptrdiff_t>(x) * n;
    uint8_t R = clamp[Y + t.cr_r[r]];
    uint8_t G = clamp[Y + ((t.cb_g[b] + t.cr_g[r]) >> 16)];
    uint8_t B = clamp[Y + t.cb_b[b]];
    if constexpr (kYcck) {
      o[0] = static_cast<uint8_t>(255 - R);
      o[1] = static_cast<uint8_t>(255 - G);
      o[2] = static_cast<uint8_t>(255 - B);
      o[3] = k[x];
    } else {
      o[0] = R;
      o[1] = G;
      o[2] = B;
    }
  }
}

}  // namespace

void DctConvertRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const uint8_t* k, int chroma_sub,
                   int count, uint8_t* out) {
  if (k)
    chroma_sub == 2 ? ConvertRowT<2, true>(y, cb, cr, k, count, out) : ConvertRowT<1, true>(y, cb, cr, k, count, out);
  else
    chroma_sub == 2 ? ConvertRowT<2, false>(y, cb, cr, k, count, out) : ConvertRowT<1, false>(y, cb, cr, k, count, out);
}

void DctYCbCrToRgb(uint8_t* y, uint8_t* cb, uint8_t* cr, int count) {
  const ColorTables& t = Colors();
  for (int i = 0; i < count; ++i) {
    int32_t Y = y[i];
    int32_t b = cb[i], r = cr[i];
    y[i] = DctClamp(Y + t.cr_r[r]);
    cb[i] = DctClamp(Y + ((t.cb_g[b] + t.cr_g[r]) >> 16));
    cr[i] = DctClamp(Y + t.cb_b[b]);
  }
}

}  // namespace pdf_filters
