/*
 * Typed reading and in-place writing of annotation dictionary entries. The readers (AsDict,
 * AsArray, NumberOf, StringText) answer null, false or empty text rather than casting an object of
 * the wrong kind. The writers look the key up and change an entry of the expected kind in place;
 * otherwise they hand a new object to ReplaceEntry, then flag the dictionary through Touch. The
 * border-effect, colour and vertex helpers are built from these, so they follow the same kind
 * checks.
 */
#include "pdf/annotations/vn_pd_annot_internal.h"

#include <cstdint>
#include <memory>

#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"

namespace annot_internal {

// Walks from the end so that, with a key spelt twice, the later entry is the one replaced. For
// keys A, B, A and AKey A, the loop stops at index 2. Only when no key matches is a new pair
// appended.
void ReplaceEntry(TvnPDDictionary* ADict, std::string_view AKey, TvnPDObjectPtr AValue) {
  for (size_t i = ADict->GetLength(); i-- > 0;) {
    if (ADict->GetKey(i) == AKey) {
      ADict->SetValue(i, std::move(AValue));
      // Flags the dictionary so that a value swapped by index is written on the next save.
      ADict->SetIsChanged(true);
      return;
    }
  }
  ADict->SetKeyValue(AKey, std::move(AValue));
}

TvnPDDictionary* AsDict(TvnPDBaseObject* AObject) {
  // Streams are refused, so callers only ever get plain dictionaries back.
  return AObject && AObject->IsDict() && !AObject->IsStream() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

TvnPDArray* AsArray(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsArray() ? static_cast<TvnPDArray*>(AObject) : nullptr;
}

// On false AValue is left untouched; ReadColor and ReadIntensity rely on that to keep their
// previous value.
bool NumberOf(const TvnPDBaseObject* AObject, double& AValue) {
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

bool ArrayNumber(TvnPDArray* AArray, size_t AIndex, double& AValue) {
  // The index test runs first, so an out-of-range index answers false without calling Get.
  return AArray && AIndex < AArray->GetLength() && NumberOf(AArray->Get(AIndex), AValue);
}

std::string StringText(const TvnPDBaseObject* AString) {
  if (!AString || !AString->IsString()) return {};
  const auto* s = static_cast<const TvnPDString*>(AString);
  const std::string bytes = s->IsHexString() ? s->GetHexToString() : s->GetString();
  // Only the two-byte FE FF mark is tested; a string of one byte or none takes the PDFDocEncoding
  // path.
  const bool marked = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF;
  // UTF-16BE behind its mark: a literal string keeps its bytes for the
  // component to widen, a hex one comes in the 8-bit code page. Other bytes
  // are PDFDocEncoding, as every reader takes them, turned into the model's
  // code page.
  if (marked) return s->IsHexString() ? vnMethods::TextStringToAnsi(bytes) : bytes;
  return vnMethods::TextStringToAnsi(bytes);
}

// Text already carrying FE FF is stored byte for byte; anything else is passed through
// AnsiToTextString first.
std::unique_ptr<TvnPDString> TextEntry(const std::string& AText) {
  if (AText.size() >= 2 && static_cast<unsigned char>(AText[0]) == 0xFE && static_cast<unsigned char>(AText[1]) == 0xFF)
    return std::make_unique<TvnPDString>(AText, false);
  return std::make_unique<TvnPDString>(vnMethods::AnsiToTextString(AText), false);
}

void WriteText(TvnPDDictionary* ADict, std::string_view AKey, std::string_view AText, bool ALiteral) {
  TvnPDBaseObject* entry = ADict->LookUp(AKey);
  // An existing string is edited in place, so the entry keeps its object and its hex or literal
  // form; only a missing entry or one of another kind is replaced.
  if (entry && entry->IsString()) {
    auto* s = static_cast<TvnPDString*>(entry);
    // A hex-form string holds hexadecimal digits: plain text stored there
    // would be written out as damage.
    if (s->IsHexString())
      s->SetString(vnMethods::WideToHexUTF16(vnMethods::AnsiToWide(AText)));
    else
      s->SetString(vnMethods::AnsiToTextString(AText));
    // The string is flagged here, and its dictionary through Touch below.
    s->SetIsChanged(true);
  } else if (ALiteral) {
    ReplaceEntry(ADict, AKey, std::make_unique<TvnPDString>(vnMethods::AnsiToTextString(AText), false));
  } else {
    ReplaceEntry(ADict, AKey, std::make_unique<TvnPDString>(AText));
  }
  Touch(ADict);
}

void WriteName(TvnPDDictionary* ADict, std::string_view AKey, std::string_view AName) {
  TvnPDBaseObject* entry = ADict->LookUp(AKey);
  if (entry && entry->IsName()) {
    static_cast<TvnPDName*>(entry)->SetName(AName);
    entry->SetIsChanged(true);
  } else {
    ReplaceEntry(ADict, AKey, std::make_unique<TvnPDName>(AName));
  }
  Touch(ADict);
}

void WriteInteger(TvnPDDictionary* ADict, std::string_view AKey, int64_t AValue) {
  TvnPDBaseObject* entry = ADict->LookUp(AKey);
  if (entry && entry->IsInteger()) {
    static_cast<TvnPDInteger*>(entry)->SetValue(AValue);
    entry->SetIsChanged(true);
  } else {
    ReplaceEntry(ADict, AKey, std::make_unique<TvnPDInteger>(static_cast<int32_t>(AValue)));
  }
  Touch(ADict);
}

void WriteReal(TvnPDDictionary* ADict, std::string_view AKey, double AValue, bool AKeepOthers) {
  TvnPDBaseObject* entry = ADict->LookUp(AKey);
  if (entry && entry->IsReal()) {
    static_cast<TvnPDReal*>(entry)->SetValue(AValue);
    entry->SetIsChanged(true);
  } else if (!entry || entry->IsInteger() || !AKeepOthers) {
    ReplaceEntry(ADict, AKey, std::make_unique<TvnPDReal>(AValue));
  } else {
    // Nothing was written, so the dictionary is not flagged.
    return;
  }
  Touch(ADict);
}

void SetArrayReal(TvnPDArray* AArray, size_t AIndex, double AValue, bool AKeepOthers) {
  while (AArray->GetLength() < AIndex) AArray->Add(std::make_unique<TvnPDReal>(0.0));
  if (AArray->GetLength() == AIndex) {
    AArray->Add(std::make_unique<TvnPDReal>(AValue));
  } else {
    TvnPDBaseObject* e = AArray->Get(AIndex);
    if (e && e->IsReal()) {
      static_cast<TvnPDReal*>(e)->SetValue(AValue);
      e->SetIsChanged(true);
    } else if ((e && e->IsInteger()) || !AKeepOthers) {
      AArray->SetValue(std::make_unique<TvnPDReal>(AValue), AIndex);
    } else {
      // A kept element of another kind means no change, so the array is not flagged.
      return;
    }
  }
  AArray->SetIsChanged(true);
}

void SetArrayName(TvnPDArray* AArray, size_t AIndex, std::string_view AName) {
  while (AArray->GetLength() < AIndex) AArray->Add(std::make_unique<TvnPDName>("None"));
  if (AArray->GetLength() == AIndex) {
    AArray->Add(std::make_unique<TvnPDName>(AName));
  } else if (TvnPDBaseObject* e = AArray->Get(AIndex); e && e->IsName()) {
    static_cast<TvnPDName*>(e)->SetName(AName);
    e->SetIsChanged(true);
  } else {
    AArray->SetValue(std::make_unique<TvnPDName>(AName), AIndex);
  }
  AArray->SetIsChanged(true);
}

void ReadColor(TvnPDArray* AArray, TvnPDColorValue& AColor, bool AIntegersToo) {
  // The colour space is set to DeviceRGB whatever the array holds; an array shorter than three
  // leaves the later components as they were.
  AColor.ColorSpace = TvnPDColorSpaceType::DeviceRGB;
  for (size_t i = 0; i < 3 && i < AArray->GetLength(); ++i) {
    TvnPDBaseObject* e = AArray->Get(i);
    if (!e || !(e->IsReal() || (AIntegersToo && e->IsInteger()))) continue;
    NumberOf(e, AColor.Value[i]);
  }
}

void WriteColor(TvnPDDictionary* ADict, std::string_view AKey, const TvnPDColorValue& AColor) {
  if (TvnPDArray* a = AsArray(ADict->LookUp(AKey))) {
    // Each of the three elements is replaced where it stands: moving the
    // third to the end would scramble a longer (CMYK) array.
    for (size_t i = 0; i < 3; ++i) SetArrayReal(a, i, AColor.Value[i], false);
  } else {
    // A missing entry, or one that is not an array, becomes a fresh three-element array belonging
    // to the same document.
    auto na = std::make_unique<TvnPDArray>(ADict->GetParentDoc());
    for (size_t i = 0; i < 3; ++i) na->Add(std::make_unique<TvnPDReal>(AColor.Value[i]));
    ReplaceEntry(ADict, AKey, std::move(na));
  }
  Touch(ADict);
}

double ReadIntensity(TvnPDDictionary* ADict, double ACached) {
  if (ADict && ACached == -1)
    if (TvnPDDictionary* be = AsDict(ADict->LookUp("BE"))) NumberOf(be->LookUp("I"), ACached);
  return ACached;
}

void WriteIntensity(TvnPDDictionary* ADict, double AValue, bool AWithCA) {
  if (TvnPDDictionary* be = AsDict(ADict->LookUp("BE"))) {
    WriteReal(be, "I", AValue, true);
  } else {
    auto nbe = std::make_unique<TvnPDDictionary>(ADict->GetParentDoc());
    nbe->Add("I", std::make_unique<TvnPDReal>(AValue));
    if (AWithCA) nbe->Add("CA", std::make_unique<TvnPDReal>(0.0));
    ReplaceEntry(ADict, "BE", std::move(nbe));
  }
  Touch(ADict);
}

bool ReadCloudy(TvnPDDictionary* ADict, bool ACached) {
  if (TvnPDDictionary* be = ADict ? AsDict(ADict->LookUp("BE")) : nullptr) {
    TvnPDBaseObject* s = be->LookUp("S");
    // Only /C gives true; any other style, or no BE at all, falls back to ACached.
    if (s && s->IsName("C")) return true;
  }
  return ACached;
}

void WriteCloudy(TvnPDDictionary* ADict, bool AValue) {
  const char* name = AValue ? "C" : "S";
  // An existing BE keeps its other entries; only its S is renamed or added.
  if (TvnPDDictionary* be = AsDict(ADict->LookUp("BE"))) {
    WriteName(be, "S", name);
  } else {
    auto nbe = std::make_unique<TvnPDDictionary>(ADict->GetParentDoc());
    nbe->Add("S", std::make_unique<TvnPDName>(name));
    ReplaceEntry(ADict, "BE", std::move(nbe));
  }
  Touch(ADict);
}

std::string ReadVertices(TvnPDDictionary* ADict, std::vector<std::string>& AList) {
  if (TvnPDArray* v = ADict ? AsArray(ADict->LookUp("Vertices")) : nullptr) {
    // AList is cleared only when an array exists, so without Vertices the caller's list comes back
    // joined as it was passed in.
    AList.clear();
    for (size_t i = 0; i < v->GetLength(); ++i) {
      TvnPDBaseObject* e = v->Get(i);
      if (e && e->IsInteger())
        AList.push_back(vnMethods::IntToText(static_cast<TvnPDInteger*>(e)->GetValue()));
      else if (e && e->IsReal())
        AList.push_back(vnMethods::FormatNumber(static_cast<TvnPDReal*>(e)->GetValue()));
    }
  }
  return JoinList(AList);
}

std::vector<double> ParseNumberList(std::string_view AText, std::vector<std::string>& AItems) {
  AItems.clear();
  std::vector<double> numbers;
  // Empty text leaves both results empty.
  if (AText.empty()) return numbers;
  size_t start = 0;
  while (true) {
    const size_t comma = AText.find(',', start);
    std::string_view item = AText.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // Each item is converted before it is stored, so a failing conversion throws while AItems
    // holds only the earlier items. For example, "1,2.5" gives the items "1" and "2.5" and the
    // numbers 1 and 2.5.
    numbers.push_back(vnMethods::StrToFloatDot(item));
    AItems.emplace_back(item);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return numbers;
}

std::string JoinList(const std::vector<std::string>& AList) {
  std::string out;
  for (size_t i = 0; i < AList.size(); ++i) {
    // A comma goes before every item but the first: {"1","2"} gives "1,2", and an empty list gives
    // empty text.
    if (i) out += ',';
    out += AList[i];
  }
  return out;
}

void Touch(TvnPDDictionary* ADict) {
  // A null dictionary is ignored, so callers may pass an unchecked AsDict result.
  if (ADict) ADict->SetIsChanged(true);
}

}  // namespace annot_internal
