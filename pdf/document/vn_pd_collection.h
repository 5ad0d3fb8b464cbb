#pragma once

#include <cstdint>
#include <unordered_map>

#include "pdf/objects/vn_pd_base_object.h"

// The document's cache of objects by object number; owns what it holds.
class TvnPDCollection {
 public:
  // Stores AObject at its object number (replacing an earlier one); raises
  // PDBaseExceptions::ExInvalidObject for none.
  void Add(TvnPDObjectPtr AObject);
  // Lent; none when absent.
  TvnPDBaseObject* Get(uint32_t ANumber) const;
  // Hands the object of that number over to the caller (none when absent).
  TvnPDObjectPtr Take(uint32_t ANumber);
  size_t Count() const { return FObjects.size(); }
  void Clear() { FObjects.clear(); }

 private:
  std::unordered_map<uint32_t, TvnPDObjectPtr> FObjects;
};
