/*
 * Reads entries of a graphics state parameter dictionary. The two alpha values and the soft mask
 * are read on demand and kept, with -1 marking an alpha not yet found. The other getters look up
 * each call through Entry and return whether the entry was usable, writing their outputs only on
 * success. LineWidth and LineCapStyle wrap two of these getters and give 0 when the entry is
 * absent or unusable.
 */
#include "pdf/graphics/vn_pd_gstate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"

TvnPDGState::TvnPDGState(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject,
                         std::string_view ATag)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject), FTag(ATag) {}

// Missing or non-numeric values leave -1 in AField, which the caller gets and which makes the next
// call look again.
double TvnPDGState::ReadAlpha(const char* AKey, double& AField) {
  if (AField == -1 && FBaseObject && FBaseObject->IsDict()) {
    // "CA" and "ca" differ only by case: the dictionary's look-up, which
    // falls back to any case, would answer one for the other.
    auto* d = static_cast<TvnPDDictionary*>(FBaseObject);
    TvnPDBaseObject* o = nullptr;
    // Keys are compared exactly, scanning from the end, so with duplicate keys the later entry
    // wins.
    for (size_t i = d->GetLength(); i > 0 && !o; --i)
      if (d->GetKey(i - 1) == AKey) o = d->GetValue(i - 1);
    if (o && o->IsReal())
      AField = static_cast<TvnPDReal*>(o)->GetValue();
    else if (o && o->IsInteger())
      AField = static_cast<double>(static_cast<TvnPDInteger*>(o)->GetValue());
  }
  return AField;
}

double TvnPDGState::GetStrokeAlpha() { return ReadAlpha("CA", FStrokeAlpha); }

double TvnPDGState::GetNonStrokeAlpha() { return ReadAlpha("ca", FNonStrokeAlpha); }

TvnPDBaseObject* TvnPDGState::GetSMask() {
  if (!FSMask && FBaseObject && FBaseObject->IsDict()) {
    TvnPDBaseObject* o = static_cast<TvnPDDictionary*>(FBaseObject)->LookUp("SMask");
    // A non-dictionary /SMask, such as a name, stores nothing and is looked up again on each call.
    if (o && o->IsDict()) FSMask = o;
  }
  return FSMask;
}

namespace {

// A name's index in kNames is cast straight to TvnBlendMode, so this list must keep the
// enumerators' order.
bool BlendModeNamed(const std::string& AName, TvnBlendMode& AMode) {
  static const char* const kNames[] = {"Normal",     "Multiply",  "Screen",     "Overlay",   "Darken",     "Lighten",
                                       "ColorDodge", "ColorBurn", "HardLight",  "SoftLight", "Difference", "Exclusion",
                                       "Hue",        "Saturation", "Color",     "Luminosity"};
  // Compatible is accepted as Normal.
  if (AName == "Compatible") {
    AMode = TvnBlendMode::Normal;
    return true;
  }
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (AName == kNames[i]) {
      AMode = static_cast<TvnBlendMode>(i);
      return true;
    }
  return false;
}

}  // namespace

bool TvnPDGState::GetBlendMode(TvnBlendMode& AMode) const {
  if (!FBaseObject || !FBaseObject->IsDict()) return false;
  TvnPDBaseObject* bm = static_cast<TvnPDDictionary*>(FBaseObject)->LookUp("BM");
  // An unknown name answers false and leaves AMode unchanged.
  if (bm && bm->IsName()) return BlendModeNamed(static_cast<TvnPDName*>(bm)->GetValue(), AMode);
  if (bm && bm->IsArray()) {
    auto* a = static_cast<TvnPDArray*>(bm);
    // An array names fallbacks in order of preference.
    for (size_t i = 0; i < a->GetLength() && i < 16; ++i) {
      TvnPDBaseObject* e = a->Get(i);
      if (e && e->IsName() && BlendModeNamed(static_cast<TvnPDName*>(e)->GetValue(), AMode)) return true;
    }
  }
  return false;
}

namespace {

bool NumberEntry(const TvnPDBaseObject* AObject, double& AValue) {
  if (AObject && AObject->IsReal()) {
    const double v = static_cast<const TvnPDReal*>(AObject)->GetValue();
    // Infinite and NaN reals are rejected, while integers are always accepted.
    if (!std::isfinite(v)) return false;
    AValue = v;
    return true;
  }
  if (AObject && AObject->IsInteger()) {
    AValue = static_cast<double>(static_cast<const TvnPDInteger*>(AObject)->GetValue());
    return true;
  }
  return false;
}

bool IntegerEntry(const TvnPDBaseObject* AObject, int& AValue) {
  if (!AObject || !AObject->IsInteger()) return false;
  // Values outside int range are clamped, so 2^40 becomes INT32_MAX.
  AValue = static_cast<int>(std::clamp<int64_t>(static_cast<const TvnPDInteger*>(AObject)->GetValue(), INT32_MIN,
                                                 INT32_MAX));
  return true;
}

}  // namespace

TvnPDBaseObject* TvnPDGState::Entry(const char* AKey) const {
  if (!FBaseObject || !FBaseObject->IsDict()) return nullptr;
  return static_cast<TvnPDDictionary*>(FBaseObject)->LookUp(AKey);
}

bool TvnPDGState::GetLineWidth(double& AValue) const { return NumberEntry(Entry("LW"), AValue); }

bool TvnPDGState::GetLineCap(int& AValue) const { return IntegerEntry(Entry("LC"), AValue); }

bool TvnPDGState::GetLineJoin(int& AValue) const { return IntegerEntry(Entry("LJ"), AValue); }

bool TvnPDGState::GetMiterLimit(double& AValue) const { return NumberEntry(Entry("ML"), AValue); }

bool TvnPDGState::GetDash(std::vector<double>& ALengths, double& APhase, size_t AMaxLengths) const {
  const TvnPDBaseObject* d = Entry("D");
  if (!d || !d->IsArray()) return false;
  const auto* a = static_cast<const TvnPDArray*>(d);
  // /D must be exactly a two-element array holding a lengths array and a numeric phase.
  const TvnPDBaseObject* lengths = a->GetLength() == 2 ? a->Get(0) : nullptr;
  double phase = 0;
  if (!lengths || !lengths->IsArray() || !NumberEntry(a->Get(1), phase)) return false;
  const auto* l = static_cast<const TvnPDArray*>(lengths);
  std::vector<double> out;
  // Lengths past AMaxLengths are dropped. A non-number among the ones read fails the whole entry
  // and leaves both outputs untouched.
  for (size_t i = 0; i < l->GetLength() && i < AMaxLengths; ++i) {
    double v = 0;
    if (!NumberEntry(l->Get(i), v)) return false;
    out.push_back(v);
  }
  ALengths = std::move(out);
  APhase = phase;
  return true;
}

bool TvnPDGState::GetFont(TvnPDBaseObject*& AFont, double& ASize) const {
  const TvnPDBaseObject* f = Entry("Font");
  if (!f || !f->IsArray()) return false;
  const auto* a = static_cast<const TvnPDArray*>(f);
  // /Font must be a dictionary followed by a numeric size. AFont points into the document's object
  // and is not owned.
  TvnPDBaseObject* font = a->GetLength() == 2 ? a->Get(0) : nullptr;
  double size = 0;
  if (!font || !font->IsDict() || !NumberEntry(a->Get(1), size)) return false;
  AFont = font;
  ASize = size;
  return true;
}

double TvnPDGState::LineWidth() const {
  double v = 0;
  // 0 both when /LW is absent and when it is not a finite number.
  return GetLineWidth(v) ? v : 0;
}

int TvnPDGState::LineCapStyle() const {
  int v = 0;
  return GetLineCap(v) ? v : 0;
}
