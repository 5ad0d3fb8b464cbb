/*
 * Reads a face's descriptor metrics and glyph advances through FreeType, and takes raw TrueType or
 * OpenType programs out of font files. TvnFaceReader opens a face from a path, or from bytes it
 * keeps alive. Read then fills TvnFaceMetrics once, scaling font units to 1000 per em through
 * Glyph, and selects the Unicode, symbol or first character map that Advance later uses.
 * InstalledFace caches readers per thread by path and face index. ReadFaceProgram and
 * FaceOfCollection work on bytes alone, and EmbeddableTrueTypeProgram checks a face's outlines
 * through a reader before it reads the program bytes.
 */
#include "pdf/fonts/vn_face_metrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_TYPE1_TABLES_H

#include <cmath>
#include <cstdio>
#include <map>

#include "pdf/fonts/limits.h"
#include "pdf/objects/vn_pdf_utils.h"

namespace {

// Big-endian 32-bit value at offset at; the callers in this file check that the four bytes lie
// inside d before calling.
uint32_t Be32(const std::string& d, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 8 | static_cast<uint8_t>(d[at + 3]);
}

// Appends the low bytes of v, most significant first: PutBe(s, 0x0102, 2) appends 0x01, then 0x02.
void PutBe(std::string& d, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) d += static_cast<char>(v >> (8 * i));
}

bool IsTrueTypeVersion(const std::string& d, size_t at) {
  return d.size() >= at + 4 && (d.compare(at, 4, std::string("\0\1\0\0", 4)) == 0 || d.compare(at, 4, "true") == 0);
}

bool IsOpenTypeCFFVersion(const std::string& d, size_t at) { return d.size() >= at + 4 && d.compare(at, 4, "OTTO") == 0; }

bool IsSfntVersion(const std::string& d, size_t at) { return IsTrueTypeVersion(d, at) || IsOpenTypeCFFVersion(d, at); }

// Face AIndex of a collection as a font file of its own: its table
// directory with the tables it names copied after it. Empty when the
// collection is damaged or the face is no sfnt font.
std::string FaceOfCollection(const std::string& d, int32_t AIndex) {
  // The collection header keeps the face count at offset 8 and one 4-byte offset per face from
  // offset 12; the whole offset list must lie inside d.
  if (d.size() < 12 || d.compare(0, 4, "ttcf") != 0 || AIndex < 0) return {};
  const uint32_t count = Be32(d, 8);
  if (static_cast<uint32_t>(AIndex) >= count || 12 + 4 * static_cast<uint64_t>(count) > d.size()) return {};
  const uint64_t at = Be32(d, 12 + 4 * static_cast<size_t>(AIndex));
  if (at + 12 > d.size() || !IsSfntVersion(d, static_cast<size_t>(at))) return {};
  // numTables is the 16-bit count at offset 4 of the face's directory; each 16-byte record holds
  // tag, checksum, offset and length.
  const uint32_t tables = static_cast<uint8_t>(d[at + 4]) << 8 | static_cast<uint8_t>(d[at + 5]);
  if (at + 12 + 16 * static_cast<uint64_t>(tables) > d.size()) return {};
  // The face's 12-byte header is kept unchanged, and each record keeps its tag and checksum.
  // Offsets are rewritten to point into a body placed right after the directory: with two tables
  // the directory takes 12 + 32 = 44 bytes, a 10-byte first table lands at 44 and is padded to 12,
  // and the second lands at 56.
  std::string out = d.substr(static_cast<size_t>(at), 12);
  std::string body;
  uint64_t offset = 12 + 16 * static_cast<uint64_t>(tables);
  for (uint32_t t = 0; t < tables; ++t) {
    const size_t rec = static_cast<size_t>(at) + 12 + 16 * t;
    const uint64_t from = Be32(d, rec + 8), length = Be32(d, rec + 12);
    if (from + length > d.size()) return {};
    out += d.substr(rec, 8);
    PutBe(out, static_cast<uint32_t>(offset + body.size()), 4);
    PutBe(out, static_cast<uint32_t>(length), 4);
    body += d.substr(static_cast<size_t>(from), static_cast<size_t>(length));
    while (body.size() % 4) body += '\0';
  }
  return out + body;
}

// Font units in glyph space, rounded to the nearest (halves to even).
double Glyph(double AUnits, double AUnitsPerEm) { return std::nearbyint(AUnits * 1000.0 / AUnitsPerEm); }

}  // namespace

bool IsTrueTypeProgram(const std::string& AProgram) { return IsTrueTypeVersion(AProgram, 0); }

bool IsOpenTypeCFFProgram(const std::string& AProgram) { return IsOpenTypeCFFVersion(AProgram, 0); }

// Reads in 64 KiB chunks and stops as soon as the total would pass kMaxFontProgramSize, so an
// oversized file is never held whole. A bare sfnt file has only face 0.
std::string ReadFaceProgram(const std::string& APath, int32_t AFaceIndex) {
  std::string bytes;
  FILE* f = std::fopen(APath.c_str(), "rb");
  if (!f) return {};
  char buf[65536];
  size_t n;
  bool tooBig = false;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (bytes.size() + n > static_cast<size_t>(kMaxFontProgramSize)) {
      tooBig = true;
      break;
    }
    bytes.append(buf, n);
  }
  std::fclose(f);
  if (tooBig || bytes.size() < 12) return {};
  if (bytes.compare(0, 4, "ttcf") == 0) return FaceOfCollection(bytes, AFaceIndex);
  if (AFaceIndex != 0 || !IsSfntVersion(bytes, 0)) return {};
  return bytes;
}

// A null face gives 32 alone. Exactly one of 4 (a symbol map) or 32 is always set.
int32_t FaceFontFlags(FT_Face AFace) {
  if (!AFace) return 32;
  int32_t flags = 0;
  if (FT_IS_FIXED_WIDTH(AFace)) flags |= 1;
  bool symbol = false;
  for (FT_Int i = 0; i < AFace->num_charmaps; ++i)
    if (AFace->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) symbol = true;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(AFace, FT_SFNT_OS2))) {
    // IBM font class: 1-5 and 7 are the serif classes, 10 the scripts.
    // Without a class (0), a Latin text face's Panose serif style: 2 to 10
    // are serifs, 11 to 13 sans serif. Panose family kind 3 is a script.
    const int cls = os2->sFamilyClass >> 8;
    // sFamilyClass 0x0105 gives class 1, a serif. Class 8 sets nothing here.
    if ((cls >= 1 && cls <= 5) || cls == 7) flags |= 2;
    else if (cls == 0 && os2->panose[0] == 2 && os2->panose[1] >= 2 && os2->panose[1] <= 10) flags |= 2;
    if (cls == 10 || os2->panose[0] == 3) flags |= 8;
  }
  flags |= symbol ? 4 : 32;
  bool slanted = false;
  if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(AFace, FT_SFNT_POST)))
    slanted = post->italicAngle != 0;
  if ((AFace->style_flags & FT_STYLE_FLAG_ITALIC) || slanted) flags |= 64;
  return flags;
}

// Each failure nulls the handle it tried before returning, so the destructor of the discarded
// reader releases only what was really created.
std::unique_ptr<TvnFaceReader> TvnFaceReader::OpenFile(const std::string& APath, int32_t AFaceIndex) {
  if (APath.empty() || AFaceIndex < 0) return nullptr;
  std::unique_ptr<TvnFaceReader> r(new TvnFaceReader());
  if (FT_Init_FreeType(&r->FLib) != 0) {
    r->FLib = nullptr;
    return nullptr;
  }
  if (FT_New_Face(r->FLib, APath.c_str(), AFaceIndex, &r->FFace) != 0) {
    r->FFace = nullptr;
    return nullptr;
  }
  return r->Read() ? std::move(r) : nullptr;
}

std::unique_ptr<TvnFaceReader> TvnFaceReader::OpenProgram(std::string AProgram, int32_t AFaceIndex) {
  if (AProgram.size() < 12 || AProgram.size() > static_cast<size_t>(kMaxFontProgramSize) || AFaceIndex < 0)
    return nullptr;
  std::unique_ptr<TvnFaceReader> r(new TvnFaceReader());
  // The bytes are moved into the reader before FT_New_Memory_Face because FreeType keeps reading
  // them. The destructor closes the face before FProgram is destroyed.
  r->FProgram = std::move(AProgram);
  if (FT_Init_FreeType(&r->FLib) != 0) {
    r->FLib = nullptr;
    return nullptr;
  }
  if (FT_New_Memory_Face(r->FLib, reinterpret_cast<const FT_Byte*>(r->FProgram.data()),
                         static_cast<FT_Long>(r->FProgram.size()), AFaceIndex, &r->FFace) != 0) {
    r->FFace = nullptr;
    return nullptr;
  }
  return r->Read() ? std::move(r) : nullptr;
}

// The face is released before the library that created it.
TvnFaceReader::~TvnFaceReader() {
  if (FFace) FT_Done_Face(FFace);
  if (FLib) FT_Done_FreeType(FLib);
}

bool TvnFaceReader::Read() {
  FT_Face f = FFace;
  // A zero em would make Glyph divide by zero; OpenFile and OpenProgram turn this false into
  // nullptr.
  if (!FT_IS_SCALABLE(f) || f->units_per_EM == 0) return false;
  const double em = f->units_per_EM;
  TvnFaceMetrics& m = FMetrics;
  if (const char* ps = FT_Get_Postscript_Name(f)) m.PostScriptName = ps;
  if (f->family_name) m.Family = f->family_name;
  m.Flags = FaceFontFlags(f);
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  // The OS/2 typographic values are used only when FreeType reports both values as zero, and never
  // from an OS/2 record whose version is 0xFFFF.
  double ascender = f->ascender, descender = f->descender;
  if (ascender == 0 && descender == 0 && os2 && os2->version != 0xFFFF)
    ascender = os2->sTypoAscender, descender = os2->sTypoDescender;
  m.Ascent = Glyph(ascender, em);
  m.Descent = Glyph(descender, em);
  m.BBox[0] = Glyph(static_cast<double>(f->bbox.xMin), em);
  m.BBox[1] = Glyph(static_cast<double>(f->bbox.yMin), em);
  m.BBox[2] = Glyph(static_cast<double>(f->bbox.xMax), em);
  m.BBox[3] = Glyph(static_cast<double>(f->bbox.yMax), em);
  if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST)))
    m.ItalicAngle = static_cast<int32_t>(std::nearbyint(static_cast<double>(post->italicAngle) / 65536.0));

  // Cap height: the OS/2 value (version 2 on), else the top of "H".
  if (os2 && os2->version != 0xFFFF && os2->version >= 2 && os2->sCapHeight > 0)
    m.CapHeight = Glyph(os2->sCapHeight, em);
  // Tries Unicode, then the symbol map, then the first map of any kind. FUnicodeMap records which
  // case Advance must use.
  FUnicodeMap = FT_Select_Charmap(f, FT_ENCODING_UNICODE) == 0;
  if (!FUnicodeMap && FT_Select_Charmap(f, FT_ENCODING_MS_SYMBOL) != 0 && f->num_charmaps > 0)
    FT_Set_Charmap(f, f->charmaps[0]);
  if (m.CapHeight == 0 && FUnicodeMap) {
    const FT_UInt h = FT_Get_Char_Index(f, 'H');
    // FT_LOAD_NO_SCALE leaves horiBearingY in font units, so the same Glyph scaling applies. 'H'
    // is looked up only through a Unicode map.
    if (h && FT_Load_Glyph(f, h, FT_LOAD_NO_SCALE) == 0) m.CapHeight = Glyph(f->glyph->metrics.horiBearingY, em);
  }
  if (m.CapHeight == 0) m.CapHeight = m.Ascent;

  // Vertical stem: the program's own StdVW (Type 1 and CFF private
  // dictionaries), else an estimate from the OS/2 weight class, as heavier
  // faces have thicker stems (400 gives 88, 700 gives 166).
  PS_PrivateRec priv{};
  // The call fails for faces without a PostScript private dictionary, so those fall through to the
  // weight estimate below.
  if (FT_Get_PS_Font_Private(f, &priv) == 0 && priv.standard_height[0] > 0)
    m.StemV = Glyph(priv.standard_height[0], em);
  if (m.StemV == 0) {
    const double weight = os2 && os2->version != 0xFFFF && os2->usWeightClass > 0 ? os2->usWeightClass : 400;
    // Weight 900 gives 50 + 13.85 squared, about 241.7, which rounds to 242.
    m.StemV = std::nearbyint(50 + (weight / 65) * (weight / 65));
  }

  const char* format = FT_Get_Font_Format(f);
  const std::string kind = format ? format : "";
  FT_ULong length = 0;
  // With a null buffer, FT_Load_Sfnt_Table only reports the length, so this tests only that a glyf
  // table exists.
  m.TrueTypeOutlines = kind == "TrueType" && FT_Load_Sfnt_Table(f, TTAG_glyf, 0, nullptr, &length) == 0;
  m.CFFOutlines = kind == "CFF" && FT_IS_SFNT(f);
  m.PostScriptOutlines = kind == "CFF" || kind == "Type 1" || kind == "CID Type 1";
  return true;
}

// Without a Unicode map, the byte is tried at 0xF000 and up, then as itself: code 0x41 tries
// 0xF041, then 0x41. The advance is unscaled, so 1139 units at 2048 per em gives 556.
double TvnFaceReader::Advance(uint32_t ACode, uint32_t AUnicode) const {
  FT_UInt glyph = 0;
  if (FUnicodeMap) {
    if (AUnicode > 0) glyph = FT_Get_Char_Index(FFace, AUnicode);
  } else if (FFace->charmap) {
    // A symbol map puts the byte codes at U+F000 and up, or at the codes.
    glyph = FT_Get_Char_Index(FFace, 0xF000 | (ACode & 0xFF));
    if (!glyph) glyph = FT_Get_Char_Index(FFace, ACode & 0xFF);
  }
  if (!glyph) return -1;
  FT_Fixed advance = 0;
  if (FT_Get_Advance(FFace, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return -1;
  return Glyph(static_cast<double>(advance), FFace->units_per_EM);
}

// The cache is thread-local, so readers are never shared between threads. A failed open is stored
// as null too, and an unreadable file is not retried. When 16 faces are held, the whole map is
// dropped; callers still holding a shared_ptr keep their reader.
std::shared_ptr<const TvnFaceReader> InstalledFace(const TvnSystemFontFile& AFile) {
  // A few faces per thread: new text names one or two.
  constexpr size_t kMaxFaces = 16;
  thread_local std::map<std::pair<std::string, int32_t>, std::shared_ptr<const TvnFaceReader>> faces;
  if (AFile.Path.empty()) return nullptr;
  const auto key = std::make_pair(AFile.Path, static_cast<int32_t>(AFile.FaceIndex));
  if (auto it = faces.find(key); it != faces.end()) return it->second;
  if (faces.size() >= kMaxFaces) faces.clear();
  return faces.emplace(key, TvnFaceReader::OpenFile(AFile.Path, AFile.FaceIndex)).first->second;
}

// Checks run in order: an installed face is found, FreeType opens it, CFF outlines are refused,
// and a glyf table is required. Only then are the bytes read, and the TrueType signature is
// checked, because ReadFaceProgram also accepts OTTO programs. Every failure throws and names the
// face.
std::string EmbeddableTrueTypeProgram(const vnFont::TvnFont& AFont) {
  const std::string asked = "The font \"" + AFont.GetName() + "\" cannot be embedded: ";
  const TvnSystemFontFile found =
      FindSystemFont(AFont.GetName(), AFont.GetStyle() & vnFont::fsBold, AFont.GetStyle() & vnFont::fsItalic);
  if (found.Path.empty()) throw vnPDFUtils::EPDFException(asked + "no installed face stands for it");
  const std::unique_ptr<TvnFaceReader> face = TvnFaceReader::OpenFile(found.Path, found.FaceIndex);
  if (!face) throw vnPDFUtils::EPDFException(asked + "its face " + found.Path + " cannot be read");
  const std::string& ps = face->Metrics().PostScriptName;
  const std::string named = "its face " + (ps.empty() ? found.Path : ps);
  if (face->Metrics().CFFOutlines)
    throw vnPDFUtils::EPDFException(asked + named + " has CFF outlines; only TrueType programs are embedded");
  if (!face->Metrics().TrueTypeOutlines)
    throw vnPDFUtils::EPDFException(asked + named + " is no TrueType program");
  std::string program = ReadFaceProgram(found.Path, found.FaceIndex);
  if (!IsTrueTypeProgram(program))
    throw vnPDFUtils::EPDFException(asked + named + " cannot be read or is larger than a font program may be");
  return program;
}
