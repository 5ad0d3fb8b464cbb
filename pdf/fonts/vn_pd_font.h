#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_pd_cmap_parser.h"
#include "pdf/graphics/vn_pd_element.h"
#include "pdf/graphics/vn_pd_matrix.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/graphics/vn_writing_mode.h"
#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_stream.h"

class TvnPDObjectHolder;
class TvnPDDictionary;
class TvnPDStream;
class TvnFontEngine;
class TvnBaseFontHandler;
class TvnBuiltInFont;
struct TvnFaceMetrics;
namespace vnFont {
class TvnFont;
}

// The kind of a PDF font and of its program (C: compact CFF program,
// OT: OpenType wrapper).
enum TvnPDFontType {
  UnknowType,
  Type1,
  Type1C,
  Type1COT,
  Type3,
  TrueType,
  TrueTypeOT,
  CIDType0,
  CIDType0C,
  CIDType0COT,
  CIDType2,
  CIDType2OT
};

// Base of the PDF font objects: what simple and composite fonts read from a
// font dictionary and its descriptor, the style tests and the embedded font
// program. The font does not own its dictionary (the document does).
class TvnPDFont : public TvnPDElement {
 public:
  ~TvnPDFont() override;

  // The font object for a font dictionary, or none (no dictionary, no
  // /Subtype). The caller owns the result. Errors of malformed parts that
  // the font cannot do without propagate as toolkit exceptions.
  static std::unique_ptr<TvnPDFont> MakeFont(TvnPDObjectHolder* AParentDoc, TvnPDElement* AParentElement,
                                             std::string_view ATag, TvnPDBaseObject* ABaseObject);

  virtual bool IsCIDFont() const { return false; }
  virtual TvnWritingMode WritingMode() const { return wmHorizontal; }
  // Decodes the character that starts at byte AIndex (0-based) of a shown
  // string: AProcessed gets the bytes it took, ACode the code for drawing
  // (Unicode value, character code or glyph id by font kind), ACharName
  // the glyph name where the font has one, ADx/ADy the displacement in
  // thousandths of the font size, AOx/AOy the glyph origin (always 0).
  // Answers 1 when a character was decoded, 0 when not.
  virtual int GetNextChar(std::string_view AStr, size_t AIndex, int& AProcessed, int32_t& ACode,
                          std::string& ACharName, double& ADx, double& ADy, double& AOx, double& AOy) = 0;
  virtual double GetCharWidth(int32_t ACharCode) { return 0.0; }

  bool Matches(std::string_view ATag) const { return ATag == FTag; }
  bool IsBold() const { return FIsBold || (FFlags & 0x40000) != 0; }
  bool IsItalic() const { return FIsItalic || (FFlags & 64) != 0; }
  bool IsFixedWidth() const { return (FFlags & 1) != 0; }
  bool IsSerif() const { return (FFlags & 2) != 0; }
  bool IsSymbolic() const { return (FFlags & 4) != 0; }

  // The parsed /ToUnicode map, or none.
  TvnPDCMapParser* GetToUnicode() const { return FToUnicode.get(); }
  // The decoded embedded font program (made once), or none.
  TvnStream* GetEmbeddedFontStream();
  // Copies the whole stream into the owned memory stream, position 0.
  void SetEmbeddedFontStream(TvnStream* AStream);
  // The external font program file, opened on first request, or none.
  TvnStream* GetExtFontStream();
  // Whether a program reference is held (the program itself may still be
  // missing or damaged).
  bool HasEmbeddedProgram() const { return FEmbededFontObjNum != 0; }
  // A handler for the embedded program made by AEngine (owned by the
  // engine), or none. Any error of the program is caught here: the font
  // loses its glyphs, the page goes on. The error is kept per font.
  TvnBaseFontHandler* CreateFontHandler(TvnFontEngine& AEngine);
  // Message of this font's last program error; empty when none.
  const std::string& GetLastError() const { return FLastError; }

  // The font's own /Resources dictionary (Type 3 fonts), or none.
  TvnPDDictionary* GetResourcesDict() const;

  const std::wstring& GetBaseEncoding() const { return FBaseEncoding; }
  const std::string& GetTag() const { return FTag; }
  void SetTag(std::string_view AValue) { FTag = AValue; }
  const std::string& GetName() const { return FName; }
  const std::string& GetOrginalName() const { return FOrginalName; }
  TvnPDFontType GetFontType() const { return FFontType; }
  const std::string& GetEmbeddedFontName() const { return FEmbeddedFontName; }
  const std::string& GetExtFontName() const { return FExtFontName; }
  void SetExtFontName(std::string AValue) { FExtFontName = std::move(AValue); }
  int32_t GetFlags() const { return FFlags; }
  const TvnPDMatrix* GetFontMatrix() const { return FFontMatrix.get(); }
  const TvnPDRect* GetFontBox() const { return FFontBox.get(); }
  double GetAscent() const { return FAscent; }
  double GetDescent() const { return FDescent; }
  const std::string& GetEncodingName() const { return FEncodingName; }
  const std::string& GetBaseFont() const { return FBaseFont; }
  TvnPDFFontEmbeddingType GetEmbeddingType() const { return FEmbeddingType; }
  int32_t GetMissingWidth() const { return FMissingWidth; }
  TvnPDObjectHolder* GetDocument() const { return FDoc; }

 protected:
  TvnPDFont(TvnPDObjectHolder* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject,
            std::string_view ATag, std::string_view AName);
  // Writer side (vn_pd_simple_font_writer.cpp): whether AName is one of the
  // standard 14 names.
  static bool IsStandardFaceName(std::string_view AName);
  // Writer side: makes the font the standard 14 face AName: its name, the
  // flags ComputeFontFlags gives for AFont, the built-in box, ascent and
  // descent (glyph units). Answers the built-in metrics, for the widths
  // (none when AName is no standard name: nothing is set then).
  std::unique_ptr<TvnBuiltInFont> SetStandardFace(const std::string& AName, const vnFont::TvnFont& AFont);
  // Writer side: the descriptor's flags, box, italic angle, ascent,
  // descent, cap height and stem from a face read from its program.
  void TakeFaceMetrics(const TvnFaceMetrics& AFace);
  // Reads the font descriptor of a font dictionary (the simple font's own,
  // the composite font's descendant).
  void ReadFontDescriptor(TvnPDDictionary* AFontDict);
  // The decoded bytes of a stream object, at most the font-program cap.
  static std::string ReadStreamData(TvnPDStream* AStream);
  void ReadToUnicode(TvnPDDictionary* AFontDict);

  TvnPDObjectHolder* FDoc = nullptr;  // not owned
  std::wstring FBaseEncoding;
  std::string FTag;
  TvnPDFontType FFontType = UnknowType;
  std::unique_ptr<TvnPDMatrix> FFontMatrix;
  double FDescent = 0;
  std::unique_ptr<TvnPDRect> FFontBox;
  std::string FExtFontName;
  std::string FEmbeddedFontName;
  RefPtr<TvnStream> FExtFontStream;
  RefPtr<TvnStream> FEmbeddedFontStream;
  double FAscent = 0;
  std::string FOrginalName;
  int32_t FFlags = 2;
  std::string FName;
  int32_t FMissingWidth = 0;
  uint32_t FEmbededFontObjNum = 0;  // object of FontFile/FontFile2/FontFile3; 0: none
  bool FIsBold = false;
  bool FIsItalic = false;
  int32_t FItalicAngle = 0;
  double FCapHeight = 0;  // writer side: written when known
  double FStemV = 0;      // writer side
  std::string FEncodingName;
  std::string FBaseFont;
  TvnPDFFontEmbeddingType FEmbeddingType = TvnPDFFontEmbeddingType::etNone;
  std::unique_ptr<TvnPDCMapParser> FToUnicode;
  std::string FLastError;
  bool FProgramTried = false;
};
