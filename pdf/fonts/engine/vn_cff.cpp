/*
 * Reads the pieces of a CFF font: INDEX structures, DICT entries with their integer and real
 * operands, the operator name table, encodings, charsets, standard strings, and a layout holding
 * the parsed dictionaries. TvnCFFHeaderAndIndexReader does the byte-level work on a
 * TvnByteArrayReader. ReadIndexData checks offsets before copying the data, which
 * TvnCFFIndex::Data then indexes without further checks. ReadDictData turns a DICT's bytes into
 * entries, each a list of operands closed by an operator looked up by key in the shared
 * TvnCFFCommands table. The layout picks local subroutines per glyph and derives units per em from
 * FontMatrix.
 */
#include "pdf/fonts/engine/vn_cff.h"

#include <charconv>
#include <cmath>

#include "pdf/fonts/engine/cff_tables.h"
#include "pdf/fonts/limits.h"

// --- INDEX -----------------------------------------------------------------

const uint8_t* TvnCFFIndex::Data(int32_t AIndex, size_t& ALength) const {
  ALength = 0;
  // Object i needs offsets i and i + 1; an out-of-range index answers null with a length of 0.
  if (AIndex < 0 || AIndex >= Fcount || static_cast<size_t>(AIndex) + 1 >= FOffset.size()) return nullptr;
  // Offsets were checked to rise within the data when the INDEX was read.
  uint32_t from = FOffset[static_cast<size_t>(AIndex)] - 1;
  uint32_t to = FOffset[static_cast<size_t>(AIndex) + 1] - 1;
  // Offsets are 1-based. With offsets {1, 4, 9}, object 0 is bytes 0 to 2 (length 3) and object 1
  // is bytes 3 to 7 (length 5).
  ALength = to - from;
  return FData.data() + from;
}

Bytes TvnCFFIndex::GetBytes(int32_t AIndex) const {
  size_t n;
  const uint8_t* p = Data(AIndex, n);
  if (!p) throw EFontFormatError("CFF INDEX has no object " + std::to_string(AIndex));
  return Bytes(p, p + n);
}

// Unlike GetBytes, a missing object answers empty here, the same as an object of length zero, so
// the caller cannot tell the two apart.
Bytes TvnCFFIndex::GetBytes1(int32_t AIndex) const {
  size_t n;
  const uint8_t* p = Data(AIndex, n);
  if (!p) return {};
  return Bytes(p, p + n);
}

// --- DICT ------------------------------------------------------------------

double TvnCFFDictEntry::GetOperand(size_t AIndex) const {
  if (AIndex >= FOperands.size())
    throw EFontFormatError("CFF DICT operator " + FName + " lacks operand " + std::to_string(AIndex));
  return FOperands[AIndex];
}

const TvnCFFDictEntry* TvnCFFData::GetEntry(const std::string& AName) const {
  const TvnCFFDictEntry* found = nullptr;
  // When a name occurs more than once the last entry wins, since found keeps being overwritten.
  // Entries without a name (unknown operators) never match, not even an empty AName.
  for (const auto& e : FDictEntries)
    if (!e.FName.empty() && e.FName == AName) found = &e;
  return found;
}

// --- Operator table ----------------------------------------------------------

TvnCFFCommands::TvnCFFCommands() {
  // One-byte operators keep their byte as key. Two-byte ones (12 b1) become 120 + b1 for b1 up to
  // 9, else 1200 + b1, as ReadOperatorKey does: 12 7 is 127 (FontMatrix), 12 30 is 1230 (ROS).
  // Neither range meets the one-byte keys 0 to 21.
  static const std::pair<int32_t, const char*> kOperators[] = {
      // Top DICT
      {0, "version"}, {1, "Notice"}, {1200, "Copyright"}, {2, "FullName"}, {3, "FamilyName"}, {4, "Weight"},
      {121, "isFixedPitch"}, {122, "ItalicAngle"}, {123, "UnderlinePosition"}, {124, "UnderlineThickness"},
      {125, "PaintType"}, {126, "CharstringType"}, {127, "FontMatrix"}, {13, "UniqueID"}, {5, "FontBBox"},
      {128, "StrokeWidth"}, {14, "XUID"}, {15, "charset"}, {16, "Encoding"}, {17, "Charstrings"}, {18, "Private"},
      {1220, "SyntheticBase"}, {1221, "PostScript"}, {1222, "BaseFontName"}, {1223, "BaseFontBlend"},
      {1230, "ROS"}, {1231, "CIDFontVersion"}, {1232, "CIDFontRevision"}, {1233, "CIDFontType"},
      {1234, "CIDCount"}, {1235, "UIDBase"}, {1236, "FDArray"}, {1237, "FDSelect"}, {1238, "FontName"},
      // Private DICT
      {6, "BlueValues"}, {7, "OtherBlues"}, {8, "FamilyBlues"}, {9, "FamilyOtherBlues"}, {129, "BlueScale"},
      {1210, "BlueShift"}, {1211, "BlueFuzz"}, {10, "StdHW"}, {11, "StdVW"}, {1212, "StemSnapH"},
      {1213, "StemSnapV"}, {1214, "ForceBold"}, {1217, "LanguageGroup"}, {1218, "ExpansionFactor"},
      {1219, "initialRandomSeed"}, {19, "Subrs"}, {20, "defaultWidthX"}, {21, "nominalWidthX"}};
  // A later entry with an already used key or name would replace the earlier one.
  for (const auto& [key, name] : kOperators) RegisterCommand(key, name);
}

const TvnCFFCommands& TvnCFFCommands::Table() {
  // Built once, on first use; initialization of a function-local static is thread-safe since
  // C++11.
  static const TvnCFFCommands table;
  return table;
}

void TvnCFFCommands::RegisterCommand(int32_t AKey, const std::string& AName) {
  // Drop what the key or the name named before, from both maps.
  if (auto k = FKeyMap.find(AKey); k != FKeyMap.end()) {
    FNameMap.erase(k->second->GetCommandName());
    FKeyMap.erase(k);
  }
  // If key and name belonged to the same command, the first block has already removed the name.
  // Any command found here therefore belongs to another, still live key.
  if (auto n = FNameMap.find(AName); n != FNameMap.end()) {
    FKeyMap.erase(n->second->GetCommandValue());
    FNameMap.erase(n);
  }
  auto command = std::make_unique<TvnCFFCommands>(AKey, AName);
  FNameMap[AName] = command.get();
  FKeyMap[AKey] = std::move(command);
}

const TvnCFFCommands* TvnCFFCommands::FindOperator(int32_t AKey) const {
  auto it = FKeyMap.find(AKey);
  return it == FKeyMap.end() ? nullptr : it->second.get();
}

// The lookup by key answers a fresh copy the caller owns; the lookup by name answers a pointer
// into the table.
std::unique_ptr<TvnCFFCommands> TvnCFFCommands::GetOperator(int32_t AKey) const {
  const TvnCFFCommands* found = FindOperator(AKey);
  return found ? std::make_unique<TvnCFFCommands>(found->FCommandValue, found->FCommandName) : nullptr;
}

const TvnCFFCommands* TvnCFFCommands::GetOperator(const std::string& AName) const {
  auto it = FNameMap.find(AName);
  return it == FNameMap.end() ? nullptr : it->second;
}

// --- Reader ------------------------------------------------------------------

TvnCFFHeader TvnCFFHeaderAndIndexReader::ReadHeader(TvnByteArrayReader& AReader) {
  TvnCFFHeader h;
  h.FMajor = AReader.Read();
  h.FMinor = AReader.Read();
  h.FHdrsize = AReader.Read();
  h.FOffsize = AReader.Read();
  return h;
}

std::unique_ptr<TvnCFFIndex> TvnCFFHeaderAndIndexReader::ReadIndexData(TvnByteArrayReader& AReader) {
  auto index = std::make_unique<TvnCFFIndex>();
  // Measured before the count is read, so the checks below subtract the bytes taken since.
  int64_t remaining = AReader.ALength() - AReader.GetFilePointer();
  if (AReader.GetFilePointer() < 0 || remaining < 2) throw EFontFormatError("CFF INDEX cut off");
  int32_t count = AReader.ReadCard16();
  index->Fcount = count;
  // An empty INDEX is only its 2-byte count, with no offset size or offsets.
  if (count == 0) return index;
  int32_t offSize = AReader.ReadOffSize();
  if (offSize < 1 || offSize > 4) throw EFontFormatError("CFF INDEX offset size " + std::to_string(offSize));
  index->FOffsize = offSize;
  // The offset array itself must fit in the data.
  int64_t arrayBytes = int64_t(count + 1) * offSize;
  // The 3 covers the count and the offSize byte already read. For example, count 2 with offSize 1
  // needs 3 more bytes.
  if (arrayBytes > remaining - 3) throw EFontFormatError("CFF INDEX offsets cut off");
  index->FOffset.reserve(static_cast<size_t>(count) + 1);
  uint32_t previous = 1;
  for (int32_t i = 0; i <= count; ++i) {
    uint32_t off = AReader.ReadOffset(offSize);
    // Equal neighbouring offsets are allowed and give empty objects.
    if ((i == 0 && off != 1) || off < previous) throw EFontFormatError("CFF INDEX offsets do not rise from 1");
    index->FOffset.push_back(off);
    previous = off;
  }
  // The last offset minus 1 is the data length: a last offset of 9 means 8 bytes.
  int64_t length = int64_t(index->FOffset.back()) - 1;
  if (length > AReader.ALength() - AReader.GetFilePointer()) throw EFontFormatError("CFF INDEX data cut off");
  const Bytes& all = AReader.GetBytes();
  auto start = all.begin() + AReader.GetFilePointer();
  index->FData.assign(start, start + length);
  // Leaves the reader just past this INDEX, where the next structure starts.
  AReader.Seek(AReader.GetFilePointer() + length);
  return index;
}

int32_t TvnCFFHeaderAndIndexReader::ReadIntegerNumber(TvnByteArrayReader& AReader, int32_t AB0) {
  // For example, b0 139 gives 0, b0 247 followed by 0 gives 108, and b0 251 followed by 0 gives
  // -108.
  if (AB0 >= 32 && AB0 <= 246) return AB0 - 139;
  if (AB0 >= 247 && AB0 <= 250) return (AB0 - 247) * 256 + (AReader.Read() & 0xFF) + 108;
  // The extremes are 250 255, giving 1131, and 254 255, giving -1131.
  if (AB0 >= 251 && AB0 <= 254) return -(AB0 - 251) * 256 - (AReader.Read() & 0xFF) - 108;
  if (AB0 == 28) return AReader.ReadShort();
  if (AB0 == 29) return AReader.ReadInt();
  // Any other b0 answers 0 without reading further.
  return 0;
}

double TvnCFFHeaderAndIndexReader::ReadRealNumber(TvnByteArrayReader& AReader) {
  // Nibbles 0 to 9 are digits, then come ".", "E", "E-", an empty one, "-" and the end mark. For
  // example, the bytes E2 A2 5F read "-2.25".
  static const char* const kNibble[] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                        "8", "9", ".", "E", "E-", "", "-", ""};
  std::string text;
  for (;;) {
    int32_t b = AReader.Read();
    if (b < 0) throw EFontFormatError("CFF real number cut off");
    int hi = b >> 4, lo = b & 15;
    text += kNibble[hi];
    if (hi == 15) break;
    text += kNibble[lo];
    if (lo == 15) break;
    // The length is checked after each byte, so text stops growing just past 64 characters.
    if (text.size() > 64) throw EFontFormatError("CFF real number too long");
  }
  double v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // A lone end nibble leaves the text empty, and from_chars then fails, so it is raised as not a
  // number.
  if (ec != std::errc() || p != text.data() + text.size())
    throw EFontFormatError("CFF real number \"" + text + "\" is not a number");
  return v;
}

int32_t TvnCFFHeaderAndIndexReader::ReadOperatorKey(TvnByteArrayReader& AReader, int32_t AB0) {
  if (AB0 != 12) return AB0;
  int32_t b1 = AReader.Read() & 0xFF;
  return b1 <= 9 ? 120 + b1 : 1200 + b1;
}

std::unique_ptr<TvnCFFCommands> TvnCFFHeaderAndIndexReader::ReadOperator(TvnByteArrayReader& AReader, int32_t AB0) {
  return TvnCFFCommands::Table().GetOperator(ReadOperatorKey(AReader, AB0));
}

TvnCFFDictEntry TvnCFFHeaderAndIndexReader::ReadEntry(TvnByteArrayReader& AReader) {
  TvnCFFDictEntry entry;
  while (AReader.HasRemaining()) {
    const int32_t b0 = AReader.Read();
    if (b0 <= 21) {
      const int64_t at = AReader.GetFilePointer();
      if (std::unique_ptr<TvnCFFCommands> op = ReadOperator(AReader, b0)) {
        entry.FKey = op->GetCommandValue();
        entry.FName = op->GetCommandName();
      } else {
        // An operator the table does not know keeps its key, without a name.
        AReader.Seek(at);
        entry.FKey = ReadOperatorKey(AReader, b0);
      }
      return entry;
    }
    // The cap is checked before each new operand.
    if (static_cast<int32_t>(entry.FOperands.size()) >= kMaxCFFDictOperands)
      throw EFontFormatError("CFF DICT entry has too many operands");
    if (b0 == 30)
      entry.FOperands.push_back(ReadRealNumber(AReader));
    else if (b0 == 28 || b0 == 29 || (b0 >= 32 && b0 <= 254))
      entry.FOperands.push_back(ReadIntegerNumber(AReader, b0));
    else
      entry.FOperands.push_back(0);
  }
  // Reached only when the data ends before an operator.
  return entry;
}

std::unique_ptr<TvnCFFData> TvnCFFHeaderAndIndexReader::ReadDictData(const Bytes& ADict) {
  auto dict = std::make_unique<TvnCFFData>();
  TvnCFFDataTypes r(ADict);
  while (r.HasRemaining()) {
    TvnCFFDictEntry entry = ReadEntry(r);
    // Operands the data ends on have no operator: dropped.
    if (entry.FKey >= 0) dict->FDictEntries.push_back(std::move(entry));
  }
  return dict;
}

// --- Encodings and charsets ----------------------------------------------

void TvnCFFEncoding::Add(int32_t ACode, int32_t AKey) {
  FEncodingPairs.emplace_back(ACode, AKey);
  // FEncodingPairs keeps every call in order, duplicates included; FByCode answers the last key
  // given for a code.
  FByCode[ACode] = AKey;
}

int32_t TvnCFFEncoding::GetSID(int32_t ACode) const {
  auto it = FByCode.find(ACode);
  return it == FByCode.end() ? -1 : it->second;
}

TvnCFFStandardEncoding::TvnCFFStandardEncoding() {
  // Fills all 256 codes from the table; the expert encoding below does the same.
  for (int32_t c = 0; c < 256; ++c) Add(c, cff_tables::kStandardEncoding[c]);
}

TvnCFFExpertEncoding::TvnCFFExpertEncoding() {
  for (int32_t c = 0; c < 256; ++c) Add(c, cff_tables::kExpertEncoding[c]);
}

void TvnCFFCharset::Add(int32_t AKey, const std::string& AName) {
  FCharsetPairs.emplace_back(AKey, AName);
  // FByKey points at the latest position for a repeated key, while emplace keeps the first key for
  // a repeated name.
  FByKey[AKey] = FCharsetPairs.size() - 1;
  FByName.emplace(AName, AKey);
}

std::string TvnCFFCharset::GetName(int32_t AKey) const {
  auto it = FByKey.find(AKey);
  return it == FByKey.end() ? std::string() : FCharsetPairs[it->second].second;
}

int32_t TvnCFFCharset::GetSID(const std::string& AName) const {
  auto it = FByName.find(AName);
  return it == FByName.end() ? -1 : it->second;
}

int32_t TvnCFFCharset::GetGID(int32_t AKey) const {
  auto it = FByKey.find(AKey);
  // The GID is the position plus 1: the first added key answers 1, and 0 is never answered for a
  // stored key.
  return it == FByKey.end() ? -1 : static_cast<int32_t>(it->second) + 1;
}

namespace {
void Populate(TvnCFFCharset& ACharset, const int32_t* ASids, size_t ACount) {
  for (size_t i = 0; i < ACount; ++i) ACharset.Add(ASids[i], TvnCFFStandardStrings::GetName(ASids[i]));
}
}  // namespace

TvnCFFISOAdobeCharset::TvnCFFISOAdobeCharset() {
  Populate(*this, cff_tables::kISOAdobeCharset, cff_tables::kISOAdobeCharsetCount);
}
TvnCFFExpertCharset::TvnCFFExpertCharset() {
  Populate(*this, cff_tables::kExpertCharset, cff_tables::kExpertCharsetCount);
}
TvnCFFExpertSubsetCharset::TvnCFFExpertSubsetCharset() {
  Populate(*this, cff_tables::kExpertSubsetCharset, cff_tables::kExpertSubsetCharsetCount);
}

std::string TvnCFFStandardStrings::GetName(int32_t ASID) {
  // The standard strings have SIDs 0 to 390; any other SID answers empty.
  if (ASID < 0 || ASID > 390) return {};
  return cff_tables::kStandardStrings[ASID];
}

// --- Layout ----------------------------------------------------------------

void TvnCFFDataLayout::AddValueToTopDictOfPrimitives(const std::string& AKey, const TvnCFFValue& AValue) {
  FTopDictOfPrimitives.emplace(AKey, AValue);
}

void TvnCFFDataLayout::AddValueToPrivateDictOfPrimitives(const std::string& AKey, const TvnCFFValue& AValue) {
  FPrivatedictOfPrimitives.emplace(AKey, AValue);
}

void TvnCFFDataLayout::AddValueToPrivateDictOfObjects(const std::string& AKey, const std::vector<double>* AValue) {
  // A null pointer adds nothing; otherwise the vector is copied in.
  if (AValue) FPrivatedictOfObjects.emplace(AKey, *AValue);
}

void TvnCFFDataLayout::AddValueToTopDict(const std::string& AKey, const TvnCFFDictEntry* AValue) {
  if (AValue) FTopDict.emplace(AKey, *AValue);
}

void TvnCFFDataLayout::AddValueToPrivateDict(const std::string& AKey, const TvnCFFDictEntry* AValue) {
  if (AValue) FPrivatedict.emplace(AKey, *AValue);
}

void TvnCFFDataLayout::AddValueToTopDictOfObjects(const std::string& AKey, const std::vector<double>* AValue) {
  // Assignment here replaces any earlier value for the key.
  if (AValue) FTopDictOfObjects[AKey] = *AValue;
}

const TvnCFFIndex* TvnCFFDataLayout::LocalSubrsOfGlyph(int32_t AGid) const {
  // A non-CID font has one local Subrs INDEX for every glyph. A CID font picks the font dictionary
  // through FFDSelect[gid], and an out-of-range gid or font dictionary answers null.
  if (!FIsCID) return FLocalsubrindex.get();
  if (AGid < 0 || static_cast<size_t>(AGid) >= FFDSelect.size()) return nullptr;
  size_t fd = FFDSelect[static_cast<size_t>(AGid)];
  return fd < FFDLocalSubrs.size() ? FFDLocalSubrs[fd].get() : nullptr;
}

int32_t TvnCFFDataLayout::UnitsPerEm() const {
  auto it = FTopDictOfObjects.find("FontMatrix");
  if (it == FTopDictOfObjects.end() || it->second.size() < 4) return 1000;
  // Entry 3 is the vertical scale of the FontMatrix. Taking 1e-10 off makes 1/v land just above a
  // whole number: 0.001 gives 1000.0001, which floors to 1000, and 1/2048 gives 2048.0004, which
  // floors to 2048.
  double v = it->second[3] - 1e-10;
  // Zero, negative, tiny and NaN values all fail v > 1e-6 and fall back to 1000.
  if (!(v > 1e-6) || !std::isfinite(v)) return 1000;
  double upem = std::floor(1 / v);
  if (upem < 1 || upem > 65536) return 1000;
  return static_cast<int32_t>(upem);
}
