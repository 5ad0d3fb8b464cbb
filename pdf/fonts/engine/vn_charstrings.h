#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/engine/vn_cff.h"
#include "pdf/fonts/engine/vn_font_engine.h"

// The charstring interpreter of the Type 1, CFF and CID-keyed CFF handlers:
// Type 1 charstrings (hsbw/sbw, callothersubr flex, seac) and Type 2
// charstrings (width, hints and masks, flex family, local and global
// subroutines with the bias rule, endchar accents). Hints are counted only
// so that masks can be skipped. Damage (stack overflow, runaway subroutine
// calls, reads past the charstring) raises EFontFormatError.

enum TvnPathCommand : uint8_t { pcMoveTo, pcLineTo, pcCurveTo, pcClosePath };

// The interpreter's output: commands and absolute font-unit coordinates
// (moveto and lineto 2 each, curveto 6, closepath none).
struct TvnPathList {
  std::vector<TvnPathCommand> Commands;
  std::vector<double> Coords;
};

// What a glyph's charstring may reach.
struct TvnCharStringContext {
  bool Type2 = false;
  // Type 1: leading bytes of every charstring and subroutine to drop.
  int32_t LenIV = 4;
  const std::vector<Bytes>* Subrs = nullptr;
  const TvnCFFIndex* LocalSubrs = nullptr;
  const TvnCFFIndex* GlobalSubrs = nullptr;
  // The components of an accented character by StandardEncoding code:
  // false when the font lacks it; otherwise its charstring (lenIV bytes
  // kept) and, for Type 2, the local subroutines it runs with.
  std::function<bool(int32_t ACode, Bytes& ACharString, const TvnCFFIndex** ALocal)> FindStandardGlyph;
};

class TvnType1Glyphs {
 public:
  explicit TvnType1Glyphs(TvnCharStringContext AContext) : FContext(std::move(AContext)) {}

  // Interprets one charstring (lenIV bytes still in front for Type 1) and
  // appends to AOut; returns the number of commands.
  int32_t GetTwoArrLists(TvnPathList& AOut, const Bytes& ACharString);

  // Device outline: a font point (u, v) becomes (u / upem * size,
  // -v / upem * size).
  static std::unique_ptr<TvnGlyphDrawingData> GetGraphicsPath(const TvnPathList& AList, float ASize,
                                                              float AUnitsPerEm);

  // Decrypts Type 1 data with key AKey (55665 eexec, 4330 charstrings).
  static Bytes Decrypt(const uint8_t* AData, size_t ALength, uint16_t AKey);

  // Decodes the charstring number that starts at APos (its first byte 28 or
  // 32..255) into AValue; returns the position after it. Byte 255 starts a
  // 32-bit integer in Type 1 and a 16.16 fixed-point number in Type 2.
  size_t GetNumber(const uint8_t* AData, size_t ALength, size_t APos, double& AValue) const;

 private:
  struct Frame {
    const uint8_t* Data;
    size_t Length;
  };
  // Interprets one charstring (lenIV bytes already dropped) from a fresh
  // stack and hint state; the components of an accented character run
  // through it again with ASeacDepth + 1.
  void InterpretCharString(const uint8_t* AData, size_t ALength, int32_t ASeacDepth);
  void Run(const uint8_t* AData, size_t ALength, int32_t ADepth, int32_t ASeacDepth);
  void Push(double AValue);
  void Emit(TvnPathCommand ACommand, std::initializer_list<double> ACoords);
  void MoveTo(double AX, double AY);
  void LineTo(double AX, double AY);
  void CurveTo(double AX1, double AY1, double AX2, double AY2, double AX3, double AY3);
  void CallSubr(const TvnCFFIndex* AIndex, int32_t ADepth, int32_t ASeacDepth);
  void Type1Operator(int32_t AOp, const uint8_t* AData, size_t ALength, size_t& APos, int32_t ADepth,
                     int32_t ASeacDepth);
  void Type2Operator(int32_t AOp, const uint8_t* AData, size_t ALength, size_t& APos, int32_t ADepth,
                     int32_t ASeacDepth);
  void Accent(double ABaseX, double ABaseY, double AAccentX, double AAccentY, int32_t ABase, int32_t AAccent,
              int32_t ASeacDepth);
  bool TakeWidth(size_t AEvenCount);

  TvnCharStringContext FContext;
  TvnPathList* FOut = nullptr;
  std::vector<double> FStack;
  std::vector<double> FPSStack;  // results of callothersubr for pop
  double FX = 0, FY = 0;
  double FOriginX = 0, FOriginY = 0;
  bool FOpenFigure = false;
  double FStartX = 0, FStartY = 0;
  bool FHsbwSeen = false;
  bool FFirstOperator = true;
  int32_t FHintCount = 0;
  bool FFlex = false;
  std::vector<double> FFlexPts;
  bool FEnded = false;
  int64_t FSplicedBytes = 0;
  double FSideBearingX = 0;
};
