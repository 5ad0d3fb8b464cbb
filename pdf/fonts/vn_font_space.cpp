#include "pdf/fonts/vn_font_space.h"

#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/engine/vn_ft_glyph_source.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/fonts/vn_pd_cid_font.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/fonts/vn_pd_simple_font.h"
#include "pdf/graphics/vn_pd_cmap_parser.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_pd_dictionary.h"

namespace {

// A space width worth believing, as a share of the em.
bool Usable(double AEm) { return std::isfinite(AEm) && AEm > 0 && AEm < 10; }

// Codes of a composite font's ToUnicode map that give the blank; a font
// names one or two.
constexpr size_t kMaxSpaceCodes = 8;

// The text a ToUnicode map gives a code: its several units, else its one
// (UTF-16 units packed into the value, the first in the highest bits);
// empty when the map has none.
std::u16string MapText(const TvnPDCMapParser& AMap, int64_t ACode) {
  std::u16string out = AMap.GetText(ACode);
  if (!out.empty()) return out;
  int64_t v = -1;
  try {
    v = AMap.GetCode(ACode);
  } catch (const std::exception&) {
    v = -1;
  }
  for (int shift = 48; v > 0 && shift >= 0; shift -= 16)
    if (const auto unit = char16_t(uint64_t(v) >> shift)) out.push_back(unit);
  return out;
}

// The font's embedded program through FreeType; none when it has none or
// FreeType cannot read it.
std::unique_ptr<TvnFreeTypeGlyphSource> OpenProgram(TvnPDFont* AFont) {
  try {
    TvnStream* stream = AFont->GetEmbeddedFontStream();
    if (!stream) return nullptr;
    std::string bytes;
    stream->Reset();
    stream->ReadAll(bytes);
    stream->Reset();
    return TvnFreeTypeGlyphSource::Open(std::move(bytes));
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The program's glyph that reads as the blank: the glyph named "space",
// else the one its Unicode map gives U+0020; 0 when none.
uint32_t ProgramBlank(TvnFreeTypeGlyphSource& AProgram) {
  const uint32_t g = AProgram.GlyphOfName("space");
  return g ? g : AProgram.GlyphOfCharacter(0x20);
}

// A simple font's embedded program, opened when first asked for.
class TLazyProgram {
 public:
  explicit TLazyProgram(TvnPDFont& AFont) : FFont(AFont) {}
  TvnFreeTypeGlyphSource* Get() {
    if (!FOpened) {
      FOpened = true;
      FProgram = OpenProgram(&FFont);
    }
    return FProgram.get();
  }

 private:
  TvnPDFont& FFont;
  bool FOpened = false;
  std::unique_ptr<TvnFreeTypeGlyphSource> FProgram;
};

// The codes of a simple font that read as the blank, code 32 first: the
// ToUnicode map's U+0020; for a code the map does not hold, a glyph name
// that reads as U+0020: the font's encoding's, for code 32 without one
// the name an embedded Type 1 or CFF program's own code table gives it (a
// TeX font's code 32 is its "suppress"). A code named by neither is no
// space, whatever its number: a subset's /Widths may give an unnamed code
// 32 any advance. Code 0 reads nothing.
std::vector<int> SimpleSpaceCodes(const TvnPD8bitFont& AFont, TLazyProgram& AProgram) {
  const TvnPDCMapParser* map = AFont.GetToUnicode();
  std::vector<int> out;
  auto consider = [&](int ACode) {
    const std::u16string text = map ? MapText(*map, ACode) : std::u16string();
    if (!text.empty()) {
      if (text == u" ") out.push_back(ACode);
      return;
    }
    std::string name = AFont.GetEncoding(ACode);
    if (name.empty() && ACode == 32 && AFont.HasEmbeddedProgram())
      if (TvnFreeTypeGlyphSource* program = AProgram.Get(); program && program->GetFontType() != ftTrueType)
        if (const uint32_t g = program->GlyphOfCode(32, fe_None)) name = program->GlyphName(g);
    if (!name.empty() && GlyphNameToUnicode(name, false) == 0x20) out.push_back(ACode);
  };
  consider(32);
  for (int code = 1; code < 256; ++code)
    if (code != 32) consider(code);
  return out;
}

// The advance the embedded program of a simple font gives its space glyph:
// the glyph of a space code (by its name; by the code in the program's own
// table when the name does not find it in a TrueType program, or when the
// code has no name), else the program's blank. 0 when the program cannot
// be read or has none.
double SimpleProgramSpaceEm(TvnPD8bitFont& AFont, const std::vector<int>& ACodes, TLazyProgram& AProgram) {
  TvnFreeTypeGlyphSource* program = AProgram.Get();
  if (!program) return 0;
  // A Type 1 or CFF program's own code table may put another glyph at the
  // code (a TeX font's code 32): its glyphs are found by name.
  const bool byCode = program->GetFontType() == ftTrueType;
  for (int code : ACodes) {
    const std::string& name = AFont.GetEncoding(code);
    uint32_t g = name.empty() ? 0 : program->GlyphOfName(name);
    if (!g && (byCode || name.empty())) g = program->GlyphOfCode(uint32_t(code), fe_None);
    if (const double w = g ? program->AdvanceEm(g) : 0; Usable(w)) return w;
  }
  const uint32_t g = ProgramBlank(*program);
  const double w = g ? program->AdvanceEm(g) : 0;
  return Usable(w) ? w : 0;
}

double SimpleSpaceEm(TvnPD8bitFont& AFont, bool AOwnProgram) {
  auto* dict = dynamic_cast<TvnPDDictionary*>(AFont.BaseObject());
  const bool type3 = AFont.GetFontType() == Type3;
  TLazyProgram program(AFont);
  const std::vector<int> codes = SimpleSpaceCodes(AFont, program);
  // Which codes the font gives a width of: the /Widths entries, else, for
  // a standard 14 font drawn without a program of its own, all of them.
  int64_t first = 1, last = 0;
  TvnPDBaseObject* widths = dict ? dict->LookUp("Widths") : nullptr;
  if (widths && widths->IsArray()) {
    auto intOf = [&](const char* AKey) -> int64_t {
      TvnPDBaseObject* o = dict->LookUp(AKey);
      return o && o->IsInteger() ? static_cast<TvnPDInteger*>(o)->GetValue() : -1;
    };
    first = intOf("FirstChar");
    last = intOf("LastChar");
    const auto count = static_cast<int64_t>(static_cast<TvnPDArray*>(widths)->GetLength());
    if (first < 0 || first > 255 || last < first) {
      first = 1, last = 0;
    } else if (last - first >= count) {
      last = first + count - 1;
    }
  } else if (TvnPDBaseObject* base = dict ? dict->LookUp("BaseFont") : nullptr;
             base && base->IsName() && !AFont.HasEmbeddedProgram() && !type3 &&
             TvnBuiltInFont::MakeBuiltInFont(static_cast<TvnPDName*>(base)->GetValue())) {
    first = 0, last = 255;
  }
  for (int code : codes) {
    if (code < first || code > last) continue;
    double w = AFont.GetWidth(uint32_t(code));
    if (type3) {
      const TvnPDMatrix* fm = AFont.GetFontMatrix();
      w *= fm ? std::fabs(fm->M11()) : 0.001;
    }
    if (Usable(w)) return w;
  }
  if (!AOwnProgram) return 0;
  if (!type3)
    if (const double w = SimpleProgramSpaceEm(AFont, codes, program); w > 0) return w;
  return kOwnFontSpaceEm;
}

// The CID a composite font's encoding gives the code AValue: its bytes
// are the value's, as long as the encoding reads that many; false when no
// length fits or the code has no CID.
bool CIDOfCode(const TvnPDCIDFont& AFont, int64_t AValue, uint32_t& ACID) {
  const TvnPDCMap* cmap = AFont.GetCMap();
  if (!cmap || AValue < 0 || AValue > 0xFFFFFFFFll) return false;
  for (int length = 1; length <= 4; ++length) {
    if (length < 4 && AValue >> (8 * length) != 0) continue;
    std::string bytes;
    for (int i = length - 1; i >= 0; --i) bytes.push_back(char(AValue >> (8 * i) & 0xFF));
    int processed = 0;
    const uint16_t cid = cmap->GetCID(bytes, 0, processed, true);
    if (processed != length) continue;
    if (cid == 0 || cid == 0xFFFF) return false;
    ACID = cid;
    return true;
  }
  return false;
}

// The /W entry of ACID; false when /W does not list it.
bool ListedWidth(const TvnPDCIDFont& AFont, uint32_t ACID, double& AWidth) {
  for (const TCIDWidthExcep& e : AFont.GetWidths().Exceps)
    if (ACID >= e.First && ACID <= e.Last) {
      AWidth = e.Width;
      return true;
    }
  return false;
}

// The space of a composite font's program: the /W width of the CID of its
// blank glyph, else that glyph's advance; 0 when it has none.
double CompositeProgramSpaceEm(TvnPDCIDFont& AFont) {
  std::unique_ptr<TvnFreeTypeGlyphSource> program = OpenProgram(&AFont);
  if (!program) return 0;
  const uint32_t g = ProgramBlank(*program);
  if (!g) return 0;
  // The glyph's CID: a CID-keyed program's own, else the first CID the
  // /CIDToGIDMap sends to the glyph, else the glyph id itself.
  int64_t cid = program->CIDOfGlyph(g);
  if (cid < 0 && AFont.HasCIDToGID()) {
    const std::vector<uint16_t>& map = AFont.GetCIDToGID();
    for (size_t i = 1; i < map.size() && cid < 0; ++i)
      if (map[i] == g) cid = int64_t(i);
  }
  if (cid < 0 && !AFont.HasCIDToGID()) cid = g;
  double w = 0;
  if (cid > 0 && ListedWidth(AFont, uint32_t(cid), w) && Usable(w)) return w;
  w = program->AdvanceEm(g);
  return Usable(w) ? w : 0;
}

double CompositeSpaceEm(TvnPDCIDFont& AFont, bool AOwnProgram) {
  // Word gaps of a vertical font run down its column: no horizontal width
  // measures them.
  if (AFont.WritingMode() != wmHorizontal) return AOwnProgram ? kOwnFontSpaceEm : 0;
  if (const TvnPDCMapParser* map = AFont.GetToUnicode()) {
    std::vector<int64_t> codes;
    try {
      codes = map->CodesOf(0x20, kMaxSpaceCodes);
    } catch (const std::exception&) {
      codes.clear();
    }
    for (int64_t code : codes) {
      uint32_t cid = 0;
      if (!CIDOfCode(AFont, code, cid)) continue;
      if (const double w = AFont.GetCharWidth(int32_t(cid)); Usable(w)) return w;
    }
  }
  if (!AOwnProgram) return 0;
  if (const double w = CompositeProgramSpaceEm(AFont); w > 0) return w;
  return kOwnFontSpaceEm;
}

}  // namespace

double FontSpaceEm(TvnPDFont* AFont, bool AOwnProgram) {
  if (!AFont) return 0;
  if (auto* simple = dynamic_cast<TvnPD8bitFont*>(AFont)) return SimpleSpaceEm(*simple, AOwnProgram);
  if (auto* composite = dynamic_cast<TvnPDCIDFont*>(AFont)) return CompositeSpaceEm(*composite, AOwnProgram);
  return AOwnProgram ? kOwnFontSpaceEm : 0;
}
