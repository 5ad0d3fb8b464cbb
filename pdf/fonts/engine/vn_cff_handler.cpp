/*
 * Reads a CFF font set, bare or after the StartData line of a PostScript resource wrapper, into
 * one TvnCFFDataLayout per font. The header and the Name, Top DICT, String and global subroutine
 * INDEXes are read first; each font then gets its Top DICT values, CharStrings, charset, encoding
 * and Private DICT, and a CID-keyed font also gets its Font DICTs and FDSelect. Queries go through
 * Layout() to map names, codes and CIDs to glyph ids and interpret Type 2 charstrings into
 * outlines cached by glyph id and scaled size. Check must succeed before any query; each read
 * replaces the earlier state. TvnCIDFontHandler forwards its glyph requests to FCIDLikeCFF.
 */
#include "pdf/graphics/vn_graphics_math.h"
#include "pdf/fonts/engine/vn_cff_handler.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "pdf/fonts/engine/cff_tables.h"
#include "pdf/fonts/limits.h"
#include "pdf/fonts/engine/vn_charstrings.h"

namespace {

// The whole content of a stream (from position 0); the stream is left at 0.
std::shared_ptr<const Bytes> ReadWholeStream(TvnStream* AStream) {
  auto bytes = std::make_shared<Bytes>();
  uint64_t size = AStream->GetSize();
  // The size is refused before the buffer is resized, so an oversized stream never causes a huge
  // allocation.
  if (size > static_cast<uint64_t>(kMaxFontProgramSize)) throw EFontFormatError("Font program too large");
  AStream->SetPosition(0, soBeginning);
  bytes->resize(static_cast<size_t>(size));
  size_t got = size ? AStream->Read(bytes->data(), bytes->size()) : 0;
  // Read may deliver fewer bytes than the size promised; the buffer is shrunk to what actually
  // came.
  bytes->resize(got);
  AStream->SetPosition(0, soBeginning);
  return bytes;
}

// Start of the CFF data: 0, or the byte after "StartData " of a PostScript
// resource wrapper.
size_t StartOfCFFData(const Bytes& AData) {
  static const char kWrapper[] = "%!PS-Adobe-3.0 Resource-FontSet";
  static const char kStart[] = "StartData";
  size_t n = sizeof(kWrapper) - 1;
  if (AData.size() < n || std::memcmp(AData.data(), kWrapper, n) != 0) return 0;
  // Only the first 64 KiB are searched for the keyword; a wrapper whose StartData lies further on
  // is read from offset 0.
  const uint8_t* end = AData.data() + std::min<size_t>(AData.size(), 65536);
  const uint8_t* p = std::search(AData.data(), end, kStart, kStart + sizeof(kStart) - 1);
  if (p == end) return 0;
  size_t pos = static_cast<size_t>(p - AData.data()) + sizeof(kStart) - 1;
  // One blank or line end separates the keyword from the binary data.
  if (pos < AData.size() && (AData[pos] == ' ' || AData[pos] == '\n')) ++pos;
  else if (pos + 1 < AData.size() && AData[pos] == '\r') pos += AData[pos + 1] == '\n' ? 2 : 1;
  return pos;
}

std::string FormatNumber(double AValue) {
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof(buf), AValue);
  return ec == std::errc() ? std::string(buf, p) : std::string();
}

}  // namespace

// --- Reading -----------------------------------------------------------------

bool TvnType1CFFHandler::Check(TvnStream* AStream) {
  // Errors raised while reading the font are not caught here or in the overloads below; they
  // propagate to the caller.
  TvnBaseFontHandler::Check(AStream);
  if (!AStream || AStream->GetSize() == 0) return false;
  auto bytes = ReadWholeStream(AStream);
  if (bytes->empty()) return false;
  bool ok = Check(bytes);
  // A refused stream leaves no reader behind for later queries.
  if (!ok) FInput.reset();
  return ok;
}

std::shared_ptr<TvnByteArrayReader> TvnType1CFFHandler::CFFDataReader(std::shared_ptr<TvnByteArrayReader> AReader) {
  if (!AReader) return nullptr;
  const Bytes& all = AReader->GetBytes();
  const size_t start = StartOfCFFData(all);
  // With a wrapper the reader is replaced by one over a copy of the bytes from the CFF start, so
  // every offset inside the font counts from the CFF header.
  if (start > 0)
    AReader = std::make_shared<TvnByteArrayReader>(
        std::make_shared<const Bytes>(all.begin() + static_cast<std::ptrdiff_t>(start), all.end()));
  AReader->Seek(0);
  const TvnCFFHeader header = TvnCFFHeaderAndIndexReader().ReadHeader(*AReader);
  // The reader is left at 0 because callers read the header again from there.
  AReader->Seek(0);
  // Major version 1, a header of at least 4 bytes and an offset size of at most 4 bytes are the
  // only headers accepted.
  if (header.FMajor != 1 || header.FHdrsize < 4 || header.FOffsize > 4) return nullptr;
  return AReader;
}

bool TvnType1CFFHandler::Check(std::shared_ptr<TvnByteArrayReader> AReader) {
  std::shared_ptr<TvnByteArrayReader> data = CFFDataReader(std::move(AReader));
  if (!data) return false;
  const TvnCFFDataLayoutList* fonts = ReadCFFData(data);
  // A set whose Name INDEX is empty, or one refused by ParseFont, is not accepted.
  if (fonts && !fonts->empty()) return true;
  FInput.reset();
  return false;
}

const TvnType1CFFHandler::TvnCFFDataLayoutList* TvnType1CFFHandler::ReadCFFData(
    std::shared_ptr<TvnByteArrayReader> AReader) {
  FInput = std::move(AReader);
  // Earlier layouts and glyph names are dropped first, so a failed read never leaves a mix of two
  // fonts.
  FListCFFDataLayout.clear();
  FGlyphIdNameDict.clear();
  TvnByteArrayReader& r = *FInput;
  r.Seek(0);
  FHeader = FCFFHeaderReader.ReadHeader(r);
  // Seeking to FHdrsize skips any header bytes beyond the four fields read.
  r.Seek(FHeader.FHdrsize);
  // The four INDEXes follow the header back to back in this fixed order; each read leaves the
  // reader after its INDEX.
  FNameIndex = FCFFHeaderReader.ReadIndexData(r);
  FTopDictIndex = FCFFHeaderReader.ReadIndexData(r);
  FStringIndex = FCFFHeaderReader.ReadIndexData(r);
  FGlobalsubrindex = FCFFHeaderReader.ReadIndexData(r);
  for (int32_t i = 0; i < FNameIndex->Count(); ++i) {
    auto layout = ParseFont(i);
    if (!layout) {
      FListCFFDataLayout.clear();
      // One refused font (a CID-keyed font while FisCID1 is false) discards the whole set.
      return nullptr;
    }
    // Every font shares the single global subroutine INDEX of the set.
    layout->FGlobalsubrindex = FGlobalsubrindex;
    FListCFFDataLayout.push_back(std::move(layout));
  }
  if (!FListCFFDataLayout.empty()) TakeFirstFontValues();
  return &FListCFFDataLayout;
}

void TvnType1CFFHandler::TakeFirstFontValues() {
  const TvnCFFDataLayout& l = *FListCFFDataLayout[0];
  // These readers go through PropertyLayout and so read the first font, which must already be in
  // the list.
  FNumGlyphs = NumGlyphs();
  FUnits_per_em = Units_per_em();
  const std::vector<double>* bbox = FontBbox();
  // FFontBbox keeps its earlier value when the recorded FontBBox has fewer than four values.
  if (bbox && bbox->size() >= 4)
    FFontBbox = {vnGraphicsMath::ToFloat((*bbox)[0]), vnGraphicsMath::ToFloat((*bbox)[1]),
                 vnGraphicsMath::ToFloat((*bbox)[2]), vnGraphicsMath::ToFloat((*bbox)[3])};
  FAscender = Ascender();
  FDescender = Descender();
  FSupportedEncodings = GetSupportedEncodings();
  // The names a plain font gives its glyphs, by glyph id; a CID-keyed
  // font's by the CID the charset keys them with (-1: .notdef).
  for (const auto& [name, gid] : l.FCharStringDict)
    FGlyphIdNameDict[l.FIsCID ? l.FCFFCharset->GetSID(name) : gid] = name;
}

std::string TvnType1CFFHandler::ReadString(int32_t ASID) const {
  // SIDs 0..390 are the standard strings; SID 391 and up index the String INDEX from 0, so SID 391
  // is its first object and a SID past its end gives "".
  if (ASID >= 0 && ASID <= 390) return TvnCFFStandardStrings::GetName(ASID);
  if (ASID < 0 || !FStringIndex) return {};
  Bytes b = FStringIndex->GetBytes1(ASID - 391);
  return std::string(b.begin(), b.end());
}

int64_t TvnType1CFFHandler::OffsetOperand(const TvnCFFData& ADict, const std::string& AName, int64_t ADefault) const {
  const TvnCFFDictEntry* e = ADict.GetEntry(AName);
  if (!e || e->FOperands.empty()) return ADefault;
  double v = e->FOperands[0];
  // The offset must be a whole number from 0 to the data length; NaN fails the v >= 0 test and
  // 12.5 fails the floor test.
  if (!(v >= 0) || v > static_cast<double>(FInput->ALength()) || v != std::floor(v))
    throw EFontFormatError("CFF " + AName + " offset " + FormatNumber(v) + " is not inside the font");
  return static_cast<int64_t>(v);
}

std::unique_ptr<TvnCFFDataLayout> TvnType1CFFHandler::ParseFont(int32_t AIndex) {
  TvnByteArrayReader& r = *FInput;
  auto layout = std::make_unique<TvnCFFDataLayout>();
  Bytes name = FNameIndex->GetBytes1(AIndex);
  layout->FFontName.assign(name.begin(), name.end());
  auto top = FCFFHeaderReader.ReadDictData(FTopDictIndex->GetBytes1(AIndex));
  // A ROS entry marks the font as CID-keyed.
  bool isCID = top->GetEntry("ROS") != nullptr;
  // The set is marked as containing a CID-keyed font even when that font is refused on the next
  // line.
  if (isCID) FContainsCID = true;
  if (isCID && !FisCID1) return nullptr;
  layout->FIsCID = isCID;

  // Top DICT values, in the order the CFF format lists them.
  for (const char* key : {"version", "Notice", "Copyright", "FullName", "FamilyName", "Weight"}) {
    const TvnCFFDictEntry* e = top->GetEntry(key);
    // The SID is clamped to -1..2147483647 before the cast so that a huge operand cannot overflow;
    // a missing entry gives -1 and records "".
    const double sid = e && !e->FOperands.empty() ? vnGraphicsMath::Clamp(e->FOperands[0], -1, 2147483647.0) : -1;
    layout->AddValueToTopDictOfPrimitives(key, sid >= 0 ? ReadString(static_cast<int32_t>(sid)) : std::string());
  }
  const TvnCFFDictEntry* fixedPitch = top->GetEntry("isFixedPitch");
  layout->AddValueToTopDictOfPrimitives("isFixedPitch", fixedPitch && !fixedPitch->FOperands.empty() &&
                                                            fixedPitch->GetBooleanOperand(0));
  // Defaults used when the Top DICT has no entry: e.g. no UnderlinePosition records -100 and no
  // CharstringType records 2.
  const std::pair<const char*, double> numbers[] = {
      {"ItalicAngle", 0}, {"UnderlinePosition", -100}, {"UnderlineThickness", 50}, {"PaintType", 0},
      {"CharstringType", 2}, {"UniqueID", 0}, {"StrokeWidth", 0}};
  for (const auto& [key, def] : numbers) {
    const TvnCFFDictEntry* e = top->GetEntry(key);
    layout->AddValueToTopDictOfPrimitives(key, e && !e->FOperands.empty() ? e->FOperands[0] : def);
  }
  const std::vector<double> defaultMatrix = {0.001, 0, 0, 0.001, 0, 0}, defaultBox = {0, 0, 0, 0};
  // The defaults are added first because this adder keeps the last value: a FontMatrix or FontBBox
  // in the DICT replaces them, while XUID appears only when the DICT has one.
  layout->AddValueToTopDictOfObjects("FontMatrix", &defaultMatrix);
  layout->AddValueToTopDictOfObjects("FontBBox", &defaultBox);
  for (const char* key : {"FontMatrix", "FontBBox", "XUID"})
    if (const TvnCFFDictEntry* e = top->GetEntry(key)) layout->AddValueToTopDictOfObjects(key, &e->FOperands);

  // CharStrings.
  int64_t csOffset = OffsetOperand(*top, "Charstrings", -1);
  if (csOffset < 0) throw EFontFormatError("CFF font without CharStrings");
  r.Seek(csOffset);
  layout->FCharStrings = FCFFHeaderReader.ReadIndexData(r);
  int32_t numGlyphs = layout->FCharStrings->Count();
  // At least glyph 0 (.notdef) must exist; later code relies on a count of at least 1.
  if (numGlyphs < 1) throw EFontFormatError("CFF font without glyphs");

  // Charset.
  int64_t charset = OffsetOperand(*top, "charset", 0);
  if (charset == 0 && !isCID) layout->FCFFCharset = std::make_unique<TvnCFFISOAdobeCharset>();
  else if (charset == 1 && !isCID) layout->FCFFCharset = std::make_unique<TvnCFFExpertCharset>();
  else if (charset == 2 && !isCID) layout->FCFFCharset = std::make_unique<TvnCFFExpertSubsetCharset>();
  else if (charset > 2) layout->FCFFCharset = ReadCharset(charset, numGlyphs, isCID);
  else {
    // A CID-keyed font without a charset of its own: CID = glyph id.
    layout->FCFFCharset = std::make_unique<TvnCFFCharset>();
    // Pair g - 1 carries key g, so GetGID(g) answers g; the names stay empty and never enter
    // FCharStringDict.
    for (int32_t g = 1; g < numGlyphs; ++g) layout->FCFFCharset->Add(g, std::string());
  }

  // Names -> glyph ids (the first glyph of a name wins).
  layout->FCharStringDict[".notdef"] = 0;
  const auto& pairs = layout->FCFFCharset->GetSIDNamePairs();
  // Bounded by both counts because a predefined charset may list more or fewer names than the font
  // has glyphs.
  for (int32_t g = 1; g < numGlyphs && static_cast<size_t>(g - 1) < pairs.size(); ++g)
    if (!pairs[size_t(g - 1)].second.empty()) layout->FCharStringDict.emplace(pairs[size_t(g - 1)].second, g);

  // Encoding (a CID-keyed font's too: the Standard Encoding unless its
  // Top DICT names another).
  int64_t enc = OffsetOperand(*top, "Encoding", 0);
  if (enc == 0) layout->FCFFEncoding = std::make_unique<TvnCFFStandardEncoding>();
  else if (enc == 1) layout->FCFFEncoding = std::make_unique<TvnCFFExpertEncoding>();
  else layout->FCFFEncoding = ReadEncoding(enc, *layout);

  if (isCID) {
    // Font DICTs: the first one's FontMatrix (applied before the top
    // DICT's when both are given), every one's Private DICT and local
    // subroutines, and which glyph uses which (FDSelect).
    const TvnCFFDictEntry* topMatrix = top->GetEntry("FontMatrix");
    // Unlike Private, the FDArray is required for a CID-keyed font.
    int64_t fdArray = OffsetOperand(*top, "FDArray", -1);
    if (fdArray < 0) throw EFontFormatError("CID-keyed CFF font without FDArray");
    r.Seek(fdArray);
    auto fonts = FCFFHeaderReader.ReadIndexData(r);
    // The Font DICT count is bounded from 1 to kMaxCFFFontDicts.
    if (fonts->Count() < 1 || fonts->Count() > kMaxCFFFontDicts)
      throw EFontFormatError("CID-keyed CFF font with " + std::to_string(fonts->Count()) + " Font DICTs");
    for (int32_t i = 0; i < fonts->Count(); ++i) {
      auto fd = FCFFHeaderReader.ReadDictData(fonts->GetBytes(i));
      if (i == 0)
        if (const TvnCFFDictEntry* m = fd->GetEntry("FontMatrix"); m && m->FOperands.size() >= 6) {
          const std::vector<double>& a = m->FOperands;
          // The product composes the Font DICT matrix first and the Top DICT matrix second, e.g. a
          // = [1 0 0 1 0 0] with b = [0.001 0 0 0.001 0 0] gives [0.001 0 0 0.001 0 0]; it
          // replaces the value recorded earlier.
          if (topMatrix && topMatrix->FOperands.size() >= 6) {
            const std::vector<double>& b = topMatrix->FOperands;
            const std::vector<double> product = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                                                 a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                                                 a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
            layout->AddValueToTopDictOfObjects("FontMatrix", &product);
          } else {
            layout->AddValueToTopDictOfObjects("FontMatrix", &a);
          }
        }
      const TvnCFFDictEntry* priv = fd->GetEntry("Private");
      // Only the first Font DICT's Private values are recorded in the layout; every Font DICT
      // contributes local subroutines, and an empty INDEX keeps the list position equal to the
      // Font DICT number.
      layout->FFDLocalSubrs.push_back(priv ? ReadPrivate(*priv, i == 0 ? layout.get() : nullptr)
                                           : std::make_shared<TvnCFFIndex>());
    }
    int64_t fdSelect = OffsetOperand(*top, "FDSelect", -1);
    // Without FDSelect every glyph uses Font DICT 0.
    if (fdSelect >= 0)
      layout->FFDSelect = ReadFDSelect(fdSelect, numGlyphs, fonts->Count());
    else
      layout->FFDSelect.assign(static_cast<size_t>(numGlyphs), 0);
    return layout;
  }

  const TvnCFFDictEntry* priv = top->GetEntry("Private");
  // A plain font keeps its local subroutines here; FFDLocalSubrs stays empty.
  layout->FLocalsubrindex = priv ? ReadPrivate(*priv, layout.get()) : std::make_shared<TvnCFFIndex>();
  return layout;
}

std::shared_ptr<TvnCFFIndex> TvnType1CFFHandler::ReadPrivate(const TvnCFFDictEntry& APrivate,
                                                              TvnCFFDataLayout* ARecord) {
  if (APrivate.FOperands.size() < 2) throw EFontFormatError("CFF Private entry needs size and offset");
  // Operand 0 is the Private DICT size and operand 1 its offset, both rounded and required to lie
  // inside the data.
  double size = std::round(APrivate.FOperands[0]), offset = std::round(APrivate.FOperands[1]);
  double length = static_cast<double>(FInput->ALength());
  if (!(size >= 0) || !(offset >= 0) || offset + size > length)
    throw EFontFormatError("CFF Private DICT lies outside the font");
  const Bytes& all = FInput->GetBytes();
  Bytes dictBytes(all.begin() + static_cast<std::ptrdiff_t>(offset),
                  all.begin() + static_cast<std::ptrdiff_t>(offset + size));
  auto priv = FCFFHeaderReader.ReadDictData(dictBytes);
  // Without ARecord the DICT only supplies its Subrs; nothing is recorded.
  if (ARecord) {
    for (const char* key : {"BlueValues", "OtherBlues", "FamilyBlues", "FamilyOtherBlues"})
      if (const TvnCFFDictEntry* e = priv->GetEntry(key)) ARecord->AddValueToPrivateDictOfObjects(key, &e->FOperands);
    // Defaults when the Private DICT has no entry, e.g. BlueScale 0.039625, BlueShift 7, BlueFuzz
    // 1.
    const std::pair<const char*, double> numbers[] = {{"BlueScale", 0.039625}, {"BlueShift", 7}, {"BlueFuzz", 1},
                                                      {"StdHW", 0}, {"StdVW", 0}};
    for (const auto& [key, def] : numbers) {
      const TvnCFFDictEntry* e = priv->GetEntry(key);
      ARecord->AddValueToPrivateDictOfPrimitives(key, e && !e->FOperands.empty() ? e->FOperands[0] : def);
    }
    for (const char* key : {"StemSnapH", "StemSnapV"})
      if (const TvnCFFDictEntry* e = priv->GetEntry(key)) ARecord->AddValueToPrivateDictOfObjects(key, &e->FOperands);
    const TvnCFFDictEntry* forceBold = priv->GetEntry("ForceBold");
    ARecord->AddValueToPrivateDictOfPrimitives("ForceBold", forceBold && !forceBold->FOperands.empty() &&
                                                                forceBold->GetBooleanOperand(0));
    // These values are recorded with 0 when missing.
    for (const char* key : {"LanguageGroup", "ExpansionFactor", "initialRandomSeed", "defaultWidthX", "nominalWidthX"}) {
      const TvnCFFDictEntry* e = priv->GetEntry(key);
      ARecord->AddValueToPrivateDictOfPrimitives(key, e && !e->FOperands.empty() ? e->FOperands[0] : 0.0);
    }
  }
  const TvnCFFDictEntry* subrs = priv->GetEntry("Subrs");
  // A missing or zero Subrs offset gives an empty INDEX rather than nullptr, so charstring
  // contexts always get an object.
  if (!subrs || subrs->FOperands.empty() || subrs->FOperands[0] == 0) return std::make_shared<TvnCFFIndex>();
  // Subrs counts from the start of the Private DICT: a DICT at 1000 with Subrs 45 puts the INDEX
  // at 1045.
  double at = offset + subrs->FOperands[0];
  if (!(at >= 0) || at >= length || at != std::floor(at))
    throw EFontFormatError("CFF local subroutines lie outside the font");
  // This moves the shared reader; every caller seeks again before its own next read.
  FInput->Seek(static_cast<int64_t>(at));
  return std::shared_ptr<TvnCFFIndex>(FCFFHeaderReader.ReadIndexData(*FInput));
}

std::unique_ptr<TvnCFFCharset> TvnType1CFFHandler::ReadCharset(int64_t AOffset, int32_t ANumGlyphs, bool AIsCID) {
  TvnByteArrayReader& r = *FInput;
  r.Seek(AOffset);
  auto cs = std::make_unique<TvnCFFEmbeddedCharset>();
  int32_t format = r.Read();
  cs->FFormat = format;
  auto available = [&] { return r.ALength() - r.GetFilePointer(); };
  auto nameOf = [&](int32_t sid, const std::string& fallback) {
    std::string n = ReadString(sid);
    return n.empty() ? fallback : n;
  };
  // Glyph 0 (.notdef) has no charset entry, so only numGlyphs - 1 entries are read.
  int32_t wanted = ANumGlyphs - 1;
  if (format == 0) {
    // Format 0 needs two bytes (a SID) for every glyph, checked before the loop reads any of them.
    if (available() < int64_t(wanted) * 2) throw EFontFormatError("CFF charset cut off");
    for (int32_t g = 1; g <= wanted; ++g) {
      int32_t sid = r.ReadSID();
      std::string fallback = "glyph" + std::to_string(sid);
      std::string n = ReadString(sid);
      // A SID with no string is keyed by the SID and named "glyph<SID>", e.g. "glyph900", in both
      // font kinds.
      if (n.empty()) cs->Add(sid, fallback);
      else cs->Add(AIsCID ? sid : g, n);
    }
  } else if (format == 1 || format == 2) {
    int32_t covered = 0;
    while (covered < wanted) {
      // Every range covers at least one glyph, so the loop always advances;
      // a range cut off by the end of the data is damage.
      if (available() < (format == 1 ? 3 : 4)) throw EFontFormatError("CFF charset ranges cut off");
      int32_t first = r.ReadSID();
      // Format 1 stores the count of further glyphs in one byte, format 2 in two.
      int32_t nLeft = format == 1 ? r.Read() : r.ReadCard16();
      // A range of first 100 and nLeft 2 adds keys 100, 101 and 102 for the next three glyphs;
      // entries past the glyph count are skipped.
      for (int32_t i = 0; i <= nLeft && covered + i < wanted; ++i)
        cs->Add(first + i, nameOf(first + i, AIsCID ? std::string() : "glyph" + std::to_string(first + i)));
      covered += nLeft + 1;
    }
  } else {
    throw EFontFormatError("CFF charset format " + std::to_string(format) + " is not known");
  }
  return cs;
}

std::unique_ptr<TvnCFFEncoding> TvnType1CFFHandler::ReadEncoding(int64_t AOffset, const TvnCFFDataLayout& ALayout) {
  TvnByteArrayReader& r = *FInput;
  r.Seek(AOffset);
  auto enc = std::make_unique<TvnCFFEmbeddedEncoding>();
  int32_t format = r.Read();
  if (format < 0) throw EFontFormatError("CFF encoding cut off");
  enc->FFormat = format;
  int32_t numGlyphs = ALayout.FCharStrings->Count();
  // Embedded encodings map codes straight to glyph ids.
  if ((format & 0x7F) == 0) {
    int32_t nCodes = r.Read();
    if (nCodes < 0 || r.ALength() - r.GetFilePointer() < nCodes) throw EFontFormatError("CFF encoding cut off");
    for (int32_t j = 0; j < nCodes; ++j) {
      int32_t code = r.Read();
      // Code j names glyph j + 1; codes beyond the glyph count are dropped.
      if (j + 1 < numGlyphs) enc->Add(code, j + 1);
    }
  } else if ((format & 0x7F) == 1) {
    int32_t nRanges = r.Read();
    if (nRanges < 0 || r.ALength() - r.GetFilePointer() < int64_t(nRanges) * 2)
      throw EFontFormatError("CFF encoding cut off");
    // The glyph counter runs on across ranges: ranges (32, 2) and (65, 0) map 32, 33 and 34 to
    // glyphs 1 to 3 and 65 to glyph 4.
    int32_t glyph = 1;
    for (int32_t k = 0; k < nRanges; ++k) {
      int32_t first = r.Read(), nLeft = r.Read();
      for (int32_t i = 0; i <= nLeft; ++i, ++glyph)
        if (glyph < numGlyphs) enc->Add(first + i, glyph);
    }
  } else {
    throw EFontFormatError("CFF encoding format " + std::to_string(format & 0x7F) + " is not known");
  }
  if (format & 0x80) {
    int32_t nSups = r.Read();
    // Each supplement takes three bytes: a code and a two-byte SID.
    if (nSups < 0 || r.ALength() - r.GetFilePointer() < int64_t(nSups) * 3)
      throw EFontFormatError("CFF encoding supplements cut off");
    for (int32_t k = 0; k < nSups; ++k) {
      TvnCFFSupplement s;
      s.FCode = r.Read();
      s.FGlyph = r.ReadSID();
      enc->FSupplement.push_back(s);
      // A supplement gives a code to the glyph of its SID as well.
      auto it = ALayout.FCharStringDict.find(ReadString(s.FGlyph));
      // A supplement adds its code only when no earlier mapping has one, and only when its SID's
      // name names a glyph.
      if (it != ALayout.FCharStringDict.end() && enc->GetSID(s.FCode) < 0) enc->Add(s.FCode, it->second);
    }
  }
  return enc;
}

std::vector<uint8_t> TvnType1CFFHandler::ReadFDSelect(int64_t AOffset, int32_t ANumGlyphs, int32_t AFDCount) {
  TvnByteArrayReader& r = *FInput;
  r.Seek(AOffset);
  // Glyphs that no range covers stay with Font DICT 0.
  std::vector<uint8_t> sel(static_cast<size_t>(ANumGlyphs), 0);
  int32_t format = r.Read();
  auto available = [&] { return r.ALength() - r.GetFilePointer(); };
  auto fdOf = [&](int32_t fd) {
    // Every Font DICT number read is checked against the FDArray count before it is stored.
    if (fd < 0 || fd >= AFDCount) throw EFontFormatError("CFF FDSelect names Font DICT " + std::to_string(fd));
    return static_cast<uint8_t>(fd);
  };
  if (format == 0) {
    // Format 0 holds one byte per glyph.
    if (available() < ANumGlyphs) throw EFontFormatError("CFF FDSelect cut off");
    for (auto& v : sel) v = fdOf(r.Read());
  } else if (format == 3) {
    if (available() < 2) throw EFontFormatError("CFF FDSelect cut off");
    int32_t nRanges = r.ReadCard16();
    // Each range is a Font DICT byte and a two-byte next glyph, plus the two-byte first glyph
    // before them; the last next is the end mark.
    if (available() < int64_t(nRanges) * 3 + 2) throw EFontFormatError("CFF FDSelect cut off");
    int32_t first = r.ReadCard16();
    for (int32_t k = 0; k < nRanges; ++k) {
      uint8_t fd = fdOf(r.Read());
      int32_t next = r.ReadCard16();
      if (next < first) throw EFontFormatError("CFF FDSelect ranges do not rise");
      // Glyphs past the font's count are ignored: first 0, ranges (0, 5) and (1, 10) give glyphs
      // 0-4 Font DICT 0 and 5-9 Font DICT 1.
      for (int32_t g = first; g < next && g < ANumGlyphs; ++g) sel[size_t(g)] = fd;
      first = next;
    }
  } else {
    throw EFontFormatError("CFF FDSelect format " + std::to_string(format) + " is not known");
  }
  return sel;
}

// --- Queries -------------------------------------------------------------------

std::string TvnType1CFFHandler::GetFontName() { return Layout() ? Layout()->FFontName : std::string(); }

// Only the layouts and the name table go; the reader and the set's INDEXes stay.
void TvnType1CFFHandler::FreeLayouts() {
  FListCFFDataLayout.clear();
  FGlyphIdNameDict.clear();
}

int32_t TvnType1CFFHandler::GlyphIdOfName(const std::string& AName) const {
  const TvnCFFDataLayout* l = Layout();
  // An empty name answers -1 before the lookup.
  if (!l || AName.empty()) return -1;
  auto it = l->FCharStringDict.find(AName);
  return it == l->FCharStringDict.end() ? -1 : it->second;
}

int32_t TvnType1CFFHandler::GlyphIdOfCode(uint32_t ACode) const {
  const TvnCFFDataLayout* l = Layout();
  // Only single-byte codes have an encoding entry.
  if (!l || !l->FCFFEncoding || ACode > 255) return -1;
  int32_t key = l->FCFFEncoding->GetSID(static_cast<int32_t>(ACode));
  // A key of 0 or less means no glyph (.notdef or no mapping).
  if (key <= 0) return -1;
  // Embedded encodings already hold glyph ids; predefined ones hold SIDs.
  if (dynamic_cast<const TvnCFFEmbeddedEncoding*>(l->FCFFEncoding.get())) return key;
  // A predefined encoding gives a SID: its string names the glyph.
  return GlyphIdOfName(ReadString(key));
}

int32_t TvnType1CFFHandler::GlyphIdOfCID(uint32_t ACID) const {
  const TvnCFFDataLayout* l = Layout();
  // CIDs above 0xFFFF are refused; GetGID's -1 passes through the count test unchanged, and CID 0
  // is found only if a charset pair has key 0.
  if (!l || !l->FCFFCharset || ACID > 0xFFFF) return -1;
  int32_t gid = l->FCFFCharset->GetGID(static_cast<int32_t>(ACID));
  return gid < l->FCharStrings->Count() ? gid : -1;
}

int32_t TvnType1CFFHandler::GetTwoArrLists(TvnPathList& AOut, const std::string& AName) const {
  const int32_t gid = GlyphIdOfName(AName);
  return gid < 0 ? 0 : GetTwoArrLists(AOut, gid);
}

int32_t TvnType1CFFHandler::GetTwoArrLists(TvnPathList& AOut, int32_t AGid) const {
  const TvnCFFDataLayout* l = Layout();
  if (!l || AGid < 0 || AGid >= l->FCharStrings->Count()) return 0;
  TvnCharStringContext ctx;
  ctx.Type2 = true;
  ctx.LenIV = 0;
  // For a CID-keyed font these are the local subroutines of the glyph's Font DICT.
  ctx.LocalSubrs = l->LocalSubrsOfGlyph(AGid);
  ctx.GlobalSubrs = l->FGlobalsubrindex.get();
  // The interpreter asks this for the glyph a standard-encoding code names; the code is masked to
  // 0..255 so the table lookup stays inside the table, and the glyph's own local subroutines come
  // with its bytes.
  ctx.FindStandardGlyph = [this, l](int32_t ACode, Bytes& AOut, const TvnCFFIndex** ALocal) {
    int32_t gid = GlyphIdOfName(TvnCFFStandardStrings::GetName(cff_tables::kStandardEncoding[ACode & 0xFF]));
    if (gid < 0) return false;
    AOut = l->FCharStrings->GetBytes(gid);
    *ALocal = l->LocalSubrsOfGlyph(gid);
    return true;
  };
  TvnType1Glyphs glyphs(std::move(ctx));
  return glyphs.GetTwoArrLists(AOut, l->FCharStrings->GetBytes(AGid));
}

TvnGlyphDrawingData* TvnType1CFFHandler::GetOutlineForGID(int32_t AGid, float ASize, int32_t ADpi) {
  const TvnCFFDataLayout* l = Layout();
  if (!l || AGid < 0 || AGid >= l->FCharStrings->Count()) return nullptr;
  // The cache key uses the pixel size: 12 at 96 dpi gives 16.
  float scaled = ASize * static_cast<float>(ADpi) / 72.0f;
  auto key = std::make_pair(AGid, scaled);
  auto it = FCache.find(key);
  // A cached nullptr is a glyph that failed before and is answered nullptr again without
  // interpreting it.
  if (it != FCache.end()) return it->second.get();
  TvnPathList list;
  try {
    GetTwoArrLists(list, AGid);
  } catch (const EFontFormatError&) {
    // A damaged charstring loses its glyph, not the font: no outline, and
    // the answer is kept so that it is not interpreted again.
    FCache[key] = nullptr;
    return nullptr;
  }
  auto outline = TvnType1Glyphs::GetGraphicsPath(list, scaled, static_cast<float>(l->UnitsPerEm()));
  TvnGlyphDrawingData* result = outline.get();
  // The cache owns the outline; the returned pointer stays valid only as long as its cache entry.
  FCache[key] = std::move(outline);
  return result;
}

TvnGlyphDrawingData* TvnType1CFFHandler::GetOutlineForGlyphName(const std::string& AName, float ASize, int32_t ADpi,
                                                                TvnFontEncoding) {
  int32_t gid = GlyphIdOfName(AName);
  if (gid >= 0) return GetOutlineForGID(gid, ASize, ADpi);
  // An unknown name draws nothing: an empty outline, cached like any other.
  float scaled = ASize * static_cast<float>(ADpi) / 72.0f;
  // Key -1 never comes from GetOutlineForGID, which refuses negative ids, so this slot holds only
  // the empty outline.
  auto& slot = FCache[std::make_pair(-1, scaled)];
  if (!slot) slot = std::make_unique<TvnGlyphDrawingData>();
  return slot.get();
}

TvnGlyphDrawingData* TvnType1CFFHandler::GetOutlineForCharCode(uint32_t ACode, float ASize, int32_t ADpi,
                                                               TvnFontEncoding AEncoding) {
  int32_t gid = GlyphIdOfCode(ACode);
  // A code without a glyph gets the shared empty outline, since GlyphIdOfName("") is -1.
  if (gid < 0) return GetOutlineForGlyphName(std::string(), ASize, ADpi, AEncoding);
  return GetOutlineForGID(gid, ASize, ADpi);
}

TvnGlyphDrawingData* TvnType1CFFHandler::GetOutlineForGlyphID(uint32_t AGlyphId, float ASize, int32_t ADpi,
                                                              TvnFontEncoding) {
  // Ids above 0xFFFF give nullptr, not the empty outline.
  if (AGlyphId > 0xFFFF) return nullptr;
  return GetOutlineForGID(static_cast<int32_t>(AGlyphId), ASize, ADpi);
}

// Glyph 0 does not count as available.
bool TvnType1CFFHandler::IsCharCodeAvailable(uint32_t ACode, TvnFontEncoding) { return GlyphIdOfCode(ACode) > 0; }

TvnFontProperties TvnType1CFFHandler::GetAllProperties() {
  TvnFontProperties p;
  // Without a font the list is empty.
  if (!Layout()) return p;
  auto list = [](const std::vector<double>* AValues) {
    std::string s;
    if (AValues)
      for (size_t i = 0; i < AValues->size(); ++i) s += (i ? ", " : "") + FormatNumber((*AValues)[i]);
    return s;
  };
  p.emplace_back("Version", Version());
  p.emplace_back("Glyph Count", std::to_string(NumGlyphs()));
  p.emplace_back("FontName", FontName());
  p.emplace_back("Ascender", std::to_string(Ascender()));
  p.emplace_back("Descender", std::to_string(Descender()));
  p.emplace_back("Units_per_em", std::to_string(Units_per_em()));
  p.emplace_back("Notice", Notice());
  p.emplace_back("Weight", Weight());
  p.emplace_back("ItalicAngle", FormatNumber(ItalicAngle()));
  p.emplace_back("PaintType", FormatNumber(PaintType()));
  p.emplace_back("CharstringType", FormatNumber(CharStringType()));
  p.emplace_back("FontMatrix", list(FontMatrix()));
  p.emplace_back("UniqueID", FormatNumber(UniqueID()));
  p.emplace_back("StrokeWidth", FormatNumber(StrokeWidth()));
  p.emplace_back("XUID", list(XUID()));
  p.emplace_back("BlueValues", list(BlueValues()));
  p.emplace_back("OtherBlues", list(OtherBlues()));
  p.emplace_back("FamilyBlues", list(FamilyBlues()));
  p.emplace_back("FamilyOtherBlues", list(FamilyOtherBlues()));
  p.emplace_back("BlueScale", FormatNumber(BlueScale()));
  p.emplace_back("BlueShift", FormatNumber(BlueShift()));
  p.emplace_back("BlueFuzz", FormatNumber(BlueFuzz()));
  p.emplace_back("StdHW", FormatNumber(StdHW()));
  p.emplace_back("StdVW", FormatNumber(StdVW()));
  p.emplace_back("StemSnapH", list(StemSnapH()));
  p.emplace_back("StemSnapV", list(StemSnapV()));
  // A true flag is written as -1.
  p.emplace_back("ForceBold", ForceBold() ? "-1" : "0");
  p.emplace_back("LanguageGroup", FormatNumber(LanguageGroup()));
  p.emplace_back("Copyright", Copyright());
  p.emplace_back("FullName", FullName());
  return p;
}

// --- CID-keyed handler -----------------------------------------------------------

bool TvnCIDFontHandler::Check(TvnStream* AStream) {
  TvnBaseFontHandler::Check(AStream);
  if (!AStream || AStream->GetSize() == 0) return false;
  auto bytes = ReadWholeStream(AStream);
  if (bytes->empty()) return false;
  bool isCID = false;
  // The CID flag of this overload is not passed on.
  return Check(std::make_shared<TvnByteArrayReader>(bytes), isCID);
}

bool TvnCIDFontHandler::Check(std::shared_ptr<TvnByteArrayReader> AReader, bool& AIsCID) {
  std::shared_ptr<TvnByteArrayReader> data = TvnType1CFFHandler::CFFDataReader(std::move(AReader));
  if (!data) return false;
  const TvnType1CFFHandler::TvnCFFDataLayoutList* fonts = ReadCIDData(data);
  // A set without fonts has nothing to draw: refused, as the CFF handler
  // refuses it.
  if (!fonts || fonts->empty()) return false;
  // AIsCID is set only when the set was read and has at least one font.
  AIsCID = true;
  FNumGlyphs = NumGlyphs();
  FUnits_per_em = Units_per_em();
  FSupportedEncodings = GetSupportedEncodings();
  return true;
}

TvnGlyphDrawingData* TvnCIDFontHandler::GetOutlineForGlyphName(const std::string& AName, float ASize, int32_t ADpi,
                                                               TvnFontEncoding AEncoding) {
  return FCIDLikeCFF.GetOutlineForGlyphName(AName, ASize, ADpi, AEncoding);
}

TvnGlyphDrawingData* TvnCIDFontHandler::GetOutlineForCharCode(uint32_t ACode, float ASize, int32_t ADpi,
                                                              TvnFontEncoding AEncoding) {
  return FCIDLikeCFF.GetOutlineForCharCode(ACode, ASize, ADpi, AEncoding);
}

TvnGlyphDrawingData* TvnCIDFontHandler::GetOutlineForGlyphID(uint32_t AGlyphId, float ASize, int32_t ADpi,
                                                             TvnFontEncoding) {
  // The id asked for is taken as a CID and mapped through FCIDLikeCFF's charset; an unknown CID
  // gives nullptr.
  int32_t gid = FCIDLikeCFF.GlyphIdOfCID(AGlyphId);
  if (gid < 0) return nullptr;
  return FCIDLikeCFF.GetOutlineForGID(gid, ASize, ADpi);
}

TvnFontProperties TvnCIDFontHandler::GetAllProperties() {
  TvnFontProperties p;
  // Only these three properties are reported, even without a font.
  p.emplace_back("Glyph Count", std::to_string(NumGlyphs()));
  p.emplace_back("FontName", FontName());
  p.emplace_back("Units_per_em", std::to_string(Units_per_em()));
  return p;
}
