/*
 * Answers the property readers of TvnCFFFontProperties from the layout that PropertyLayout
 * returns, looking keys up in that layout's Top and Private DICT stores. The anonymous helpers
 * turn a missing layout or key into the readers' empty answers and convert a stored variant to the
 * type asked for. A reader asked for a value recorded under another type therefore gets 0, false
 * or "" rather than an error.
 */
#include "pdf/fonts/engine/vn_cff_font_properties.h"

#include <cmath>

#include "pdf/graphics/vn_graphics_math.h"

namespace {

// Pointer into AStore, valid only while the store is not changed; nullptr for a missing key.
const TvnCFFValue* Find(const TvnCFFPrimitives& AStore, const std::string& AKey) {
  auto it = AStore.find(AKey);
  return it == AStore.end() ? nullptr : &it->second;
}

// A recorded value read as a number: a flag counts as 1 or 0, a text as 0.
double NumberOf(const TvnCFFValue* AValue) {
  if (!AValue) return 0;
  if (const double* d = std::get_if<double>(AValue)) return *d;
  if (const bool* b = std::get_if<bool>(AValue)) return *b ? 1 : 0;
  return 0;
}

// A flag is taken as it is; a number counts as true when nonzero, so 0.5 is true, and a text is
// false because NumberOf gives 0 for it.
bool FlagOf(const TvnCFFValue* AValue) {
  if (!AValue) return false;
  if (const bool* b = std::get_if<bool>(AValue)) return *b;
  return NumberOf(AValue) != 0;
}

const std::vector<double>* ListOf(const TvnCFFObjects& AStore, const std::string& AKey) {
  auto it = AStore.find(AKey);
  return it == AStore.end() ? nullptr : &it->second;
}

}  // namespace

// 0 without a layout or without a CharStrings INDEX; otherwise the INDEX count, glyph 0 (.notdef)
// included.
int32_t TvnCFFFontProperties::NumGlyphs() const {
  const TvnCFFDataLayout* l = PropertyLayout();
  return l && l->FCharStrings ? l->FCharStrings->Count() : 0;
}

std::string TvnCFFFontProperties::FontName() const {
  const TvnCFFDataLayout* l = PropertyLayout();
  return l ? l->GetFontName() : std::string();
}

// With a layout from the CFF handler a FontBBox is always recorded (default 0 0 0 0), so -1 comes
// only without a layout or when the DICT's own FontBBox has fewer than four values; e.g. [-50 -210
// 1000 890] gives 890 here and -210 from Descender.
int32_t TvnCFFFontProperties::Ascender() const {
  const std::vector<double>* box = FontBbox();
  return box && box->size() >= 4 ? vnGraphicsMath::RoundHalfEven32((*box)[3]) : -1;
}

int32_t TvnCFFFontProperties::Descender() const {
  const std::vector<double>* box = FontBbox();
  return box && box->size() >= 4 ? vnGraphicsMath::RoundHalfEven32((*box)[1]) : -1;
}

int32_t TvnCFFFontProperties::Units_per_em() const {
  const TvnCFFDataLayout* l = PropertyLayout();
  return l ? l->UnitsPerEm() : 1000;
}

// Each value is truncated toward zero and then clamped to the int32 range so that the cast stays
// defined: -12.7 gives -12, 3e10 gives 2147483647.
std::vector<int32_t> TvnCFFFontProperties::Bbox() const {
  std::vector<int32_t> out;
  if (const std::vector<double>* box = FontBbox())
    for (double v : *box)
      out.push_back(static_cast<int32_t>(vnGraphicsMath::Clamp(std::trunc(v), -2147483648.0, 2147483647.0)));
  return out;
}

const std::map<std::string, int32_t>* TvnCFFFontProperties::GetCharStringsDict() const {
  const TvnCFFDataLayout* l = PropertyLayout();
  return l ? &l->GetCharStringsDict() : nullptr;
}

// Only a recorded text is returned; a number or flag stored under the key gives "".
std::string TvnCFFFontProperties::TopText(const std::string& AKey) const {
  const TvnCFFDataLayout* l = PropertyLayout();
  const TvnCFFValue* v = l ? Find(l->GetTopDictOfPrimitives(), AKey) : nullptr;
  const std::string* text = v ? std::get_if<std::string>(v) : nullptr;
  return text ? *text : std::string();
}

double TvnCFFFontProperties::TopNumber(const std::string& AKey) const {
  const TvnCFFDataLayout* l = PropertyLayout();
  return NumberOf(l ? Find(l->GetTopDictOfPrimitives(), AKey) : nullptr);
}

bool TvnCFFFontProperties::TopFlag(const std::string& AKey) const {
  const TvnCFFDataLayout* l = PropertyLayout();
  return FlagOf(l ? Find(l->GetTopDictOfPrimitives(), AKey) : nullptr);
}

const std::vector<double>* TvnCFFFontProperties::TopList(const std::string& AKey) const {
  const TvnCFFDataLayout* l = PropertyLayout();
  return l ? ListOf(l->GetTopDictOfObjects(), AKey) : nullptr;
}

double TvnCFFFontProperties::PrivateNumber(const std::string& AKey) const {
  const TvnCFFDataLayout* l = PropertyLayout();
  return NumberOf(l ? Find(l->GetPrivateDictOfPrimitives(), AKey) : nullptr);
}

bool TvnCFFFontProperties::PrivateFlag(const std::string& AKey) const {
  const TvnCFFDataLayout* l = PropertyLayout();
  return FlagOf(l ? Find(l->GetPrivateDictOfPrimitives(), AKey) : nullptr);
}

const std::vector<double>* TvnCFFFontProperties::PrivateList(const std::string& AKey) const {
  const TvnCFFDataLayout* l = PropertyLayout();
  return l ? ListOf(l->GetPrivateDictOfObjects(), AKey) : nullptr;
}
