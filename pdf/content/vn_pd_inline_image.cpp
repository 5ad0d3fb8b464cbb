#include "pdf/content/vn_pd_inline_image.h"

#include <string>
#include <string_view>
#include <vector>

#include "pdf/content/limits.h"
#include "pdf/content/vn_pd_content_lexer.h"
#include "pdf/content/vn_pd_image.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_lexer.h"

namespace {

std::string_view ExpandKey(std::string_view AKey) {
  static const std::pair<std::string_view, std::string_view> kKeys[] = {
      {"BPC", "BitsPerComponent"}, {"CS", "ColorSpace"}, {"D", "Decode"},      {"DP", "DecodeParms"},
      {"F", "Filter"},             {"H", "Height"},      {"IM", "ImageMask"}, {"I", "Interpolate"},
      {"W", "Width"},              {"L", "Length"}};
  for (const auto& [a, full] : kKeys)
    if (a == AKey) return full;
  return AKey;
}

std::string_view ExpandValue(std::string_view AName) {
  static const std::pair<std::string_view, std::string_view> kValues[] = {
      {"G", "DeviceGray"},         {"RGB", "DeviceRGB"},         {"CMYK", "DeviceCMYK"},
      {"I", "Indexed"},            {"AHx", "ASCIIHexDecode"},    {"A85", "ASCII85Decode"},
      {"LZW", "LZWDecode"},        {"Fl", "FlateDecode"},        {"RL", "RunLengthDecode"},
      {"CCF", "CCITTFaxDecode"},   {"DCT", "DCTDecode"}};
  for (const auto& [a, full] : kValues)
    if (a == AName) return full;
  return AName;
}

// Names in a value (and the first level of an array) lose their
// abbreviations.
void ExpandNames(TvnPDBaseObject* AValue) {
  if (!AValue) return;
  if (AValue->IsName()) {
    auto* n = static_cast<TvnPDName*>(AValue);
    n->SetName(ExpandValue(n->GetValue()));
  } else if (AValue->IsArray()) {
    auto* a = static_cast<TvnPDArray*>(AValue);
    for (size_t i = 0; i < a->GetLength(); ++i)
      if (TvnPDBaseObject* e = a->GetRefObj(i); e && e->IsName()) ExpandNames(e);
  }
}

bool IsWhite(char c) { return TvnContentLexer::IsWhite(static_cast<uint8_t>(c)); }

// Whether "EI" stands free at APos: followed by white space, a delimiter
// or the end.
bool EIAt(std::string_view AData, size_t APos) {
  if (APos + 2 > AData.size() || AData[APos] != 'E' || AData[APos + 1] != 'I') return false;
  if (APos + 2 == AData.size()) return true;
  const auto c = static_cast<uint8_t>(AData[APos + 2]);
  return TvnContentLexer::IsWhite(c) || TvnContentLexer::IsDelimiter(c);
}

// Whether the bytes after APos, up to the next few, are printable text or
// white space (or the data ends there): what follows the end of an image
// is more content, never binary samples.
bool TextFollows(std::string_view AData, size_t APos) {
  constexpr size_t kLookAhead = 8;
  for (size_t p = APos; p < AData.size() && p < APos + kLookAhead; ++p) {
    const auto c = static_cast<uint8_t>(AData[p]);
    if (!IsWhite(AData[p]) && (c < 0x21 || c > 0x7E)) return false;
  }
  return true;
}

// After ALength data bytes, only white space and then a free "EI".
bool EndsWithEI(std::string_view AData, size_t AStart, uint64_t ALength, size_t& AEIPos) {
  if (ALength > AData.size() - AStart) return false;
  size_t p = AStart + static_cast<size_t>(ALength);
  while (p < AData.size() && IsWhite(AData[p])) ++p;
  if (!EIAt(AData, p)) return false;
  AEIPos = p;
  return true;
}

int64_t IntValue(const TvnPDDictionary& ADict, const char* AKey, int64_t ADefault) {
  const TvnPDBaseObject* o = ADict.LookUp(AKey);
  if (o && o->IsInteger()) return static_cast<const TvnPDInteger*>(o)->GetValue();
  return ADefault;
}

const TvnPDBaseObject* FirstFilter(const TvnPDDictionary& ADict) {
  const TvnPDBaseObject* f = ADict.LookUp("Filter");
  if (f && f->IsArray()) {
    const auto* a = static_cast<const TvnPDArray*>(f);
    return a->GetLength() > 0 ? a->GetRefObj(0) : nullptr;
  }
  return f;
}

// Components per sample of the image's colour space; 0 when unknown.
int Components(const TvnPDDictionary& ADict, TvnPDResource* AResources) {
  const TvnPDBaseObject* im = ADict.LookUp("ImageMask");
  if (im && im->IsBoolean() && static_cast<const TvnPDBoolean*>(im)->GetValue()) return 1;
  const TvnPDBaseObject* cs = ADict.LookUp("ColorSpace");
  if (!cs) return 0;
  if (cs->IsArray()) {
    const auto* a = static_cast<const TvnPDArray*>(cs);
    const TvnPDBaseObject* first = a->GetLength() > 0 ? a->GetRefObj(0) : nullptr;
    if (first && first->IsName(std::string_view("Indexed"))) return 1;
    return 0;
  }
  if (!cs->IsName()) return 0;
  const std::string& n = static_cast<const TvnPDName*>(cs)->GetValue();
  if (n == "DeviceGray" || n == "CalGray") return 1;
  if (n == "DeviceRGB" || n == "CalRGB") return 3;
  if (n == "DeviceCMYK") return 4;
  if (AResources)
    if (TvnPDColorSpace* space = AResources->LookUpColorSpace(n)) return space->GetNoOfComps();
  return 0;
}

// The data length the dictionary tells; false when it tells none.
bool KnownLength(const TvnPDDictionary& ADict, std::string_view AData, size_t AStart, TvnPDResource* AResources,
                 uint64_t& ALength) {
  const int64_t l = IntValue(ADict, "Length", -1);
  if (l >= 0) {
    ALength = static_cast<uint64_t>(l);
    return true;
  }
  const TvnPDBaseObject* filter = FirstFilter(ADict);
  if (!filter) {
    const int64_t w = IntValue(ADict, "Width", -1);
    const int64_t h = IntValue(ADict, "Height", -1);
    const TvnPDBaseObject* im = ADict.LookUp("ImageMask");
    const bool mask = im && im->IsBoolean() && static_cast<const TvnPDBoolean*>(im)->GetValue();
    const int64_t bpc = mask ? 1 : IntValue(ADict, "BitsPerComponent", -1);
    const int comps = Components(ADict, AResources);
    if (w <= 0 || h <= 0 || bpc <= 0 || bpc > 16 || comps <= 0 || w > INT32_MAX || h > INT32_MAX) return false;
    const uint64_t rowBits = static_cast<uint64_t>(w) * static_cast<uint64_t>(comps) * static_cast<uint64_t>(bpc);
    const uint64_t rowBytes = (rowBits + 7) / 8;
    if (rowBytes != 0 && static_cast<uint64_t>(h) > UINT64_MAX / rowBytes) return false;
    ALength = rowBytes * static_cast<uint64_t>(h);
    return true;
  }
  if (filter->IsName()) {
    const std::string& f = static_cast<const TvnPDName*>(filter)->GetValue();
    const char* marker = f == "ASCIIHexDecode" ? ">" : f == "ASCII85Decode" ? "~>" : nullptr;
    if (marker) {
      const size_t end = AData.find(marker, AStart);
      if (end == std::string_view::npos) return false;
      ALength = end + std::string_view(marker).size() - AStart;
      return true;
    }
  }
  return false;
}

}  // namespace

namespace vnInlineImage {

std::unique_ptr<TvnPDImage> Read(TvnContentLexer& ALexer, TvnObject* AParentDoc, TvnPDResource* AResources) {
  auto dict = std::make_unique<TvnPDDictionary>(TvnPDResource::BaseDocOf(AParentDoc));
  bool sawID = false;
  std::vector<std::string> fullKeys;  // keys written in full so far
  for (size_t entries = 0;; ++entries) {
    TvnPDObjectPtr key = ALexer.NextObject();
    if (!key) break;
    if (key->IsCommand()) {
      if (key->IsCommand("ID")) {
        sawID = true;
        break;
      }
      continue;  // a stray keyword where a key should stand
    }
    if (!key->IsName()) continue;
    TvnPDObjectPtr value = ALexer.NextObject();
    if (!value || value->IsCommand()) {
      if (value && value->IsCommand("ID")) sawID = true;
      break;
    }
    if (entries >= kMaxInlineDictEntries) continue;
    ExpandNames(value.get());
    // A key given both in full and abbreviated (/ColorSpace and /CS) takes
    // the full one's value, as the reference readers do: the lookup takes
    // the last entry, so an abbreviation after its full key is dropped.
    const std::string_view written = static_cast<TvnPDName*>(key.get())->GetValue();
    const std::string_view full = ExpandKey(written);
    if (full != written) {
      bool hasFull = false;
      for (const std::string& k : fullKeys) hasFull = hasFull || k == full;
      if (hasFull) continue;
    } else {
      fullKeys.emplace_back(full);
    }
    dict->Add(full, std::move(value));
  }
  if (!sawID) return nullptr;
  const std::string_view data = ALexer.Data();
  size_t start = ALexer.Position();
  // The data starts after the one white-space byte that ends ID.
  if (start < data.size() && IsWhite(data[start])) ++start;
  size_t eiPos = std::string_view::npos;
  uint64_t length = 0;
  if (KnownLength(*dict, data, start, AResources, length) && EndsWithEI(data, start, length, eiPos)) {
    // found by the length
  } else {
    // Scan for the first free "EI" within the window. Filtered data may
    // end right at it, with no white space before (coders of CCITT
    // stencils in Type 3 glyphs write it so); such an "EI" counts only
    // when text follows it, as operators do, so that sample bytes that
    // happen to read "EI " do not cut the image short.
    const size_t limit = start + std::min(kMaxInlineImageData, data.size() - start);
    eiPos = std::string_view::npos;
    for (size_t p = start; p + 1 < limit + 1 && p + 2 <= data.size(); ++p) {
      if (EIAt(data, p) && ((p > start && IsWhite(data[p - 1])) || TextFollows(data, p + 2))) {
        eiPos = p;
        break;
      }
    }
    if (eiPos == std::string_view::npos) {
      ALexer.SetPosition(data.size());
      return nullptr;
    }
    length = eiPos - start;
    // The white space before EI is no data.
    if (length > 0 && IsWhite(data[start + length - 1])) --length;
  }
  ALexer.SetPosition(eiPos + 2);
  if (length > kMaxInlineImageData) return nullptr;
  return std::make_unique<TvnPDImage>(AParentDoc, AResources, std::move(dict),
                                      std::string(data.substr(start, static_cast<size_t>(length))));
}

}  // namespace vnInlineImage
