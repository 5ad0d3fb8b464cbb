#include "pdf/fonts/vn_glyph_resolver.h"

#include <fstream>
#include <unordered_map>
#include <iterator>

#include "pdf/fonts/engine/vn_cff_handler.h"
#include "pdf/fonts/engine/vn_ft_glyph_source.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/fonts/vn_pd_cid_font.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/fonts/vn_pd_simple_font.h"
#include "pdf/fonts/engine/vn_otf_handler.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/fonts/engine/vn_ttf_handler.h"
#include "pdf/graphics/vn_pd_cmap_parser.h"
#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_pd_dictionary.h"

namespace {

// An installed face, parsed once per process and kept for its life. Its
// handler is used only under its lock.
struct TInstalledFace {
  std::mutex Lock;
  std::unique_ptr<TvnFontEngine> Engine;
  std::unique_ptr<TvnBaseFontHandler> Own;  // a FreeType source
  TvnBaseFontHandler* Handler = nullptr;    // null: no reader takes the file
};

std::mutex& FacesLock() {
  static std::mutex m;
  return m;
}

// Never destroyed: faces are lent to resolvers that may end after static
// destruction has begun.
std::map<std::string, std::unique_ptr<TInstalledFace>>& Faces() {
  static auto* faces = new std::map<std::string, std::unique_ptr<TInstalledFace>>();
  return *faces;
}

TInstalledFace* InstalledFace(const TvnSystemFontFile& AFile) {
  const std::string key = AFile.Path + "#" + std::to_string(AFile.FaceIndex);
  std::lock_guard<std::mutex> g(FacesLock());
  auto& faces = Faces();
  auto it = faces.find(key);
  if (it != faces.end()) return it->second.get();
  auto face = std::make_unique<TInstalledFace>();
  face->Engine = std::make_unique<TvnFontEngine>();
  try {
    if (AFile.FaceIndex == 0) face->Handler = face->Engine->CreateFontFromFile(AFile.Path);
  } catch (const std::exception&) {
    face->Handler = nullptr;
  }
  if (!face->Handler) {
    // FreeType reads what our readers do not (a face of a collection): the
    // file is read only then.
    std::ifstream in(AFile.Path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (auto src = TvnFreeTypeGlyphSource::Open(std::move(bytes), AFile.FaceIndex)) {
      face->Handler = src.get();
      face->Own = std::move(src);
    }
  }
  TInstalledFace* result = face.get();
  faces.emplace(key, std::move(face));
  return result;
}

enum TKind { kGlyphId, kCharCode, kName };

// Whether an embedded program holds CFF outlines (bare, or in an OpenType
// wrapper).
bool HoldsCFF(TvnBaseFontHandler* AProgram) {
  if (!AProgram) return false;
  if (auto* otf = dynamic_cast<TvnOTFHandler*>(AProgram)) return otf->GetCFFHandler() != nullptr;
  if (dynamic_cast<TvnType1CFFHandler*>(AProgram)) return true;
  auto* ft = dynamic_cast<TvnFreeTypeGlyphSource*>(AProgram);
  return ft && ft->GetFontType() == ftCFF;
}

// Whether a TrueType program has a cmap subtable of that platform and
// encoding.
bool HasCmap(TvnBaseFontHandler* AProgram, uint16_t APlatform, uint16_t AEncoding) {
  if (auto* ft = dynamic_cast<TvnFreeTypeGlyphSource*>(AProgram)) return ft->HasCharMap(APlatform, AEncoding);
  auto* ttf = dynamic_cast<TvnTTFHandler*>(AProgram);
  const TvnTrueTypeCmapTable* cmap = ttf ? ttf->GetCmapTable() : nullptr;
  if (!cmap) return false;
  for (const auto& e : cmap->FEncodingTables)
    if (e && e->FPlatformID == APlatform && e->FEncodingID == AEncoding) return true;
  return false;
}

// Whether the outline draws anything at all.
bool Draws(const TvnGlyphDrawingData& AData) {
  for (size_t i = 0; i < AData.Count(); ++i) {
    TvnGlyphDrawingCommand c = AData.Get(i).Command;
    if (c == otLineTo || c == otCurveTo) return true;
  }
  return false;
}

// Whether a Unicode value is a space separator (the Zs characters).
bool IsSpaceCharacter(uint32_t AValue) {
  return AValue == 0x20 || AValue == 0xA0 || AValue == 0x1680 || (AValue >= 0x2000 && AValue <= 0x200A) ||
         AValue == 0x202F || AValue == 0x205F || AValue == 0x3000;
}

void AppendUnit(std::u16string& AOut, uint32_t AValue) {
  if (AValue >= 0x10000 && AValue <= 0x10FFFF) {
    AValue -= 0x10000;
    AOut.push_back(char16_t(0xD800 + (AValue >> 10)));
    AOut.push_back(char16_t(0xDC00 + (AValue & 0x3FF)));
  } else if (AValue < 0x10000) {
    AOut.push_back(char16_t(AValue));
  }
}

}  // namespace

struct TvnGlyphResolver::TFont {
  TvnBaseFontHandler* Program = nullptr;
  // The font's type as its program is read: a TrueType font whose program
  // holds CFF outlines is an OpenType CFF font.
  TvnPDFontType Type = UnknowType;
  std::mutex* ProgramLock = nullptr;  // set for an installed face
  bool FallbackTried = false;
  TvnBaseFontHandler* Fallback = nullptr;
  TvnFontEncoding Encoding = fe_None;
  std::map<std::pair<int, std::string>, TvnResolvedGlyph> Glyphs;
  // Glyph id -> Unicode value, from the program's Unicode cmap, made on
  // first use.
  bool ReverseMade = false;
  std::unordered_map<uint32_t, uint32_t> Reverse;
};

TvnGlyphResolver::TvnGlyphResolver() : FEngine(std::make_unique<TvnFontEngine>()) {}

TvnGlyphResolver::~TvnGlyphResolver() {
  // Fonts point at the engine's handlers: they go first.
  FFonts.clear();
  FOwnSources.clear();
  FEngine.reset();
}

void TvnGlyphResolver::Clear() {
  std::lock_guard<std::mutex> g(FLock);
  FFonts.clear();
  FOwnSources.clear();
  FEngine = std::make_unique<TvnFontEngine>();
}

size_t TvnGlyphResolver::FontCount() const {
  std::lock_guard<std::mutex> g(FLock);
  return FFonts.size();
}

size_t TvnGlyphResolver::InstalledFaceCount() {
  std::lock_guard<std::mutex> g(FacesLock());
  return Faces().size();
}

TvnGlyphResolver::TFontKey TvnGlyphResolver::FontKey(TvnPDFont* AFont) {
  std::string name = AFont->GetName() + "|" + AFont->GetBaseFont() + "|" + std::to_string(int(AFont->GetFontType())) +
                     (AFont->IsBold() ? "|b" : "|") + (AFont->IsItalic() ? "i" : "");
  const TvnPDBaseObject* o = AFont->BaseObject();
  // A font object of the file is known by its number: the model may free
  // the objects a page read once the page is drawn and read them again
  // later at another address (and give the old address to another object).
  if (o && !o->IsDirect())
    return {nullptr, "#" + std::to_string(o->GetObjNumber()) + " " + std::to_string(o->GetGenNumber()) + "|" + name};
  return {o, name};
}

TvnBaseFontHandler* TvnGlyphResolver::FreeTypeFor(TvnStream* AStream) {
  std::string bytes;
  AStream->Reset();
  AStream->ReadAll(bytes);
  AStream->Reset();
  std::unique_ptr<TvnFreeTypeGlyphSource> src = TvnFreeTypeGlyphSource::Open(std::move(bytes));
  if (!src) return nullptr;
  TvnBaseFontHandler* h = src.get();
  FOwnSources.push_back(std::move(src));
  return h;
}

void TvnGlyphResolver::ChooseProgram(TvnPDFont* AFont, TFont& AEntry) {
  TvnBaseFontHandler* h = nullptr;
  try {
    if (TvnStream* s = AFont->GetEmbeddedFontStream()) {
      // The engine's own readers draw the glyphs; a program none of them
      // takes goes to FreeType.
      s->Reset();
      try {
        h = FEngine->CreateFontFromStream(s);
      } catch (const std::exception&) {
        h = nullptr;
      }
      s->Reset();
      if (!h) h = FreeTypeFor(s);
    }
  } catch (const std::exception&) {
    h = nullptr;
  }
  // A TrueType font whose embedded program holds CFF outlines is read as
  // an OpenType CFF font: its codes' glyph names reach the CFF charset.
  AEntry.Type = AFont->GetFontType();
  if ((AEntry.Type == TrueType || AEntry.Type == TrueTypeOT) && HoldsCFF(h)) AEntry.Type = Type1COT;
  if (!h && AFont->GetFontType() != Type3) {
    // The installed face standing in for the font.
    std::string name = AFont->GetName().empty() ? AFont->GetEmbeddedFontName() : AFont->GetName();
    if (name.empty()) name = AFont->GetBaseFont();
    // A standard font named as such in its dictionary is drawn with the
    // standard face (URW), not with the face of its Windows alias.
    if (TvnPDBaseObject* d = AFont->BaseObject(); d && d->IsDict()) {
      TvnPDBaseObject* bf = static_cast<TvnPDDictionary*>(d)->LookUp("BaseFont");
      if (bf && bf->IsName())
        for (const char* standard : kStandard14Names)
          if (static_cast<TvnPDName*>(bf)->GetValue() == standard) name = standard;
    }
    // A CID font's collection names its script, whatever its name says.
    auto* cid = dynamic_cast<TvnPDCIDFont*>(AFont);
    TvnSystemFontFile f =
        FindSystemFont(name, AFont->IsBold(), AFont->IsItalic(), CJKScriptOf(name, cid ? cid->GetOrdering() : ""));
    if (!f.Path.empty()) {
      if (TInstalledFace* face = InstalledFace(f); face && face->Handler) {
        h = face->Handler;
        AEntry.ProgramLock = &face->Lock;
      }
    }
  }
  AEntry.Program = h;
  // The character map the program's codes go through.
  AEntry.Encoding = fe_None;
  const std::string& enc = AFont->GetEncodingName();
  if (AEntry.Type == TrueType) {
    if (AFont->IsSymbolic())
      AEntry.Encoding = fe_None;
    else if (enc == "WinAnsiEncoding" || (enc == "CustomEncoding" && AFont->GetBaseEncoding() == L"WinAnsiEncoding"))
      AEntry.Encoding = fe_Microsoft_Unicode_BMPonly;
    else
      AEntry.Encoding = fe_Macintosh_Roman;
  } else if (enc == "MacRomanEncoding") {
    AEntry.Encoding = fe_Macintosh_Roman;
  }
}

TvnGlyphResolver::TFont& TvnGlyphResolver::FontFor(TvnPDFont* AFont) {
  TFontKey key = FontKey(AFont);
  auto it = FFonts.find(key);
  if (it != FFonts.end()) return *it->second;
  if (FFonts.size() >= kMaxFonts) {
    FFonts.clear();
    FOwnSources.clear();
    FEngine = std::make_unique<TvnFontEngine>();
  }
  auto entry = std::make_unique<TFont>();
  ChooseProgram(AFont, *entry);
  return *FFonts.emplace(std::move(key), std::move(entry)).first->second;
}

TvnBaseFontHandler* TvnGlyphResolver::ProgramFor(TvnPDFont* AFont) {
  if (!AFont) return nullptr;
  std::lock_guard<std::mutex> g(FLock);
  return FontFor(AFont).Program;
}

TvnResolvedGlyph TvnGlyphResolver::Resolve(TvnPDFont* AFont, int ACode, const std::string& ACharName) {
  if (!AFont) return {};
  std::lock_guard<std::mutex> g(FLock);
  TFont& entry = FontFor(AFont);
  std::pair<int, std::string> key{ACode, ACharName};
  auto it = entry.Glyphs.find(key);
  if (it != entry.Glyphs.end()) return it->second;
  TvnResolvedGlyph r;
  if (entry.Program) {
    r = Lookup(AFont, entry, entry.Program, ACode, ACharName);
    // A glyph our reader of an embedded program has no outline for:
    // FreeType reads the same program (damaged or unusual charstrings,
    // tables it does not take).
    if (!r.Outline && !entry.ProgramLock && AFont->GetEmbeddedFontStream() &&
        !dynamic_cast<TvnFreeTypeGlyphSource*>(entry.Program)) {
      if (!entry.FallbackTried) {
        entry.FallbackTried = true;
        try {
          if (TvnStream* s = AFont->GetEmbeddedFontStream()) entry.Fallback = FreeTypeFor(s);
        } catch (const std::exception&) {
          entry.Fallback = nullptr;
        }
      }
      if (entry.Fallback) {
        TvnResolvedGlyph f = Lookup(AFont, entry, entry.Fallback, ACode, ACharName);
        if (f.Outline) r = std::move(f);
      }
    }
  }
  r.Advance = AFont->GetCharWidth(ACode);
  r.Unicode = TextOf(AFont, 0xFFFFFFFFu, ACode, ACharName);
  if (entry.Glyphs.size() >= kMaxGlyphsPerFont) entry.Glyphs.clear();
  entry.Glyphs.emplace(std::move(key), r);
  return r;
}

TvnResolvedGlyph TvnGlyphResolver::Lookup(TvnPDFont* AFont, TFont& AEntry, TvnBaseFontHandler* AProgram, int ACode,
                                          const std::string& ACharName) {
  TvnResolvedGlyph r;
  r.Program = AProgram;
  std::unique_lock<std::mutex> faceLock;
  if (AProgram == AEntry.Program && AEntry.ProgramLock) faceLock = std::unique_lock<std::mutex>(*AEntry.ProgramLock);
  // The outline of one key, copied out of the program; none when the
  // program has no such glyph or it draws nothing.
  auto get = [&](TKind AKind, uint32_t ACodeOrId, const std::string& AName, TvnFontEncoding AEnc) -> bool {
    TvnGlyphDrawingData* data = nullptr;
    try {
      switch (AKind) {
        case kGlyphId:
          data = AProgram->GetOutlineForGlyphID(ACodeOrId, kGlyphSize, 72, AEnc);
          break;
        case kCharCode:
          data = AProgram->GetOutlineForCharCode(ACodeOrId, kGlyphSize, 72, AEnc);
          break;
        case kName:
          data = AProgram->GetOutlineForGlyphName(AName, kGlyphSize, 72, AEnc);
          break;
      }
    } catch (const std::exception&) {
      data = nullptr;
    }
    if (!data || !Draws(*data)) return false;
    auto copy = std::make_shared<TvnGlyphDrawingData>();
    copy->Add(*data);
    r.Outline = std::move(copy);
    r.GlyphId = AKind == kGlyphId ? int32_t(ACodeOrId) : -1;
    return true;
  };
  const uint32_t code = uint32_t(ACode) & 0xFFFF;
  const TvnPDFontType type = AEntry.Type;
  const bool embedded = AFont->GetEmbeddedFontStream() != nullptr;
  const TvnFontEncoding enc = AEntry.Encoding;
  const std::string none;
  if (AFont->IsCIDFont()) {
    // A font without program whose codes are Unicode values: the
    // installed face's character map; else the code is a glyph index.
    auto* cid = dynamic_cast<TvnPDCIDFont*>(AFont);
    const bool unicode = !embedded && cid && cid->HasUnicodeCodes();
    if (unicode) {
      // A character past U+FFFF is found through the face's full Unicode
      // map or not at all: cut to 16 bits it would name another glyph.
      if (uint32_t(ACode) > 0xFFFF) {
        get(kCharCode, uint32_t(ACode), none, fe_Microsoft_Unicode_Full);
        return r;
      }
      if (get(kCharCode, code, none, fe_Microsoft_Unicode_BMPonly)) return r;
      // A space (U+2002 for a GB1 single-byte blank) for which the face has
      // no glyph, or only an empty one, draws nothing: as a glyph index its
      // value would draw some unrelated ideograph.
      if (IsSpaceCharacter(code)) return r;
    }
    if (get(kGlyphId, code, none, fe_None)) return r;
    if (!embedded) get(kCharCode, code, none, fe_Microsoft_Unicode_BMPonly);
    return r;
  }
  if (embedded && type == TrueType) {
    // A symbolic font's codes go through its (3, 0) table first (the code,
    // else 0xF000 + code), before any glyph name.
    if (AFont->IsSymbolic() && code < 0x100 && HasCmap(AProgram, 3, 0) &&
        get(kCharCode, code, none, fe_Microsoft_Symbol))
      return r;
    // A non-symbolic font with a (3, 1) table: the code's glyph name, its
    // Unicode value, the glyph of that value, before the code itself.
    if (!AFont->IsSymbolic() && !ACharName.empty() && HasCmap(AProgram, 3, 1)) {
      const int32_t u = GlyphNameToUnicode(ACharName, AFont->GetName().find("ZapfDingbats") != std::string::npos);
      if (u > 0 && u <= 0xFFFF && get(kCharCode, uint32_t(u), none, fe_Microsoft_Unicode_BMPonly)) return r;
    }
  }
  if (embedded && type == TrueType && !ACharName.empty() && GlyphNameToUnicode(ACharName, false) == 0) {
    // A /Differences name that stands for a glyph index ("g0037"): the
    // glyph of that name in the program, else that index.
    const int32_t index = GlyphIndexOfName(ACharName);
    if (index >= 0 && (get(kName, 0, ACharName, fe_None) || get(kGlyphId, uint32_t(index), none, fe_None))) return r;
  }
  const bool type1 = type == Type1 || type == Type1C || type == Type1COT;
  if (!ACharName.empty() && (type1 || !embedded) && get(kName, 0, ACharName, fe_None)) return r;
  // A glyph name the font dictionary gives and the embedded Type 1 or CFF
  // program lacks (or whose glyph is empty) draws nothing, as the program's
  // .notdef: the code is never offered to a character map in the name's
  // place. A name that only the implicit StandardEncoding gave leaves the
  // code to the program's own encoding (FreeType's Unicode map is never
  // used for a raw code of these programs).
  if (!ACharName.empty() && type1 && embedded) {
    auto* simple = dynamic_cast<TvnPD8bitFont*>(AFont);
    if (!simple || simple->NameFromDictionary(ACode)) return r;
  }
  if (get(kCharCode, code, none, enc)) return r;
  if (enc != fe_None && get(kCharCode, code, none, fe_None)) return r;
  if (!ACharName.empty() && get(kName, 0, ACharName, fe_None)) return r;
  if (!embedded && get(kCharCode, code, none, fe_Microsoft_Unicode_BMPonly)) return r;
  // Symbolic TrueType programs put their codes at 0xF000 in a (3, 0) table.
  if (embedded && code < 0x100 && get(kCharCode, 0xF000 + code, none, fe_None)) return r;
  if (embedded && type == TrueType && code < 0x100) {
    // An embedded TrueType program without a cmap: the glyph of the name
    // in its post table, else the code is the glyph index.
    auto* ttf = dynamic_cast<TvnTTFHandler*>(AProgram);
    if (ttf && ttf->GetSupportedEncodings().empty()) {
      if (!ACharName.empty() && get(kName, 0, ACharName, fe_None)) return r;
      get(kGlyphId, code, none, fe_None);
    } else if (const TvnTrueTypeCmapTable* cmap = ttf ? ttf->GetCmapTable() : nullptr) {
      // A cmap that maps the code to glyph 0 on purpose (subsetters put a
      // drawn glyph there): that glyph.
      bool toZero = false;
      for (const auto& e : cmap->FEncodingTables) {
        if (!e) continue;
        for (uint32_t c : {code, 0xF000 + code}) {
          auto it = e->FCharacterCodeToGlyphId.find(c);
          toZero = toZero || (it != e->FCharacterCodeToGlyphId.end() && it->second == 0);
        }
      }
      if (toZero) get(kGlyphId, 0, none, fe_None);
    }
  }
  return r;
}

std::u16string TvnGlyphResolver::MappedText(TvnPDFont* AFont, uint32_t AStringCode) {
  std::u16string out;
  if (!AFont || AStringCode == 32 || AStringCode == 0xFFFFFFFFu) return out;
  TvnPDCMapParser* tu = AFont->GetToUnicode();
  if (!tu) return out;
  // A destination of several units (a ligature) is kept whole.
  out = tu->GetText(int64_t(AStringCode));
  if (!out.empty()) return out;
  int64_t v = -1;
  try {
    v = tu->GetCode(int64_t(AStringCode));
  } catch (const std::exception&) {
    v = -1;
  }
  if (v <= 0) return out;
  // The value holds UTF-16 code units, the first in the highest bits (a
  // surrogate pair).
  uint64_t u = uint64_t(v);
  char16_t units[4];
  int n = 0;
  while (u && n < 4) {
    units[n++] = char16_t(u & 0xFFFF);
    u >>= 16;
  }
  for (int i = n - 1; i >= 0; --i) out.push_back(units[i]);
  return out;
}

uint32_t TvnGlyphResolver::ProgramUnicode(TvnPDFont* AFont, uint32_t AGlyphId) {
  if (!AFont) return 0;
  std::lock_guard<std::mutex> g(FLock);
  TFont& entry = FontFor(AFont);
  if (!entry.ReverseMade) {
    entry.ReverseMade = true;
    std::unique_lock<std::mutex> faceLock;
    if (entry.ProgramLock) faceLock = std::unique_lock<std::mutex>(*entry.ProgramLock);
    auto* ttf = dynamic_cast<TvnTTFHandler*>(entry.Program);
    if (const TvnTrueTypeCmapTable* cmap = ttf ? ttf->GetCmapTable() : nullptr) {
      for (const auto& e : cmap->FEncodingTables) {
        // Unicode tables: platform 0, or platform 3 encodings 1 and 10.
        if (!e || !(e->FPlatformID == 0 || (e->FPlatformID == 3 && (e->FEncodingID == 1 || e->FEncodingID == 10))))
          continue;
        for (const auto& [code, glyph] : e->FCharacterCodeToGlyphId) {
          if (glyph == 0 || code == 0 || code > 0x10FFFF) continue;
          auto it = entry.Reverse.find(glyph);
          if (it == entry.Reverse.end() || code < it->second) entry.Reverse[glyph] = code;
        }
      }
    }
  }
  auto it = entry.Reverse.find(AGlyphId);
  return it == entry.Reverse.end() ? 0 : it->second;
}

std::u16string TvnGlyphResolver::TextOf(TvnPDFont* AFont, uint32_t AStringCode, int ACode,
                                        const std::string& ACharName) {
  std::u16string out;
  if (ACode == 0 && (AStringCode == 0 || AStringCode == 0xFFFFFFFFu)) return out;
  out = MappedText(AFont, AStringCode);
  if (!out.empty()) return out;
  if (!ACharName.empty()) {
    const bool dingbats = AFont && AFont->GetBaseFont().find("Dingbats") != std::string::npos;
    int32_t u = GlyphNameToUnicode(ACharName, dingbats);
    if (u > 0) {
      AppendUnit(out, uint32_t(u));
      return out;
    }
  }
  if (ACode > 0) {
    AppendUnit(out, uint32_t(ACode));
  } else if (AStringCode != 0xFFFFFFFFu && AStringCode > 0) {
    AppendUnit(out, AStringCode);
  }
  return out;
}
