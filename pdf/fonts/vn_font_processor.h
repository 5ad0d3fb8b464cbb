#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_stream.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

// An outline as a flat list: 1 x y (move to), 2 x y (line to),
// 3 cx cy x y (conic), 4 c1x c1y c2x c2y x y (cubic); points, y downwards.
using TvnPointsList = std::vector<double>;

// Wraps a TrueType or OpenType program in FreeType for the metrics and
// outlines of installed (not embedded) fonts. Each processor owns its own
// FreeType library and its own last error; no face stays open between
// calls. One processor is used by one thread at a time; processors on
// different threads are independent.
class TvnFontProcessor {
 public:
  // Error codes; FreeType's own codes pass through unchanged.
  static constexpr uint8_t kNoError = 0;
  static constexpr uint8_t kNoFontData = 24;
  static constexpr uint8_t kNoGlyph = 25;
  static constexpr uint8_t kNotOutline = 26;
  static constexpr uint8_t kBadFace = 27;
  static constexpr uint8_t kInitFailed = 0x21;

  // From a font file; reads the metrics of face AFaceIndex.
  TvnFontProcessor(const std::string& AFileName, int32_t ASize, uint32_t AHorzRes, uint32_t AVertRes,
                   uint8_t& AError, int32_t AFaceIndex = 0);
  // From a font program in a stream (copied from position 0); the metrics
  // are not read.
  TvnFontProcessor(TvnStream* AStream, int32_t ASize, uint32_t AHorzRes, uint32_t AVertRes, uint8_t& AError);
  // From an installed font found by the description's name and style
  // (fontconfig); the whole file (a whole collection) is kept with the
  // face index of the match.
  TvnFontProcessor(const vnFont::TvnFont& AFont, uint8_t& AError);
  ~TvnFontProcessor();
  TvnFontProcessor(const TvnFontProcessor&) = delete;
  TvnFontProcessor& operator=(const TvnFontProcessor&) = delete;

  // The error of this processor's last failing call (0 when none failed).
  uint8_t LastError() const { return FLastError; }

  // Sum of the advances of the characters (Unicode), points at the size.
  double GetTextWidth(const std::u32string& AText);
  // The same at another size in points; the processor's own size stays.
  double GetTextWidthAt(const std::u32string& AText, uint32_t ASize);
  // Advance height of the first byte taken as a character code.
  double GetTextHeight(const std::string& AText);
  // One glyph by code (AMode 0), glyph index (1) or glyph name (2).
  uint8_t DecomposeOutlineGlyph(uint32_t ACode, uint32_t AGlyphIndex, const std::string& AGlyphName, int32_t ASize,
                                TvnPointsList& APoints, double& AAdvanceX, double& AAdvanceY, bool& AEvenOdd,
                                bool& AReverse, int AMode);
  using TvnGlyphCallback = std::function<void(const TvnPointsList& APoints, double AAdvanceX, double AAdvanceY,
                                              bool AEvenOdd, bool AReverse)>;
  // The first character of AText at the pen (AX, AY); AX advances.
  uint8_t DecomposeOutlineGlyph(const std::u32string& AText, int32_t ASize, double& AX, double& AY, bool AUseKerning,
                                const TvnGlyphCallback& ACallback, int AMode);

  // A memory stream over the font bytes; none when made from a file.
  TvnStream* GetFontStream();

  int32_t GetFlag() const { return FFlag; }
  const std::vector<double>& GetGlyphWidths() const { return FGlyphWidths; }
  int32_t GetFirstCharCode() const { return FFirstCharCode; }
  int32_t GetLastCharCode() const { return FLastCharCode; }
  double GetAscent() const { return FAscent; }
  int32_t GetCharacterMapCount() const { return 0; }
  double GetDescent() const { return FDescent; }
  int32_t GetFaceCount() const { return FFaceCount; }
  int32_t GetFaceIndex() const { return FFaceIndex; }
  const std::string& GetFamilyName() const { return FFamilyName; }
  // x min, y min, x max, y max, 1000 units per em.
  const double* GetGlobalBBox() const { return FBBox; }
  double GetLeading() const { return FLeading; }
  const std::string& GetPostscriptName() const { return FpsName; }
  const std::string& GetStyleName() const { return FstyleName; }
  double GetUnderscorePosition() const { return FunderscorePosition; }
  double GetUnderscoreSize() const { return FunderscoreSize; }
  double GetUnitsPerEm() const { return FunitsPerEm; }
  uint32_t GetHorzRes() const { return FHorzRes; }
  void SetHorzRes(uint32_t V) { FHorzRes = V; }
  uint32_t GetVertRes() const { return FVertRes; }
  void SetVertRes(uint32_t V) { FVertRes = V; }
  double GetCapHeight() const { return FCapHeight; }
  double GetStemV() const { return FStemV; }
  int32_t GetMaxWidth() const { return FMaxWidth; }
  int32_t GetItalicAngle() const { return FItalicAngle; }
  double GetAvgWidth() const { return FAvgWidth; }
  const std::string& GetFontFileName() const { return FFontFileName; }

 private:
  bool InitLibrary(uint8_t& AError);
  uint8_t OpenFace(FT_Face& AFace);
  uint8_t ReadFaceMetrics();
  // Glyph of a character code through the charmaps; 0 when none.
  uint32_t FindGlyph(FT_Face AFace, uint32_t ACode, bool AOnlyOwnEncoding);
  double Advance(uint32_t ACode, bool AVertical);
  uint8_t Fail(uint8_t AError) {
    FLastError = AError;
    return AError;
  }

  double FAscent = 0;
  double FDescent = 0;
  int32_t FFaceCount = 0;
  int32_t FFaceIndex = 0;
  std::string FFontFileName;
  std::string FFamilyName;
  std::string FFontStreamArray;
  RefPtr<TvnStream> FFontStream;
  double FBBox[4] = {};
  int32_t FGlyphCount = 0;
  double FLeading = 0;
  bool FUseKerning = false;
  std::string FpsName;
  std::string FstyleName;
  double FunderscorePosition = 0;
  double FunderscoreSize = 0;
  double FunitsPerEm = 0;
  uint32_t FEncodingType = 0;
  uint32_t FPreviousGlyphIndex = 0;
  std::vector<double> FGlyphWidths;
  int32_t FFirstCharCode = 0;
  int32_t FLastCharCode = 0;
  uint32_t FHorzRes = 96;
  uint32_t FVertRes = 96;
  double FCapHeight = 0;
  double FStemV = 0;
  int32_t FMaxWidth = 0;
  double FAvgWidth = 0;
  int32_t FItalicAngle = 0;
  int32_t FFlag = 0;
  uint32_t FFontSize = 0;
  double FNextXPos = 0;
  double FKerningValue = 0;
  FT_Library FlibPtr = nullptr;
  uint8_t FLastError = 0;
};
