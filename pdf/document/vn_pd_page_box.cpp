/*
 * Checks that a PDF object is an array whose first four entries are numbers, and folds a rotation
 * into 0, 90, 180 or 270.
 */
#include "pdf/document/vn_pd_page_box.h"

#include "pdf/objects/vn_pd_array.h"

namespace PageBox {

TvnPDArray* BoxArray(TvnPDBaseObject* AObject) {
  if (!AObject || !AObject->IsArray()) return nullptr;
  auto* a = static_cast<TvnPDArray*>(AObject);
  // Entries past the fourth are allowed and left unchecked.
  if (a->GetLength() < 4) return nullptr;
  for (size_t i = 0; i < 4; ++i) {
    TvnPDBaseObject* e = a->Get(i);
    if (!e || !e->IsNumber()) return nullptr;
  }
  return a;
}

int32_t NormalizeRotate(int64_t AValue) {
  int64_t r = AValue % 360;
  if (r < 0) r += 360;
  return r % 90 == 0 ? static_cast<int32_t>(r) : 0;
}

}  // namespace PageBox
