/*
 * Builds PDF function objects from names, dictionaries and streams, and evaluates the exponential
 * and stitching types. MakeFunction dispatches on FunctionType under a TvnBuildGuard that limits
 * nesting and catches self-reference. Stitching functions pass the same guard to their
 * sub-functions. Each constructor calls Init for Domain and Range, then reads its own entries and
 * sets FOk only when all of them are usable. MakeFunction drops any result whose IsOk is false, so
 * callers get a working function or none.
 */
#include "pdf/graphics/vn_pd_function.h"

#include <cmath>

#include "pdf/graphics/build_guard.h"
#include "pdf/graphics/graphics_internal.h"
#include "pdf/graphics/limits.h"

using namespace vnGraphicsInternal;

// Each top-level build starts a fresh guard with the full depth allowance.
std::unique_ptr<TvnPDFunction> TvnPDFunction::MakeFunction(const TvnPDBaseObject* AFuncObj) {
  TvnBuildGuard guard(kMaxFunctionDepth);
  return MakeFunction(AFuncObj, guard);
}

std::unique_ptr<TvnPDFunction> TvnPDFunction::MakeFunction(const TvnPDBaseObject* AFuncObj, TvnBuildGuard& AGuard) {
  if (!AFuncObj) return nullptr;
  if (AFuncObj->IsName()) {
    if (static_cast<const TvnPDName*>(AFuncObj)->GetValue() == "Identity")
      return std::make_unique<TvnPDIdentityFunction>();
    return nullptr;
  }
  const TvnPDDictionary* dict = FunctionDictOf(AFuncObj);
  if (!dict) return nullptr;
  TvnBuildScope scope(AGuard, AFuncObj);
  if (!scope) return nullptr;  // too deep, or a function inside itself
  int64_t type = -1;
  // A missing or non-integer FunctionType gives none. Type 1 and unknown types fall to the default
  // case.
  if (!IntegerOf(dict->LookUp("FunctionType"), type)) return nullptr;
  std::unique_ptr<TvnPDFunction> f;
  switch (type) {
    case 0: f = std::make_unique<TvnPDSampledFunction>(AFuncObj, dict); break;
    case 2: f = std::make_unique<TvnPDExponentialFunction>(AFuncObj, dict); break;
    case 3: f = std::make_unique<TvnPDStitchingFunction>(AFuncObj, dict, AGuard); break;
    case 4: f = std::make_unique<TvnPDPostScriptFunction>(AFuncObj, dict); break;
    default: return nullptr;
  }
  if (!f->IsOk()) return nullptr;
  return f;
}

TvnDoubleArray TvnPDFunction::Interpolate(double Ax, double AXmin, double AXmax, double AYmin, double AYmax) {
  TvnDoubleArray r{};
  // Example: Ax 0.5 over x 0..1 onto y 10..20 gives (0.5 - 0) * 10 / 1 + 10 = 15.
  if (AXmax - AXmin > 0) r[0] = (Ax - AXmin) * (AYmax - AYmin) / (AXmax - AXmin) + AYmin;
  return r;
}

bool TvnPDFunction::Init(const TvnPDDictionary* ADict) {
  const TvnPDArray* domain = ArrayOf(ADict->LookUp("Domain"));
  if (!domain) return false;
  // An odd trailing number is ignored: 5 entries give m = 2. An empty Domain gives m = 0 and still
  // succeeds.
  const size_t m = domain->GetLength() / 2;
  if (m > 32) return false;
  FM = static_cast<int>(m);
  for (size_t i = 0; i < 2 * m; ++i)
    if (!NumberOf(domain->Get(i), FDomain[i / 2][i % 2])) return false;
  FHasRange = false;
  FN = 0;
  const TvnPDArray* range = ArrayOf(ADict->LookUp("Range"));
  // Without Range, FN stays 0 and each subclass sets its own output count.
  if (!range) return true;
  FHasRange = true;
  const size_t n = range->GetLength() / 2;
  if (n > 32) return false;
  FN = static_cast<int>(n);
  for (size_t i = 0; i < 2 * n; ++i)
    if (!NumberOf(range->Get(i), FRange[i / 2][i % 2])) return false;
  return true;
}

// ---------------------------------------------------------------------------

TvnPDIdentityFunction::TvnPDIdentityFunction() {
  // Each domain is 0..1, but Transform copies values through without clipping them.
  FM = FN = 32;
  for (auto& d : FDomain) d = {0.0, 1.0};
}

// ---------------------------------------------------------------------------

TvnPDExponentialFunction::TvnPDExponentialFunction(const TvnPDBaseObject* AFunctObj, const TvnPDDictionary* ADict) {
  // A failing Init or more than one input returns with FOk still false.
  if (!Init(ADict) || FM != 1) return;
  if (const TvnPDArray* c0 = ArrayOf(ADict->LookUp("C0"))) {
    const size_t len = c0->GetLength();
    // The length of C0 sets n, and it must equal the Range pair count when Range is present.
    if ((FHasRange && len != static_cast<size_t>(FN)) || len > 32) return;
    FN = static_cast<int>(len);
    if (!ReadNumbers(c0, len, FC0)) return;
  } else {
    // Without C0, n is 1 and C0 defaults to [0].
    if (FHasRange && FN != 1) return;
    FN = 1;
    FC0[0] = 0;
  }
  if (const TvnPDArray* c1 = ArrayOf(ADict->LookUp("C1"))) {
    // C1 must have exactly n numbers. Without it, only n = 1 is accepted, with C1 defaulting to
    // [1].
    if (c1->GetLength() != static_cast<size_t>(FN) || !ReadNumbers(c1, FN, FC1)) return;
  } else {
    if (FN != 1) return;
    FC1[0] = 1;
  }
  // N is required and is read as any number.
  if (!NumberOf(ADict->LookUp("N"), FE)) return;
  FOk = true;
}

void TvnPDExponentialFunction::Transform(const TvnDoubleArray& AInput, TvnDoubleArray& AOutput) const {
  double x = AInput[0];
  if (x < FDomain[0][0])
    x = FDomain[0][0];
  else if (x > FDomain[0][1])
    x = FDomain[0][1];
  // The general power: E = 0 gives 1 and x = 0 with E > 0 gives 0 (both
  // as std::pow answers); a negative x with a non-integral E has no real
  // power and gives NaN, which later conversions clamp.
  const double p = std::pow(x, FE);
  // Example: C0 [0], C1 [1], N 2 and x 0.5 give p 0.25, so y = 0 + 0.25 * (1 - 0) = 0.25.
  for (int i = 0; i < FN; ++i) {
    double y = FC0[i] + p * (FC1[i] - FC0[i]);
    if (FHasRange) {
      if (y < FRange[i][0])
        y = FRange[i][0];
      else if (y > FRange[i][1])
        y = FRange[i][1];
    }
    AOutput[i] = y;
  }
}

// ---------------------------------------------------------------------------

TvnPDStitchingFunction::TvnPDStitchingFunction(const TvnPDBaseObject* AFunctObj, const TvnPDDictionary* ADict,
                                               TvnBuildGuard& AGuard) {
  if (!Init(ADict) || FM != 1) return;
  const TvnPDArray* funcs = ArrayOf(ADict->LookUp("Functions"));
  // At least one sub-function and at most kMaxStitchedFunctions are accepted.
  if (!funcs || funcs->GetLength() == 0 || funcs->GetLength() > static_cast<size_t>(kMaxStitchedFunctions)) return;
  const size_t k = funcs->GetLength();
  for (size_t i = 0; i < k; ++i) {
    auto f = MakeFunction(funcs->Get(i), AGuard);
    if (!f) return;
    // The first sub-function's output count becomes n. Later sub-functions must take one input and
    // give that many outputs.
    if (i == 0)
      FN = f->GetOutputSize();
    else if (f->GetInputSize() != 1 || f->GetOutputSize() != FN)
      return;
    FFuncs.push_back(std::move(f));
  }
  FK = static_cast<int>(k);
  // k - 1 bounds: with a single sub-function, none are read.
  FBounds.resize(k - 1);
  if (!ReadNumbers(ADict->LookUp("Bounds"), k - 1, FBounds)) return;
  const TvnPDArray* encode = ArrayOf(ADict->LookUp("Encode"));
  // Encode needs at least 2k numbers, and any beyond that are ignored.
  if (!encode || encode->GetLength() < 2 * k) return;
  FEncode.resize(2 * k);
  for (size_t i = 0; i < 2 * k; ++i)
    if (!NumberOf(encode->Get(i), FEncode[i])) return;
  FOk = true;
}

void TvnPDStitchingFunction::Transform(const TvnDoubleArray& AInput, TvnDoubleArray& AOutput) const {
  if (!FOk) return;
  // Each sub-function gets its part of the domain mapped onto its Encode
  // pair, which may run backwards (Encode [1 0] reads the sub-function from
  // its far end); one sub-function alone is no different.
  const double x = AInput[0];
  int i = 0;
  while (i < FK - 1 && !(x <= FBounds[i])) ++i;  // a value on a bound belongs to the function below it
  const double low = i == 0 ? FDomain[0][0] : FBounds[i - 1];
  const double high = i == FK - 1 ? FDomain[0][1] : FBounds[i];
  TvnDoubleArray in{};
  // Example: function 1 covers 0.5..1 with Encode [0 1], so x = 0.75 maps to 0 + 0.25 * 1 / 0.5 =
  // 0.5. A zero-width piece takes its first Encode value.
  in[0] = high > low ? FEncode[2 * i] + (x - low) * (FEncode[2 * i + 1] - FEncode[2 * i]) / (high - low)
                     : FEncode[2 * i];
  // The chosen sub-function writes straight into AOutput, so the outputs are clipped only by its
  // own Range.
  FFuncs[i]->Transform(in, AOutput);
}
