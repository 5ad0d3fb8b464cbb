#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/objects/vn_object.h"

class TvnPDBaseObject;
class TvnPDDictionary;
class TvnBuildGuard;

// Inputs and outputs of every function: element i is input or output i.
using TvnDoubleArray = std::array<double, 32>;

enum TvnFunctionType { ftIdentity, ftSampled, ftExponential, ftStitching, ftPostScript };

// A PDF function mapping m inputs to n outputs (ISO 32000-1, 7.10): the
// tint transforms of Separation and DeviceN spaces and the colour functions
// of shadings. Made by MakeFunction, which answers none for anything
// unusable (never raises); the caller owns the result. Transform allocates
// nothing but the sampled function's corner weights. Not thread-safe only
// in that nothing is shared: a function may be evaluated by one thread at a
// time.
class TvnPDFunction : public TvnObject {
 public:
  // From a stream or dictionary with FunctionType 0, 2, 3 or 4, or the
  // name Identity; none otherwise. Nesting is limited to kMaxFunctionDepth,
  // and a function that contains itself gives none.
  static std::unique_ptr<TvnPDFunction> MakeFunction(const TvnPDBaseObject* AFuncObj);
  // The same inside an outer build (stitching functions, colour spaces).
  static std::unique_ptr<TvnPDFunction> MakeFunction(const TvnPDBaseObject* AFuncObj, TvnBuildGuard& AGuard);

  // Element 0: (Ax - AXmin) * (AYmax - AYmin) / (AXmax - AXmin) + AYmin, 0
  // for an empty or reversed x range; the other elements 0.
  static TvnDoubleArray Interpolate(double Ax, double AXmin, double AXmax, double AYmin, double AYmax);

  virtual std::unique_ptr<TvnPDFunction> Copy() const { return nullptr; }
  virtual TvnFunctionType GetType() const { return ftIdentity; }
  virtual void Transform(const TvnDoubleArray& AInput, TvnDoubleArray& AOutput) const {}
  virtual bool IsOk() const { return false; }

  int GetInputSize() const { return FM; }
  int GetOutputSize() const { return FN; }
  double GetDomainMin(int I) const { return FDomain[I & 31][0]; }
  double GetDomainMax(int I) const { return FDomain[I & 31][1]; }
  double GetRangeMin(int I) const { return FRange[I & 31][0]; }
  double GetRangeMax(int I) const { return FRange[I & 31][1]; }
  bool HasRange() const { return FHasRange; }

 protected:
  // Reads Domain and Range; false when they are unusable.
  bool Init(const TvnPDDictionary* ADict);

  int FM = 0;
  int FN = 0;
  std::array<std::array<double, 2>, 32> FDomain{};
  std::array<std::array<double, 2>, 32> FRange{};
  bool FHasRange = false;
};

// Outputs equal inputs, all 32 of them, unclipped.
class TvnPDIdentityFunction : public TvnPDFunction {
 public:
  TvnPDIdentityFunction();
  std::unique_ptr<TvnPDFunction> Copy() const override { return std::make_unique<TvnPDIdentityFunction>(); }
  TvnFunctionType GetType() const override { return ftIdentity; }
  void Transform(const TvnDoubleArray& AInput, TvnDoubleArray& AOutput) const override { AOutput = AInput; }
  bool IsOk() const override { return true; }
};

// Type 0: a table of samples, interpolated multilinearly.
class TvnPDSampledFunction : public TvnPDFunction {
 public:
  // AFunctObj is the stream; ADict its dictionary.
  TvnPDSampledFunction(const TvnPDBaseObject* AFunctObj, const TvnPDDictionary* ADict);
  TvnFunctionType GetType() const override { return ftSampled; }
  void Transform(const TvnDoubleArray& AInput, TvnDoubleArray& AOutput) const override;
  bool IsOk() const override { return FOk; }

  int GetSampleSize(int I) const { return FSampleSize[I & 31]; }
  double GetEncodingMin(int I) const { return FEncode[I & 31][0]; }
  double GetEncodingMax(int I) const { return FEncode[I & 31][1]; }
  double GetDecodingMin(int I) const { return FDecode[I & 31][0]; }
  double GetDecodingMax(int I) const { return FDecode[I & 31][1]; }
  // The samples read, each scaled to 0 .. 1; samples beyond short data
  // are not stored and count as 0.
  const std::vector<double>& GetSamples() const { return FSamples; }

 private:
  double Sample(uint64_t AIndex) const { return AIndex < FSamples.size() ? FSamples[AIndex] : 0.0; }

  std::array<int, 32> FSampleSize{};
  std::array<std::array<double, 2>, 32> FEncode{};
  std::array<std::array<double, 2>, 32> FDecode{};
  std::array<double, 32> FInputMul{};
  std::array<uint64_t, 32> FIdxMul{};
  std::vector<double> FSamples;
  uint64_t FNSamples = 0;  // n x the product of the sizes; at most kMaxFunctionSamples
  bool FOk = false;
};

// Type 2: C0 + x^N * (C1 - C0).
class TvnPDExponentialFunction : public TvnPDFunction {
 public:
  TvnPDExponentialFunction(const TvnPDBaseObject* AFunctObj, const TvnPDDictionary* ADict);
  TvnFunctionType GetType() const override { return ftExponential; }
  void Transform(const TvnDoubleArray& AInput, TvnDoubleArray& AOutput) const override;
  bool IsOk() const override { return FOk; }
  const std::array<double, 32>& GetC0() const { return FC0; }
  const std::array<double, 32>& GetC1() const { return FC1; }
  double GetE() const { return FE; }

 private:
  std::array<double, 32> FC0{};
  std::array<double, 32> FC1{};
  double FE = 0;
  bool FOk = false;
};

// Type 3: one input split by Bounds among k sub-functions.
class TvnPDStitchingFunction : public TvnPDFunction {
 public:
  TvnPDStitchingFunction(const TvnPDBaseObject* AFunctObj, const TvnPDDictionary* ADict, TvnBuildGuard& AGuard);
  TvnFunctionType GetType() const override { return ftStitching; }
  void Transform(const TvnDoubleArray& AInput, TvnDoubleArray& AOutput) const override;
  bool IsOk() const override { return FOk; }
  int GetNoOfFunctions() const { return FK; }
  // Lent.
  const TvnPDFunction* GetFunc(int I) const { return I >= 0 && I < FK ? FFuncs[I].get() : nullptr; }
  const std::vector<double>& GetBounds() const { return FBounds; }
  const std::vector<double>& GetEncode() const { return FEncode; }

 private:
  std::vector<std::unique_ptr<TvnPDFunction>> FFuncs;
  int FK = 0;
  std::vector<double> FBounds;  // k - 1 values
  std::vector<double> FEncode;  // 2k values
  bool FOk = false;
};

// Type 4: a PostScript calculator program, compiled once into a flat list
// of steps (blocks become forward jumps) and run on a bounded stack. A
// program that does not compile leaves the function unusable; one that
// fails while running (stack underflow, a type error, a division by 0)
// answers the Range minimums.
class TvnPDPostScriptFunction : public TvnPDFunction {
 public:
  TvnPDPostScriptFunction(const TvnPDBaseObject* AFunctObj, const TvnPDDictionary* ADict);
  TvnFunctionType GetType() const override { return ftPostScript; }
  void Transform(const TvnDoubleArray& AInput, TvnDoubleArray& AOutput) const override;
  bool IsOk() const override { return FOk; }
  // The program text as read.
  const std::string& GetCodeString() const { return FCode; }

  enum class TOp : uint8_t {
    Push, Jump, JumpIfFalse,
    Abs, Add, Atan, Ceiling, Cos, Cvi, Cvr, Div, Exp, Floor, Idiv, Ln, Log, Mod, Mul, Neg, Round, Sin, Sqrt, Sub,
    Truncate, And, Bitshift, Eq, False, Ge, Gt, Le, Lt, Ne, Not, Or, True, Xor, Copy, Dup, Exch, Index, Pop, Roll
  };
  struct TStep {
    TOp Code;
    double Value;     // Push
    bool IsInt;       // Push
    uint32_t Target;  // Jump, JumpIfFalse: the step to go on at
  };

 private:
  using TTokensRef = void*;
  bool Compile(TTokensRef ATokens, int ADepth);

  std::string FCode;
  std::vector<TStep> FSteps;
  bool FOk = false;
};
