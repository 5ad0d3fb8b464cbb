#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TvnStream;

// Cuts a CMap program (PostScript syntax) into tokens: "(...)" strings
// with their parentheses, "[" and "]", "<...>" with the whitespace inside
// dropped, and runs of regular bytes ("/Registry", "begincidrange", "12").
// Comments ("%" to the end of the line) and whitespace are skipped. A token
// holds at most 255 bytes; the rest of a longer one is read and dropped.
// The stream is not owned and is read from its current position.
class TvnPSTokenizer {
 public:
  explicit TvnPSTokenizer(TvnStream* AStream) : FStream(AStream) {}
  // The next token; false with an empty token at the end of data.
  bool GetNextToken(std::string& AToken);

 private:
  int ReadChar();
  int PeekChar();

  TvnStream* FStream;  // not owned
};

// A range of source codes CIDStart .. CIDEnd mapped to Code, Code + 1, ...
struct TvnCIDRange {
  int64_t CIDEnd = 0;
  int64_t CIDStart = 0;
  int64_t Code = 0;
};

// One source code (CID) mapped to one value (Code).
struct TvnCIDCode {
  int64_t Code = 0;
  int64_t CID = 0;
};

// A code-space range: codes of Bytes bytes whose every byte lies between
// the matching bytes of Low and High (ISO 32000-1, 9.7.6.2).
struct TvnCodeSpaceRange {
  uint32_t Low = 0;
  uint32_t High = 0;
  int Bytes = 1;  // 1 .. 4
};

// Reads one CMap program (an encoding CMap or a /ToUnicode map) into lists
// of code ranges and single codes and answers lookups: the CIDSystemInfo
// strings, /WMode, the code-space ranges, the cidrange, bfrange, cidchar and
// bfchar sections and the name given to usecmap (which the caller resolves,
// see TvnPDCMap, and hands in through InheritFrom). Later entries win over
// earlier ones.
//
// Raises vnMethods::EConvertError for a token that must be a number and is
// not, for a hexadecimal code of more than 8 digits and for a program with
// more entries than kMaxCMapEntries. Not thread-safe (lookups cache).
class TvnPDCMapParser {
 public:
  // Parses the whole program from the stream's position; not owned.
  explicit TvnPDCMapParser(TvnStream* AStream);

  // The value of a source code through the ranges (the last range holding
  // it wins), -1 when none does. Values are 64-bit: a bfrange destination of
  // 8 hex digits (a UTF-16 surrogate pair) does not fit 32 bits signed.
  int64_t GetCID(int64_t ACode) const;
  // Through the single codes first (the last entry wins), then GetCID.
  int64_t GetCode(int64_t ACode) const;
  // The whole destination of a single code whose destination holds more
  // than one UTF-16 unit (a ligature's "f" "f" "l"), at most
  // kMaxCMapTextUnits units; empty when the code's winning single entry
  // has one unit (GetCode gives it) or there is none.
  std::u16string GetText(int64_t ACode) const;
  // The source codes whose value (as GetCode gives it, of one unit) is
  // AValue, ascending, at most AMax of them.
  std::vector<int64_t> CodesOf(int64_t AValue, size_t AMax) const;
  // Whether a one-byte code range holds the code: a range whose high code
  // was written with two hex digits, or a one-byte code-space range.
  bool IsSingleByteCodeRange(int64_t ACode) const;
  // When the program declares code spaces: the length (1 .. 4) of the code
  // that starts at AIndex of ABytes, its value in ACode; 0 when no code
  // space matches or none is declared.
  int MatchCodeSpace(std::string_view ABytes, size_t AIndex, uint32_t& ACode) const;
  bool HasCodeSpaces() const { return !FCodeSpaces.empty(); }
  // For bytes no code space matches: the shortest code length whose first
  // byte fits AFirstByte, else the shortest code length (1 without code
  // spaces).
  int UnmatchedCodeLength(uint8_t AFirstByte) const;

  // Puts the entries of ABase (the CMap named to usecmap) in front of this
  // program's own, so that this program's entries win; takes the base's
  // CIDSystemInfo when this program has none.
  void InheritFrom(const TvnPDCMapParser& ABase);

  const std::string& Registry() const { return FRegistry; }
  const std::string& Ordering() const { return FOrdering; }
  const std::string& Supplement() const { return FSupplement; }
  int32_t WMode() const { return FWMode; }
  // The CMap named to usecmap, without the slash; empty when none.
  const std::string& UseCMapName() const { return FUseCMap; }
  size_t GetCIDCount() const { return FCIDList.size(); }
  size_t GetCodeCount() const { return FCodeList.size(); }
  const std::vector<TvnCodeSpaceRange>& CodeSpaces() const { return FCodeSpaces; }

 private:
  void ReadRanges(TvnPSTokenizer& ATokenizer);
  void ReadChars(TvnPSTokenizer& ATokenizer);
  void ReadCodeSpaces(TvnPSTokenizer& ATokenizer);
  void CheckEntryCount() const;

  std::string FOrdering;
  std::string FRegistry;
  std::string FSupplement;
  int32_t FWMode = 0;
  std::string FUseCMap;
  std::vector<TvnCIDRange> FCIDList;             // cidrange and bfrange entries, file order
  std::vector<TvnCIDRange> FCodeSpaceRangeList;  // ranges whose high code has two hex digits
  std::vector<TvnCIDCode> FCodeList;             // cidchar and bfchar entries, file order
  std::vector<TvnCodeSpaceRange> FCodeSpaces;
  // Single codes whose winning destination has several UTF-16 units.
  std::unordered_map<int64_t, std::u16string> FTexts;
  bool FEndCMAP = false;

  void BuildRangeIndex() const;

  // Lookup indexes, built at first use and dropped when the lists change.
  mutable std::unordered_map<int64_t, int64_t> FCodeIndex;  // FCodeList, the last entry winning
  mutable bool FCodeIndexBuilt = false;
  // FCIDList cut into disjoint segments sorted by start, each with the
  // index of the range that wins there (-1: none).
  struct TSegment {
    int64_t Start;
    int64_t Winner;
  };
  mutable std::vector<TSegment> FRangeIndex;
  mutable bool FRangeIndexBuilt = false;
};
