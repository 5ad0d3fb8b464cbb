#pragma once

#include <cmath>

#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_pd_dictionary.h"

// Typed reads of PDF values shared by the font dictionaries' code.
namespace vnFontsInternal {

inline TvnPDDictionary* AsDict(TvnPDBaseObject* AObj) {
  return AObj && AObj->IsDict() ? static_cast<TvnPDDictionary*>(AObj) : nullptr;
}

// An integer, or a finite real; false for anything else.
inline bool AsNumber(TvnPDBaseObject* AObj, double& AOut) {
  if (!AObj) return false;
  if (AObj->IsInteger()) {
    AOut = static_cast<double>(static_cast<TvnPDInteger*>(AObj)->GetValue());
    return true;
  }
  if (AObj->IsReal()) {
    AOut = static_cast<TvnPDReal*>(AObj)->GetValue();
    return std::isfinite(AOut);
  }
  return false;
}

}  // namespace vnFontsInternal
