/*
 * Wraps a FreeType face over a font program held in memory and turns glyph outlines into the
 * engine's drawing commands. Open makes the library, then the face, then records its format, units
 * per em and glyph count. Code, name and ID lookups all resolve to a glyph index and end in
 * Outline. Outline loads the glyph unscaled and decomposes it through the TCollect callbacks,
 * caching each result by glyph, size and dpi. Charmap selections change the face's active map, so
 * each lookup selects the map it needs.
 */
#include "pdf/fonts/engine/vn_ft_glyph_source.h"

#include FT_OUTLINE_H
#include FT_FONT_FORMATS_H
#include FT_CID_H

#include <cmath>

namespace {

// Collects FreeType's outline into drawing commands, every segment with
// its start point; quadratic segments become cubic ones.
struct TCollect {
  // Each collected command goes here.
  TvnGlyphDrawingData* Data;
  // Converts program units to device units: size times dpi over 72, divided by units per em.
  double Scale;
  // The current point in device units, used as each segment's start.
  double X = 0, Y = 0;
  // True once a contour has started and still needs an otClosePath.
  bool Open = false;
  double Px(const FT_Vector* AV) const { return AV->x * Scale; }
  // Negated so that y grows downwards.
  double Py(const FT_Vector* AV) const { return -AV->y * Scale; }
};

int MoveTo(const FT_Vector* ATo, void* AUser) {
  auto* c = static_cast<TCollect*>(AUser);
  // Each new contour first closes the previous one.
  if (c->Open) c->Data->Add(otClosePath);
  c->X = c->Px(ATo), c->Y = c->Py(ATo);
  c->Data->Add(otMoveTo, {c->X, c->Y});
  c->Open = true;
  return 0;
}

int LineTo(const FT_Vector* ATo, void* AUser) {
  auto* c = static_cast<TCollect*>(AUser);
  double x = c->Px(ATo), y = c->Py(ATo);
  c->Data->Add(otLineTo, {c->X, c->Y, x, y});
  c->X = x, c->Y = y;
  return 0;
}

int ConicTo(const FT_Vector* ACtrl, const FT_Vector* ATo, void* AUser) {
  auto* c = static_cast<TCollect*>(AUser);
  double qx = c->Px(ACtrl), qy = c->Py(ACtrl), x = c->Px(ATo), y = c->Py(ATo);
  // The cubic control points lie two thirds of the way from each end toward the quadratic control
  // point. From (0,0), control (3,3) and end (6,0), this gives (2,2) and (4,2).
  c->Data->Add(otCurveTo, {c->X, c->Y, c->X + 2.0 / 3 * (qx - c->X), c->Y + 2.0 / 3 * (qy - c->Y),
                           x + 2.0 / 3 * (qx - x), y + 2.0 / 3 * (qy - y), x, y});
  c->X = x, c->Y = y;
  return 0;
}

int CubicTo(const FT_Vector* AC1, const FT_Vector* AC2, const FT_Vector* ATo, void* AUser) {
  auto* c = static_cast<TCollect*>(AUser);
  double x = c->Px(ATo), y = c->Py(ATo);
  c->Data->Add(otCurveTo, {c->X, c->Y, c->Px(AC1), c->Py(AC1), c->Px(AC2), c->Py(AC2), x, y});
  c->X = x, c->Y = y;
  return 0;
}

}  // namespace

std::unique_ptr<TvnFreeTypeGlyphSource> TvnFreeTypeGlyphSource::Open(std::string AProgram, int AFaceIndex) {
  // Programs shorter than 4 bytes are rejected before FreeType is started.
  if (AProgram.size() < 4) return nullptr;
  std::unique_ptr<TvnFreeTypeGlyphSource> s(new TvnFreeTypeGlyphSource());
  // The program is stored before the face is made, and FProgram is not changed afterwards, so the
  // buffer FreeType reads stays put.
  s->FProgram = std::move(AProgram);
  if (FT_Init_FreeType(&s->FLib) != 0) {
    // Returning drops s, whose destructor frees only what was set up.
    s->FLib = nullptr;
    return nullptr;
  }
  if (FT_New_Memory_Face(s->FLib, reinterpret_cast<const FT_Byte*>(s->FProgram.data()), FT_Long(s->FProgram.size()),
                         AFaceIndex, &s->FFace) != 0) {
    s->FFace = nullptr;
    return nullptr;
  }
  const char* fmt = FT_Get_Font_Format(s->FFace);
  std::string f = fmt ? fmt : "";
  // Any format other than CFF or TrueType counts as Type 1.
  s->FType = f == "CFF" ? ftCFF : f == "TrueType" ? ftTrueType : ftType1;
  s->FUnits_per_em = s->FFace->units_per_EM;
  s->FNumGlyphs = int32_t(s->FFace->num_glyphs);
  return s;
}

TvnFreeTypeGlyphSource::~TvnFreeTypeGlyphSource() {
  if (FFace) FT_Done_Face(FFace);
  if (FLib) FT_Done_FreeType(FLib);
}

std::string TvnFreeTypeGlyphSource::GetFontName() {
  const char* n = FFace ? FT_Get_Postscript_Name(FFace) : nullptr;
  return n ? n : "";
}

TvnGlyphDrawingData* TvnFreeTypeGlyphSource::Outline(uint32_t AGlyph, float ASize, int32_t ADpi) {
  if (!FFace || AGlyph >= uint32_t(FFace->num_glyphs)) return nullptr;
  auto key = std::make_tuple(AGlyph, ASize, ADpi);
  auto it = FOutlines.find(key);
  // A cached null (a glyph that failed to load) is answered again without reloading.
  if (it != FOutlines.end()) return it->second.get();
  std::unique_ptr<TvnGlyphDrawingData> data;
  // The glyph is loaded unscaled and unhinted; the scaling is done here through Scale.
  if (FT_Load_Glyph(FFace, AGlyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
      FFace->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    data = std::make_unique<TvnGlyphDrawingData>();
    double em = FFace->units_per_EM > 0 ? FFace->units_per_EM : 1000;
    // Example: 12 pt at 96 dpi with 1000 units per em gives 0.016, so 500 units become 8 device
    // units.
    TCollect c{data.get(), double(ASize) * ADpi / 72.0 / em};
    // A zero shift and delta keep FreeType's coordinates as they are.
    FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    if (FT_Outline_Decompose(&FFace->glyph->outline, &funcs, &c) != 0) data.reset();
    else if (c.Open) data->Add(otClosePath);
  }
  TvnGlyphDrawingData* out = data.get();
  // Passing 4096 entries empties the cache, so pointers returned earlier are no longer held by the
  // source.
  if (FOutlines.size() > 4096) FOutlines.clear();
  FOutlines.emplace(key, std::move(data));
  return out;
}

bool TvnFreeTypeGlyphSource::HasCharMap(uint16_t APlatform, uint16_t AEncoding) const {
  if (!FFace) return false;
  for (FT_Int i = 0; i < FFace->num_charmaps; ++i)
    if (FFace->charmaps[i]->platform_id == APlatform && FFace->charmaps[i]->encoding_id == AEncoding) return true;
  return false;
}

uint32_t TvnFreeTypeGlyphSource::GlyphOfCode(uint32_t ACode, TvnFontEncoding AEncoding) {
  if (!FFace) return 0;
  FT_Encoding want = FT_ENCODING_NONE;
  if (AEncoding == fe_Microsoft_Unicode_BMPonly) want = FT_ENCODING_UNICODE;
  if (AEncoding == fe_Macintosh_Roman) want = FT_ENCODING_APPLE_ROMAN;
  if (AEncoding == fe_Microsoft_Symbol) want = FT_ENCODING_MS_SYMBOL;
  FT_UInt g = 0;
  if (want != FT_ENCODING_NONE && FT_Select_Charmap(FFace, want) == 0) {
    g = FT_Get_Char_Index(FFace, ACode);
    // A symbol cmap may map one-byte codes at 0xF000 plus the code, so that range is tried second.
    if (!g && want == FT_ENCODING_MS_SYMBOL && ACode < 0x100) g = FT_Get_Char_Index(FFace, 0xF000 + ACode);
  }
  if (g == 0) {
    // The font's own code table (a Type 1 font's encoding, a symbol cmap).
    // FreeType makes the Unicode map of a Type 1 or bare CFF program from
    // its glyph names: a code offered to it would be taken for a
    // character, so only a program's own Unicode cmap is asked.
    for (FT_Encoding e : {FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_ADOBE_STANDARD, FT_ENCODING_MS_SYMBOL,
                          FT_ENCODING_APPLE_ROMAN, FT_ENCODING_UNICODE}) {
      // A non-sfnt program's Unicode map is built from glyph names and would take the code for a
      // character.
      if (e == FT_ENCODING_UNICODE && !FT_IS_SFNT(FFace)) continue;
      if (FT_Select_Charmap(FFace, e) != 0) continue;
      g = FT_Get_Char_Index(FFace, ACode);
      if (!g && e == FT_ENCODING_MS_SYMBOL) g = FT_Get_Char_Index(FFace, 0xF000 + ACode);
      if (g) break;
    }
  }
  return g;
}

uint32_t TvnFreeTypeGlyphSource::GlyphOfCharacter(uint32_t ACharacter) {
  // The Unicode map is selected on every call, because GlyphOfCode may leave another map active.
  if (!FFace || FT_Select_Charmap(FFace, FT_ENCODING_UNICODE) != 0) return 0;
  return FT_Get_Char_Index(FFace, ACharacter);
}

std::string TvnFreeTypeGlyphSource::GlyphName(uint32_t AGlyph) {
  if (!FFace || !FT_HAS_GLYPH_NAMES(FFace) || AGlyph >= uint32_t(FFace->num_glyphs)) return {};
  char name[128] = {};
  if (FT_Get_Glyph_Name(FFace, AGlyph, name, sizeof name) != 0) return {};
  return name;
}

int64_t TvnFreeTypeGlyphSource::CIDOfGlyph(uint32_t AGlyph) {
  FT_Bool keyed = 0;
  FT_UInt cid = 0;
  // Gives -1 for a program that is not CID-keyed or when the lookup fails.
  if (!FFace || FT_Get_CID_Is_Internally_CID_Keyed(FFace, &keyed) != 0 || !keyed ||
      FT_Get_CID_From_Glyph_Index(FFace, AGlyph, &cid) != 0)
    return -1;
  return cid;
}

uint32_t TvnFreeTypeGlyphSource::GlyphOfName(const std::string& AName) {
  if (!FFace || AName.empty() || !FT_HAS_GLYPH_NAMES(FFace)) return 0;
  return FT_Get_Name_Index(FFace, AName.c_str());
}

double TvnFreeTypeGlyphSource::AdvanceEm(uint32_t AGlyph) {
  if (!FFace || AGlyph >= uint32_t(FFace->num_glyphs) || FFace->units_per_EM == 0) return 0;
  if (FT_Load_Glyph(FFace, AGlyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return 0;
  // Unscaled: the advance in program units.
  return double(FFace->glyph->advance.x) / FFace->units_per_EM;
}

TvnGlyphDrawingData* TvnFreeTypeGlyphSource::GetOutlineForGlyphName(const std::string& AName, float ASize, int32_t ADpi,
                                                                    TvnFontEncoding) {
  uint32_t g = GlyphOfName(AName);
  // Glyph 0 is treated as not found, so this gives null.
  return g ? Outline(g, ASize, ADpi) : nullptr;
}

TvnGlyphDrawingData* TvnFreeTypeGlyphSource::GetOutlineForCharCode(uint32_t ACode, float ASize, int32_t ADpi,
                                                                   TvnFontEncoding AEncoding) {
  uint32_t g = GlyphOfCode(ACode, AEncoding);
  return g ? Outline(g, ASize, ADpi) : nullptr;
}

TvnGlyphDrawingData* TvnFreeTypeGlyphSource::GetOutlineForGlyphID(uint32_t AGlyphId, float ASize, int32_t ADpi,
                                                                  TvnFontEncoding) {
  // No lookup happens here, so glyph 0 is drawn if asked for.
  return Outline(AGlyphId, ASize, ADpi);
}

bool TvnFreeTypeGlyphSource::IsCharCodeAvailable(uint32_t ACode, TvnFontEncoding AEncoding) {
  return GlyphOfCode(ACode, AEncoding) != 0;
}
