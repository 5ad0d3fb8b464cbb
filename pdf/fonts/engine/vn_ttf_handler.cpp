/*
 * Parses sfnt font programs and turns glyf outlines into drawing commands. Check reads the table
 * directory at an offset in a stream, keeps the stream and one big-endian reader, and ReadTables
 * then reads the known tables in a fixed order. That order lets a table use the ones it depends
 * on: head before loca, hhea before hmtx, and maxp before post, cmap, glyf and hdmx. Glyph names
 * and the name-to-id map are built lazily on first request. Outlines come from
 * GetShapeForGlyphIndex, which caches by glyph id and size and otherwise decodes simple glyphs
 * into lines and cubics, or composites recursively under transforms. Every reader method moves the
 * shared reader, so each one seeks before it reads.
 */
#include "pdf/fonts/engine/vn_ttf_handler.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "pdf/fonts/limits.h"

namespace {

// Reads big-endian values from one glyph's bytes; running off the end is
// damage and raises.
class TGlyphCursor {
 public:
  // Holds a reference, so the bytes must outlive the cursor; DecodeComposite copies its glyph for
  // this reason.
  TGlyphCursor(const Bytes& AData) : FData(AData) {}
  uint8_t U8() {
    // The exception reaches GetShapeForGlyphIndex, which turns it into a null outline.
    if (FPos >= FData.size()) throw EFontFormatError("Glyph data truncated");
    return FData[FPos++];
  }
  uint16_t U16() {
    uint16_t hi = U8();
    // Big-endian: the bytes 0x01 0x2C give 300.
    return static_cast<uint16_t>((hi << 8) | U8());
  }
  // Two's complement: 0xFF 0xFE gives -2.
  int16_t S16() { return static_cast<int16_t>(U16()); }
  void Skip(size_t ACount) {
    // Compared against the remaining count rather than FPos + ACount, so a huge ACount cannot
    // wrap; FPos never passes the size because U8 and Skip both check first.
    if (ACount > FData.size() - FPos) throw EFontFormatError("Glyph data truncated");
    FPos += ACount;
  }

 private:
  const Bytes& FData;
  size_t FPos = 0;
};

struct TPoint {
  double X = 0;
  double Y = 0;
  // DecodeSimple compares points exactly to see whether a contour already ended on its start
  // point.
  bool operator==(const TPoint&) const = default;
};

// The implied on-curve point between two consecutive off-curve points.
TPoint Mid(const TPoint& A, const TPoint& B) { return {(A.X + B.X) / 2, (A.Y + B.Y) / 2}; }

void EmitLine(TvnGlyphDrawingData& AOut, const TPoint& A, const TPoint& B) {
  // Each line command carries both of its endpoints.
  AOut.Add(otLineTo, {A.X, A.Y, B.X, B.Y});
}

// A quadratic segment as the cubic that draws exactly the same curve.
void EmitQuad(TvnGlyphDrawingData& AOut, const TPoint& P0, const TPoint& Q, const TPoint& P2) {
  // Each cubic control point lies two thirds of the way from an endpoint to the quadratic control
  // point: P0 (0,0), Q (3,0) and P2 (3,3) give c1 (2,0) and c2 (3,1).
  TPoint c1{P0.X + 2.0 / 3.0 * (Q.X - P0.X), P0.Y + 2.0 / 3.0 * (Q.Y - P0.Y)};
  TPoint c2{P2.X + 2.0 / 3.0 * (Q.X - P2.X), P2.Y + 2.0 / 3.0 * (Q.Y - P2.Y)};
  AOut.Add(otCurveTo, {P0.X, P0.Y, c1.X, c1.Y, c2.X, c2.Y, P2.X, P2.Y});
}

// 2.14 fixed point: 16384 gives 1.0, 8192 gives 0.5 and -16384 gives -1.0.
double F2Dot14(int16_t AValue) { return AValue / 16384.0; }

// The value is made signed before dividing, so 0xFFFF0000 gives -1.0 and 0x00028000 gives 2.5;
// negative italic angles depend on this.
float Fixed(uint32_t AValue) { return static_cast<float>(static_cast<int32_t>(AValue) / 65536.0); }

// For example glyph 12 at size 9.5 gives "12_9.5"; 64 bytes hold the longest integer and float
// texts.
std::string SizeKey(uint32_t AGlyphId, float ASize) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof(buf), AGlyphId);
  *r.ptr++ = '_';
  r = std::to_chars(r.ptr, buf + sizeof(buf), ASize);
  return std::string(buf, r.ptr);
}

// Name text: the bytes as ASCII, NULs dropped, blanks and controls trimmed.
std::string CleanName(const Bytes& ABytes) {
  // The bytes 00 41 00 42 become "AB", since NULs are dropped and each byte of 0x80 or more
  // becomes '?'.
  std::string s;
  for (uint8_t b : ABytes) {
    if (b == 0) continue;
    s.push_back(b < 0x80 ? static_cast<char>(b) : '?');
  }
  size_t a = 0, e = s.size();
  while (a < e && static_cast<unsigned char>(s[a]) <= 0x20) ++a;
  while (e > a && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return s.substr(a, e - a);
}

// The same end-trimming rule as CleanName, applied to a string.
std::string Trim(const std::string& s) {
  size_t a = 0, e = s.size();
  while (a < e && static_cast<unsigned char>(s[a]) <= 0x20) ++a;
  while (e > a && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return s.substr(a, e - a);
}

std::string FloatText(double AValue) {
  char buf[64];
  // Prints the shortest text that reads back as the same float: -12.5 gives "-12.5" and 100 gives
  // "100".
  auto r = std::to_chars(buf, buf + sizeof(buf), static_cast<float>(AValue));
  return std::string(buf, r.ptr);
}

}  // namespace

TvnTTFHandler::TvnTTFHandler() = default;

TvnTTFHandler::~TvnTTFHandler() = default;

// A linear search of the directory; false until a Check has succeeded.
bool TvnTTFHandler::HasTable(const std::string& ATag) const {
  if (!FTableDirectory) return false;
  for (const auto& e : FTableDirectory->FTableEntries)
    if (e.FTag == ATag) return true;
  return false;
}

bool TvnTTFHandler::Check(TvnStream* AStream) {
  // The stream is rewound to 0 afterwards, whatever the result.
  bool ok = Check(AStream, 0);
  if (AStream) AStream->SetPosition(0, soBeginning);
  return ok;
}

bool TvnTTFHandler::Check(TvnStream* AStream, uint32_t AOffset) {
  if (!AStream) return false;
  // The stream is kept even when the check fails below; later table reads go through it.
  FStream = RefPtr<TvnStream>(AStream);
  // With 0 here, ReadTables passes each directory offset through unchanged.
  FTTCOffset = 0;
  if (AStream->GetSize() == 0) return false;
  auto dir = std::make_unique<TvnTrueTypeTableDirectory>();
  try {
    AStream->SetPosition(AOffset, soBeginning);
    // Every table reader shares this one reader, so none of them may rely on a position left by
    // another.
    FBinaryReader = std::make_unique<TvnBinaryReader>(AStream, reUTF8);
    TvnBinaryReader& r = *FBinaryReader;
    dir->FSfntVersion = Fixed(r.ReadBEUInt32());
    dir->FNumTables = r.ReadBEUInt16();
    dir->FSearchRange = r.ReadBEUInt16();
    dir->FEntrySelector = r.ReadBEUInt16();
    dir->FRangeShift = r.ReadBEUInt16();
    // Bounds the directory loop before any entry is read.
    if (dir->FNumTables > kMaxSfntTables) return false;
    for (int i = 0; i < dir->FNumTables; ++i) {
      TvnTruetypeTableDirectoryEntry e;
      uint8_t tag[4];
      // Tag bytes are read one at a time, so no byte order applies.
      for (uint8_t& b : tag) b = static_cast<uint8_t>(r.ReadShortInt());
      e.FTag.assign(reinterpret_cast<const char*>(tag), 4);
      e.FCheckSum = r.ReadBEUInt32();
      e.FOffset = r.ReadBEUInt32();
      e.FLength = r.ReadBEUInt32();
      dir->FTableEntries.push_back(e);
      // The directory must not run into the end of the stream.
      if (r.IsEOF()) return false;
    }
  } catch (const std::exception&) {
    return false;
  }
  // At least one of four core tables must be listed; otherwise the bytes only happened to parse as
  // a directory.
  bool known = false;
  for (const auto& e : dir->FTableEntries)
    if (e.FTag == "name" || e.FTag == "hhea" || e.FTag == "head" || e.FTag == "maxp") known = true;
  if (!known) return false;
  // The directory is replaced only after these checks, so a rejected stream leaves the previous
  // directory in place.
  FTableDirectory = std::move(dir);
  FTypeOfFont = ftTrueType;
  // Exceptions from table readers (for example an unknown name or cmap encoding) are not caught
  // here and reach the caller of Check.
  ReadTables();
  return true;
}

void TvnTTFHandler::ReadTables() {
  // The order carries the dependencies between table readers. Tags not listed, such as layout
  // tables, are never read.
  static const char* const kOrder[] = {"head", "hhea", "hmtx", "loca", "maxp", "name", "post", "OS/2", "cmap",
                                       "glyf", "cvt ", "EBDT", "EBLC", "EBSC", "fpgm", "gasp", "hdmx", "kern",
                                       "LTSH", "prep", "PCLT", "VDMX", "vhea", "vmtx", "CFF "};
  for (const char* tag : kOrder) {
    for (const auto& e : FTableDirectory->FTableEntries) {
      if (e.FTag != tag) continue;
      // Offsets are made relative to FTTCOffset, so entries before it are skipped.
      if (e.FOffset < FTTCOffset) continue;
      // Each entry with the tag is read, so a repeated tag replaces the table read from the
      // earlier entry.
      ReadTable(e.FTag, e.FOffset - FTTCOffset, e.FLength);
    }
  }
}

// Dispatches by tag and returns false for tags it does not know; the OpenType handler overrides
// this for "CFF ".
bool TvnTTFHandler::ReadTable(const std::string& t, uint32_t AOffset, uint32_t ALength) {
  // A table cannot reach beyond the program.
  uint64_t size = FStream->GetSize();
  if (AOffset > size) throw EFontFormatError("Table " + t + " starts beyond the font program");
  // A table at offset 1000 declared as 500 bytes in a 1200-byte stream is read as 200 bytes.
  uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(ALength, size - AOffset));
  if (t == "head") ReadHead(AOffset);
  else if (t == "hhea") ReadHhea(AOffset);
  else if (t == "hmtx") ReadHmtx(AOffset, length);
  else if (t == "loca") ReadLoca(AOffset, length);
  else if (t == "maxp") ReadMaxp(AOffset);
  else if (t == "name") ReadName(AOffset, length);
  else if (t == "post") ReadPost(AOffset, length);
  else if (t == "OS/2") ReadOS2(AOffset);
  else if (t == "cmap") ReadCmap(AOffset, length);
  else if (t == "glyf") ReadGlyf(AOffset, length);
  else if (t == "vhea") ReadVhea(AOffset);
  else if (t == "vmtx") ReadVmtx(AOffset, length);
  else if (t == "cvt " || t == "fpgm" || t == "prep" || t == "gasp" || t == "hdmx" || t == "kern" || t == "LTSH" ||
           t == "PCLT")
    ReadMisc(t, AOffset, length);
  else if (t == "EBDT" || t == "EBLC" || t == "EBSC" || t == "VDMX")
    return true;  // recognised, not used
  else
    return false;
  return true;
}

// A fixed 54-byte layout read field by field; a short table makes the reader throw, and this
// method does not catch it.
void TvnTTFHandler::ReadHead(uint32_t AOffset) {
  TvnBinaryReader& r = *FBinaryReader;
  r.SetPosition(AOffset);
  auto h = std::make_unique<TvnTrueTypeHeadTable>();
  // Fixed conversion: 0x00010000 gives 1.0.
  h->FVersion = Fixed(r.ReadBEUInt32());
  h->FFontRevision = Fixed(r.ReadBEUInt32());
  h->FCheckSumAdjustment = r.ReadBEUInt32();
  h->FMagicNumber = r.ReadBEUInt32();
  h->FFlags = r.ReadBEUInt16();
  h->FUnitsPerEm = r.ReadBEUInt16();
  for (uint8_t& b : h->FCreated) b = static_cast<uint8_t>(r.ReadShortInt());
  for (uint8_t& b : h->FModified) b = static_cast<uint8_t>(r.ReadShortInt());
  h->FXMin = r.ReadBEInt16();
  h->FYMin = r.ReadBEInt16();
  h->FXMax = r.ReadBEInt16();
  h->FYMax = r.ReadBEInt16();
  h->FMacStyle = r.ReadBEUInt16();
  h->FLowestRecPPEM = r.ReadBEUInt16();
  h->FFontDirectionHint = r.ReadBEInt16();
  h->FIndexToLocFormat = r.ReadBEInt16();
  h->FGlyphDataFormat = r.ReadBEInt16();
  FHeadTable = std::move(h);
}

void TvnTTFHandler::ReadHhea(uint32_t AOffset) {
  TvnBinaryReader& r = *FBinaryReader;
  r.SetPosition(AOffset);
  auto h = std::make_unique<TvnTrueTypeHheaTable>();
  h->FVersion = Fixed(r.ReadBEUInt32());
  // The pointers follow the file's field order and are filled in sequence; reordering them would
  // misassign fields.
  int16_t* fields[] = {&h->FAscender,           &h->FDescender,         &h->FLineGap,       &h->FAdvanceWidthMax,
                       &h->FMinLeftSideBearing, &h->FMinRightSideBearing, &h->FXMaxExtent,  &h->FCaretSlopeRise,
                       &h->FCaretSlopeRun,      &h->FReserved1,         &h->FReserved2,     &h->FReserved3,
                       &h->FReserved4,          &h->FReserved5,         &h->FMetricDataFormat};
  for (int16_t* f : fields) *f = r.ReadBEInt16();
  h->FNumberOfHMetrics = r.ReadBEUInt16();
  FHheaTable = std::move(h);
}

void TvnTTFHandler::ReadMaxp(uint32_t AOffset) {
  TvnBinaryReader& r = *FBinaryReader;
  r.SetPosition(AOffset);
  auto m = std::make_unique<TvnTrueTypeMaxpTable>();
  m->FVersion = Fixed(r.ReadBEUInt32());
  m->FNumOfGlyphs = r.ReadBEUInt16();
  // The same sequential fill as hhea, in file order.
  uint16_t* fields[] = {&m->FMaxPoints,          &m->FMaxContours,          &m->FMaxCompositePoints,
                        &m->FMaxCompositeContours, &m->FMaxZones,           &m->FMaxTwilightPoints,
                        &m->FMaxStorage,         &m->FMaxFunctionDefs,      &m->FMaxInstructionDefs,
                        &m->FMaxStackElements,   &m->FMaxSizeOfInstructions, &m->FMaxComponentElements,
                        &m->FMaxComponentDepth};
  // Version 0.5 tables (CFF fonts) stop after the glyph count.
  try {
    // Fields the table does not reach stay 0; those read before the failure are kept.
    for (uint16_t* f : fields) *f = r.ReadBEUInt16();
  } catch (const EReadError&) {
  }
  FMaxpTable = std::move(m);
}

void TvnTTFHandler::ReadHmtx(uint32_t AOffset, uint32_t ALength) {
  // The full-metric count comes from hhea, so without hhea no hmtx is stored.
  if (!FHheaTable) return;
  TvnBinaryReader& r = *FBinaryReader;
  r.SetPosition(AOffset);
  auto h = std::make_unique<TvnTrueTypeHmtxTable>();
  // numberOfHMetrics 500 in a 1200-byte table gives 300 full metrics.
  uint32_t n = std::min<uint32_t>(FHheaTable->FNumberOfHMetrics, ALength / 4);
  h->FHMetrics.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    TvnTrueTypeHmtxLongHorMetric m;
    m.FAdvanceWidth = r.ReadBEUInt16();
    m.FLeftSideBearing = r.ReadBEInt16();
    h->FHMetrics.push_back(m);
  }
  // The left side bearings of the glyphs after the last full metric fill
  // the rest of the table; a table cut short keeps those read.
  const uint32_t rest = std::min<uint32_t>((ALength - std::min(ALength, n * 4)) / 2, 65536);
  h->FLeftSideBearing.reserve(rest);
  try {
    for (uint32_t i = 0; i < rest; ++i) h->FLeftSideBearing.push_back(r.ReadBEInt16());
  } catch (const EReadError&) {
  }
  FHmtxTable = std::move(h);
}

// Looks in the full metrics first, then in the trailing bearings: with 3 full metrics and 5
// trailing bearings, glyph 5 takes the bearing at index 2.
bool TvnTTFHandler::LeftSideBearing(uint32_t AGlyphId, int32_t& ALsb) const {
  if (!FHmtxTable) return false;
  const auto& full = FHmtxTable->FHMetrics;
  const auto& rest = FHmtxTable->FLeftSideBearing;
  if (AGlyphId < full.size()) {
    ALsb = full[AGlyphId].FLeftSideBearing;
    return true;
  }
  // Reached only when AGlyphId is at least full.size(), so the unsigned subtraction cannot wrap.
  if (full.empty() || AGlyphId - full.size() >= rest.size()) return false;
  ALsb = rest[AGlyphId - full.size()];
  return true;
}

void TvnTTFHandler::ReadLoca(uint32_t AOffset, uint32_t ALength) {
  // head decides between short and long entries, so without head no loca is stored.
  if (!FHeadTable) return;
  TvnBinaryReader& r = *FBinaryReader;
  r.SetPosition(AOffset);
  auto l = std::make_unique<TvnTrueTypeLocaTable>();
  bool longFormat = FHeadTable->FIndexToLocFormat != 0;
  // One entry per whole 2 or 4 bytes of the table.
  uint32_t n = longFormat ? ALength / 4 : ALength / 2;
  l->FOffsets.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    // Short entries hold half the offset: 0x0100 gives byte 512.
    int64_t v = longFormat ? static_cast<int64_t>(r.ReadBEUInt32()) : int64_t(r.ReadBEUInt16()) * 2;
    // Clamped so the value fits int32 and stays apart from the -1 marker.
    if (v > INT32_MAX) v = INT32_MAX;
    l->FOffsets.push_back(static_cast<int32_t>(v));
  }
  // FLocaRaw keeps the unmarked offsets, which DecodeGlyph needs for each glyph's byte range.
  FLocaRaw = l->FOffsets;
  // A glyph whose offset equals the next one is empty.
  for (size_t i = 1; i < l->FOffsets.size(); ++i)
    if (FLocaRaw[i] == FLocaRaw[i - 1]) l->FOffsets[i - 1] = -1;
  FLocaTable = std::move(l);
}

void TvnTTFHandler::ReadName(uint32_t AOffset, uint32_t ALength) {
  TvnBinaryReader& r = *FBinaryReader;
  r.SetPosition(AOffset);
  auto t = std::make_unique<TvnTrueTypeNameTable>();
  t->FFormat = r.ReadBEUInt16();
  t->FNumOfNameRecords = r.ReadBEUInt16();
  t->FOffset = r.ReadBEUInt16();
  std::map<uint16_t, std::string> macCopies;
  bool seenMac = false;
  for (uint32_t i = 0; i < t->FNumOfNameRecords; ++i) {
    // Records are 12 bytes each after the 6-byte header; the reader is re-seeked because reading a
    // string moves it.
    r.SetPosition(int64_t(AOffset) + 6 + 12 * int64_t(i));
    TvnTrueTypeNameRecord rec;
    rec.FPlatformID = r.ReadBEUInt16();
    rec.FSpecificEncodingID = r.ReadBEUInt16();
    rec.FLanguageID = r.ReadBEUInt16();
    rec.FNameID = r.ReadBEUInt16();
    rec.FLength = r.ReadBEUInt16();
    rec.FOffset = r.ReadBEUInt16();
    // Platforms 0, 1 and 3 must map to an encoding, or the exception ends table reading; other
    // platforms keep the default encoding.
    if (rec.FPlatformID <= 1 || rec.FPlatformID == 3) {
      if (!SfntEncodingFor(rec.FPlatformID, rec.FSpecificEncodingID, rec.FEncoding))
        throw EFontFormatError("Unknown name encoding " + std::to_string(rec.FPlatformID) + "/" +
                               std::to_string(rec.FSpecificEncodingID));
    }
    // String address: table start + storage offset + the record's own offset.
    int64_t at = int64_t(AOffset) + t->FOffset + rec.FOffset;
    // A string reaching past the table is not read, and FData stays empty.
    if (at + rec.FLength <= int64_t(AOffset) + ALength) {
      r.SetPosition(at);
      rec.FData = CleanName(r.ReadBytes(rec.FLength));
    }
    // Name IDs 1, 3 and 4 get the Macintosh-copy treatment below.
    bool familyLike = rec.FNameID == 1 || rec.FNameID == 3 || rec.FNameID == 4;
    if (rec.FPlatformID == 1 && familyLike) {
      std::string copy = rec.FData;
      // Every "#0" pair is removed before trimming: "Foo#0 Bar" becomes "Foo Bar".
      for (size_t p; (p = copy.find("#0")) != std::string::npos;) copy.erase(p, 2);
      macCopies[rec.FNameID] = Trim(copy);
      seenMac = true;
    } else if (seenMac && rec.FLanguageID == 1028 && familyLike) {
      rec.FData = macCopies[rec.FNameID];
    }
    t->FNameRecords.push_back(std::move(rec));
  }
  FNameTable = std::move(t);
}

// Reads the fixed 32-byte header, then per-glyph names for format 2.0, or made-up names for format
// 3.0.
void TvnTTFHandler::ReadPost(uint32_t AOffset, uint32_t ALength) {
  TvnBinaryReader& r = *FBinaryReader;
  r.SetPosition(AOffset);
  auto p = std::make_unique<TvnTrueTypePostTable>();
  uint32_t format = r.ReadBEUInt32();
  p->FFormat = Fixed(format);
  p->FItalicAngle = Fixed(r.ReadBEUInt32());
  p->FUnderlinePosition = r.ReadBEInt16();
  p->FUnderlineThickness = r.ReadBEInt16();
  p->FFixedPitch = r.ReadBEUInt32();
  p->FMinMemType42 = r.ReadBEUInt32();
  p->FMaxMemType42 = r.ReadBEUInt32();
  p->FMinMemType1 = r.ReadBEUInt32();
  p->FMaxMemType1 = r.ReadBEUInt32();
  if (format == 0x00020000) {
    p->FNumOfGlyphs = r.ReadBEUInt16();
    // The index count is limited by the bytes after the 34-byte start: a 234-byte table holds at
    // most 100 indices.
    uint32_t n = std::min<uint32_t>(p->FNumOfGlyphs, ALength > 34 ? (ALength - 34) / 2 : 0);
    p->FGlyphNameIndex.reserve(n);
    uint32_t custom = 0;
    for (uint32_t i = 0; i < n; ++i) {
      uint16_t idx = r.ReadBEUInt16();
      p->FGlyphNameIndex.push_back(idx);
      // Each index of 258 or more counts toward the number of Pascal strings to read, repeats
      // included.
      if (idx >= 258) ++custom;
    }
    // Custom names: a length byte, then the characters; a damaged tail
    // keeps the names read before it.
    std::vector<std::string> names;
    int64_t end = int64_t(AOffset) + ALength;
    try {
      // Reading stops at the table's end even when fewer names were found.
      for (uint32_t i = 0; i < custom && r.GetPosition() < end; ++i) {
        uint8_t len = r.ReadByte();
        Bytes b = r.ReadBytes(len);
        names.emplace_back(b.begin(), b.end());
      }
    } catch (const std::exception&) {
    }
    // Glyphs whose name was not found keep an empty string, which GlyphNameOf replaces with
    // "Glyph" plus the id.
    p->FGlyphNames.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      uint16_t idx = p->FGlyphNameIndex[i];
      if (idx < 258)
        p->FGlyphNames[i] = MacStandardGlyphName(idx);
      else if (idx - 258u < names.size())
        p->FGlyphNames[i] = names[idx - 258u];
    }
  } else if (format == 0x00030000 && FMaxpTable) {
    p->FNumOfGlyphs = FMaxpTable->FNumOfGlyphs;
    p->FGlyphNames.resize(p->FNumOfGlyphs);
    for (uint32_t i = 0; i < p->FNumOfGlyphs; ++i) p->FGlyphNames[i] = "Glyph" + std::to_string(i);
  }
  FPostTable = std::move(p);
}

void TvnTTFHandler::ReadOS2(uint32_t AOffset) {
  TvnBinaryReader& r = *FBinaryReader;
  r.SetPosition(AOffset);
  auto o = std::make_unique<TvnTrueTypeOS2Table>();
  o->FVersion = r.ReadBEUInt16();
  o->FAvgCharWidth = r.ReadBEInt16();
  o->FWeightClass = r.ReadBEUInt16();
  o->FWidthClass = r.ReadBEUInt16();
  int16_t* a[] = {&o->FType,           &o->FSubscriptXSize,     &o->FSubscriptYSize,     &o->FSubscriptXOffset,
                  &o->FSubscriptYOffset, &o->FSuperscriptXSize, &o->FSuperscriptYSize,   &o->FSuperscriptXOffset,
                  &o->FSuperscriptYOffset, &o->FStrikeoutSize,  &o->FStrikeoutPosition, &o->FFamilyClass};
  for (int16_t* f : a) *f = r.ReadBEInt16();
  for (uint8_t& b : o->FPanose) b = static_cast<uint8_t>(r.ReadShortInt());
  o->FUnicodeRange1 = r.ReadBEUInt32();
  o->FUnicodeRange2 = r.ReadBEUInt32();
  o->FUnicodeRange3 = r.ReadBEUInt32();
  o->FUnicodeRange4 = r.ReadBEUInt32();
  // The four vendor tag bytes, as characters.
  for (int i = 0; i < 4; ++i) o->FVendID.push_back(static_cast<char>(r.ReadShortInt()));
  o->FSelection = r.ReadBEUInt16();
  o->FFirstCharIndex = r.ReadBEUInt16();
  o->FLastCharIndex = r.ReadBEUInt16();
  o->FTypoAscender = r.ReadBEInt16();
  o->FTypoDescender = r.ReadBEInt16();
  o->FTypoLineGap = r.ReadBEInt16();
  o->FWinAscent = r.ReadBEUInt16();
  o->FWinDescent = r.ReadBEUInt16();
  // Version 0 tables end here.
  try {
    // When these reads fail, the code page ranges stay 0.
    o->FCodePageRange1 = r.ReadBEUInt32();
    o->FCodePageRange2 = r.ReadBEUInt32();
  } catch (const EReadError&) {
  }
  FOs2Table = std::move(o);
}

void TvnTTFHandler::ReadVhea(uint32_t AOffset) {
  TvnBinaryReader& r = *FBinaryReader;
  r.SetPosition(AOffset);
  auto v = std::make_unique<TvnTrueTypeVheaTable>();
  v->FVersion = Fixed(r.ReadBEUInt32());
  int16_t* f[] = {&v->FAscent,        &v->FDescent,        &v->FLineGap,        &v->FAdvanceHeightMax,
                  &v->FMinTopSideBearing, &v->FMinBottomSideBearing, &v->FYMaxExtent, &v->FCaretSlopeRise,
                  &v->FCaretSlopeRun, &v->FCaretOffset,    &v->FReserved1,      &v->FReserved2,
                  &v->FReserved3,     &v->FReserved4,      &v->FMetricDataFormat};
  // Fills the fields in file order, as for hhea.
  for (int16_t* p : f) *p = r.ReadBEInt16();
  v->FNumOfLongVerMetrics = r.ReadBEUInt16();
  FVheaTable = std::move(v);
}

void TvnTTFHandler::ReadVmtx(uint32_t AOffset, uint32_t ALength) {
  // The long-metric count comes from vhea, so without vhea no vmtx is stored.
  if (!FVheaTable) return;
  TvnBinaryReader& r = *FBinaryReader;
  r.SetPosition(AOffset);
  auto v = std::make_unique<TvnTrueTypeVmtxTable>();
  uint32_t n = std::min<uint32_t>(FVheaTable->FNumOfLongVerMetrics, ALength / 4);
  for (uint32_t i = 0; i < n; ++i) {
    TvnTrueTypeVmtxLongVerMetric m;
    m.FAdvanceHeight = r.ReadBEUInt16();
    m.FTopSideBearing = r.ReadBEInt16();
    v->FVMetrics.push_back(m);
  }
  uint32_t glyphs = GetNumGlyphsOfFont();
  int64_t end = int64_t(AOffset) + ALength;
  // Top bearings for the remaining glyphs, taken only while two bytes remain in the table.
  for (uint32_t i = n; i < glyphs && r.GetPosition() + 2 <= end; ++i) v->FTopSideBearing.push_back(r.ReadBEInt16());
  FVmtxTable = std::move(v);
}

// Stores the smaller tables, interpreting only what the branches below read.
void TvnTTFHandler::ReadMisc(const std::string& t, uint32_t AOffset, uint32_t ALength) {
  TvnBinaryReader& r = *FBinaryReader;
  r.SetPosition(AOffset);
  if (t == "cvt ") {
    auto c = std::make_unique<TvnTrueTypeCvtTable>();
    // One signed value per whole 2 bytes.
    for (uint32_t i = 0; i < ALength / 2; ++i) c->FControlValues.push_back(r.ReadBEInt16());
    FCvtTable = std::move(c);
  } else if (t == "fpgm") {
    auto c = std::make_unique<TvnTrueTypeFpgmTable>();
    // Clamped to the int32 count that ReadBytes takes.
    c->FInstructions = r.ReadBytes(static_cast<int32_t>(std::min<uint32_t>(ALength, INT32_MAX)));
    FFpgmTable = std::move(c);
  } else if (t == "prep") {
    auto c = std::make_unique<TvnTrueTypePrepTable>();
    c->FInstructions = r.ReadBytes(static_cast<int32_t>(std::min<uint32_t>(ALength, INT32_MAX)));
    FPrepTable = std::move(c);
  } else if (t == "gasp") {
    auto g = std::make_unique<TvnTrueTypeGaspTable>();
    g->FVersion = r.ReadBEUInt16();
    g->FNumRanges = r.ReadBEUInt16();
    // Record i ends at byte 4 + 4(i + 1), so a 12-byte table yields at most 2 records.
    for (uint32_t i = 0; i < g->FNumRanges && 4 + 4 * (i + 1) <= ALength; ++i) {
      TvnTrueTypeGaspRangeRecord rec;
      rec.FRangeMaxPPEM = r.ReadBEUInt16();
      rec.FRangeGaspBehavior = r.ReadBEUInt16();
      g->FGaspRange.push_back(rec);
    }
    FGaspTable = std::move(g);
  } else if (t == "hdmx") {
    auto h = std::make_unique<TvnTrueTypeHdmxTable>();
    h->FVersion = r.ReadBEUInt16();
    h->FNumOfDeviceRecords = r.ReadBEInt16();
    h->FSizeOfDeviceRecord = r.ReadBEInt32();
    // Each record holds one byte per glyph, so without maxp no records are read.
    if (FMaxpTable) {
      uint32_t glyphs = FMaxpTable->FNumOfGlyphs;
      int64_t end = int64_t(AOffset) + ALength;
      // A record is 2 + glyphs bytes; reading stops when the next one would not fit.
      for (int i = 0; i < h->FNumOfDeviceRecords && r.GetPosition() + 2 + glyphs <= end; ++i) {
        TvnTrueTypeDeviceRecord d;
        d.FPixelSize = r.ReadByte();
        d.FMaximumWidth = r.ReadByte();
        d.Fwidths = r.ReadBytes(static_cast<int32_t>(glyphs));
        h->FDeviceRecords.push_back(std::move(d));
      }
    }
    FHdmxTable = std::move(h);
  } else if (t == "kern") {
    auto k = std::make_unique<TvnTrueTypeKernTable>();
    k->FVersion = r.ReadBEUInt16();
    k->FNumOfSubTables = r.ReadBEUInt16();
    int64_t end = int64_t(AOffset) + ALength;
    // A subtable needs its 6-byte header inside the table.
    for (uint32_t i = 0; i < k->FNumOfSubTables && r.GetPosition() + 6 <= end; ++i) {
      int64_t start = r.GetPosition();
      TvnTrueTypeKernSubTable s;
      s.Version = r.ReadBEUInt16();
      s.Length = r.ReadBEUInt16();
      s.SetCoverage(r.ReadBEUInt16());
      // The format 0 header needs 8 more bytes; its kerning pairs are not read here, so
      // KernPairValues stays empty.
      if (s.Format == 0 && r.GetPosition() + 8 <= end) {
        s.SubTableFormat0 = std::make_unique<TvnTrueTypeKernSubTableFormat0>();
        s.SubTableFormat0->FNumOfKerningPairs = r.ReadBEUInt16();
        s.SubTableFormat0->FSearchRange = r.ReadBEUInt16();
        s.SubTableFormat0->FEntrySelector = r.ReadBEUInt16();
        s.SubTableFormat0->FRangeShift = r.ReadBEUInt16();
      } else if (s.Format == 2) {
        s.SubTableFormat2 = std::make_unique<TvnTrueTypeKernSubTableFormat2>();
      }
      k->KernSubTables.push_back(std::move(s));
      // A length under 6 would not move past the header, so reading stops there.
      if (k->KernSubTables.back().Length < 6) break;
      // The next subtable starts at this one's start plus its declared length.
      r.SetPosition(start + k->KernSubTables.back().Length);
    }
    FKernTable = std::move(k);
  } else if (t == "LTSH") {
    auto l = std::make_unique<TvnTrueTypeLtshTable>();
    l->FVersion = r.ReadBEUInt16();
    l->FNumOfGlyphs = r.ReadBEUInt16();
    // Bounded by both the glyph count and the bytes after the 4-byte header.
    l->FYPels = r.ReadBytes(std::min<int32_t>(l->FNumOfGlyphs, ALength > 4 ? int32_t(ALength - 4) : 0));
    FLtshTable = std::move(l);
  } else if (t == "PCLT") {
    auto p = std::make_unique<TvnTrueTypePcltTable>();
    p->FVersion = Fixed(r.ReadBEUInt32());
    p->FFontNumber = r.ReadBEUInt32();
    uint16_t* f[] = {&p->FPitch, &p->FXHeight, &p->FStyle, &p->FTypeFamily, &p->FCapHeight, &p->FSymbolSet};
    for (uint16_t* x : f) *x = r.ReadBEUInt16();
    FPcltTable = std::move(p);
  }
}

// Reads the encoding records, then each subtable, into code and glyph maps.
void TvnTTFHandler::ReadCmap(uint32_t AOffset, uint32_t ALength) {
  TvnBinaryReader& r = *FBinaryReader;
  r.SetPosition(AOffset);
  auto c = std::make_unique<TvnTrueTypeCmapTable>();
  c->FVersion = r.ReadBEUInt16();
  c->FNumOfEncodingTables = r.ReadBEUInt16();
  for (uint32_t i = 0; i < c->FNumOfEncodingTables; ++i) {
    auto e = std::make_unique<TvnTrueTypeCmapEncodingTable>();
    e->FPlatformID = r.ReadBEUInt16();
    e->FEncodingID = r.ReadBEUInt16();
    e->FOffset = r.ReadBEUInt32();
    // For platform 0 an unmapped encoding ID is ignored and the default stays; for platforms 1 and
    // 3 it is an error.
    if (e->FPlatformID == 0) {
      SfntEncodingFor(0, e->FEncodingID, e->FEncoding);
    } else if (e->FPlatformID == 1 || e->FPlatformID == 3) {
      if (!SfntEncodingFor(e->FPlatformID, e->FEncodingID, e->FEncoding))
        throw EFontFormatError("Unknown cmap encoding " + std::to_string(e->FPlatformID) + "/" +
                               std::to_string(e->FEncodingID));
    } else {
      // Any other platform ends the record list, so records after it are dropped.
      break;
    }
    c->FEncodingTables.push_back(std::move(e));
  }
  // The end of the cmap table as a stream position.
  uint32_t limit = AOffset + ALength;
  for (auto& e : c->FEncodingTables) {
    // A subtable that starts outside the table is skipped.
    if (e->FOffset >= ALength) continue;
    try {
      ReadCmapSubtable(*e, AOffset + e->FOffset, limit);
    } catch (const std::exception&) {
      // A damaged subtable keeps what it mapped so far.
    }
  }
  FCmapTable = std::move(c);
}

// Fills the raw subtable struct plus both maps of one encoding record; the maps need the glyph
// count, so formats 2, 4 and 6 build no maps and keep no struct when that count is 0.
void TvnTTFHandler::ReadCmapSubtable(TvnTrueTypeCmapEncodingTable& e, uint32_t AStart, uint32_t ALimit) {
  TvnBinaryReader& r = *FBinaryReader;
  r.SetPosition(AStart);
  e.FFormat = r.ReadBEUInt16();
  uint32_t numGlyphs = GetNumGlyphsOfFont();
  auto& fwd = e.FCharacterCodeToGlyphId;
  auto& rev = e.FGlyphIdToCharacterCode;
  switch (e.FFormat) {
    case 0: {
      auto f = std::make_unique<TvnTrueTypeCmapFormat0>();
      f->FFormat = 0;
      f->FLength = r.ReadBEUInt16();
      f->FVersion = r.ReadBEUInt16();
      // Format 0 ids are single bytes, so 256 reverse slots cover them.
      rev.assign(256, 0);
      for (int c = 0; c < 256; ++c) {
        f->FGlyphIdArray[c] = static_cast<uint8_t>(r.ReadShortInt());
        fwd[c] = f->FGlyphIdArray[c];
        // A later code overwrites the reverse entry: when codes 65 and 97 both map to glyph 3,
        // glyph 3 answers 97.
        rev[f->FGlyphIdArray[c]] = c;
      }
      e.FFormat0 = std::move(f);
      break;
    }
    case 2: {
      auto f = std::make_unique<TvnTrueTypeCmapFormat2>();
      f->FFormat = 2;
      f->FLength = r.ReadBEUInt16();
      f->FVersion = r.ReadBEUInt16();
      uint16_t maxKey = 0;
      for (uint16_t& k : f->FSubHeaderKeys) {
        k = r.ReadBEUInt16();
        // Keys 0, 8 and 16 give a largest index of 2, so 3 subheaders are read.
        maxKey = std::max<uint16_t>(maxKey, k / 8);
      }
      // Remembered because each idRangeOffset is counted from its own field's position.
      int64_t subStart = r.GetPosition();
      for (uint32_t i = 0; i <= maxKey; ++i) {
        TvnTrueTypeCmapFormat2SubHeader s;
        s.FFirstCode = r.ReadBEUInt16();
        s.FEntryCount = r.ReadBEUInt16();
        s.FIdDelta = r.ReadBEInt16();
        s.FIdRangeOffset = r.ReadBEUInt16();
        f->FSubHeaders.push_back(s);
      }
      int64_t arrStart = r.GetPosition();
      // The glyph index array runs to the subtable's length or the cmap's end, whichever comes
      // first.
      int64_t end = std::min<int64_t>(int64_t(AStart) + f->FLength, ALimit);
      while (r.GetPosition() + 2 <= end) f->FGlyphIndexArray.push_back(r.ReadBEUInt16());
      // The break skips storing FFormat2 as well as the maps.
      if (numGlyphs == 0) break;
      rev.assign(numGlyphs, 0);
      auto glyphAt = [&](uint32_t sh, uint32_t index) -> uint32_t {
        const auto& s = f->FSubHeaders[sh];
        // idRangeOffset counts from the field itself (6 bytes into its subheader).
        int64_t addr = subStart + 8 * int64_t(sh) + 6 + s.FIdRangeOffset + 2 * int64_t(index);
        int64_t idx = (addr - arrStart) / 2;
        if (addr < arrStart || idx >= int64_t(f->FGlyphIndexArray.size())) return 0;
        uint32_t g = f->FGlyphIndexArray[static_cast<size_t>(idx)];
        // A nonzero id moves by the delta modulo 65536: 5 with delta -2 gives 3; 0 stays missing.
        if (g != 0) g = (g + static_cast<uint16_t>(s.FIdDelta)) & 0xFFFF;
        return g;
      };
      for (uint32_t hi = 0; hi < 256; ++hi) {
        uint32_t k = f->FSubHeaderKeys[hi] / 8;
        const auto& s = f->FSubHeaders[k];
        // Subheader 0 marks a single-byte code, which is hi itself and must lie in that
        // subheader's range.
        if (k == 0) {
          if (hi < s.FFirstCode || hi >= uint32_t(s.FFirstCode) + s.FEntryCount) continue;
          uint32_t g = glyphAt(0, hi - s.FFirstCode);
          if (g == 0) continue;
          fwd[hi] = g;
          if (g < numGlyphs) rev[g] = hi;
        } else {
          // Other subheaders give two-byte codes hi·256 + low, with low limited to 0 through 255.
          for (uint32_t i = 0; i < s.FEntryCount && s.FFirstCode + i < 256; ++i) {
            uint32_t g = glyphAt(k, i);
            if (g == 0) continue;
            // hi 0x81, first code 0x40 and i 2 give code 0x8142.
            uint32_t code = hi * 256 + s.FFirstCode + i;
            fwd[code] = g;
            if (g < numGlyphs) rev[g] = code;
          }
        }
      }
      e.FFormat2 = std::move(f);
      break;
    }
    case 4: {
      auto f = std::make_unique<TvnTrueTypeCmapFormat4>();
      f->FFormat = 4;
      f->FLength = r.ReadBEUInt16();
      f->FVersion = r.ReadBEUInt16();
      // The file stores segCount × 2.
      f->FSegCount = r.ReadBEUInt16() / 2;
      f->FSearchRange = r.ReadBEUInt16();
      f->FEntrySelector = r.ReadBEUInt16();
      f->FRangeShift = r.ReadBEUInt16();
      uint32_t seg = f->FSegCount;
      auto readArr = [&](std::vector<uint16_t>& AArr) {
        AArr.resize(seg);
        for (auto& v : AArr) v = r.ReadBEUInt16();
      };
      readArr(f->FEndCount);
      // A reserved word lies between the end codes and the start codes.
      f->FReservePad = r.ReadBEUInt16();
      readArr(f->FStartCount);
      readArr(f->FIdDelta);
      readArr(f->FIdRangeOffset);
      // The 7 header words, the pad word and 4 arrays of seg words come first: length 56 with 3
      // segments leaves 28 - 12 - 8 = 8 glyph ids.
      int64_t arrLen = int64_t(f->FLength) / 2 - 4 * int64_t(seg) - 8;
      // The length field is 16 bits; large tables overflow it, so the
      // array may run to the end of the cmap table.
      int64_t avail = (int64_t(ALimit) - r.GetPosition()) / 2;
      arrLen = std::max<int64_t>(arrLen, 0);
      // The declared size is used only when it is smaller and the length is below 0xFFF0;
      // otherwise the array runs to the cmap's end.
      if (arrLen < avail && f->FLength < 0xFFF0) avail = arrLen;
      for (int64_t i = 0; i < avail; ++i) f->FGlyphIdArray.push_back(r.ReadBEUInt16());
      if (numGlyphs == 0) break;
      rev.assign(numGlyphs, 0);
      // Overlapping segments would revisit codes; no valid table covers
      // more than every code once, so stop after twice that.
      int64_t budget = 2 * 65536;
      for (uint32_t i = 0; i < seg; ++i) {
        uint32_t start = f->FStartCount[i], end = f->FEndCount[i];
        // The terminating segment at 0xFFFF and reversed ranges are skipped.
        if (start == 0xFFFF || end == 0xFFFF || end < start) continue;
        budget -= end - start + 1;
        if (budget < 0) throw EFontFormatError("cmap format 4 segments overlap");
        uint16_t delta = f->FIdDelta[i];
        uint16_t ro = f->FIdRangeOffset[i];
        for (uint32_t c = start; c <= end; ++c) {
          if (ro == 0) {
            // With idRangeOffset 0 the glyph is the code plus delta modulo 65536: delta 0xFFE3 and
            // code 0x41 give 36.
            uint32_t g = (delta + c) & 0xFFFF;
            if (g < numGlyphs) {
              rev[g] = c;
              // emplace keeps a code's mapping from an earlier segment, while the reverse entry
              // takes the latest code.
              fwd.emplace(c, g);
            }
          } else {
            // The offset counts words from idRangeOffset[i], and the glyph array follows that
            // array: seg 4, i 1, ro 6 and c = start give index 3 + 0 + 1 - 4 = 0.
            int64_t idx = ro / 2 + int64_t(c - start) + int64_t(i) - int64_t(seg);
            if (idx < 0 || idx >= int64_t(f->FGlyphIdArray.size())) continue;
            uint32_t g = f->FGlyphIdArray[static_cast<size_t>(idx)];
            // A zero entry means no glyph, and no delta is added.
            if (g == 0) continue;
            g = (g + delta) & 0xFFFF;
            if (g < numGlyphs) {
              // Here the first code found for a glyph keeps the reverse entry, while the forward
              // map takes the latest glyph for a code.
              if (rev[g] == 0) rev[g] = c;
              fwd[c] = g;
            }
          }
        }
      }
      e.FFormat4 = std::move(f);
      break;
    }
    case 6: {
      auto f = std::make_unique<TvnTrueTypeCmapFormat6>();
      f->FFormat = 6;
      f->FLength = r.ReadBEUInt16();
      f->FVersion = r.ReadBEUInt16();
      f->FFirstCode = r.ReadBEUInt16();
      f->FEntryCount = r.ReadBEUInt16();
      // Format 6 maps FEntryCount consecutive codes from FFirstCode.
      for (uint32_t i = 0; i < f->FEntryCount; ++i) f->FGlyphIdArray.push_back(r.ReadBEUInt16());
      if (numGlyphs == 0) break;
      rev.assign(numGlyphs, 0);
      for (uint32_t i = 0; i < f->FEntryCount; ++i) {
        uint32_t g = f->FGlyphIdArray[i];
        uint32_t code = f->FFirstCode + i;
        // Forward entries include glyph 0 and ids beyond the glyph count; only the reverse map is
        // bounded.
        fwd[code] = g;
        if (g < numGlyphs) rev[g] = code;
      }
      e.FFormat6 = std::move(f);
      break;
    }
    default:
      break;
  }
}

void TvnTTFHandler::ReadGlyf(uint32_t AOffset, uint32_t ALength) {
  // Without maxp the glyf table's place is not recorded, so no outlines or glyph names follow.
  if (!FMaxpTable) return;
  // Only the table's place: glyph names are made when first asked for, so
  // a program opened to draw a few letters does not name all of its glyphs.
  FGlyfTableOffset = AOffset;
  FGlyfTableLength = ALength;
}

// The post table's name when it has a non-empty one, otherwise "Glyph" plus the id: glyph 17 gives
// "Glyph17".
std::string TvnTTFHandler::GlyphNameOf(uint32_t AGlyphId) const {
  if (FPostTable && AGlyphId < FPostTable->FGlyphNames.size() && !FPostTable->FGlyphNames[AGlyphId].empty())
    return FPostTable->FGlyphNames[AGlyphId];
  return "Glyph" + std::to_string(AGlyphId);
}

void TvnTTFHandler::ReadGlyphNames() {
  // Runs only once, even if the tables it needs were missing on the first call.
  if (FGlyphNamesRead) return;
  FGlyphNamesRead = true;
  if (!FMaxpTable || FGlyfTableOffset < 0) return;
  for (uint32_t id = 0; id < FMaxpTable->FNumOfGlyphs; ++id)
    FGlyfIdNameDictionary.emplace_hint(FGlyfIdNameDictionary.end(), int32_t(id), GlyphNameOf(id));
}

void TvnTTFHandler::ReadGlyphIds() {
  // Built once; emplace keeps the first id for a name, so the lowest id wins.
  if (FGlyphIdsRead) return;
  FGlyphIdsRead = true;
  if (!FMaxpTable || FGlyfTableOffset < 0 || !FPostTable) return;
  // Keys are views of the post table's names, which stay as they are for
  // the handler's life.
  const std::vector<std::string>& names = FPostTable->FGlyphNames;
  const size_t n = std::min<size_t>(FMaxpTable->FNumOfGlyphs, names.size());
  FGlyphIdByName.reserve(n);
  // The lowest id answers a name several glyphs share.
  for (uint32_t id = 0; id < n; ++id)
    if (!names[id].empty()) FGlyphIdByName.emplace(std::string_view(names[id]), id);
}

const TvnGlyphIdNameDict& TvnTTFHandler::GetGlyphIdNameDict() {
  ReadGlyphNames();
  return FGlyfIdNameDictionary;
}

// Reads the 10-byte glyph header (contour count and bounding box) of one glyph without decoding
// its outline.
TvnTrueTypeGlyfInfo TvnTTFHandler::GetGlyfInfo(uint32_t AGlyphId) {
  TvnTrueTypeGlyfInfo info;
  info.FID = int32_t(AGlyphId);
  // An id beyond loca keeps offset 0.
  if (FLocaTable && AGlyphId < FLocaTable->FOffsets.size()) info.FOffset = FLocaTable->FOffsets[AGlyphId];
  info.FName = GlyphNameOf(AGlyphId);
  // The header of an empty glyph means nothing: leave it at 0.
  if (FGlyfTableOffset < 0 || info.FOffset < 0 || int64_t(info.FOffset) + 10 > FGlyfTableLength) return info;
  try {
    TvnBinaryReader& r = *FBinaryReader;
    r.SetPosition(FGlyfTableOffset + info.FOffset);
    info.FNumberOfContour = r.ReadBEInt16();
    info.FXMin = r.ReadBEInt16();
    info.FYMin = r.ReadBEInt16();
    info.FXMax = r.ReadBEInt16();
    info.FYMax = r.ReadBEInt16();
    // A negative contour count marks a composite glyph.
    info.FIsComposite = info.FNumberOfContour < 0;
  } catch (const EReadError&) {
  }
  return info;
}

const std::vector<TvnFontEncoding>& TvnTTFHandler::GetSupportedEncodings() {
  // Rebuilt on each call, one entry per encoding record, so encodings can repeat; the returned
  // reference reflects only the latest call.
  FEncodingList.clear();
  if (FCmapTable)
    for (const auto& e : FCmapTable->FEncodingTables) FEncodingList.push_back(e->FEncoding);
  return FEncodingList;
}

uint32_t TvnTTFHandler::GetGlyphID(uint32_t ACode, TvnFontEncoding AEncoding) {
  if (AEncoding == fe_None) {
    const auto& list = GetSupportedEncodings();
    if (list.empty()) return 0;
    // fe_None falls back to the first encoding record's encoding.
    AEncoding = list.front();
  }
  if (!FCmapTable) return 0;
  uint32_t answer = 0;
  // Every record with the encoding is searched, and a later match replaces an earlier one.
  for (const auto& e : FCmapTable->FEncodingTables) {
    if (e->FEncoding != AEncoding) continue;
    auto it = e->FCharacterCodeToGlyphId.find(ACode);
    if (it == e->FCharacterCodeToGlyphId.end() && AEncoding == fe_Microsoft_Symbol && ACode <= 255) {
      // Symbol fonts map single bytes into the 0xF000 page: code 0x41 is tried again as 0xF041.
      ACode += 0xF000;
      it = e->FCharacterCodeToGlyphId.find(ACode);
    }
    if (it != e->FCharacterCodeToGlyphId.end()) answer = it->second;
  }
  return answer;
}

uint32_t TvnTTFHandler::GetGlyphID(const std::string& AName) {
  // 0 means not found, which callers treat the same as glyph 0.
  if (!FMaxpTable || FGlyfTableOffset < 0) return 0;
  ReadGlyphIds();
  uint32_t best = UINT32_MAX;
  if (const auto it = FGlyphIdByName.find(std::string_view(AName)); it != FGlyphIdByName.end()) best = it->second;
  // A glyph the post table leaves unnamed is called "Glyph" and its id.
  constexpr std::string_view kPrefix = "Glyph";
  // Accepts "Glyph" followed by one to five characters without a leading zero, except "Glyph0":
  // "Glyph012" is rejected, "Glyph7" accepted.
  if (AName.size() > kPrefix.size() && AName.size() <= kPrefix.size() + 5 &&
      AName.compare(0, kPrefix.size(), kPrefix) == 0 && (AName[kPrefix.size()] != '0' || AName.size() == 6)) {
    uint32_t id = 0;
    bool digits = true;
    for (size_t i = kPrefix.size(); i < AName.size() && digits; ++i) {
      digits = AName[i] >= '0' && AName[i] <= '9';
      // A non-digit ends the loop with digits false, so the partial id is discarded.
      id = id * 10 + uint32_t(AName[i] - '0');
    }
    const size_t named = FPostTable ? FPostTable->FGlyphNames.size() : 0;
    // The made-up name counts only for a glyph without a post name, and the lower of the two ids
    // wins.
    if (digits && id < FMaxpTable->FNumOfGlyphs && (id >= named || FPostTable->FGlyphNames[id].empty()))
      best = std::min(best, id);
  }
  // A name that resolves to glyph 0 also returns 0.
  return best == UINT32_MAX ? 0 : best;
}

int32_t TvnTTFHandler::GetAdvanceWidth(uint32_t AGlyphId) const {
  if (!FHmtxTable || FHmtxTable->FHMetrics.empty()) return 0;
  const auto& m = FHmtxTable->FHMetrics;
  // Glyphs past the last full metric take its advance: with 3 metrics, glyph 10 uses the third.
  return m[std::min<size_t>(AGlyphId, m.size() - 1)].FAdvanceWidth;
}

std::string TvnTTFHandler::NameString(uint16_t ANameId) const {
  if (!FNameTable) return {};
  // The first record from platform 0 or 3 with the ID wins; Macintosh records are not read here.
  for (const auto& rec : FNameTable->FNameRecords)
    if ((rec.FPlatformID == 0 || rec.FPlatformID == 3) && rec.FNameID == ANameId) return rec.FData;
  return {};
}

TvnGlyphDrawingData* TvnTTFHandler::GetOutlineForGlyphName(const std::string& AName, float ASize, int32_t ADpi,
                                                           TvnFontEncoding) {
  uint32_t id = GetGlyphID(AName);
  // Glyph 0 is never drawn by name or by code, since 0 stands for not found.
  return id == 0 ? nullptr : GetShapeForGlyphIndex(id, ASize, ADpi, true);
}

TvnGlyphDrawingData* TvnTTFHandler::GetOutlineForCharCode(uint32_t ACode, float ASize, int32_t ADpi,
                                                          TvnFontEncoding AEncoding) {
  uint32_t id = GetGlyphID(ACode, AEncoding);
  return id == 0 ? nullptr : GetShapeForGlyphIndex(id, ASize, ADpi, true);
}

TvnGlyphDrawingData* TvnTTFHandler::GetOutlineForGlyphID(uint32_t AGlyphId, float ASize, int32_t ADpi,
                                                         TvnFontEncoding) {
  // By id, glyph 0 can be drawn.
  return GetShapeForGlyphIndex(AGlyphId, ASize, ADpi, true);
}

bool TvnTTFHandler::IsCharCodeAvailable(uint32_t ACode, TvnFontEncoding AEncoding) {
  return GetGlyphID(ACode, AEncoding) != 0;
}

TvnGlyphDrawingData* TvnTTFHandler::GetShapeForGlyphIndex(uint32_t AGlyphId, float ASize, int32_t ADpi,
                                                          bool AMayAddShape) {
  // For example "12_9.5", plus "_c" when shapes are not added; ADpi is not part of the key.
  std::string key = SizeKey(AGlyphId, ASize);
  if (!AMayAddShape) key += "_c";
  auto it = FCache.find(key);
  // The cache owns the outline; the caller gets a pointer it does not own.
  if (it != FCache.end()) return it->second.get();
  // Drawing needs head with a nonzero unit count, loca and the glyf table's place.
  if (!FHeadTable || FHeadTable->FUnitsPerEm == 0 || !FLocaTable || FGlyfTableOffset < 0) return nullptr;
  // Font units to pixels: 12 points at 96 dpi over 2048 units per em gives 16 / 2048 = 0.0078125.
  double scale = double(ASize) * ADpi / 72.0 / FHeadTable->FUnitsPerEm;
  std::unique_ptr<TvnGlyphDrawingData> outline;
  try {
    // Cleared first, since an earlier failed decode can leave ids behind.
    FInProgress.clear();
    outline = DecodeGlyph(AGlyphId, scale, AMayAddShape, 0);
  } catch (const std::exception&) {
    // A failed decode returns nullptr and caches nothing, so the glyph is decoded again on the
    // next request.
    outline.reset();
  }
  if (!outline) return nullptr;
  TvnGlyphDrawingData* result = outline.get();
  FCache.emplace(std::move(key), std::move(outline));
  return result;
}

std::unique_ptr<TvnGlyphDrawingData> TvnTTFHandler::DecodeGlyph(uint32_t AGlyphId, double AScale, bool AMayAddShape,
                                                                int ADepth) {
  const auto& offsets = FLocaTable->FOffsets;
  // Ids beyond loca and empty glyphs give no outline.
  if (AGlyphId >= offsets.size() || offsets[AGlyphId] < 0) return nullptr;
  int64_t start = FLocaRaw[AGlyphId];
  // The glyph ends where the next one starts, or at the table's end for the last glyph.
  int64_t end = AGlyphId + 1 < FLocaRaw.size() ? FLocaRaw[AGlyphId + 1] : FGlyfTableLength;
  // An end before the start or past the table is clipped to the table's end.
  if (end < start || end > FGlyfTableLength) end = FGlyfTableLength;
  // Fewer than 10 bytes cannot hold the glyph header.
  if (start >= FGlyfTableLength || end - start < 10) return nullptr;
  TvnBinaryReader& r = *FBinaryReader;
  r.SetPosition(FGlyfTableOffset + start);
  // Copied out so the cursor's bounds checks apply to this glyph's bytes alone.
  Bytes data = r.ReadBytes(static_cast<int32_t>(end - start));
  TGlyphCursor cur(data);
  int16_t numContours = cur.S16();
  int16_t xMin = cur.S16();
  // Skips yMin, xMax and yMax.
  cur.Skip(6);
  // The glyph's origin lies its left side bearing (hmtx) left of its xMin:
  // a glyph whose bearing differs from its xMin moves by the difference.
  // Components of a composite are placed by the composite alone.
  int32_t lsb = 0;
  // Bearing 50 with xMin 30 moves the outline 20 units right.
  const double shiftX = ADepth == 0 && LeftSideBearing(AGlyphId, lsb) ? double(lsb) - xMin : 0.0;
  auto out = std::make_unique<TvnGlyphDrawingData>();
  if (numContours >= 0) {
    // A simple glyph with no contours gives no outline; a composite skips such components.
    if (numContours == 0) return nullptr;
    // FGlyphData points at this call's local bytes and is valid only while the decode below runs.
    FGlyphData = &data;
    FGlyphCursorPos = 10;
    DecodeSimple(numContours, AScale, shiftX, AMayAddShape, *out);
  } else {
    if (ADepth >= kMaxCompositeGlyphDepth) throw EFontFormatError("Composite glyphs nested too deeply");
    // FInProgress holds the ids on the current composite chain, so a component that leads back to
    // one of them throws.
    if (!FInProgress.insert(AGlyphId).second) throw EFontFormatError("Composite glyph refers to itself");
    FGlyphData = &data;
    FGlyphCursorPos = 10;
    DecodeComposite(AGlyphId, AScale, shiftX, ADepth, *out);
    // Removed afterwards, so sibling components may use the same glyph again.
    FInProgress.erase(AGlyphId);
  }
  return out;
}

void TvnTTFHandler::DecodeSimple(int ANumContours, double AScale, double AShiftX, bool AMayAddShape,
                                 TvnGlyphDrawingData& AOut) {
  // Continues after the 10-byte header.
  TGlyphCursor cur(*FGlyphData);
  cur.Skip(FGlyphCursorPos);
  std::vector<uint16_t> endPts(static_cast<size_t>(ANumContours));
  for (int i = 0; i < ANumContours; ++i) {
    endPts[i] = cur.U16();
    // Contour end points must rise strictly, so each contour has at least one point.
    if (i > 0 && endPts[i] <= endPts[i - 1]) throw EFontFormatError("Contour end points out of order");
  }
  // The last end point plus one: ends 3 and 9 give 10 points.
  uint32_t numPoints = uint32_t(endPts.back()) + 1;
  uint16_t instrLen = cur.U16();
  cur.Skip(instrLen);
  std::vector<uint8_t> flags;
  flags.reserve(numPoints);
  while (flags.size() < numPoints) {
    uint8_t f = cur.U8();
    flags.push_back(f);
    // Flag bit 3 repeats the flag; the next byte counts extra copies: 0x09 then 3 gives 4 points
    // with flag 0x09.
    if (f & 8) {
      uint8_t n = cur.U8();
      for (uint32_t k = 0; k < n && flags.size() < numPoints; ++k) flags.push_back(f);
    }
  }
  std::vector<TPoint> pts(numPoints);
  int32_t v = 0;
  for (uint32_t i = 0; i < numPoints; ++i) {
    uint8_t f = flags[i];
    // Bit 1 means a one-byte delta whose sign comes from bit 4 (set is positive); without bit 1,
    // bit 4 repeats the previous x, and otherwise a 16-bit delta follows.
    if (f & 2) {
      int32_t d = cur.U8();
      v += (f & 16) ? d : -d;
    } else if (!(f & 16)) {
      v += cur.S16();
    }
    pts[i].X = v;
  }
  v = 0;
  for (uint32_t i = 0; i < numPoints; ++i) {
    uint8_t f = flags[i];
    // y uses bits 2 and 5 the same way.
    if (f & 4) {
      int32_t d = cur.U8();
      v += (f & 32) ? d : -d;
    } else if (!(f & 32)) {
      v += cur.S16();
    }
    pts[i].Y = v;
  }
  for (auto& p : pts) {
    p.X = (p.X + AShiftX) * AScale;
    // Only x takes the bearing shift; y is negated because device y runs downward.
    p.Y = -(p.Y * AScale);
  }
  auto on = [&](uint32_t i) { return (flags[i] & 1) != 0; };
  uint32_t s = 0;
  for (int c = 0; c < ANumContours; ++c) {
    uint32_t e = endPts[c];
    AOut.Add(otClosePath);
    // A one-point contour draws no segments.
    if (e > s) {
      // Where the contour starts: its first on-curve point, or the point
      // implied between an off-curve first and last point.
      TPoint startPt;
      uint32_t from = s, to = e;
      // Off, on, off starts at the midpoint of the first and last points; off, …, on starts at the
      // last point, and the walk stops before it.
      if (on(s)) {
        startPt = pts[s];
        from = s + 1;
      } else if (on(e)) {
        startPt = pts[e];
        to = e - 1;
      } else {
        startPt = Mid(pts[s], pts[e]);
      }
      TPoint current = startPt;
      bool pending = false;
      TPoint ctrl;
      for (uint32_t j = from; j <= to; ++j) {
        if (on(j)) {
          if (pending)
            EmitQuad(AOut, current, ctrl, pts[j]);
          else
            EmitLine(AOut, current, pts[j]);
          current = pts[j];
          pending = false;
        } else {
          // Two off-curve points in a row imply an on-curve point halfway between them.
          if (pending) {
            TPoint m = Mid(ctrl, pts[j]);
            EmitQuad(AOut, current, ctrl, m);
            current = m;
          }
          ctrl = pts[j];
          pending = true;
        }
      }
      // A pending control point closes the curve back to the start.
      if (pending)
        EmitQuad(AOut, current, ctrl, startPt);
      // The contour is closed unless its last segment was a line ending on the start point.
      if (pending || !(current == startPt)) AOut.Add(otClosePath);
    }
    // Components are decoded with AMayAddShape false; DecodeComposite adds one shape per component
    // instead.
    if (AMayAddShape) AOut.Add(otAddShape);
    s = e + 1;
  }
}

void TvnTTFHandler::DecodeComposite(uint32_t AGlyphId, double AScale, double AShiftX, int ADepth,
                                    TvnGlyphDrawingData& AOut) {
  // The component decode below reuses the glyph buffer members, so keep a
  // private copy of this glyph's bytes.
  Bytes data = *FGlyphData;
  TGlyphCursor cur(data);
  cur.Skip(FGlyphCursorPos);
  uint16_t flags;
  int count = 0;
  do {
    // kMaxGlyphComponents bounds the loop even when the continuation flag keeps being set.
    if (++count > kMaxGlyphComponents) throw EFontFormatError("Too many glyph components");
    flags = cur.U16();
    uint16_t index = cur.U16();
    int32_t arg1, arg2;
    // Bit 0 selects 16-bit arguments; bit 1 makes them signed offsets, otherwise they are read
    // unsigned.
    if (flags & 1) {
      uint16_t a = cur.U16(), b = cur.U16();
      arg1 = (flags & 2) ? int16_t(a) : int32_t(a);
      arg2 = (flags & 2) ? int16_t(b) : int32_t(b);
    } else {
      uint8_t a = cur.U8(), b = cur.U8();
      arg1 = (flags & 2) ? int8_t(a) : int32_t(a);
      arg2 = (flags & 2) ? int8_t(b) : int32_t(b);
    }
    double a = 1, b = 0, c = 0, d = 1;
    // Bit 3 gives one scale, bit 6 separate x and y scales, bit 7 a full 2×2 matrix.
    if (flags & 8) {
      a = d = F2Dot14(cur.S16());
    } else if (flags & 0x40) {
      a = F2Dot14(cur.S16());
      d = F2Dot14(cur.S16());
    } else if (flags & 0x80) {
      a = F2Dot14(cur.S16());
      b = F2Dot14(cur.S16());
      c = F2Dot14(cur.S16());
      d = F2Dot14(cur.S16());
    }
    double dx = 0, dy = 0;
    // Without bit 1 the arguments are point numbers, which this code does not use, so the
    // component is placed without an offset.
    if (flags & 2) {
      dx = arg1;
      dy = arg2;
      // Offsets pass through the component's transform only when the glyph
      // asks for it (SCALED_COMPONENT_OFFSET without UNSCALED_...).
      if ((flags & 0x800) && !(flags & 0x1000)) {
        double x = dx, y = dy;
        dx = a * x + c * y;
        dy = b * x + d * y;
      }
    }
    // Components are decoded below depth 0, so they get no bearing shift of their own.
    std::unique_ptr<TvnGlyphDrawingData> part = DecodeGlyph(index, AScale, false, ADepth + 1);
    // In this do-while, continue still tests the current flags, so a missing or empty component
    // skips only itself.
    if (!part || part->Count() == 0) continue;
    bool nested = false;
    // A component that is itself composite carries transforms and shapes, so it is flattened
    // before it goes under this transform.
    for (size_t i = 0; i < part->Count() && !nested; ++i)
      nested = part->Get(i).Command == otTransform || part->Get(i).Command == otAddShape;
    if (nested) part = FlattenGlyphTransforms(*part);
    // Device space has y downwards, so the off-diagonal terms change sign.
    AOut.Add(otTransform, {a, -b, -c, d, (dx + AShiftX) * AScale, -(dy * AScale)});
    AOut.Add(*part);
    AOut.Add(otAddShape);
  } while (flags & 0x20);
  (void)AGlyphId;
}

// Lists the font's properties as name/text pairs; missing tables report the zero defaults of local
// empty tables.
TvnFontProperties TvnTTFHandler::GetAllProperties() {
  TvnFontProperties p;
  auto num = [](int64_t v) { return std::to_string(v); };
  const TvnTrueTypeHeadTable h0;
  const TvnTrueTypeHheaTable hh0;
  const TvnTrueTypeMaxpTable m0;
  const TvnTrueTypeOS2Table o0;
  const TvnTrueTypePostTable p0;
  const TvnTrueTypeVheaTable v0;
  const auto& h = FHeadTable ? *FHeadTable : h0;
  const auto& hh = FHheaTable ? *FHheaTable : hh0;
  const auto& m = FMaxpTable ? *FMaxpTable : m0;
  const auto& o = FOs2Table ? *FOs2Table : o0;
  const auto& po = FPostTable ? *FPostTable : p0;
  const auto& v = FVheaTable ? *FVheaTable : v0;
  p.emplace_back("FontName", GetFontName());
  p.emplace_back("Descender", num(hh.FDescender));
  p.emplace_back("UnitsPerEm", num(h.FUnitsPerEm));
  p.emplace_back("BBox- XMin, YMin, XMax, YMax",
                 FloatText(h.FXMin) + "," + FloatText(h.FYMin) + "," + FloatText(h.FXMax) + "," + FloatText(h.FYMax));
  std::string encs;
  // The encodings are joined with ", ".
  for (TvnFontEncoding e : GetSupportedEncodings()) encs += (encs.empty() ? "" : ", ") + std::string(FontEncodingName(e));
  p.emplace_back("SupportedEncodings", encs);
  p.emplace_back("TableCount", num(FTableDirectory ? FTableDirectory->FNumTables : 0));
  std::string tags;
  if (FTableDirectory)
    for (const auto& e : FTableDirectory->FTableEntries) tags += e.FTag + "\r\n";
  p.emplace_back("AvailableTables", tags);
  const std::pair<const char*, uint16_t> names[] = {
      {"Copyright Notice", 0}, {"FontFamilyName", 1},  {"FontSubFamilyName", 2},   {"UniqueFontIdentifier", 3},
      {"FullFontName", 4},     {"Version", 5},         {"PostscriptName", 6},      {"Trademark", 7},
      {"Manufacturer", 8},     {"Designer", 9},        {"Description", 10},        {"VendorURL", 11},
      {"DesignerURL", 12},     {"LicenseDescription", 13}, {"LicenseInfoURL", 14}, {"PreferredFamily", 16},
      {"PreferredSubFamily", 17}, {"CompatibleFullName", 18}, {"SampleText", 19}};
  // A name ID with no platform 0 or 3 record gives an empty string.
  for (const auto& [k, id] : names) p.emplace_back(k, NameString(id));
  p.emplace_back("Bbox_xMin", num(h.FXMin));
  p.emplace_back("Bbox_yMin", num(h.FYMin));
  p.emplace_back("Bbox_xMax", num(h.FXMax));
  p.emplace_back("Bbox_yMax", num(h.FYMax));
  const std::pair<const char*, int64_t> rest[] = {
      {"HorizontalAscent", hh.FAscender}, {"HorizontalDescent", hh.FDescender}, {"HorizontalLineGap", hh.FLineGap},
      {"AdvanceWidthMax", hh.FAdvanceWidthMax}, {"MinLeftSideBearing", hh.FMinLeftSideBearing},
      {"MinRightSideBearing", hh.FMinRightSideBearing}, {"XMaxExtent", hh.FXMaxExtent},
      {"HorizontalCaretSlopeRise", hh.FCaretSlopeRise}, {"HorizontalCaretSlopeRun", hh.FCaretSlopeRun},
      {"MaxPoints", m.FMaxPoints}, {"MaxContours", m.FMaxContours}, {"MaxCompositePoints", m.FMaxCompositePoints},
      {"MaxCompositeContours", m.FMaxCompositeContours}, {"MaxZones", m.FMaxZones},
      {"MaxTwilightPoints", m.FMaxTwilightPoints}, {"MaxStorage", m.FMaxStorage},
      {"MaxFunctionDefs", m.FMaxFunctionDefs}, {"MaxInstructionDefs", m.FMaxInstructionDefs},
      {"MaxStackElements", m.FMaxStackElements}, {"MaxSizeOfInstructions", m.FMaxSizeOfInstructions},
      {"MaxComponentElements", m.FMaxComponentElements}, {"MaxComponentDepth", m.FMaxComponentDepth},
      {"AvgCharWidth", o.FAvgCharWidth}, {"WeightClass", o.FWeightClass}, {"WidthClass", o.FWidthClass},
      {"Type", o.FType}, {"SubscriptXSize", o.FSubscriptXSize}, {"SubscriptYSize", o.FSubscriptYSize},
      {"SubscriptXOffset", o.FSubscriptXOffset}, {"SubscriptYOffset", o.FSubscriptYOffset},
      {"SuperscriptXSize", o.FSuperscriptXSize}, {"SuperscriptYSize", o.FSuperscriptYSize},
      {"SuperscriptXOffset", o.FSuperscriptXOffset}, {"SuperscriptYOffset", o.FSuperscriptYOffset},
      {"StrikeoutSize", o.FStrikeoutSize}, {"StrikeoutPosition", o.FStrikeoutPosition},
      {"FirstCharIndex", o.FFirstCharIndex}, {"LastCharIndex", o.FLastCharIndex},
      {"TypoAscender", o.FTypoAscender}, {"TypoDescender", o.FTypoDescender}, {"TypoLineGap", o.FTypoLineGap},
      {"WinAscent", o.FWinAscent}, {"WinDescent", o.FWinDescent}};
  // Each value is printed as a whole number.
  for (const auto& [k, val] : rest) p.emplace_back(k, num(val));
  p.emplace_back("ItalicAngle", FloatText(po.FItalicAngle));
  const std::pair<const char*, int64_t> post[] = {
      {"UnderlinePosition", po.FUnderlinePosition}, {"UnderlineThickness", po.FUnderlineThickness},
      {"FixedPitch", po.FFixedPitch}, {"MinMemType42", po.FMinMemType42}, {"MaxMemType42", po.FMaxMemType42},
      {"MinMemType1", po.FMinMemType1}, {"MaxMemType1", po.FMaxMemType1},
      {"VerticalAscent", v.FAscent}, {"VerticalDescent", v.FDescent}, {"VerticalLineGap", v.FLineGap},
      {"AdvanceHeightMax", v.FAdvanceHeightMax}, {"MinTopSideBearing", v.FMinTopSideBearing},
      {"MinBottomSideBearing", v.FMinBottomSideBearing}, {"YMaxExtent", v.FYMaxExtent},
      {"VerticalCaretSlopeRise", v.FCaretSlopeRise}, {"VerticalCaretSlopeRun", v.FCaretSlopeRun},
      {"VerticalCaretOffset", v.FCaretOffset}};
  for (const auto& [k, val] : post) p.emplace_back(k, num(val));
  return p;
}
