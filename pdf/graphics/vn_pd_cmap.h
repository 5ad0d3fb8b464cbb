#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/graphics/vn_pd_cmap_parser.h"
#include "pdf/graphics/vn_writing_mode.h"

class TvnStream;

// The encoding CMap of a composite font: an Identity CMap, a predefined
// CMap found by name (see cmap_search_path.h) or an embedded CMap stream,
// with, for predefined CMaps, the CID-to-Unicode map of the collection
// ("<Registry>-<Ordering>-UCS2") when one is found. usecmap is followed up
// to kMaxUseCMapDepth CMaps deep (a cycle ends it), so vertical CMaps carry
// their horizontal base. Files are read whole into memory and closed.
//
// Raises vnMethods::EConvertError for a damaged CMap program and
// PDBaseExceptions::ExFileOpenError for a file that cannot be read. Not
// thread-safe (one document, one thread). The caller owns what the
// factories answer.
class TvnPDCMap {
 public:
  // By name: "IdentityH" is read as "Identity-H"; "Identity", "Identity-H"
  // and "Identity-V" need no file; any other name is looked for in
  // ACMapPath (the document's CMap folder, ending with a separator; empty
  // for "./CMAPS/") and then in the system CMap tree. None when the name is
  // not a plain file name or no file has it.
  static std::unique_ptr<TvnPDCMap> MakeCMap(std::string_view ACollection, std::string_view ACMapName,
                                             std::string_view ACMapPath);
  // Over an embedded CMap program: the stream's data from its position
  // (at most kMaxCMapFileSize bytes). A usecmap in it is looked up like a
  // predefined name. No Unicode map. None for a null stream.
  static std::unique_ptr<TvnPDCMap> MakeCMapFromStream(TvnStream* AStream, std::string_view ACollection,
                                                       std::string_view ACMapName,
                                                       std::string_view ACMapPath = {});

  // The CID-to-Unicode map of a collection ("<Registry>-<Ordering>-UCS2")
  // from the system CMap tree; none when no file has it or it is damaged.
  static std::unique_ptr<TvnPDCMapParser> LoadUnicodeMap(std::string_view ACollection);

  // Decodes the character that starts at byte AIndex (0-based) of the
  // shown string ASource: answers its CID (or, with a Unicode map and
  // AIsEmbeded false, its Unicode value), 65535 when unmapped, and sets
  // AProcessed to the bytes it takes, always at least 1. Identity CMaps
  // take two bytes (AProcessed 2 even when one byte is left, whose value is
  // then the code).
  uint16_t GetCID(std::string_view ASource, size_t AIndex, int& AProcessed, bool AIsEmbeded) const;
  // The CMap parser's answer; false for Identity CMaps.
  bool IsSingleByteCodeRange(int64_t ACode) const;

  const std::string& Collection() const { return FCollection; }
  const std::string& cMapName() const { return FcMapName; }
  TvnWritingMode WMode() const { return FWMode; }
  // Lent; null for Identity CMaps.
  const TvnPDCMapParser* CMapParser() const { return FCMapParser.get(); }
  // Lent; null when there is no Unicode map.
  const TvnPDCMapParser* UCSParser() const { return FUCSParser.get(); }

 private:
  TvnPDCMap(std::string_view ACollection, std::string_view ACMapName)
      : FcMapName(ACMapName), FCollection(ACollection) {}

  std::string FcMapName;
  std::string FCollection;  // Registry-Ordering-UCS2 of the font
  TvnWritingMode FWMode = wmHorizontal;
  std::unique_ptr<TvnPDCMapParser> FCMapParser;  // null for Identity CMaps
  std::unique_ptr<TvnPDCMapParser> FUCSParser;   // may be null
};
