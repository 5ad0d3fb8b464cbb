#include "pdf/filters/vn_flate_decode.h"

#include "pdf/filters/inflater.h"

TvnFlateDecode::TvnFlateDecode(TvnStream* AStream, int APredictor, int AColumns, int AColors, int ABits)
    : BlockDecode(AStream) {
  FCore = std::make_unique<pdf_filters::Inflater>(&FSource);
  MakePredictor(APredictor, AColumns, AColors, ABits);
}

// The inflater's window buffer is handed out as it stands, without a copy.
bool TvnFlateDecode::FillRaw(const uint8_t*& ABegin, const uint8_t*& AEnd) {
  auto* inflater = static_cast<pdf_filters::Inflater*>(FCore.get());
  if (!inflater->Fill()) return false;
  ABegin = inflater->Pending();
  AEnd = ABegin + inflater->PendingSize();
  inflater->Consume(inflater->PendingSize());
  return true;
}
