#pragma once

#include "pdf/objects/vn_pd_base_object.h"

// The kind words that pdf_probe prints and the corpus tests compare with
// qpdf: dict array stream integer real boolean null name string reference
// none.
inline const char* KindOf(const TvnPDBaseObject* o) {
  if (!o) return "none";
  switch (o->GetType()) {
    case otDict: return "dict";
    case otArray: return "array";
    case otStream: return "stream";
    case otInteger: return "integer";
    case otReal: return "real";
    case otBoolean: return "boolean";
    case otNull: return "null";
    case otName: return "name";
    case otString: return "string";
    case otIndirectRef: return "reference";
    default: return "none";
  }
}
