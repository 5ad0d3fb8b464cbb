#pragma once

#include <cstdint>
#include <memory>

#include "pdf/objects/vn_pd_dictionary.h"

class TvnBaseStream;
class TvnPDXRef;

// Rebuilds a cross-reference table by reading the whole file as a sequence
// of objects and recording where every "n g obj" stands; the last trailer
// found becomes the table's trailer. Runs at most once per table. The scan
// only moves forward and never fails.
class TvnPDFFaultTolerance {
 public:
  void ReConstructXRefTable(TvnBaseStream& AStream, TvnPDXRef& AXRef);
  void SetIsXRefTableReConstructed(bool Value) { FIsXRefTableReConstructed = Value; }
  bool GetIsXRefTableReConstructed() const { return FIsXRefTableReConstructed; }
  // The trailer found by the scan (handed over to the caller), or none.
  std::unique_ptr<TvnPDDictionary> TakeTrailer() { return std::move(FTrailerDict); }
  // Offset of the first "xref" in the last 1024 bytes (0 when none).
  static int64_t FindStartXRef(TvnBaseStream& AStream);

 private:
  std::unique_ptr<TvnPDDictionary> FTrailerDict;
  bool FIsXRefTableReConstructed = false;
};
