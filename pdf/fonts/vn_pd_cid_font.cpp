#include "pdf/fonts/vn_pd_cid_font.h"

#include <algorithm>
#include <cmath>

#include "pdf/fonts/fonts_internal.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"

using namespace vnFontsInternal;

namespace {

std::string StringOf(TvnPDBaseObject* AObj) {
  auto* s = static_cast<TvnPDString*>(AObj);
  return s->IsHexString() ? s->GetHexToString() : s->GetString();
}

// The document's folder of predefined CMaps (empty: the default one).
std::string_view CMapFolder(const TvnPDObjectHolder* ADoc) { return ADoc ? ADoc->GetCMapFolder() : std::string_view(); }

// Width entries of one font; more than this many is damage.
constexpr size_t kMaxWidthEntries = 1 << 20;

}  // namespace

TvnPDCIDFont::TvnPDCIDFont(TvnPDObjectHolder* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject,
                           std::string_view ATag, std::string_view AName)
    : TvnPDFont(AParentDoc, AParentElement, ABaseObject, ATag, AName) {
  TvnPDDictionary* dict = AsDict(ABaseObject);
  FAscent = 0.95;
  FDescent = -0.35;
  TvnPDBaseObject* descs = dict ? dict->LookUp("DescendantFonts") : nullptr;
  if (!descs || !descs->IsArray() || static_cast<TvnPDArray*>(descs)->GetLength() == 0) return;
  TvnPDDictionary* desc = AsDict(static_cast<TvnPDArray*>(descs)->Get(0));
  if (!desc) return;
  TvnPDBaseObject* sub = desc->LookUp("Subtype");
  if (!sub || !sub->IsName()) return;
  const std::string& st = static_cast<TvnPDName*>(sub)->GetValue();
  if (st == "CIDFontType0")
    FFontType = CIDType0;
  else if (st == "CIDFontType2")
    FFontType = CIDType2;
  else
    return;
  ReadFontDescriptor(desc);

  TvnPDDictionary* info = AsDict(desc->LookUp("CIDSystemInfo"));
  TvnPDBaseObject* reg = info ? info->LookUp("Registry") : nullptr;
  TvnPDBaseObject* ord = info ? info->LookUp("Ordering") : nullptr;
  // Registry and Ordering as strings, or as names as some writers put
  // them; the Supplement decides nothing here and may be missing.
  auto text = [](TvnPDBaseObject* AObj, std::string& AOut) {
    if (AObj && AObj->IsString()) AOut = StringOf(AObj);
    else if (AObj && AObj->IsName()) AOut = static_cast<TvnPDName*>(AObj)->GetValue();
    else return false;
    return true;
  };
  std::string registry;
  if (!text(reg, registry) || !text(ord, FOrdering)) return;
  std::string collection = registry + "-" + FOrdering + "-UCS2";

  TvnPDBaseObject* enc = dict->LookUp("Encoding");
  if (enc && enc->IsStream()) {
    FEncodingName = "Custom";
    std::string data = ReadStreamData(static_cast<TvnPDStream*>(enc));
    RefPtr<TvnMemoryStream> mem = TvnMemoryStream::Create(std::move(data));
    FCMap = TvnPDCMap::MakeCMapFromStream(mem.get(), collection, "Custom", CMapFolder(AParentDoc));
  } else if (enc && enc->IsName()) {
    FEncodingName = static_cast<TvnPDName*>(enc)->GetValue();
    FCMap = TvnPDCMap::MakeCMap(collection, FEncodingName, CMapFolder(AParentDoc));
  }
  if (!FCMap) return;

  double dw = 0;
  if (AsNumber(desc->LookUp("DW"), dw)) FWidths.DefWidth = dw * 0.001;
  // Vertical metrics: /DW2 [vy w1], default [880 -1000].
  FWidths.DefVY = 0.88;
  FWidths.DefHeight = -1.0;
  if (TvnPDBaseObject* dw2 = desc->LookUp("DW2"); dw2 && dw2->IsArray()) {
    auto* a = static_cast<TvnPDArray*>(dw2);
    double vy = 0, w1 = 0;
    if (a->GetLength() >= 2 && AsNumber(a->Get(0), vy) && AsNumber(a->Get(1), w1)) {
      FWidths.DefVY = vy * 0.001;
      FWidths.DefHeight = w1 * 0.001;
    }
  }
  ReadWidths(desc->LookUp("W"));
  ReadVerticalWidths(desc->LookUp("W2"));

  TvnPDBaseObject* map = desc->LookUp("CIDToGIDMap");
  if (map && map->IsStream()) {
    std::string data = ReadStreamData(static_cast<TvnPDStream*>(map));
    FHasCIDToGID = data.size() >= 2;
    FCIDToGID.reserve(data.size() / 2);
    for (size_t i = 0; i + 1 < data.size(); i += 2)
      FCIDToGID.push_back(static_cast<uint16_t>((static_cast<uint8_t>(data[i]) << 8) | static_cast<uint8_t>(data[i + 1])));
  }

  ReadToUnicode(dict);
}

namespace {

// A CID as the width arrays write it: an integer (or a whole real) from 0
// to 65535.
bool AsCID(TvnPDBaseObject* AObj, int64_t& ACID) {
  double v = 0;
  if (!AsNumber(AObj, v) || v < 0 || v > 65535 || v != std::floor(v)) return false;
  ACID = static_cast<int64_t>(v);
  return true;
}

}  // namespace

void TvnPDCIDFont::ReadWidths(TvnPDBaseObject* AW) {
  if (!AW || !AW->IsArray()) return;
  auto* arr = static_cast<TvnPDArray*>(AW);
  const size_t n = arr->GetLength();
  FWidths.Exceps.reserve(std::min<size_t>(n, 1024));
  // Entries are "c [w1 w2 ...]" or "cfirst clast w".
  for (size_t p = 0; p + 1 < n && FWidths.Exceps.size() < kMaxWidthEntries;) {
    int64_t first = 0, last = 0;
    TvnPDBaseObject* b = arr->Get(p + 1);
    if (!AsCID(arr->Get(p), first)) {
      p += 1;
    } else if (b && b->IsArray()) {
      auto* inner = static_cast<TvnPDArray*>(b);
      int64_t cid = first;
      for (size_t k = 0; k < inner->GetLength() && cid <= 65535 && FWidths.Exceps.size() < kMaxWidthEntries; ++k) {
        double v;
        if (!AsNumber(inner->Get(k), v)) continue;
        FWidths.Exceps.push_back({static_cast<uint16_t>(cid), static_cast<uint16_t>(cid), v * 0.001});
        ++cid;
      }
      p += 2;
    } else if (AsCID(b, last) && p + 2 < n) {
      double v;
      if (AsNumber(arr->Get(p + 2), v) && last >= first)
        FWidths.Exceps.push_back({static_cast<uint16_t>(first), static_cast<uint16_t>(last), v * 0.001});
      p += 3;
    } else {
      p += 1;
    }
  }
}

void TvnPDCIDFont::ReadVerticalWidths(TvnPDBaseObject* AW2) {
  if (!AW2 || !AW2->IsArray()) return;
  auto* arr = static_cast<TvnPDArray*>(AW2);
  const size_t n = arr->GetLength();
  // Entries are "c [w1 vx vy  w1 vx vy ...]" or "cfirst clast w1 vx vy".
  for (size_t p = 0; p + 1 < n && FWidths.ExcepsV.size() < kMaxWidthEntries;) {
    int64_t first = 0, last = 0;
    TvnPDBaseObject* b = arr->Get(p + 1);
    if (!AsCID(arr->Get(p), first)) {
      p += 1;
    } else if (b && b->IsArray()) {
      auto* inner = static_cast<TvnPDArray*>(b);
      int64_t cid = first;
      for (size_t k = 0; k + 2 < inner->GetLength() && cid <= 65535 && FWidths.ExcepsV.size() < kMaxWidthEntries;
           k += 3) {
        double w1, vx, vy;
        if (AsNumber(inner->Get(k), w1) && AsNumber(inner->Get(k + 1), vx) && AsNumber(inner->Get(k + 2), vy))
          FWidths.ExcepsV.push_back({static_cast<uint16_t>(cid), static_cast<uint16_t>(cid), w1 * 0.001, vx * 0.001,
                                     vy * 0.001});
        ++cid;
      }
      p += 2;
    } else if (AsCID(b, last) && p + 4 < n) {
      double w1, vx, vy;
      if (last >= first && AsNumber(arr->Get(p + 2), w1) && AsNumber(arr->Get(p + 3), vx) &&
          AsNumber(arr->Get(p + 4), vy))
        FWidths.ExcepsV.push_back({static_cast<uint16_t>(first), static_cast<uint16_t>(last), w1 * 0.001,
                                   vx * 0.001, vy * 0.001});
      p += 5;
    } else {
      p += 1;
    }
  }
}

const TCIDWidthExcepV* TvnPDCIDFont::VerticalOf(uint32_t ACID) const {
  for (const auto& e : FWidths.ExcepsV)
    if (ACID >= e.First && ACID <= e.Last) return &e;
  return nullptr;
}

double TvnPDCIDFont::WidthOf(uint32_t ACID, double ADefault) const {
  for (const auto& e : FWidths.Exceps)
    if (ACID >= e.First && ACID <= e.Last) return e.Width;
  return ADefault;
}

double TvnPDCIDFont::GetCharWidth(int32_t ACharCode) {
  if (!FCMap || FCMap->WMode() != wmHorizontal) return 0.0;
  return WidthOf(static_cast<uint32_t>(ACharCode), FWidths.DefWidth);
}

int TvnPDCIDFont::GetNextChar(std::string_view AStr, size_t AIndex, int& AProcessed, int32_t& ACode,
                              std::string& ACharName, double& ADx, double& ADy, double& AOx, double& AOy) {
  ACharName.clear();
  AOx = AOy = 0;
  if (!FCMap || AIndex >= AStr.size()) {
    ACode = 0;
    ADx = ADy = 0;
    AProcessed = 1;
    return 0;
  }
  bool embedded = GetEmbeddedFontStream() != nullptr;
  // The CID itself (not a Unicode value: that is chosen below).
  uint16_t cid = FCMap->GetCID(AStr, AIndex, AProcessed, true);
  if (AProcessed < 1) AProcessed = 1;
  ACode = cid;
  if (FCMap->WMode() == wmHorizontal) {
    ADx = WidthOf(cid, FWidths.DefWidth);
    ADy = 0;
  } else {
    // Vertical: the advance goes down the page, and the glyph hangs from
    // its position vector (vx, vy), by default half its width and the
    // font's vy.
    const TCIDWidthExcepV* v = VerticalOf(cid);
    ADx = 0;
    ADy = v ? v->Height : FWidths.DefHeight;
    AOx = -(v ? v->Vx : WidthOf(cid, FWidths.DefWidth) / 2);
    AOy = -(v ? v->Vy : FWidths.DefVY);
  }
  if ((FFontType == CIDType2 || FFontType == CIDType0COT) && FHasCIDToGID) {
    // CIDs past the map keep their own value as glyph id.
    ACode = cid < FCIDToGID.size() ? FCIDToGID[cid] : cid;
  } else if (!embedded) {
    // A font drawn with an installed face: the character's Unicode value,
    // from the ToUnicode map of its code, else from the CID through the
    // collection's Unicode map.
    int32_t u = UnicodeOf(AStr, AIndex, AProcessed, cid);
    if (u > 0) ACode = u;
  }
  return 1;
}

namespace {

// The character a map gives a code, 0 when none: a destination that is a
// surrogate pair (<D842DFB7>) is the one character past U+FFFF it
// encodes; of another destination of several units (a ligature) one
// unit stands for the whole, as before.
int32_t CharacterOfCode(const TvnPDCMapParser& AMap, int64_t ACode) {
  const std::u16string units = AMap.GetText(ACode);
  if (units.size() >= 2 && units[0] >= 0xD800 && units[0] < 0xDC00 && units[1] >= 0xDC00 && units[1] < 0xE000)
    return int32_t(0x10000 + ((uint32_t(units[0]) - 0xD800) << 10) + (uint32_t(units[1]) - 0xDC00));
  // A range's destination keeps its units packed, the first highest.
  const int64_t u = AMap.GetCode(ACode);
  if (u <= 0) return 0;
  const uint32_t high = uint32_t((uint64_t(u) >> 16) & 0xFFFF), low = uint32_t(u & 0xFFFF);
  if (high >= 0xD800 && high < 0xDC00 && low >= 0xDC00 && low < 0xE000)
    return int32_t(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
  return static_cast<int32_t>(low);
}

}  // namespace

int32_t TvnPDCIDFont::UnicodeOf(std::string_view AStr, size_t AIndex, int AProcessed, uint16_t ACID) {
  if (FToUnicode) {
    int64_t code = 0;
    for (int i = 0; i < AProcessed && AIndex + size_t(i) < AStr.size(); ++i)
      code = code * 256 + static_cast<uint8_t>(AStr[AIndex + size_t(i)]);
    if (const int32_t u = CharacterOfCode(*FToUnicode, code); u > 0) return u;
  }
  if (const TvnPDCMapParser* ucs = CollectionUnicodeMap()) {
    if (const int32_t u = CharacterOfCode(*ucs, ACID); u > 0) return u;
  }
  return 0;
}

const TvnPDCMapParser* TvnPDCIDFont::CollectionUnicodeMap() {
  if (FCMap && FCMap->UCSParser()) return FCMap->UCSParser();
  if (!FUnicodeMapRead) {
    FUnicodeMapRead = true;
    if (FCMap) FUnicodeMap = TvnPDCMap::LoadUnicodeMap(FCMap->Collection());
  }
  return FUnicodeMap.get();
}

int32_t TvnPDCIDFont::CharUnicode(std::string_view AStr, size_t AIndex) {
  if (!FCMap || AIndex >= AStr.size()) return 0;
  int processed = 1;
  uint16_t cid = FCMap->GetCID(AStr, AIndex, processed, true);
  return UnicodeOf(AStr, AIndex, std::max(processed, 1), cid);
}

bool TvnPDCIDFont::HasUnicodeCodes() {
  return FCMap && GetEmbeddedFontStream() == nullptr && !FHasCIDToGID &&
         (FToUnicode || CollectionUnicodeMap() != nullptr);
}
