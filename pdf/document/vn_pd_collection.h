#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "pdf/objects/vn_pd_base_object.h"

// The document's cache of objects by object number; owns what it holds.
// Keyed by number rather than a slot per number of the cross-reference
// table, so a huge object number costs no memory; a number it does not
// hold is simply absent.
class TvnPDCollection {
 public:
  // Stores AObject at its object number; raises
  // PDBaseExceptions::ExInvalidObject for none. An object it replaces is
  // no longer found but stays alive until Clear or destruction, since a
  // pointer to it may have been lent out.
  void Add(TvnPDObjectPtr AObject);
  // Lent; none when absent.
  TvnPDBaseObject* Get(uint32_t ANumber) const;
  // Hands the object of that number over to the caller (none when absent).
  TvnPDObjectPtr Take(uint32_t ANumber);
  size_t Count() const { return FObjects.size(); }
  void Clear() {
    FObjects.clear();
    FReplaced.clear();
  }

 private:
  std::unordered_map<uint32_t, TvnPDObjectPtr> FObjects;
  std::vector<TvnPDObjectPtr> FReplaced;  // replaced by Add, kept for lent pointers
};
