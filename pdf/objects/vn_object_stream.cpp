/*
 * Reads every member of one object stream into memory when it is built, then hands out clones of
 * them by index and object number. The constructor fetches the stream through the cross-reference
 * table. It parses the header of (number, offset) pairs inside a window of First bytes, then
 * parses each member in its own window cut from the same decoded data, which is read strictly
 * forward. GetObject checks the index against the recorded object numbers. When they differ, it
 * uses a map from number to index that it builds the first time it is needed.
 */
#include "pdf/objects/vn_object_stream.h"

#include "pdf/objects/vn_pd_lexer.h"
#include "pdf/objects/vn_pd_parser.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_xref.h"

TvnObjectStream::TvnObjectStream(TvnPDXRef& AXRef, uint32_t AObjStreamNum) : FObjStrNum(AObjStreamNum) {
  TvnPDObjectPtr fetched = AXRef.Fetch(AObjStreamNum);
  // A missing or non-stream object, or one without a dictionary or data, leaves no members, so
  // every GetObject answers an error token.
  if (!fetched || !fetched->IsStream()) return;
  auto& stream = static_cast<TvnPDStream&>(*fetched);
  TvnPDDictionary* dict = stream.GetDict();
  if (!dict || !stream.GetStream()) return;
  const int64_t n = dict->LookUpInt("N", -1);
  const int64_t first = dict->LookUpInt("First", -1);
  // N must be positive and First non-negative; FNoObjects is set only past this check and stays 0
  // otherwise.
  if (n <= 0 || first < 0) return;
  FNoObjects = n;
  try {
    stream.Reset();
    TvnStream* data = stream.GetStream();

    // The header: N pairs (object number, offset) in a window of First bytes.
    std::vector<std::pair<uint32_t, int64_t>> header;
    {
      auto window = MakeRef<TvnEmbededStream>(data, first, true);
      TvnPDParser parser(&AXRef, std::make_unique<TvnPDLexer>(window, false), false);
      int64_t last = 0;
      for (int64_t i = 0; i < n; ++i) {
        TvnPDObjectPtr num = parser.GetObject();
        TvnPDObjectPtr off = parser.GetObject();
        // Any malformed pair drops the whole header: no member has been stored yet, so the stream
        // then holds none.
        if (!num->IsInteger() || !off->IsInteger()) return;
        int64_t objNum = static_cast<TvnPDInteger&>(*num).GetValue();
        int64_t offset = static_cast<TvnPDInteger&>(*off).GetValue();
        // Offsets must not decrease, since the data is only read forward; equal offsets are
        // allowed and give a member a window of zero bytes.
        if (objNum < 0 || offset < 0 || offset < last) return;
        header.emplace_back(static_cast<uint32_t>(objNum), offset);
        last = offset;
      }
      uint8_t sink[4096];
      // Draining the header window leaves the data positioned at First, where member offsets
      // start.
      while (window->Read(sink, sizeof sink) > 0) {
      }
    }

    // Members follow First; offsets count from there.
    int64_t pos = 0;
    for (size_t i = 0; i < header.size(); ++i) {
      // The data can only be read forward, so the gap up to the member's offset is read and
      // discarded; a short read ends the skip early.
      int64_t skip = header[i].second - pos;
      uint8_t sink[4096];
      while (skip > 0) {
        size_t got = data->Read(sink, static_cast<size_t>(std::min<int64_t>(skip, sizeof sink)));
        if (got == 0) break;
        skip -= static_cast<int64_t>(got);
      }
      pos = header[i].second;
      const bool last = i + 1 == header.size();
      // Each member's window reaches the next offset: offsets 0, 12 and 30 give windows of 12 and
      // 18 bytes; the last member has no following offset to bound it.
      const int64_t len = last ? 0 : header[i + 1].second - header[i].second;
      auto window = MakeRef<TvnEmbededStream>(data, len, !last);
      TvnPDParser parser(&AXRef, std::make_unique<TvnPDLexer>(window, false), false);
      FPDFObjects.push_back(parser.GetObject());
      FObjNumbers.push_back(header[i].first);
      if (!last) {
        // Reading the rest of the window brings the data to the next member's offset, so pos +=
        // len equals it and the next skip is zero.
        while (window->Read(sink, sizeof sink) > 0) {
        }
        pos += len;
      }
    }
  } catch (const std::exception&) {
    // Data that cannot be decoded leaves the members parsed so far.
  }
}

TvnPDObjectPtr TvnObjectStream::GetObject(uint32_t AObjectIndex, uint32_t AObjNumber) const {
  uint32_t index = AObjectIndex;
  if (index >= FPDFObjects.size() || FObjNumbers[index] != AObjNumber) {
    // The entry's index names another member: the object is looked up by
    // its number among the members.
    if (!FIndexMade) {
      FIndexMade = true;
      FIndexOf.reserve(FObjNumbers.size());
      // emplace keeps the first index when an object number repeats.
      for (size_t i = 0; i < FObjNumbers.size(); ++i) FIndexOf.emplace(FObjNumbers[i], static_cast<uint32_t>(i));
    }
    auto it = FIndexOf.find(AObjNumber);
    if (it == FIndexOf.end()) return std::make_unique<TvnPDError>();
    index = it->second;
  }
  // FNoObjects comes from /N while the members count what was parsed; a member that parsed as null
  // also gives an error token.
  if (static_cast<int64_t>(index) < FNoObjects && FPDFObjects[index]) return FPDFObjects[index]->Clone();
  return std::make_unique<TvnPDError>();
}
