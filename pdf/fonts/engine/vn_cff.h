#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/fonts/engine/vn_font_readers.h"

// Structures of the Compact Font Format: header, INDEX, DICT, charsets,
// encodings and the per-font layout the CFF handlers fill. Every offset and
// count read from a font is checked against the data before it is used;
// damage raises EFontFormatError.

struct TvnCFFHeader {
  int32_t FMajor = 0;
  int32_t FMinor = 0;
  int32_t FHdrsize = 0;
  int32_t FOffsize = 0;
  int32_t GetMajor() const { return FMajor; }
  void SetMajor(int32_t AValue) { FMajor = AValue; }
  int32_t GetMinor() const { return FMinor; }
  void SetMinor(int32_t AValue) { FMinor = AValue; }
  int32_t GetHdrSize() const { return FHdrsize; }
  void SetHdrSize(int32_t AValue) { FHdrsize = AValue; }
  int32_t GetOffSize() const { return FOffsize; }
  void SetOffSize(int32_t AValue) { FOffsize = AValue; }
};

// One INDEX: count objects stored back to back; offsets are 1-based.
class TvnCFFIndex {
 public:
  int32_t Fcount = 0;
  int32_t FOffsize = 0;
  std::vector<uint32_t> FOffset;  // count + 1 offsets, rising, first 1
  Bytes FData;

  int32_t Count() const { return Fcount; }
  // The bytes of object AIndex; EFontFormatError when there is none.
  Bytes GetBytes(int32_t AIndex) const;
  // The same, but an empty array for an index past the end.
  Bytes GetBytes1(int32_t AIndex) const;
  // Pointer and length of object AIndex without copying (nullptr when none).
  const uint8_t* Data(int32_t AIndex, size_t& ALength) const;
};

// One DICT operator (its key and name), and at the same time the table of
// all of them: the table constructor registers the Top and Private DICT
// operators of the CFF format under their keys (b0, or 120 + b1 /
// 1200 + b1 for the escaped "12 b1" forms) and names, CharStrings (17) as
// "Charstrings". Escaped operators 12 15 and 12 16 are not registered.
class TvnCFFCommands {
 public:
  // The whole table.
  TvnCFFCommands();
  // A single operator, with no table.
  TvnCFFCommands(int32_t AKey, std::string AName) : FCommandValue(AKey), FCommandName(std::move(AName)) {}
  TvnCFFCommands(const TvnCFFCommands&) = delete;
  TvnCFFCommands& operator=(const TvnCFFCommands&) = delete;

  // The table, made once for the process and read-only afterwards.
  static const TvnCFFCommands& Table();

  // Adds an operator to both maps; an earlier operator of the same key or
  // the same name is replaced.
  void RegisterCommand(int32_t AKey, const std::string& AName);
  // A new single operator with the key and name registered under AKey, or
  // nullptr for a key the table does not know.
  std::unique_ptr<TvnCFFCommands> GetOperator(int32_t AKey) const;
  // The registered operator of that name (the table's own object), or
  // nullptr.
  const TvnCFFCommands* GetOperator(const std::string& AName) const;
  // The registered operator of AKey without a copy, or nullptr.
  const TvnCFFCommands* FindOperator(int32_t AKey) const;

  int32_t GetCommandValue() const { return FCommandValue; }
  void SetCommandValue(int32_t AValue) { FCommandValue = AValue; }
  const std::string& GetCommandName() const { return FCommandName; }
  void SetCommandName(const std::string& AValue) { FCommandName = AValue; }

 private:
  int32_t FCommandValue = -1;
  std::string FCommandName;
  std::map<int32_t, std::unique_ptr<TvnCFFCommands>> FKeyMap;  // owns the operators
  std::map<std::string, const TvnCFFCommands*> FNameMap;       // the same objects by name
};

// One DICT entry: operands and the operator that ends them.
struct TvnCFFDictEntry {
  std::vector<double> FOperands;
  int32_t FKey = -1;      // operator key (see TvnCFFCommands); -1 when the data ended first
  std::string FName;      // operator name; empty when the key is unknown

  // Operand AIndex; EFontFormatError when missing.
  double GetOperand(size_t AIndex) const;
  std::vector<double> CopyOperands() const { return FOperands; }
  bool GetBooleanOperand(size_t AIndex) const { return GetOperand(AIndex) != 0; }
};

// A whole DICT in file order.
class TvnCFFData {
 public:
  std::vector<TvnCFFDictEntry> FDictEntries;
  // The last entry whose operator has the name, or nullptr.
  const TvnCFFDictEntry* GetEntry(const std::string& AName) const;
};

// A byte reader over the bytes of one DICT.
class TvnCFFDataTypes : public TvnByteArrayReader {
 public:
  using TvnByteArrayReader::TvnByteArrayReader;
};

// Reads the header, INDEXes and DICTs (stateless).
class TvnCFFHeaderAndIndexReader {
 public:
  TvnCFFHeader ReadHeader(TvnByteArrayReader& AReader);
  // Reads one INDEX at the reader's position and leaves the reader after it.
  std::unique_ptr<TvnCFFIndex> ReadIndexData(TvnByteArrayReader& AReader);
  // Decodes DICT data (all of ADict). Operands the data ends on, with no
  // operator after them, are dropped.
  std::unique_ptr<TvnCFFData> ReadDictData(const Bytes& ADict);
  // Reads operands up to and including one operator, or up to the end of
  // the data (the entry's key is then -1).
  static TvnCFFDictEntry ReadEntry(TvnByteArrayReader& AReader);
  static int32_t ReadIntegerNumber(TvnByteArrayReader& AReader, int32_t AB0);
  static double ReadRealNumber(TvnByteArrayReader& AReader);
  static int32_t ReadOperatorKey(TvnByteArrayReader& AReader, int32_t AB0);
  // The operator that starts with byte AB0 (reading the second byte of an
  // escaped one): a new copy of the table's entry, or nullptr for a key the
  // table does not know.
  static std::unique_ptr<TvnCFFCommands> ReadOperator(TvnByteArrayReader& AReader, int32_t AB0);
};

// --- Charsets and encodings ----------------------------------------------

// Code -> glyph key. The last pair of a code wins.
class TvnCFFEncoding {
 public:
  virtual ~TvnCFFEncoding() = default;
  void Add(int32_t ACode, int32_t AKey);
  int32_t GetSID(int32_t ACode) const;
  const std::vector<std::pair<int32_t, int32_t>>& GetEncodingPairs() const { return FEncodingPairs; }

 private:
  std::vector<std::pair<int32_t, int32_t>> FEncodingPairs;
  std::unordered_map<int32_t, int32_t> FByCode;
};

struct TvnCFFSupplement {
  int32_t FCode = 0;
  int32_t FGlyph = 0;
};

class TvnCFFEmbeddedEncoding : public TvnCFFEncoding {
 public:
  const std::vector<TvnCFFSupplement>& GetSupplements() const { return FSupplement; }

  int32_t FFormat = 0;
  std::vector<TvnCFFSupplement> FSupplement;
};
class TvnCFFStandardEncoding : public TvnCFFEncoding {
 public:
  TvnCFFStandardEncoding();
};
class TvnCFFExpertEncoding : public TvnCFFEncoding {
 public:
  TvnCFFExpertEncoding();
};

// Glyph order: pair i is glyph id i + 1 (glyph 0 has no pair).
class TvnCFFCharset {
 public:
  virtual ~TvnCFFCharset() = default;
  void Add(int32_t AKey, const std::string& AName);
  // Name of the last pair with the key, "" when none.
  std::string GetName(int32_t AKey) const;
  // Key of the first pair with the name, -1 when none.
  int32_t GetSID(const std::string& AName) const;
  // Glyph id of the last pair with the key, -1 when none.
  int32_t GetGID(int32_t AKey) const;
  const std::vector<std::pair<int32_t, std::string>>& GetSIDNamePairs() const { return FCharsetPairs; }

 private:
  std::vector<std::pair<int32_t, std::string>> FCharsetPairs;
  std::unordered_map<int32_t, size_t> FByKey;
  std::unordered_map<std::string, int32_t> FByName;
};

class TvnCFFEmbeddedCharset : public TvnCFFCharset {
 public:
  int32_t FFormat = 0;
};
class TvnCFFISOAdobeCharset : public TvnCFFCharset {
 public:
  TvnCFFISOAdobeCharset();
};
class TvnCFFExpertCharset : public TvnCFFCharset {
 public:
  TvnCFFExpertCharset();
};
class TvnCFFExpertSubsetCharset : public TvnCFFCharset {
 public:
  TvnCFFExpertSubsetCharset();
};

struct TvnCFFStandardStrings {
  // The standard string of a SID in 0..390; "" otherwise.
  static std::string GetName(int32_t ASID);
};

// A Top or Private DICT value kept by value: a text (the string of a SID),
// a number or a flag.
using TvnCFFValue = std::variant<std::string, double, bool>;
using TvnCFFPrimitives = std::map<std::string, TvnCFFValue>;
// DICT arrays (FontMatrix, FontBBox, XUID, BlueValues, ...) by name.
using TvnCFFObjects = std::map<std::string, std::vector<double>>;
// Whole DICT entries by operator name.
using TvnCFFDict = std::map<std::string, TvnCFFDictEntry>;

// One font of a font set, as read by the CFF handler. The handler fills it
// through the adders and setters; the fields stay public for the handler's
// glyph lookups. The header and the Name, Top DICT and String INDEXes of
// the set stay with the handler: the readers never set them here.
class TvnCFFDataLayout {
 public:
  std::string FFontName;
  const TvnCFFHeader* FHead = nullptr;            // not owned
  std::unique_ptr<TvnCFFIndex> FNameIndex;
  std::unique_ptr<TvnCFFIndex> FTopDictIndex;
  std::unique_ptr<TvnCFFIndex> FStringIndex;
  std::shared_ptr<TvnCFFIndex> FLocalsubrindex;   // empty INDEX when none
  std::shared_ptr<TvnCFFIndex> FGlobalsubrindex;  // shared by the set
  std::unique_ptr<TvnCFFEncoding> FCFFEncoding;
  std::unique_ptr<TvnCFFCharset> FCFFCharset;
  TvnCFFDict FTopDict;                        // not filled by the readers
  TvnCFFPrimitives FTopDictOfPrimitives;      // texts, numbers and flags
  TvnCFFObjects FTopDictOfObjects;
  TvnCFFDict FPrivatedict;                    // not filled by the readers
  TvnCFFPrimitives FPrivatedictOfPrimitives;
  TvnCFFObjects FPrivatedictOfObjects;
  // The CharStrings INDEX; glyph id -> charstring.
  std::shared_ptr<TvnCFFIndex> FCharStrings;
  // Glyph name -> lowest glyph id with that name (".notdef" -> 0); the
  // charstring bytes are FCharStrings' object of that id.
  std::map<std::string, int32_t> FCharStringDict;
  // CID-keyed fonts: the Font DICT of each glyph (FDSelect) and the local
  // subroutines of each Font DICT's Private DICT.
  bool FIsCID = false;
  std::vector<uint8_t> FFDSelect;
  std::vector<std::shared_ptr<TvnCFFIndex>> FFDLocalSubrs;

  const std::string& GetFontName() const { return FFontName; }
  void SetFontName(const std::string& AValue) { FFontName = AValue; }
  const TvnCFFHeader* GetHead() const { return FHead; }
  void SetHead(const TvnCFFHeader* AValue) { FHead = AValue; }
  const TvnCFFIndex* GetNameIndex() const { return FNameIndex.get(); }
  void SetNameIndex(std::unique_ptr<TvnCFFIndex> AValue) { FNameIndex = std::move(AValue); }
  const TvnCFFIndex* GetTopDictIndex() const { return FTopDictIndex.get(); }
  void SetTopDictIndex(std::unique_ptr<TvnCFFIndex> AValue) { FTopDictIndex = std::move(AValue); }
  const TvnCFFIndex* GetStringIndex() const { return FStringIndex.get(); }
  void SetStringIndex(std::unique_ptr<TvnCFFIndex> AValue) { FStringIndex = std::move(AValue); }
  const TvnCFFIndex* Getlocalsubrindex() const { return FLocalsubrindex.get(); }
  void Setlocalsubrindex(std::shared_ptr<TvnCFFIndex> AValue) { FLocalsubrindex = std::move(AValue); }
  const TvnCFFIndex* Getglobalsubrindex() const { return FGlobalsubrindex.get(); }
  void Setglobalsubrindex(std::shared_ptr<TvnCFFIndex> AValue) { FGlobalsubrindex = std::move(AValue); }
  const TvnCFFEncoding* GetEncoding() const { return FCFFEncoding.get(); }
  void SetEncoding(std::unique_ptr<TvnCFFEncoding> AValue) { FCFFEncoding = std::move(AValue); }
  const TvnCFFCharset* GetCharset() const { return FCFFCharset.get(); }
  void SetCharset(std::unique_ptr<TvnCFFCharset> AValue) { FCFFCharset = std::move(AValue); }
  const TvnCFFDict& GetTopDict() const { return FTopDict; }
  void SetTopDict(TvnCFFDict AValue) { FTopDict = std::move(AValue); }
  const TvnCFFPrimitives& GetTopDictOfPrimitives() const { return FTopDictOfPrimitives; }
  void SetTopDictOfPrimitives(TvnCFFPrimitives AValue) { FTopDictOfPrimitives = std::move(AValue); }
  const TvnCFFObjects& GetTopDictOfObjects() const { return FTopDictOfObjects; }
  void SetTopDictOfObjects(TvnCFFObjects AValue) { FTopDictOfObjects = std::move(AValue); }
  const TvnCFFDict& GetPrivateDict() const { return FPrivatedict; }
  void SetPrivateDict(TvnCFFDict AValue) { FPrivatedict = std::move(AValue); }
  const TvnCFFPrimitives& GetPrivateDictOfPrimitives() const { return FPrivatedictOfPrimitives; }
  void SetPrivateDictOfPrimitives(TvnCFFPrimitives AValue) { FPrivatedictOfPrimitives = std::move(AValue); }
  const TvnCFFObjects& GetPrivateDictOfObjects() const { return FPrivatedictOfObjects; }
  void SetPrivateDictOfObjects(TvnCFFObjects AValue) { FPrivatedictOfObjects = std::move(AValue); }
  const std::map<std::string, int32_t>& GetCharStringsDict() const { return FCharStringDict; }
  void SetCharStringsDict(std::map<std::string, int32_t> AValue) { FCharStringDict = std::move(AValue); }

  // Adders: the first value of a key stays (nullptr adds nothing) ...
  void AddValueToTopDictOfPrimitives(const std::string& AKey, const TvnCFFValue& AValue);
  void AddValueToPrivateDictOfPrimitives(const std::string& AKey, const TvnCFFValue& AValue);
  void AddValueToPrivateDictOfObjects(const std::string& AKey, const std::vector<double>* AValue);
  void AddValueToTopDict(const std::string& AKey, const TvnCFFDictEntry* AValue);
  void AddValueToPrivateDict(const std::string& AKey, const TvnCFFDictEntry* AValue);
  // ... except here, where the last value stays (a DICT's FontMatrix
  // replaces the default one).
  void AddValueToTopDictOfObjects(const std::string& AKey, const std::vector<double>* AValue);

  // Local subroutines that glyph AGid runs with.
  const TvnCFFIndex* LocalSubrsOfGlyph(int32_t AGid) const;
  // Units per em from the FontMatrix's y scale (1000 when absent).
  int32_t UnitsPerEm() const;
};
