#include "pdf/objects/vn_pdf_fault_tolerance.h"

#include <string>
#include <utility>
#include <vector>

#include "pdf/objects/limits.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_object_stream.h"
#include "pdf/objects/vn_pd_lexer.h"
#include "pdf/objects/vn_pd_parser.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_xref.h"

void TvnPDFFaultTolerance::ReConstructXRefTable(TvnBaseStream& AStream, TvnPDXRef& AXRef) {
  // Members of object streams cannot be seen by the scan: their entries
  // are kept, so that what could be fetched before can still be fetched.
  std::vector<std::pair<size_t, TvnPDXRefEntry>> compressed;
  for (size_t i = 0; AXRef.NextEntry(i); ++i) {
    TvnPDXRefEntry e = AXRef.GetEntry(i);
    if (e.GetEntryType() == xeCompressed) compressed.emplace_back(i, e);
  }
  AXRef.ClearEntries();
  AXRef.FObjectStream.reset();
  FIsXRefTableReConstructed = true;
  AXRef.FXRefEntriesCount = 0;
  FTrailerDict.reset();

  auto window = AStream.MakeSubStream(0, 0, false);
  TvnPDParser parser(&AXRef, std::make_unique<TvnPDLexer>(window, true), true);
  parser.SetResolveLength(false);

  // The last two numbers seen, with their token offsets (start + 1).
  int64_t num[2] = {-1, -1};
  int64_t numOffset[2] = {0, 0};
  bool numIsInt[2] = {false, false};
  bool trailerFlag = false;
  // Files with cross-reference streams have no "trailer": the last such
  // stream's dictionary stands in, and a catalog found on the way supplies
  // a missing /Root.
  std::unique_ptr<TvnPDDictionary> xrefStreamDict;
  int64_t catalogNum = -1, catalogGen = 0;
  int64_t objNum = -1, objGen = 0;
  int64_t lastPos = -1;
  std::vector<uint32_t> objectStreams;
  for (;;) {
    TvnPDObjectPtr o = parser.GetObject();
    if (!o || o->IsEOF()) break;
    // The scan moves forward only; anything else is damage that would loop.
    const int64_t pos = parser.GetPosition();
    if (pos < lastPos) break;
    lastPos = pos;
    if (o->IsNumber()) {
      num[0] = num[1];
      numOffset[0] = numOffset[1];
      numIsInt[0] = numIsInt[1];
      num[1] = o->IsInteger() ? static_cast<TvnPDInteger&>(*o).GetValue() : -1;
      numIsInt[1] = o->IsInteger();
      numOffset[1] = parser.FOffset1;
      continue;
    }
    if (o->IsCommand("trailer")) {
      trailerFlag = true;
    } else if (o->IsCommand("obj")) {
      ++AXRef.FXRefEntriesCount;
      const int64_t n = num[0], g = num[1];
      const int64_t index = n + AXRef.FStartObjectNumber;
      objNum = -1;
      TvnPDXRefEntry* slot = numIsInt[0] && numIsInt[1] && n >= 0 && g >= 0 && g <= 65535 ? AXRef.ReadSlot(index) : nullptr;
      if (slot) {
        objNum = n;
        objGen = g;
        *slot = TvnPDXRefEntry(static_cast<uint32_t>(numOffset[0] - 1), static_cast<uint32_t>(g), xeUnCompressed);
      }
    } else if (o->IsDict() && trailerFlag) {
      FTrailerDict.reset(static_cast<TvnPDDictionary*>(o->Clone().release()));
      trailerFlag = false;
    } else if (o->IsDict() || o->IsStream()) {
      TvnPDDictionary* d = o->IsDict() ? static_cast<TvnPDDictionary*>(o.get()) : static_cast<TvnPDStream&>(*o).GetDict();
      if (d && d->IsDict("XRef")) xrefStreamDict.reset(static_cast<TvnPDDictionary*>(d->Clone().release()));
      if (d && o->IsStream() && d->IsDict("ObjStm") && objNum >= 0) objectStreams.push_back(static_cast<uint32_t>(objNum));
      if (d && o->IsDict() && d->IsDict("Catalog") && objNum >= 0) {
        catalogNum = objNum;
        catalogGen = objGen;
      }
    }
    if (!o->IsNumber() && !o->IsCommand("obj")) objNum = -1;
    num[0] = num[1] = -1;
    numIsInt[0] = numIsInt[1] = false;
  }
  for (const auto& [index, entry] : compressed) {
    TvnPDXRefEntry* slot = AXRef.ReadSlot(static_cast<int64_t>(index));
    if (slot && slot->IsUnset()) *slot = entry;
  }
  // Object streams found by the scan give their members where neither the
  // scan nor the old table had an entry (a lost cross-reference stream).
  for (uint32_t streamNum : objectStreams) {
    TvnObjectStream os(AXRef, streamNum);
    const std::vector<uint32_t>& members = os.GetObjNumbers();
    for (size_t i = 0; i < members.size(); ++i) {
      TvnPDXRefEntry* slot = AXRef.ReadSlot(int64_t(members[i]) + AXRef.FStartObjectNumber);
      if (slot && slot->IsUnset()) *slot = TvnPDXRefEntry(streamNum, static_cast<uint32_t>(i), xeCompressed);
    }
  }
  if (!FTrailerDict && xrefStreamDict) FTrailerDict = std::move(xrefStreamDict);
  if (catalogNum >= 0) {
    if (!FTrailerDict) FTrailerDict = std::make_unique<TvnPDDictionary>(nullptr);
    TvnPDBaseObject* root = FTrailerDict->LookupRefObj("Root");
    if (!root || !root->IsIndirectRef())
      FTrailerDict->SetKeyValue("Root", std::make_unique<TvnPDIndirectRef>(static_cast<uint32_t>(catalogNum),
                                                                           static_cast<uint32_t>(catalogGen)));
  }
}

int64_t TvnPDFFaultTolerance::FindStartXRef(TvnBaseStream& AStream) {
  TvnStore* store = AStream.GetTStream();
  const int64_t size = store->Size();
  const int64_t from = size - std::min<int64_t>(size, kStartXRefTail);
  std::string buf(static_cast<size_t>(size - from), '\0');
  buf.resize(store->ReadAt(from, reinterpret_cast<uint8_t*>(buf.data()), buf.size()));
  size_t p = buf.find("xref");
  return p == std::string::npos ? 0 : from + static_cast<int64_t>(p);
}
