#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"

// Typed reads of PDF values shared by the graphics code.
namespace vnGraphicsInternal {

// An integer or a real, each read with its own kind's value.
inline bool NumberOf(const TvnPDBaseObject* AObject, double& AValue) {
  if (!AObject) return false;
  if (AObject->IsReal()) {
    AValue = static_cast<const TvnPDReal*>(AObject)->GetValue();
    return true;
  }
  if (AObject->IsInteger()) {
    AValue = static_cast<double>(static_cast<const TvnPDInteger*>(AObject)->GetValue());
    return true;
  }
  return false;
}

inline bool IntegerOf(const TvnPDBaseObject* AObject, int64_t& AValue) {
  if (!AObject || !AObject->IsInteger()) return false;
  AValue = static_cast<const TvnPDInteger*>(AObject)->GetValue();
  return true;
}

inline const TvnPDArray* ArrayOf(const TvnPDBaseObject* AObject) {
  return AObject && AObject->IsArray() ? static_cast<const TvnPDArray*>(AObject) : nullptr;
}

inline const TvnPDDictionary* DictOf(const TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() ? static_cast<const TvnPDDictionary*>(AObject) : nullptr;
}

// A stream's dictionary, or the dictionary itself.
inline const TvnPDDictionary* FunctionDictOf(const TvnPDBaseObject* AObject) {
  if (AObject && AObject->IsStream()) return static_cast<const TvnPDStream*>(AObject)->GetDict();
  return DictOf(AObject);
}

// Reads an array of exactly ACount numbers into AOut; false otherwise
// (AOut may then be partly written).
template <class T>
bool ReadNumbers(const TvnPDBaseObject* AObject, size_t ACount, T& AOut) {
  const TvnPDArray* a = ArrayOf(AObject);
  if (!a || a->GetLength() != ACount) return false;
  for (size_t i = 0; i < ACount; ++i)
    if (!NumberOf(a->Get(i), AOut[i])) return false;
  return true;
}

// Sets ADict's AKey to the text AValue (the model's code page, or UTF-16BE
// behind FE FF): an existing string object is kept and given the text as
// a text string (PDFDocEncoding when it fits, else UTF-16BE), and the
// dictionary is marked changed; otherwise a new UTF-16BE text string is
// added. Nothing without a dictionary.
inline void WriteTextString(TvnPDDictionary* ADict, const char* AKey, std::string_view AValue) {
  if (!ADict) return;
  const std::u16string text = vnMethods::AnsiOrUTF16ToWide(AValue);
  TvnPDBaseObject* existing = ADict->LookUp(AKey);
  if (existing && existing->IsString()) {
    static_cast<TvnPDString*>(existing)->SetText(text);
    ADict->SetIsChanged(true);
  } else {
    ADict->SetKeyValue(AKey, std::make_unique<TvnPDString>(vnMethods::WideToHexUTF16(text), true));
  }
}

}  // namespace vnGraphicsInternal
