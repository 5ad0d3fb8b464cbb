#include <algorithm>
#include <cmath>
#include <exception>

#include "pdf/graphics/graphics_internal.h"
#include "pdf/graphics/limits.h"
#include "pdf/graphics/vn_graphics_math.h"
#include "pdf/graphics/vn_pd_function.h"

using namespace vnGraphicsInternal;

// ISO 32000-1, 7.10.2. Every size comes from the file, so the sample count
// is checked against kMaxFunctionSamples before anything is allocated, and
// the table holds only the samples the data really has.
TvnPDSampledFunction::TvnPDSampledFunction(const TvnPDBaseObject* AFunctObj, const TvnPDDictionary* ADict) {
  if (!Init(ADict) || !FHasRange || FM > 16 || !AFunctObj || !AFunctObj->IsStream()) return;
  const TvnPDArray* size = ArrayOf(ADict->LookUp("Size"));
  if (!size || size->GetLength() != static_cast<size_t>(FM)) return;
  uint64_t total = static_cast<uint64_t>(FN);
  FIdxMul[0] = FN;
  for (int i = 0; i < FM; ++i) {
    int64_t s = 0;
    if (!IntegerOf(size->Get(i), s) || s < 1 || s > static_cast<int64_t>(kMaxFunctionSamples)) return;
    FSampleSize[i] = static_cast<int>(s);
    if (__builtin_mul_overflow(total, static_cast<uint64_t>(s), &total) || total > kMaxFunctionSamples) return;
    if (i > 0) FIdxMul[i] = FIdxMul[i - 1] * static_cast<uint64_t>(FSampleSize[i - 1]);
  }
  FNSamples = total;

  int64_t bits = 0;
  if (!IntegerOf(ADict->LookUp("BitsPerSample"), bits) || bits < 1 || bits > 32) return;
  const double scale = 1.0 / (std::ldexp(1.0, static_cast<int>(bits)) - 1.0);

  const TvnPDBaseObject* encode = ADict->LookUp("Encode");
  if (!encode) {
    for (int i = 0; i < FM; ++i) FEncode[i] = {0.0, static_cast<double>(FSampleSize[i] - 1)};
  } else if (const TvnPDArray* a = ArrayOf(encode); a && a->GetLength() == static_cast<size_t>(2 * FM)) {
    for (int i = 0; i < 2 * FM; ++i)
      if (!NumberOf(a->Get(i), FEncode[i / 2][i % 2])) return;
  }
  for (int i = 0; i < FM; ++i) {
    const double d = FDomain[i][1] - FDomain[i][0];
    FInputMul[i] = d != 0 ? (FEncode[i][1] - FEncode[i][0]) / d : 0;
  }

  const TvnPDBaseObject* decode = ADict->LookUp("Decode");
  if (!decode) {
    for (int j = 0; j < FN; ++j) FDecode[j] = FRange[j];
  } else if (const TvnPDArray* a = ArrayOf(decode); a && a->GetLength() == static_cast<size_t>(2 * FN)) {
    for (int j = 0; j < 2 * FN; ++j)
      if (!NumberOf(a->Get(j), FDecode[j / 2][j % 2])) return;
  }

  // The samples, most significant bit first; reading stops where the data
  // ends (missing samples count as 0).
  auto* stream = const_cast<TvnPDStream*>(static_cast<const TvnPDStream*>(AFunctObj));
  TvnStream* data = stream->GetStream();
  if (data) try {
    data->Reset();
    FSamples.reserve(static_cast<size_t>(std::min<uint64_t>(FNSamples, 65536)));
    uint64_t buffer = 0;
    int held = 0;
    while (FSamples.size() < FNSamples) {
      while (held < bits) {
        int c = data->GetChar();
        if (c < 0) break;
        buffer = buffer << 8 | static_cast<uint64_t>(c);
        held += 8;
      }
      if (held < bits) break;
      uint64_t v = buffer >> (held - bits) & ((uint64_t(1) << bits) - 1);
      held -= static_cast<int>(bits);
      buffer &= (uint64_t(1) << held) - 1;
      // 32-bit samples are taken as signed values.
      double s = bits == 32 ? static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(v)))
                            : static_cast<double>(v);
      FSamples.push_back(s * scale);
    }
  } catch (const std::exception&) {
    // A decoder that fails mid-way (JBIG2 raises) ends the data there.
  }
  FOk = true;
}

void TvnPDSampledFunction::Transform(const TvnDoubleArray& AInput, TvnDoubleArray& AOutput) const {
  if (!FOk) return;
  // Per input: the two neighbouring grid points a <= e <= b and the weight
  // w of a; the result blends the 2^m corners (multilinear interpolation).
  std::array<uint64_t, 16> lo{}, hi{};
  std::array<double, 16> w{};
  for (int i = 0; i < FM; ++i) {
    const double x = vnGraphicsMath::Clamp(AInput[i], FDomain[i][0], FDomain[i][1]);
    double e = Interpolate(x, FDomain[i][0], FDomain[i][1], FEncode[i][0], FEncode[i][1])[0];
    e = vnGraphicsMath::Clamp(e, 0.0, static_cast<double>(FSampleSize[i] - 1));
    const double a = std::floor(e);
    lo[i] = static_cast<uint64_t>(a);
    hi[i] = e > a ? lo[i] + 1 : lo[i];
    w[i] = static_cast<double>(hi[i]) - e;
  }
  const uint32_t corners = 1u << FM;
  for (int j = 0; j < FN; ++j) {
    double t = 0;
    for (uint32_t c = 0; c < corners; ++c) {
      double weight = 1;
      uint64_t index = static_cast<uint64_t>(j);
      for (int i = 0; i < FM; ++i) {
        const bool upper = c >> i & 1;
        weight *= upper ? 1 - w[i] : w[i];
        index += (upper ? hi[i] : lo[i]) * FIdxMul[i];
      }
      if (weight != 0) t += weight * Sample(index);
    }
    double y = FDecode[j][0] + t * (FDecode[j][1] - FDecode[j][0]);
    if (y < FRange[j][0]) y = FRange[j][0];
    if (y > FRange[j][1]) y = FRange[j][1];
    AOutput[j] = y;
  }
}
