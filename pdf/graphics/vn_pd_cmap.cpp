/*
 * Loads CMaps from files or streams and maps the character codes in a byte string to 16-bit
 * values. A CMap holds up to two parsers: FCMapParser turns codes into CIDs, and FUCSParser maps
 * that result again when the string is not embedded. Data is read whole under a size cap and
 * parsed from memory; usecmap parents are resolved recursively and merged into the child through
 * InheritFrom. Identity names get no code parser, and GetCID then reads two-byte big-endian codes.
 */
#include "pdf/graphics/vn_pd_cmap.h"

#include <algorithm>
#include <fstream>
#include <set>

#include "pdf/graphics/cmap_search_path.h"
#include "pdf/graphics/limits.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_methods.h"

namespace {

std::string ReadCMapFile(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  // Unopenable files throw ExFileOpenError. The size cap is checked after each 64 KiB append, so
  // up to one chunk past kMaxCMapFileSize is buffered before EConvertError is thrown.
  if (!in) throw PDBaseExceptions::ExFileOpenError("File Open error: " + APath);
  std::string data;
  char buf[65536];
  while (in) {
    in.read(buf, sizeof buf);
    data.append(buf, static_cast<size_t>(in.gcount()));
    if (static_cast<int64_t>(data.size()) > kMaxCMapFileSize)
      throw vnMethods::EConvertError("CMap: file too large: " + APath);
  }
  return data;
}

std::unique_ptr<TvnPDCMapParser> ParseText(std::string AData) {
  RefPtr<TvnMemoryStream> s = TvnMemoryStream::Create(std::move(AData));
  return std::make_unique<TvnPDCMapParser>(s.get());
}

// Follows the usecmap chain of AParser: each named CMap is parsed and put
// in front of the one that named it. Names already on the chain end it.
void ResolveUseCMap(TvnPDCMapParser& AParser, const std::vector<std::string>& AFolders,
                    std::set<std::string>& AInProgress, int ADepth) {
  const std::string name = AParser.UseCMapName();
  // The chain stops on an empty name, at the depth limit, on a name already seen, or when no file
  // is found; AParser is then left as parsed. Names are never removed, so with A using B and B
  // using A, B's usecmap stops.
  if (name.empty() || ADepth >= kMaxUseCMapDepth || AInProgress.count(name)) return;
  std::string path = vnCMapSearchPath::FindCMapFile(AFolders, name);
  if (path.empty()) return;
  AInProgress.insert(name);
  auto base = ParseText(ReadCMapFile(path));
  // The parent's own parents are merged first, so each InheritFrom receives a complete chain.
  ResolveUseCMap(*base, AFolders, AInProgress, ADepth + 1);
  AParser.InheritFrom(*base);
}

std::unique_ptr<TvnPDCMapParser> LoadParser(const std::string& APath, std::string_view AName,
                                            const std::vector<std::string>& AFolders) {
  auto parser = ParseText(ReadCMapFile(APath));
  // Seeding with the CMap's own name stops a self-reference at once.
  std::set<std::string> inProgress{std::string(AName)};
  ResolveUseCMap(*parser, AFolders, inProgress, 0);
  return parser;
}

std::string FolderOf(const std::string& APath) {
  size_t slash = APath.rfind('/');
  // Keeps the trailing slash; only '/' separates, and a bare name gives "./".
  return slash == std::string::npos ? std::string("./") : APath.substr(0, slash + 1);
}

}  // namespace

std::unique_ptr<TvnPDCMap> TvnPDCMap::MakeCMap(std::string_view ACollection, std::string_view ACMapName,
                                               std::string_view ACMapPath) {
  std::string name(ACMapName == "IdentityH" ? std::string_view("Identity-H") : ACMapName);
  const std::vector<std::string> folders = vnCMapSearchPath::SearchFolders(ACMapPath);
  // Identity CMaps have no code parser; only the first search folder is tried for a Unicode map,
  // and only when a collection is given.
  if (name == "Identity" || name == "Identity-H" || name == "Identity-V") {
    std::unique_ptr<TvnPDCMap> cmap(new TvnPDCMap(ACollection, name));
    cmap->FWMode = name == "Identity-V" ? wmVertical : wmHorizontal;
    // A file of the Identity name in the document's folder serves as the
    // Unicode map.
    if (!ACollection.empty()) {
      std::string path = vnCMapSearchPath::FindCMapFile({folders.front()}, name);
      if (!path.empty()) cmap->FUCSParser = LoadParser(path, name, folders);
    }
    return cmap;
  }
  std::string path = vnCMapSearchPath::FindCMapFile(folders, name);
  // An unfound CMap gives null, while read and parse errors propagate as exceptions.
  if (path.empty()) return nullptr;
  std::unique_ptr<TvnPDCMap> cmap(new TvnPDCMap(ACollection, name));
  cmap->FCMapParser = LoadParser(path, name, folders);
  cmap->FWMode = cmap->FCMapParser->WMode() == 1 ? wmVertical : wmHorizontal;
  // The collection's CID-to-Unicode map, beside the CMap first.
  const std::string ucsName = cmap->FCMapParser->Registry() + "-" + cmap->FCMapParser->Ordering() + "-UCS2";
  std::vector<std::string> ucsFolders{FolderOf(path)};
  ucsFolders.insert(ucsFolders.end(), folders.begin(), folders.end());
  std::string ucsPath = vnCMapSearchPath::FindCMapFile(ucsFolders, ucsName);
  if (!ucsPath.empty()) cmap->FUCSParser = LoadParser(ucsPath, ucsName, folders);
  return cmap;
}

std::unique_ptr<TvnPDCMap> TvnPDCMap::MakeCMapFromStream(TvnStream* AStream, std::string_view ACollection,
                                                         std::string_view ACMapName, std::string_view ACMapPath) {
  if (!AStream) return nullptr;
  std::string data;
  uint8_t buf[65536];
  for (;;) {
    size_t n = AStream->Read(buf, sizeof buf);
    if (n == 0) break;
    data.append(reinterpret_cast<const char*>(buf), n);
    if (static_cast<int64_t>(data.size()) > kMaxCMapFileSize) throw vnMethods::EConvertError("CMap: stream too large");
  }
  std::unique_ptr<TvnPDCMap> cmap(new TvnPDCMap(ACollection, ACMapName));
  cmap->FCMapParser = ParseText(std::move(data));
  // Parents are searched only when the stream names one; the stream's bytes themselves are never
  // looked up as a file.
  if (!cmap->FCMapParser->UseCMapName().empty()) {
    std::set<std::string> inProgress{std::string(ACMapName)};
    ResolveUseCMap(*cmap->FCMapParser, vnCMapSearchPath::SearchFolders(ACMapPath), inProgress, 0);
  }
  cmap->FWMode = cmap->FCMapParser->WMode() == 1 ? wmVertical : wmHorizontal;
  return cmap;
}

std::unique_ptr<TvnPDCMapParser> TvnPDCMap::LoadUnicodeMap(std::string_view ACollection) {
  if (ACollection.empty()) return nullptr;
  const std::vector<std::string> folders = vnCMapSearchPath::SearchFolders({});
  std::string path = vnCMapSearchPath::FindCMapFile(folders, ACollection);
  if (path.empty()) return nullptr;
  // Unlike MakeCMap, any std::exception from reading or parsing becomes null.
  try {
    return LoadParser(path, ACollection, folders);
  } catch (const std::exception&) {
    return nullptr;
  }
}

uint16_t TvnPDCMap::GetCID(std::string_view ASource, size_t AIndex, int& AProcessed, bool AIsEmbeded) const {
  if (AIndex >= ASource.size()) {
    // An index past the end consumes one byte and yields 0xFFFF.
    AProcessed = 1;
    return 0xFFFF;
  }
  const size_t remaining = ASource.size() - AIndex;
  const uint8_t b1 = static_cast<uint8_t>(ASource[AIndex]);
  const uint8_t b2 = remaining >= 2 ? static_cast<uint8_t>(ASource[AIndex + 1]) : 0;
  int64_t code;
  // Codes go through the single-code (cidchar) entries first, then the
  // ranges.
  if (!FCMapParser) {
    // Always reports two bytes, even when only one is left; that lone last byte is its own code,
    // while 0x12 0x34 gives 0x1234.
    AProcessed = 2;
    code = remaining < 2 ? b1 : b1 * 256 + b2;
  } else if (FCMapParser->HasCodeSpaces()) {
    // Code lengths from the declared code spaces (ISO 32000-1, 9.7.6.2):
    // one- to four-byte codes mixed in one string.
    uint32_t value = 0;
    int n = FCMapParser->MatchCodeSpace(ASource, AIndex, value);
    if (n > 0) {
      AProcessed = n;
      code = FCMapParser->GetCode(value);
    } else {
      // Unmatched bytes are skipped by the parser's length, capped at what remains; code -1
      // becomes 0xFFFF unless FUCSParser remaps it.
      AProcessed = static_cast<int>(std::min<size_t>(FCMapParser->UnmatchedCodeLength(b1), remaining));
      code = -1;
    }
  } else if (FCMapParser->IsSingleByteCodeRange(b1)) {
    AProcessed = 1;
    code = FCMapParser->GetCode(b1);
  } else if (remaining >= 2) {
    AProcessed = 2;
    code = FCMapParser->GetCode(b1 * 256 + b2);
  } else {
    AProcessed = 1;
    code = FCMapParser->GetCode(b1);
  }
  // The second mapping applies only to non-embedded strings; the result keeps its low 16 bits.
  if (!AIsEmbeded && FUCSParser) code = FUCSParser->GetCode(code);
  return static_cast<uint16_t>(code & 0xFFFF);
}

bool TvnPDCMap::IsSingleByteCodeRange(int64_t ACode) const {
  // False when there is no code parser, as for Identity CMaps.
  return FCMapParser && FCMapParser->IsSingleByteCodeRange(ACode);
}
