#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/fonts/vn_font_engine.h"
#include "pdf/fonts/vn_font_readers.h"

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
  int32_t GetMinor() const { return FMinor; }
  int32_t GetHdrSize() const { return FHdrsize; }
  int32_t GetOffSize() const { return FOffsize; }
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

// One DICT entry: operands and the operator that ends them.
struct TvnCFFDictEntry {
  std::vector<double> FOperands;
  int32_t FKey = -1;      // operator key: b0, or 1200 + b1 / 120 + b1 for 12 b1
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

// Name of a DICT operator key ("" when unknown): the Top and Private DICT
// operators; CharStrings (17) is named "Charstrings".
const std::string& CFFOperatorName(int32_t AKey);

// Reads the header, INDEXes and DICTs (stateless).
class TvnCFFHeaderAndIndexReader {
 public:
  TvnCFFHeader ReadHeader(TvnByteArrayReader& AReader);
  // Reads one INDEX at the reader's position and leaves the reader after it.
  std::unique_ptr<TvnCFFIndex> ReadIndexData(TvnByteArrayReader& AReader);
  // Decodes DICT data (all of ADict).
  std::unique_ptr<TvnCFFData> ReadDictData(const Bytes& ADict);
  static int32_t ReadIntegerNumber(TvnByteArrayReader& AReader, int32_t AB0);
  static double ReadRealNumber(TvnByteArrayReader& AReader);
  static int32_t ReadOperatorKey(TvnByteArrayReader& AReader, int32_t AB0);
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

// One font of a font set, as read by the CFF handler.
class TvnCFFDataLayout {
 public:
  std::string FFontName;
  std::shared_ptr<TvnCFFIndex> FLocalsubrindex;   // empty INDEX when none
  std::shared_ptr<TvnCFFIndex> FGlobalsubrindex;  // shared by the set
  std::unique_ptr<TvnCFFEncoding> FCFFEncoding;
  std::unique_ptr<TvnCFFCharset> FCFFCharset;
  std::map<std::string, std::string> FTopDictOfPrimitives;  // texts
  std::map<std::string, double> FTopDictOfNumbers;
  std::map<std::string, std::vector<double>> FTopDictOfObjects;
  std::map<std::string, double> FPrivatedictOfPrimitives;
  std::map<std::string, std::vector<double>> FPrivatedictOfObjects;
  // The CharStrings INDEX; glyph id -> charstring.
  std::shared_ptr<TvnCFFIndex> FCharStrings;
  // Glyph name -> lowest glyph id with that name (".notdef" -> 0).
  std::map<std::string, int32_t> FCharStringDict;
  // CID-keyed fonts: the Font DICT of each glyph (FDSelect) and the local
  // subroutines of each Font DICT's Private DICT.
  bool FIsCID = false;
  std::vector<uint8_t> FFDSelect;
  std::vector<std::shared_ptr<TvnCFFIndex>> FFDLocalSubrs;

  // Local subroutines that glyph AGid runs with.
  const TvnCFFIndex* LocalSubrsOfGlyph(int32_t AGid) const;
  // Units per em from the FontMatrix's y scale (1000 when absent).
  int32_t UnitsPerEm() const;
};
