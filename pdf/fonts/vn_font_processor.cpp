/*
 * Opens font faces through FreeType to measure them and to turn glyphs into point lists for
 * drawing. A TvnFontProcessor holds one FreeType library and either a file path or the font's
 * bytes. Each measuring or outlining call opens a fresh face through OpenFace, and TFaceHolder
 * closes it when the call ends, so no face outlives a call. The path and font-description
 * constructors fill the metric fields and code widths once through ReadFaceMetrics; the stream
 * constructor only keeps the bytes. DecomposeOutlineGlyph walks a loaded outline through
 * FreeType's decomposer into a flat list of opcodes and coordinates, and keeps the previous glyph
 * and the gathered kerning between calls.
 */
#include "pdf/fonts/vn_font_processor.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <fstream>
#include <iterator>

#include "pdf/fonts/limits.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/objects/vn_base_stream.h"

namespace {

// Under the default rounding mode, halves go to even: 2.5 gives 2 and 3.5 gives 4.
double RoundEven(double v) { return std::nearbyint(v); }

// Closes a face when the call ends.
struct TFaceHolder {
  FT_Face Face = nullptr;
  ~TFaceHolder() {
    if (Face) FT_Done_Face(Face);
  }
};

// Carries the output list to the decomposition callbacks through FreeType's user pointer.
struct TDecomposeState {
  TvnPointsList* Points;
};

// Each callback appends an opcode (1 move, 2 line, 3 conic, 4 cubic), then its x, y pairs. It
// divides 26.6 fixed values by 64 and negates y: the point (640, 128) is stored as 10, -2.
// Returning 0 lets decomposition go on.
int MoveTo(const FT_Vector* to, void* user) {
  auto* p = static_cast<TDecomposeState*>(user)->Points;
  p->insert(p->end(), {1, to->x / 64.0, -to->y / 64.0});
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  auto* p = static_cast<TDecomposeState*>(user)->Points;
  p->insert(p->end(), {2, to->x / 64.0, -to->y / 64.0});
  return 0;
}
int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* p = static_cast<TDecomposeState*>(user)->Points;
  p->insert(p->end(), {3, c->x / 64.0, -c->y / 64.0, to->x / 64.0, -to->y / 64.0});
  return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* p = static_cast<TDecomposeState*>(user)->Points;
  p->insert(p->end(), {4, c1->x / 64.0, -c1->y / 64.0, c2->x / 64.0, -c2->y / 64.0, to->x / 64.0, -to->y / 64.0});
  return 0;
}

}  // namespace

bool TvnFontProcessor::InitLibrary(uint8_t& AError) {
  if (FT_Init_FreeType(&FlibPtr) != 0) {
    FlibPtr = nullptr;
    AError = Fail(kInitFailed);
    return false;
  }
  return true;
}

// A negative size is taken by its absolute value. The constructor's error is the error of reading
// the metrics.
TvnFontProcessor::TvnFontProcessor(const std::string& AFileName, int32_t ASize, uint32_t AHorzRes,
                                   uint32_t AVertRes, uint8_t& AError, int32_t AFaceIndex) {
  AError = kNoError;
  if (!InitLibrary(AError)) return;
  FFontFileName = AFileName;
  FFontSize = static_cast<uint32_t>(std::abs(ASize));
  FHorzRes = AHorzRes;
  FVertRes = AVertRes;
  FFaceIndex = AFaceIndex;
  AError = ReadFaceMetrics();
}

// The whole stream is read from its start into memory, and every later face is opened from those
// bytes. No metrics are read here.
TvnFontProcessor::TvnFontProcessor(TvnStream* AStream, int32_t ASize, uint32_t AHorzRes, uint32_t AVertRes,
                                   uint8_t& AError) {
  AError = kNoError;
  if (!InitLibrary(AError)) return;
  if (AStream) {
    AStream->SetPosition(0, soBeginning);
    AStream->ReadAll(FFontStreamArray);
  }
  FFontSize = static_cast<uint32_t>(std::abs(ASize));
  FHorzRes = AHorzRes;
  FVertRes = AVertRes;
}

// The installed file is read whole into memory when its size is above 0 and at most
// kMaxFontProgramSize. FFontFileName stays empty, so OpenFace uses the bytes. The library is
// created only after the data is read, so missing data fails with kNoFontData.
TvnFontProcessor::TvnFontProcessor(const vnFont::TvnFont& AFont, uint8_t& AError) {
  AError = kNoError;
  TvnSystemFontFile file = FindSystemFont(AFont.GetName(), AFont.GetStyle() & vnFont::fsBold,
                                          AFont.GetStyle() & vnFont::fsItalic);
  std::ifstream in(file.Path, std::ios::binary);
  if (!file.Path.empty() && in) {
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0 && size <= kMaxFontProgramSize) {
      FFontStreamArray.resize(static_cast<size_t>(size));
      if (!in.read(FFontStreamArray.data(), size)) FFontStreamArray.clear();
    }
  }
  if (FFontStreamArray.empty()) {
    AError = Fail(kNoFontData);
    return;
  }
  if (!InitLibrary(AError)) return;
  FFaceIndex = file.FaceIndex;
  FFontSize = static_cast<uint32_t>(std::abs(AFont.GetSize()));
  AError = ReadFaceMetrics();
}

TvnFontProcessor::~TvnFontProcessor() {
  if (FlibPtr) FT_Done_FreeType(FlibPtr);
}

// The path is used only when a name is set and no bytes are held. A face index past a collection's
// count is refused. The caller must close the returned face.
uint8_t TvnFontProcessor::OpenFace(FT_Face& AFace) {
  AFace = nullptr;
  if (!FlibPtr) return Fail(kInitFailed);
  FT_Error err;
  if (!FFontFileName.empty() && FFontStreamArray.empty())
    err = FT_New_Face(FlibPtr, FFontFileName.c_str(), FFaceIndex, &AFace);
  else
    err = FT_New_Memory_Face(FlibPtr, reinterpret_cast<const FT_Byte*>(FFontStreamArray.data()),
                             static_cast<FT_Long>(FFontStreamArray.size()), FFaceIndex, &AFace);
  if (err != 0) {
    AFace = nullptr;
    return Fail(kBadFace);
  }
  if (AFace->num_faces > 0 && FFaceIndex >= AFace->num_faces) {
    FT_Done_Face(AFace);
    AFace = nullptr;
    return Fail(kBadFace);
  }
  return kNoError;
}

uint8_t TvnFontProcessor::ReadFaceMetrics() {
  FpsName.clear();
  FstyleName.clear();
  FFamilyName.clear();
  TFaceHolder h;
  if (uint8_t e = OpenFace(h.Face)) return e;
  FT_Face face = h.Face;
  if (const char* ps = FT_Get_Postscript_Name(face)) FpsName = ps;
  if (face->style_name) FstyleName = face->style_name;
  if (face->family_name) FFamilyName = face->family_name;
  FFaceCount = static_cast<int32_t>(face->num_faces);
  if (FT_IS_SCALABLE(face) && face->units_per_EM > 0) {
    // FunitsPerEm is the em divided by 1000, so dividing font units by it gives 1000 units per em:
    // at 2048 per em, an ascender of 1854 gives 905.27, which rounds to 905. For a face that is
    // not scalable, these fields keep their earlier values.
    FunitsPerEm = face->units_per_EM / 1000.0;
    FAscent = RoundEven(face->ascender / FunitsPerEm);
    FDescent = RoundEven(face->descender / FunitsPerEm);
    FMaxWidth = static_cast<int32_t>(RoundEven(face->max_advance_width / FunitsPerEm));
    FBBox[0] = RoundEven(face->bbox.xMin / FunitsPerEm);
    FBBox[1] = RoundEven(face->bbox.yMin / FunitsPerEm);
    FBBox[2] = RoundEven(face->bbox.xMax / FunitsPerEm);
    FBBox[3] = RoundEven(face->bbox.yMax / FunitsPerEm);
    FLeading = face->height;
    FunderscorePosition = face->underline_position / 64.0;
    FunderscoreSize = face->underline_thickness / 64.0;
  }
  // FEncodingType becomes 0 when the face has no map; FindGlyph compares maps against it.
  if (!face->charmap && face->num_charmaps > 0) FT_Set_Charmap(face, face->charmaps[0]);
  FEncodingType = face->charmap ? face->charmap->encoding : 0;
  FGlyphCount = static_cast<int32_t>(face->num_glyphs);
  bool fixed = FT_IS_FIXED_WIDTH(face);

  // Cap height and stem width from "H" and "1" at the processor's size.
  auto cbox = [&](uint32_t code, FT_BBox& box) {
    uint32_t g = FindGlyph(face, code, false);
    if (g == 0 || FT_Set_Char_Size(face, FFontSize * 64, FFontSize * 64, 72, 72) != 0) return false;
    if (FT_Load_Glyph(face, g, FT_LOAD_DEFAULT) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    box.xMin = (box.xMin & -64) / 64;
    box.yMin = (box.yMin & -64) / 64;
    box.xMax = ((box.xMax + 63) & -64) / 64;
    box.yMax = ((box.yMax + 63) & -64) / 64;
    return true;
  };
  FT_BBox box;
  FCapHeight = cbox('H', box) ? double(box.yMax - box.yMin) : 0;
  if (FunitsPerEm > 0)
    FStemV = cbox('1', box) ? RoundEven(box.xMax / FunitsPerEm - box.xMin / FunitsPerEm)
                            : RoundEven(face->bbox.xMax * 0.15 / FunitsPerEm);
  FItalicAngle = 0;
  // Fixed pitch adds 1; 2 and 32 are set for every face.
  FFlag = (fixed ? 1 : 0) | 2 | 32;

  // Widths of codes 32..255, 1000 units per em.
  FGlyphWidths.clear();
  uint32_t glyph = 0;
  // Widths are loaded unscaled, so advance.x is in font units before scaling. Codes before the
  // first glyph found are skipped, and they read 0 once a later code grows the vector.
  for (uint32_t code = 32; code <= 255 && FunitsPerEm > 0; ++code) {
    uint32_t g = FindGlyph(face, code, false);
    if (g != 0) glyph = g;  // a code without glyph keeps the previous one
    if (glyph == 0) continue;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0) continue;
    if (FGlyphWidths.size() < code + 1) FGlyphWidths.resize(code + 1, 0);
    FGlyphWidths[code] = RoundEven(face->glyph->advance.x / FunitsPerEm);
  }
  FFirstCharCode = 32;
  FLastCharCode = 255;
  return kNoError;
}

// Each map tried becomes the face's active map, so the map left selected is the last one tried.
// With AOnlyOwnEncoding, maps of another encoding are skipped, except the last map, which is
// always tried. In a symbol map, a code up to 0xFF is retried at 0xF000 + code.
uint32_t TvnFontProcessor::FindGlyph(FT_Face AFace, uint32_t ACode, bool AOnlyOwnEncoding) {
  if (!AFace->charmap) FT_Select_Charmap(AFace, FT_ENCODING_UNICODE);
  for (int i = 0; i < AFace->num_charmaps; ++i) {
    FT_CharMap cm = AFace->charmaps[i];
    bool last = i == AFace->num_charmaps - 1;
    if (AOnlyOwnEncoding && FEncodingType != 0 && cm->encoding != FEncodingType && !last) continue;
    if (FT_Set_Charmap(AFace, cm) != 0) continue;
    uint32_t g = FT_Get_Char_Index(AFace, ACode);
    if (g == 0 && cm->encoding == FT_ENCODING_MS_SYMBOL && ACode <= 0xFF) g = FT_Get_Char_Index(AFace, 0xF000 + ACode);
    if (g != 0) return g;
  }
  return 0;
}

// A new face is opened on every call and sized to FFontSize at 72 dpi, so the result is in rounded
// points. A missing glyph or any failure gives 0. GetTextWidth calls this once per character.
double TvnFontProcessor::Advance(uint32_t ACode, bool AVertical) {
  TFaceHolder h;
  if (OpenFace(h.Face)) return 0;
  uint32_t g = FindGlyph(h.Face, ACode, false);
  if (g == 0) return 0;
  if (FT_Set_Char_Size(h.Face, FFontSize * 64, FFontSize * 64, 72, 72) != 0) return 0;
  if (FT_Load_Glyph(h.Face, g, FT_LOAD_DEFAULT) != 0) return 0;
  return RoundEven((AVertical ? h.Face->glyph->advance.y : h.Face->glyph->advance.x) / 64.0);
}

double TvnFontProcessor::GetTextWidth(const std::u32string& AText) {
  double total = 0;
  for (char32_t c : AText) total += Advance(c, false);
  return total;
}

double TvnFontProcessor::GetTextWidthAt(const std::u32string& AText, uint32_t ASize) {
  // One face for the whole text: opening one parses the font's tables.
  TFaceHolder h;
  if (AText.empty() || OpenFace(h.Face)) return 0;
  if (FT_Set_Char_Size(h.Face, ASize * 64, ASize * 64, 72, 72) != 0) return 0;
  double total = 0;
  for (char32_t c : AText) {
    const uint32_t g = FindGlyph(h.Face, c, false);
    if (g == 0 || FT_Load_Glyph(h.Face, g, FT_LOAD_DEFAULT) != 0) continue;
    total += RoundEven(h.Face->glyph->advance.x / 64.0);
  }
  return total;
}

// Measures only the vertical advance of the first byte.
double TvnFontProcessor::GetTextHeight(const std::string& AText) {
  if (AText.empty()) return 0;
  return Advance(static_cast<unsigned char>(AText[0]), true);
}

// AMode 0 looks the code up through the face's own encoding, AMode 1 takes AGlyphIndex as given (0
// loads glyph 0), and AMode 2 looks the glyph up by name.
uint8_t TvnFontProcessor::DecomposeOutlineGlyph(uint32_t ACode, uint32_t AGlyphIndex, const std::string& AGlyphName,
                                                int32_t ASize, TvnPointsList& APoints, double& AAdvanceX,
                                                double& AAdvanceY, bool& AEvenOdd, bool& AReverse, int AMode) {
  APoints.clear();
  AAdvanceX = AAdvanceY = 0;
  AEvenOdd = AReverse = false;
  uint32_t size = static_cast<uint32_t>(std::abs(ASize));
  TFaceHolder h;
  if (uint8_t e = OpenFace(h.Face)) return e;
  FT_Face face = h.Face;
  if (FT_Error e = FT_Set_Char_Size(face, size * 64, size * 64, 72, 72)) return Fail(static_cast<uint8_t>(e));
  uint32_t glyph = 0;
  if (AMode == 0) {
    glyph = FindGlyph(face, ACode, true);
  } else if (AMode == 1) {
    glyph = AGlyphIndex;
  } else {
    glyph = FT_Get_Name_Index(face, AGlyphName.c_str());
  }
  if (glyph == 0 && AMode != 1) return Fail(kNoGlyph);
  // The kerning between the previous call's glyph and this one is added to FKerningValue. The sum
  // lasts across calls until the text overload resets it, and it shifts the x of each later glyph.
  if (FUseKerning && FPreviousGlyphIndex != 0 && glyph != 0) {
    FT_Vector k{};
    if (FT_Get_Kerning(face, FPreviousGlyphIndex, glyph, FT_KERNING_DEFAULT, &k) == 0) FKerningValue += k.x / 64.0;
  }
  FPreviousGlyphIndex = glyph;
  if (FT_Error e = FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT)) return Fail(static_cast<uint8_t>(e));
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return Fail(kNotOutline);
  FT_Outline_Funcs funcs{};
  funcs.move_to = MoveTo;
  funcs.line_to = LineTo;
  funcs.conic_to = ConicTo;
  funcs.cubic_to = CubicTo;
  TDecomposeState state{&APoints};
  FT_Outline_Decompose(&face->glyph->outline, &funcs, &state);
  if (FKerningValue != 0) {
    // Shift every x by the kerning gathered so far.
    for (size_t i = 0; i < APoints.size();) {
      int pairs = APoints[i] == 1 || APoints[i] == 2 ? 1 : APoints[i] == 3 ? 2 : 3;
      for (int k = 0; k < pairs; ++k) APoints[i + 1 + 2 * k] += FKerningValue;
      i += 1 + 2 * pairs;
    }
  }
  AAdvanceX = face->glyph->advance.x / 64.0;
  AAdvanceY = face->glyph->advance.y / 64.0;
  AEvenOdd = (face->glyph->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
  AReverse = (face->glyph->outline.flags & FT_OUTLINE_REVERSE_FILL) != 0;
  return kNoError;
}

// Only the first character is drawn; in mode 2, the whole text, each character cut to one byte,
// forms the glyph name. The points are moved to (FNextXPos, AY), passed to the callback, and AX
// then grows by the advance. Empty text gives kNoGlyph.
uint8_t TvnFontProcessor::DecomposeOutlineGlyph(const std::u32string& AText, int32_t ASize, double& AX, double& AY,
                                                bool AUseKerning, const TvnGlyphCallback& ACallback, int AMode) {
  FUseKerning = AUseKerning;
  FKerningValue = 0;
  FNextXPos = AX;
  if (AText.empty()) return Fail(kNoGlyph);
  TvnPointsList pts;
  double ax, ay;
  bool evenOdd, reverse;
  std::string name;
  if (AMode == 2)
    for (char32_t c : AText) name.push_back(static_cast<char>(c));
  uint8_t e = DecomposeOutlineGlyph(AText[0], AText[0], name, ASize, pts, ax, ay, evenOdd, reverse, AMode);
  if (e != kNoError) return e;
  for (size_t i = 0; i < pts.size();) {
    int pairs = pts[i] == 1 || pts[i] == 2 ? 1 : pts[i] == 3 ? 2 : 3;
    for (int k = 0; k < pairs; ++k) {
      pts[i + 1 + 2 * k] += FNextXPos;
      pts[i + 2 + 2 * k] += AY;
    }
    i += 1 + 2 * pairs;
  }
  if (ACallback) ACallback(pts, ax, ay, evenOdd, reverse);
  FNextXPos += ax;
  AX += ax;
  return kNoError;
}

// The bytes are wrapped once in a memory stream that the processor owns. The result is null when
// the processor holds only a path.
TvnStream* TvnFontProcessor::GetFontStream() {
  if (FFontStreamArray.empty()) return nullptr;
  if (!FFontStream) FFontStream = TvnMemoryStream::Create(FFontStreamArray);
  return FFontStream.get();
}
