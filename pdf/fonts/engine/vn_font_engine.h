#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_stream.h"
#include "pdf/objects/vn_types.h"

// The font engine: turns the bytes of an embedded font program into a
// handler that answers glyph outlines. Every handler implements
// TvnBaseFontHandler and answers outlines as TvnGlyphDrawingData.

// The kind of font program a handler reads.
enum TvnFontType { ftTrueType, ftTrueTypeCollection, ftType1, ftCFF, ftOpenType };

// Drawing commands of an outline.
enum TvnGlyphDrawingCommand : uint8_t {
  otMoveTo,
  otLineTo,
  otCurveTo,
  otClosePath,
  otTransform,
  otAddShape
};

// One value per TrueType cmap platform/encoding pair, then three special
// values. Platform 0 encodings 0..4 are 0..4, platform 1 encodings 0..31 are
// 5..36, platform 3 encodings 0..6 are 37..43 and encoding 10 is 44.
// fe_None as an argument means: the encoding of the font's first cmap
// subtable.
enum TvnFontEncoding {
  fe_Unicode_1_0,
  fe_Unicode_1_1,
  fe_Unicode_ISO_10646_1993,
  fe_Unicode_2_0_BMPonly,
  fe_Unicode_2_0_Full,
  fe_Macintosh_Roman,
  fe_Macintosh_Japanese,
  fe_Macintosh_Chinese_Traditional,
  fe_Macintosh_Korean,
  fe_Macintosh_Arabic,
  fe_Macintosh_Hebrew,
  fe_Macintosh_Greek,
  fe_Macintosh_Russian,
  fe_Macintosh_RSymbol,
  fe_Macintosh_Devanagari,
  fe_Macintosh_Gurmukhi,
  fe_Macintosh_Gujarati,
  fe_Macintosh_Oriya,
  fe_Macintosh_Bengali,
  fe_Macintosh_Tamil,
  fe_Macintosh_Telugu,
  fe_Macintosh_Kannada,
  fe_Macintosh_Malayalam,
  fe_Macintosh_Sinhalese,
  fe_Macintosh_Burmese,
  fe_Macintosh_Khmer,
  fe_Macintosh_Thai,
  fe_Macintosh_Laotian,
  fe_Macintosh_Georgian,
  fe_Macintosh_Armenian,
  fe_Macintosh_Chinese_Simplified,
  fe_Macintosh_Tibetan,
  fe_Macintosh_Mongolian,
  fe_Macintosh_Geez,
  fe_Macintosh_Slavic,
  fe_Macintosh_Vietnamese,
  fe_Macintosh_Sindhi,
  fe_Microsoft_Symbol,
  fe_Microsoft_Unicode_BMPonly,
  fe_Microsoft_ShiftJIS,
  fe_Microsoft_PRC,
  fe_Microsoft_Big5,
  fe_Microsoft_Wansung,
  fe_Microsoft_Johab,
  fe_Microsoft_Unicode_Full,
  fe_Standard,
  fe_Expert,
  fe_None
};
constexpr int kFontEncodingCount = fe_None + 1;

// The name of an encoding value ("Microsoft_Unicode_BMPonly", ...).
const char* FontEncodingName(TvnFontEncoding AEncoding);

// Exceptions of the font engine; all derive from EFontEngine.
SV_DECLARE_QUILLWORK_EXCEPTION(EFontEngine);
#define SV_DECLARE_FONT_ENGINE_EXCEPTION(Name)                              \
  class Name : public ::EFontEngine {                                       \
   public:                                                                  \
    explicit Name(const std::string& AMessage) : ::EFontEngine(AMessage) {} \
    const char* ClassName() const noexcept override { return #Name; }       \
  }
SV_DECLARE_FONT_ENGINE_EXCEPTION(EArgumentNilException);
SV_DECLARE_FONT_ENGINE_EXCEPTION(EArgumentOutOfRangeException);
SV_DECLARE_FONT_ENGINE_EXCEPTION(EStreamError);
// An exact read met the end of the stream.
SV_DECLARE_FONT_ENGINE_EXCEPTION(EReadError);
// A font program is malformed beyond what its reader tolerates.
SV_DECLARE_FONT_ENGINE_EXCEPTION(EFontFormatError);

struct TvnFontBBox {
  float XMin = 0;
  float YMin = 0;
  float XMax = 0;
  float YMax = 0;
};

// One drawing command with its arguments (unused arguments are 0).
struct TvnGlyphDrawingInstruction {
  TvnGlyphDrawingCommand Command = otClosePath;
  double Arguments[8] = {};
};

// One glyph outline in device units: x grows to the right, y downwards,
// origin at the glyph origin. Every segment carries its own start point.
//   otMoveTo    x, y
//   otLineTo    x0, y0, x1, y1
//   otCurveTo   x0, y0, x1, y1, x2, y2, x3, y3 (cubic)
//   otClosePath (none)
//   otTransform m11, m12, m21, m22, dx, dy for the shape the next
//               otAddShape ends (x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy)
//   otAddShape  ends a shape; an outline without one is one shape.
// Consumers fill with the even-odd rule.
class TvnGlyphDrawingData {
 public:
  TvnGlyphDrawingData() = default;
  TvnGlyphDrawingData(const TvnGlyphDrawingData&) = delete;
  TvnGlyphDrawingData& operator=(const TvnGlyphDrawingData&) = delete;

  // Appends an instruction; the outline owns it.
  void Add(std::unique_ptr<TvnGlyphDrawingInstruction> AInstruction);
  // Appends a copy of every record of AOther, in order.
  void Add(const TvnGlyphDrawingData& AOther);
  // Convenience: appends a command with its arguments (the rest are 0).
  void Add(TvnGlyphDrawingCommand ACommand, std::initializer_list<double> AArgs = {});
  const TvnGlyphDrawingInstruction& Get(size_t AIndex) const { return *FItems.at(AIndex); }
  size_t Count() const { return FItems.size(); }

 private:
  std::vector<std::unique_ptr<TvnGlyphDrawingInstruction>> FItems;
};

// The outline with every pending otTransform applied to the points of its
// shape: plain figures, no otTransform or otAddShape left.
std::unique_ptr<TvnGlyphDrawingData> FlattenGlyphTransforms(const TvnGlyphDrawingData& AIn);

// Glyph id -> glyph name.
using TvnGlyphIdNameDict = std::map<int32_t, std::string>;
// Property name -> property text, in insertion order.
using TvnFontProperties = std::vector<std::pair<std::string, std::string>>;

// Base of every font-program handler. Outlines returned by GetOutlineFor*
// belong to the handler (kept in its glyph cache) and stay valid until the
// handler is destroyed; nullptr means no glyph. ASize is in points, ADpi the
// device resolution.
class TvnBaseFontHandler {
 public:
  virtual ~TvnBaseFontHandler() = default;

  virtual TvnFontType GetFontType() = 0;
  virtual std::string GetFontName() = 0;
  // True when the handler recognises the program and has read it. The
  // handler keeps a reference on the stream and reads glyphs from it later.
  virtual bool Check(TvnStream* AStream) {
    FStream = RefPtr<TvnStream>(AStream);
    return false;
  }
  virtual TvnGlyphDrawingData* GetOutlineForGlyphName(const std::string& AName, float ASize, int32_t ADpi,
                                                      TvnFontEncoding AEncoding) = 0;
  virtual TvnGlyphDrawingData* GetOutlineForCharCode(uint32_t ACode, float ASize, int32_t ADpi,
                                                     TvnFontEncoding AEncoding) = 0;
  virtual TvnGlyphDrawingData* GetOutlineForGlyphID(uint32_t AGlyphId, float ASize, int32_t ADpi,
                                                    TvnFontEncoding AEncoding) = 0;
  virtual bool IsCharCodeAvailable(uint32_t ACode, TvnFontEncoding AEncoding) = 0;
  // Owned by the handler.
  virtual const TvnGlyphIdNameDict& GetGlyphIdNameDict() = 0;
  virtual void Close() = 0;
  virtual TvnFontProperties GetAllProperties() = 0;

  TvnStream* GetStream() const { return FStream.get(); }
  // The handler always holds a reference on its stream; FreeStream records
  // that the stream was made for the handler alone (CreateFontFromFile).
  bool GetFreeStream() const { return FFreeStream; }
  void SetFreeStream(bool AValue) { FFreeStream = AValue; }

  int32_t GetAscender() const { return FAscender; }
  const TvnFontBBox& GetFontBbox() const { return FFontBbox; }
  int32_t GetUnits_per_em() const { return FUnits_per_em; }
  int32_t GetNumGlyphs() const { return FNumGlyphs; }
  int32_t GetDescender() const { return FDescender; }
  const std::vector<TvnFontEncoding>& GetSupportedEncodingsField() const { return FSupportedEncodings; }

 protected:
  RefPtr<TvnStream> FStream;
  bool FFreeStream = false;
  int32_t FAscender = 0;
  TvnFontBBox FFontBbox;
  int32_t FUnits_per_em = 0;
  int32_t FNumGlyphs = 0;
  int32_t FDescender = 0;
  std::vector<TvnFontEncoding> FSupportedEncodings;
};

// The class reference the registry stores: makes a fresh, unchecked handler.
using TvnBaseFontClass = std::unique_ptr<TvnBaseFontHandler> (*)();

// Handler classes in detection order.
class TvnFontClassRegistry {
 public:
  void RegisterFontHandler(TvnBaseFontClass AClass);
  void UnRegisterFontHandler(TvnBaseFontClass AClass);
  const std::vector<TvnBaseFontClass>& GetClasses() const { return FFontClassList; }

 private:
  std::vector<TvnBaseFontClass> FFontClassList;
};

// The process-wide registry, made (thread-safely) on first use with the
// built-in handler classes in detection order.
TvnFontClassRegistry& FontClassRegistry();

// Creates handlers for font programs and owns them. One engine per page
// (rasteriser or search device); used by one thread at a time.
class TvnFontEngine {
 public:
  TvnFontEngine();
  ~TvnFontEngine();
  TvnFontEngine(const TvnFontEngine&) = delete;
  TvnFontEngine& operator=(const TvnFontEngine&) = delete;

  // The handler of the first class that accepts the stream, or nullptr.
  // Errors raised by a handler's Check propagate.
  TvnBaseFontHandler* CreateFontFromStream(TvnStream* AStream);
  // Loads the file into memory and asks CreateFontFromStream; nullptr when
  // no handler accepts it. Raises EStreamError when the file cannot be read.
  TvnBaseFontHandler* CreateFontFromFile(const std::string& AFileName);
  // Frees every handler (their outlines become invalid).
  void FreeFontHandlers();
  size_t HandlerCount() const { return FFontHandlers.size(); }

 private:
  std::vector<std::unique_ptr<TvnBaseFontHandler>> FFontHandlers;
};

namespace vnFontEngine {
// A plain holder of one parsed value (scratch for the Type 1 parser).
struct TvnObject {
  int32_t Lintval = 0;
  std::string Lstrval;
  std::vector<double> LDoubleArray;
};

int32_t SwapInt32(int32_t AValue);
uint32_t SwapUInt32(uint32_t AValue);
int16_t SwapInt16(uint16_t AValue);
uint16_t SwapUInt16(uint16_t AValue);
// One character per byte, the byte's value as its code (Latin-1 to UTF-8
// is not applied: the result holds the raw bytes).
std::string BytesToString(const Bytes& ABytes);
}  // namespace vnFontEngine
