#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/fonts/vn_system_fonts.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

// What a font descriptor says of a face, in glyph space (1000 units per
// em), read from the face itself through FreeType.
struct TvnFaceMetrics {
  std::string PostScriptName;
  std::string Family;
  int32_t Flags = 32;  // descriptor flags (FaceFontFlags)
  double Ascent = 0;
  double Descent = 0;    // negative below the base line
  double CapHeight = 0;
  double StemV = 0;
  int32_t ItalicAngle = 0;  // degrees, counter-clockwise from the vertical
  double BBox[4] = {};      // x min, y min, x max, y max
  bool TrueTypeOutlines = false;  // a "glyf" table: FontFile2 can hold it
  bool CFFOutlines = false;       // OpenType with CFF outlines
  bool PostScriptOutlines = false;  // Type 1 or CFF outlines, bare or in OpenType
};

// One face opened through FreeType for its metrics and advances: a face of
// a font file (a face of a collection by its index) or of a program held in
// memory. One reader belongs to one thread.
class TvnFaceReader {
 public:
  // None when FreeType cannot open the face or it is not scalable.
  static std::unique_ptr<TvnFaceReader> OpenFile(const std::string& APath, int32_t AFaceIndex);
  static std::unique_ptr<TvnFaceReader> OpenProgram(std::string AProgram, int32_t AFaceIndex = 0);
  ~TvnFaceReader();
  TvnFaceReader(const TvnFaceReader&) = delete;
  TvnFaceReader& operator=(const TvnFaceReader&) = delete;

  const TvnFaceMetrics& Metrics() const { return FMetrics; }
  // The advance width, glyph units, of the glyph for character AUnicode
  // (through the face's Unicode map; a face with only a symbol map is
  // asked for the byte ACode there); -1 when the face has no glyph for it.
  double Advance(uint32_t ACode, uint32_t AUnicode) const;

 private:
  TvnFaceReader() = default;
  bool Read();

  std::string FProgram;  // FreeType reads from it for the face's life
  FT_Library FLib = nullptr;
  FT_Face FFace = nullptr;
  bool FUnicodeMap = false;
  TvnFaceMetrics FMetrics;
};

// The installed face of AFile, opened once per thread (the installed fonts
// do not change while the process runs); none when it cannot be opened.
std::shared_ptr<const TvnFaceReader> InstalledFace(const TvnSystemFontFile& AFile);

// The descriptor flags of a face: 1 fixed pitch, 2 serif (OS/2 family
// class, else Panose serif style), 4 symbolic (a symbol character map) or
// 32 nonsymbolic, 8 script, 64 italic (the italic or oblique style, or a
// slanted post table).
int32_t FaceFontFlags(FT_Face AFace);

// Whether the bytes start as a TrueType program (version 1.0 or "true") or
// as an OpenType program with CFF outlines ("OTTO").
bool IsTrueTypeProgram(const std::string& AProgram);
bool IsOpenTypeCFFProgram(const std::string& AProgram);

// The program of face AFaceIndex of a font file when it is a TrueType or
// OpenType-CFF program of at most kMaxFontProgramSize bytes; a face of a
// collection is taken out of it as a font file of its own. Empty for any
// other format, a damaged file or one that cannot be read.
std::string ReadFaceProgram(const std::string& APath, int32_t AFaceIndex);

// The program a simple font for new text embeds for a description (its
// FontFile2): the installed face of the description's name and style as a
// TrueType program of its own. Raises EPDFException naming the face when
// it cannot be embedded: no installed face, outlines other than TrueType
// (CFF), a program that cannot be read or is over kMaxFontProgramSize.
std::string EmbeddableTrueTypeProgram(const vnFont::TvnFont& AFont);
