#include "pdf/filters/dct_transform.h"

#include <algorithm>
#include <cstddef>

namespace pdf {
namespace {

// Fixed-point constants of the Loeffler-Ligtenberg-Moschytz factorisation,
// 13-bit fractions (value x 8192, rounded).
constexpr int64_t kConstBits = 13;
constexpr int64_t kPass1Bits = 2;  // extra precision kept between the passes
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

inline int64_t Descale(int64_t x, int64_t n) { return (x + (int64_t{1} << (n - 1))) >> n; }

// One 8-point inverse DCT over in[0], in[step], ... in[7 * step]; the
// results scaled by 2^13, before descaling.
struct Idct8 {
  int64_t o[8];
  Idct8(const int64_t* in, int step) {
    // Even part: the rotation of coefficients 2 and 6 by sqrt(2) c6.
    int64_t z2 = in[2 * step], z3 = in[6 * step];
    int64_t z1 = (z2 + z3) * k0_541196100;
    int64_t tmp2 = z1 - z3 * k1_847759065;
    int64_t tmp3 = z1 + z2 * k0_765366865;
    int64_t tmp0 = (in[0] + in[4 * step]) * (int64_t{1} << kConstBits);
    int64_t tmp1 = (in[0] - in[4 * step]) * (int64_t{1} << kConstBits);
    int64_t t10 = tmp0 + tmp3, t13 = tmp0 - tmp3, t11 = tmp1 + tmp2, t12 = tmp1 - tmp2;
    // Odd part.
    int64_t a0 = in[7 * step], a1 = in[5 * step], a2 = in[3 * step], a3 = in[step];
    int64_t y1 = a0 + a3, y2 = a1 + a2, y3 = a0 + a2, y4 = a1 + a3;
    int64_t y5 = (y3 + y4) * k1_175875602;
    a0 *= k0_298631336;
    a1 *= k2_053119869;
    a2 *= k3_072711026;
    a3 *= k1_501321110;
    y1 *= -k0_899976223;
    y2 *= -k2_562915447;
    y3 = y3 * -k1_961570560 + y5;
    y4 = y4 * -k0_390180644 + y5;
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
// then the level shift of T.81, A.3.1. Dequantised coefficients are held in
// 16 bits and the arithmetic in 64 bits, so no input can overflow it.
void DctTransformDataUnit(const uint16_t* quant, const int16_t* coefs, uint8_t* out, int stride) {
  int64_t d[64];
  for (int i = 0; i < 64; ++i) d[i] = std::clamp<int64_t>(int64_t{coefs[i]} * quant[i], -32768, 32767);

  int64_t ws[64];
  for (int c = 0; c < 8; ++c) {
    const int64_t* p = d + c;
    if ((p[8] | p[16] | p[24] | p[32] | p[40] | p[48] | p[56]) == 0) {
      int64_t dc = p[0] * (int64_t{1} << kPass1Bits);
      for (int i = 0; i < 8; ++i) ws[i * 8 + c] = dc;
      continue;
    }
    Idct8 t(p, 8);
    for (int i = 0; i < 8; ++i) ws[i * 8 + c] = Descale(t.o[i], kConstBits - kPass1Bits);
  }

  // Rows; the results carry 2^(pass-1 bits + 3) of scale (the 1/8 of the
  // 2-D transform) besides the constants.
  for (int r = 0; r < 8; ++r) {
    const int64_t* p = ws + r * 8;
    uint8_t* o = out + static_cast<ptrdiff_t>(r) * stride;
    if ((p[1] | p[2] | p[3] | p[4] | p[5] | p[6] | p[7]) == 0) {
      uint8_t v = DctClamp(static_cast<int32_t>(128 + Descale(p[0], kPass1Bits + 3)));
      for (int i = 0; i < 8; ++i) o[i] = v;
      continue;
    }
    Idct8 t(p, 1);
    for (int i = 0; i < 8; ++i)
      o[i] = DctClamp(static_cast<int32_t>(128 + Descale(t.o[i], kConstBits + kPass1Bits + 3)));
  }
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

}  // namespace pdf
