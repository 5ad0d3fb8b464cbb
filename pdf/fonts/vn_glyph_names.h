#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_object.h"
#include "pdf/objects/vn_stream.h"

// Glyph names and their Unicode values, the simple-font encodings and the
// built-in metrics of the standard 14 fonts. All tables are read-only and
// may be read from any thread.

// Glyph name per code, "" for none.
using TvnEncodingArray = const char* const*;

// The order of the glyph tables: case-insensitive first; names equal but
// for case put the lower-case letter first at the first difference.
int CompareGlyphNames(std::string_view A, std::string_view B);

// The Unicode value of a glyph name in the Adobe Glyph List, or in the
// Zapf Dingbats list when ADingbats; 0 when not there ("four" and "l" fall
// back to U+2714 and U+25CF in the dingbats list). Names outside the lists
// that carry their value: "uniXXXX" (the first of a "uniXXXXYYYY..."
// sequence), "uXXXX" to "uXXXXXX" (upper-case hexadecimal, no surrogates)
// and the character-code names "cNN"/"CNN" (two or three decimal digits,
// a code below 256, read as that character).
int32_t GlyphNameToUnicode(std::string_view AName, bool ADingbats);
// The glyph index a name like "g0037", "glyph12" or "index7" stands for
// (TrueType /Differences written by generators that name glyphs by index):
// "g" with 2 or 4 digits is hexadecimal ("g0037" and "g37" are glyph 0x37),
// with 1, 3 or 5 digits decimal; "glyph" and "index" are decimal. -1 for
// any other name.
int32_t GlyphIndexOfName(std::string_view AName);
// The code of the Symbol font for a Unicode value (taken as 16 bits); 0
// when none.
uint16_t UnicodeToSymbolCode(uint32_t AValue);

TvnEncodingArray StandardEncoding();
TvnEncodingArray WinAnsiEncoding();
TvnEncodingArray MacRomanEncoding();
TvnEncodingArray MacExpertEncoding();
TvnEncodingArray SymbolEncoding();
TvnEncodingArray ZapfDingbatsEncoding();

// Encoding names: 0 "StandardEncoding", 1 "MacRomanEncoding",
// 2 "WinAnsiEncoding", 3 "PDFDocEncoding", 4 "MacExpertEncoding",
// 5 "CustomEncoding".
const char* EncodingName(int AIndex);

// The standard 14 names, in table order.
extern const char* const kStandard14Names[14];

// Metrics of one standard 14 face, glyph units (1000 per em).
class TvnBuiltInFont : public TvnObject {
 public:
  explicit TvnBuiltInFont(std::string AName);
  // The metrics of a standard 14 name (exact match), or none.
  static std::unique_ptr<TvnBuiltInFont> MakeBuiltInFont(std::string_view AName);

  const std::string& GetName() const { return FName; }
  double GetAscent() const { return FAscent; }
  double GetDescent() const { return FDescent; }
  // Left, bottom, right, top as in the metrics file (array order).
  const TvnPDRect* GetBBox() const { return FBBox.get(); }
  int32_t GetSize() const { return FSize; }
  const std::string& GetEncodingName() const { return FEncodingName; }
  TvnEncodingArray GetDefaultBaseEnc() const { return FDefaultBaseEnc; }
  // Width of a glyph; -1 when the name is empty or not in the face.
  double GetWidth(std::string_view AChar) const;

 private:
  std::string FName;
  double FAscent = 0;
  double FDescent = 0;
  std::unique_ptr<TvnPDRect> FBBox;
  int32_t FSize = 0;
  const void* FWidths = nullptr;  // font_tables::TvnGlyphWidth[FSize]
  std::string FEncodingName;
  TvnEncodingArray FDefaultBaseEnc = nullptr;
};

namespace vnFont {

// Encoding to declare for a new simple font (not the font engine's
// TvnFontEncoding).
enum TvnFontEncoding { feWinAnsiEncoding, feMacRomanEncoding, feMacExpertEncoding, feStandardEncoding, fePDFDocEncoding };

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;  // TFontStyle bits
using TColor = uint32_t;
// "No colour" (clNone): shapes write it as white, an annotation interior
// given it is white and transparent.
inline constexpr TColor clNone = 0x1FFFFFFF;

// The red, green and blue of a colour (red in the low byte). A system
// colour (top byte 0xFF, its index in the low byte: 0xFF00000F is the
// button face) is the default value of that colour on Windows, black for
// an index past the table; any other colour keeps its low 24 bits.
TColor ColorToRGB(TColor AColor);

// A font description handed to the constructors of new fonts.
class TvnFont : public TvnObject {
 public:
  TvnFont() = default;
  TvnFont(std::string AName, int32_t ASize, TFontStyles AStyle, TColor AColor)
      : FName(std::move(AName)), FSize(ASize), FStyle(AStyle), FColor(AColor) {}

  const std::string& GetName() const { return FName; }
  void SetName(std::string AValue) { FName = std::move(AValue); }
  int32_t GetSize() const { return FSize; }
  void SetSize(int32_t AValue) { FSize = AValue; }
  TFontStyles GetStyle() const { return FStyle; }
  void SetStyle(TFontStyles AValue) { FStyle = AValue; }
  TColor GetColor() const { return FColor; }
  void SetColor(TColor AValue) { FColor = AValue; }
  TvnStream* GetStream() const { return FStream.get(); }
  // Copies the whole stream into an owned memory stream, position 0.
  void SetStream(TvnStream* AStream);
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(std::string AValue) { FFileName = std::move(AValue); }
  TvnFontEncoding GetEncoding() const { return FEncoding; }
  void SetEncoding(TvnFontEncoding AValue) { FEncoding = AValue; }
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool AValue) { FAutoSize = AValue; }

  void SetFont(std::string AFontFileName, int32_t ASize, TColor AColor);
  // Keeps the given stream itself.
  void SetFont(RefPtr<TvnStream> AFontStream, int32_t ASize, TColor AColor);

 private:
  std::string FName = "Arial";
  int32_t FSize = 8;
  TFontStyles FStyle = 0;
  TColor FColor = 0;
  RefPtr<TvnStream> FStream;
  std::string FFileName;
  TvnFontEncoding FEncoding = feWinAnsiEncoding;
  bool FAutoSize = false;
};

}  // namespace vnFont
