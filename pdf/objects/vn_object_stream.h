#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "pdf/objects/vn_pd_base_object.h"

class TvnPDXRef;

// The parsed members of one object stream (/Type /ObjStm, ISO 32000-1,
// 7.5.7), handed out as clones. A stream that cannot be read answers every
// request with an error token. Allocation follows the members actually
// parsed, never /N or /First.
class TvnObjectStream {
 public:
  TvnObjectStream(TvnPDXRef& AXRef, uint32_t AObjStreamNum);
  // A clone of member AObjectIndex when it is object AObjNumber, else of
  // the member that is object AObjNumber (a writer whose index field was
  // too narrow for a stream of more than 65,535 members wrapped the
  // index); an error token when the stream holds no such object. The
  // caller owns the result.
  TvnPDObjectPtr GetObject(uint32_t AObjectIndex, uint32_t AObjNumber) const;
  uint32_t GetObjStrNum() const { return FObjStrNum; }
  // Object numbers of the members parsed, by index.
  const std::vector<uint32_t>& GetObjNumbers() const { return FObjNumbers; }

 private:
  uint32_t FObjStrNum;
  int64_t FNoObjects = 0;
  std::vector<TvnPDObjectPtr> FPDFObjects;
  std::vector<uint32_t> FObjNumbers;
  // Object number -> index of its first member, made on the first request
  // whose index names another object.
  mutable std::unordered_map<uint32_t, uint32_t> FIndexOf;
  mutable bool FIndexMade = false;
};
