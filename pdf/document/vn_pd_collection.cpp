/*
 * Stores objects by their own object number. Add moves any object already in that slot to a
 * keep-alive list. Get lends an object, and Take hands it over and forgets it.
 */
#include "pdf/document/vn_pd_collection.h"

#include "pdf/objects/pd_base_exceptions.h"

void TvnPDCollection::Add(TvnPDObjectPtr AObject) {
  if (!AObject) throw PDBaseExceptions::ExInvalidObject("Invalid Object");
  // operator[] makes an empty slot for a new number, so this one reference handles both a first
  // store and a replacement.
  TvnPDObjectPtr& slot = FObjects[AObject->GetObjNumber()];
  if (slot) FReplaced.push_back(std::move(slot));
  slot = std::move(AObject);
}

TvnPDBaseObject* TvnPDCollection::Get(uint32_t ANumber) const {
  auto it = FObjects.find(ANumber);
  return it == FObjects.end() ? nullptr : it->second.get();
}

TvnPDObjectPtr TvnPDCollection::Take(uint32_t ANumber) {
  auto it = FObjects.find(ANumber);
  if (it == FObjects.end()) return nullptr;
  TvnPDObjectPtr o = std::move(it->second);
  FObjects.erase(it);
  return o;
}
