#include "pdf/fonts/vn_pd_cid_font.h"

#include <cmath>

#include "pdf/fonts/fonts_internal.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"

using namespace vnFontsInternal;

namespace {

std::string StringOf(TvnPDBaseObject* AObj) {
  auto* s = static_cast<TvnPDString*>(AObj);
  return s->IsHexString() ? s->GetHexToString() : s->GetString();
}

// Width entries of one font; more than this many is damage.
constexpr size_t kMaxWidthEntries = 1 << 20;

}  // namespace

TvnPDCIDFont::TvnPDCIDFont(TvnPDBaseDoc* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject,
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
  TvnPDBaseObject* sup = info ? info->LookUp("Supplement") : nullptr;
  if (!reg || !reg->IsString() || !ord || !ord->IsString() || !sup || !sup->IsInteger()) return;
  FOrdering = StringOf(ord);
  std::string collection = StringOf(reg) + "-" + FOrdering + "-UCS2";

  TvnPDBaseObject* enc = dict->LookUp("Encoding");
  if (enc && enc->IsStream()) {
    FEncodingName = "Custom";
    std::string data = ReadStreamData(static_cast<TvnPDStream*>(enc));
    RefPtr<TvnMemoryStream> mem = TvnMemoryStream::Create(std::move(data));
    FCMap = TvnPDCMap::MakeCMapFromStream(mem.get(), collection, "Custom");
  } else if (enc && enc->IsName()) {
    FEncodingName = static_cast<TvnPDName*>(enc)->GetValue();
    FCMap = TvnPDCMap::MakeCMap(collection, FEncodingName, "");
  }
  if (!FCMap) return;

  TvnPDBaseObject* dw = desc->LookUp("DW");
  if (!dw) dw = desc->LookUp("DW2");
  if (dw && dw->IsInteger()) FWidths.DefWidth = FWidths.DefHeight = static_cast<TvnPDInteger*>(dw)->GetValue() * 0.001;

  TvnPDBaseObject* w = desc->LookUp("W");
  if (!w) w = desc->LookUp("W2");
  if (w && w->IsArray()) {
    auto* arr = static_cast<TvnPDArray*>(w);
    size_t n = arr->GetLength();
    FWidths.Exceps.reserve(std::min<size_t>(n, 1024));
    for (size_t p = 0; p + 1 < n && FWidths.Exceps.size() < kMaxWidthEntries;) {
      TvnPDBaseObject* a = arr->Get(p);
      TvnPDBaseObject* b = arr->Get(p + 1);
      if (a && a->IsInteger() && b && b->IsInteger() && p + 2 < n) {
        double v;
        if (AsNumber(arr->Get(p + 2), v))
          FWidths.Exceps.push_back({static_cast<uint16_t>(static_cast<TvnPDInteger*>(a)->GetValue()),
                                    static_cast<uint16_t>(static_cast<TvnPDInteger*>(b)->GetValue()), v * 0.001});
        p += 3;
      } else if (a && a->IsInteger() && b && b->IsArray()) {
        auto* inner = static_cast<TvnPDArray*>(b);
        int64_t cid = static_cast<TvnPDInteger*>(a)->GetValue();
        for (size_t k = 0; k < inner->GetLength() && FWidths.Exceps.size() < kMaxWidthEntries; ++k) {
          double v;
          if (!AsNumber(inner->Get(k), v)) continue;
          FWidths.Exceps.push_back({static_cast<uint16_t>(cid), static_cast<uint16_t>(cid), v * 0.001});
          ++cid;
        }
        p += 2;
      } else {
        p += 1;
      }
    }
  }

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
  uint16_t cid = FCMap->GetCID(AStr, AIndex, AProcessed, embedded);
  ACode = cid;
  if (FCMap->WMode() == wmHorizontal) {
    ADx = WidthOf(cid, FWidths.DefWidth);
    ADy = 0;
  } else {
    ADx = 0;
    ADy = WidthOf(cid, FWidths.DefHeight);
  }
  if ((FFontType == CIDType2 || FFontType == CIDType0COT) && FHasCIDToGID) {
    // CIDs past the map keep their own value as glyph id.
    ACode = cid < FCIDToGID.size() ? FCIDToGID[cid] : cid;
  } else if (!embedded && FToUnicode) {
    int64_t u = FToUnicode->GetCode(cid);
    if (u >= 0) ACode = static_cast<int32_t>(u & 0xFFFF);
  }
  return 1;
}
