// The page's side of a display: the rotation and the part of the page a
// device (or a slice of it) shows, and the resolution cap every display
// goes through.
#include <algorithm>
#include <cmath>

#include "pdf/document/vn_pd_appearance_stream.h"
#include "pdf/document/limits.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/document/vn_pd_page_box.h"
#include "pdf/graphics/vn_pd_export_device.h"
#include "pdf/graphics/vn_pd_form.h"
#include "pdf/graphics/vn_pd_matrix.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/render/vn_page_run.h"

int32_t TvnPDPage::DisplayRotation(int32_t ARotate) {
  return PageBox::NormalizeRotate(static_cast<int64_t>(ARotate) + GetRotate());
}

void TvnPDPage::Display(TvnPDExportDevice* OutDev, double hDPI, double vDPI, int32_t Rotate, bool UseMediaBox,
                        bool Crop, bool Printing, bool RenderAnnots) {
  DisplaySlice(OutDev, hDPI, vDPI, Rotate, UseMediaBox, Crop, -1, -1, -1, -1, Printing, RenderAnnots);
}

void TvnPDPage::DisplaySlice(TvnPDExportDevice* OutDev, double hDPI, double vDPI, int32_t Rotate, bool UseMediaBox,
                             bool Crop, int32_t SliceX, int32_t SliceY, int32_t SliceW, int32_t SliceH, bool Printing,
                             bool RenderAnnots) {
  if (!OutDev || !OutDev->CheckPageSlice(this, hDPI, vDPI, Rotate, UseMediaBox, Crop, SliceX, SliceY, SliceW, SliceH))
    return;
  const int32_t r = DisplayRotation(Rotate);
  // The device is sized from the page at this resolution: a page too large
  // for the caps is shown at a lower one rather than allocating a bitmap
  // of tens of thousands of pixels a side.
  const TvnPageSize size = GetPageSize();
  const bool turned = r == 90 || r == 270;
  LimitResolution(turned ? size.Height : size.Width, turned ? size.Width : size.Height, hDPI, vDPI);
  if (!(hDPI > 0) || !(vDPI > 0)) return;
  TvnPDRect box;
  bool crop = Crop;
  MakeBox(hDPI, vDPI, r, UseMediaBox, OutDev->UpsideDown(), SliceX, SliceY, SliceW, SliceH, box, crop);
  // The run draws the annotations (or only the signature fields) after the
  // contents, inside the same page. Its crop clip is the CropBox clipped
  // to the MediaBox (a page without a usable MediaBox is a US-letter
  // sheet, as its page size says).
  TvnPDDictionary* dict = GetDict();
  TvnPageRunSource source;
  source.Doc = FParentDoc;
  source.Page = this;
  source.Contents = dict ? dict->LookUp("Contents") : nullptr;
  source.Resources = GetResourceDict();
  source.PageNum = GetPageNum();
  source.Appearances = AppearancesToDraw(RenderAnnots);
  TvnPDRect clip;
  GetVisibleBox(false, clip);
  TvnPageRun run(std::move(source));
  run.Draw(OutDev, hDPI, vDPI, r, &box, &clip);
  (void)Printing;
}

void TvnPDPage::MakeBox(double hDPI, double vDPI, int32_t ARotate, bool UseMediaBox, bool UpsideDown,
                        int32_t SliceX, int32_t SliceY, int32_t SliceW, int32_t SliceH, TvnPDRect& ABox,
                        bool& ACrop) {
  TvnPDRect visible;
  GetVisibleBox(UseMediaBox, visible);
  TvnPDRect* source = &visible;
  if (SliceW < 0 || SliceH < 0) {
    ABox.SetValues(source->Left(), source->Top(), source->Right(), source->Bottom());
    ACrop = true;
    return;
  }
  if (hDPI <= 0 || vDPI <= 0) return;
  const double a = 72.0 / hDPI, b = 72.0 / vDPI;
  const double SL = source->Left(), ST = source->Top(), SR = source->Right(), SB = source->Bottom();
  // Sums in 64 bits: the slice values are the caller's, any 32-bit value.
  const double X = SliceX, Y = SliceY, XW = double(int64_t(SliceX) + SliceW), YH = double(int64_t(SliceY) + SliceH);
  double l, r, t, bt;
  switch (ARotate) {
    case 90:
      l = UpsideDown ? SL + b * Y : SR - b * YH;
      r = UpsideDown ? SL + b * YH : SR - b * Y;
      t = ST + a * X;
      bt = ST + a * XW;
      break;
    case 180:
      l = SR - a * XW;
      r = SR - a * X;
      t = UpsideDown ? ST + b * Y : SB - b * YH;
      bt = UpsideDown ? ST + b * YH : SB - b * Y;
      break;
    case 270:
      l = UpsideDown ? SR - b * YH : SL + b * Y;
      r = UpsideDown ? SR - b * Y : SL + b * YH;
      t = SB - a * XW;
      bt = SB - a * X;
      break;
    default:
      l = SL + a * X;
      r = SL + a * XW;
      t = UpsideDown ? SB - b * YH : ST + b * Y;
      bt = UpsideDown ? SB - b * Y : ST + b * YH;
      break;
  }
  ABox.SetLeft(l);
  ABox.SetRight(r);
  ABox.SetTop(t);
  ABox.SetBottom(bt);
}

bool TvnPDPage::LimitResolution(double AWidth, double AHeight, double& hDPI, double& vDPI) {
  if (!(hDPI > 0) || !(vDPI > 0) || !std::isfinite(hDPI) || !std::isfinite(vDPI)) return false;
  const double w = std::fabs(AWidth) * hDPI / 72.0, h = std::fabs(AHeight) * vDPI / 72.0;
  if (!std::isfinite(w) || !std::isfinite(h)) {
    hDPI = vDPI = 0;
    return true;
  }
  double scale = 1;
  if (w > kMaxPagePixels) scale = std::min(scale, kMaxPagePixels / w);
  if (h > kMaxPagePixels) scale = std::min(scale, kMaxPagePixels / h);
  if (w * h * scale * scale > kMaxPageArea) scale = std::min(scale, std::sqrt(kMaxPageArea / (w * h)));
  if (scale >= 1) return false;
  hDPI *= scale;
  vDPI *= scale;
  return true;
}

namespace {

constexpr int32_t kPrint = 4, kHidden = 2, kInvisible = 1;  // ISO 32000-1, 12.5.3

// The annotation's flags; 0 without an integer "F".
int64_t Flags(TvnPDDictionary* ADict) {
  TvnPDBaseObject* f = ADict->LookUp("F");
  return f && f->IsInteger() ? static_cast<TvnPDInteger*>(f)->GetValue() : 0;
}

// A field value as appearance-state text: a string's bytes or a name.
std::string ValueText(TvnPDDictionary* ADict) {
  TvnPDBaseObject* v = ADict->LookUp("V");
  if (v && v->IsString()) return static_cast<TvnPDString*>(v)->GetString();
  if (v && v->IsName()) return static_cast<TvnPDName*>(v)->GetValue();
  return {};
}

}  // namespace

TvnPDArray* TvnPDPage::Annots() const {
  TvnPDDictionary* d = GetDict();
  TvnPDBaseObject* a = d ? d->LookUp("Annots") : nullptr;
  return a && a->IsArray() ? static_cast<TvnPDArray*>(a) : nullptr;
}

void TvnPDPage::AddAppearance(TvnPDDictionary* AAnnot, const std::string& AState, int ADepth,
                              std::unordered_set<const TvnPDBaseObject*>& AInProgress,
                              std::vector<TvnPDAnnotDraw>& AOut) {
  if (TvnPDBaseObject* kidsObj = AAnnot->LookUp("Kids")) {
    // A field draws nothing itself, only its widgets. Kids nest as deep as
    // the field hierarchy; a kid that is one of its own ancestors, or a
    // hierarchy deeper than the limit, is damage and ends the branch.
    if (!kidsObj->IsArray() || ADepth >= kMaxAnnotKidsDepth || !AInProgress.insert(AAnnot).second) return;
    TvnPDBaseObject* v = AAnnot->LookUp("V");
    const std::string state = v && v->IsName() ? static_cast<TvnPDName*>(v)->GetValue() : std::string();
    auto* kids = static_cast<TvnPDArray*>(kidsObj);
    for (size_t i = 0; i < kids->GetLength(); ++i) {
      TvnPDBaseObject* kid = kids->Get(i);
      if (kid && kid->IsDict())
        AddAppearance(static_cast<TvnPDDictionary*>(kid), state, ADepth + 1, AInProgress, AOut);
    }
    AInProgress.erase(AAnnot);
    return;
  }
  const int64_t f = Flags(AAnnot);
  if (f & (kHidden | kInvisible)) return;
  AOut.push_back({AAnnot, AState});
}

std::vector<TvnPDAnnotDraw> TvnPDPage::AppearancesOf(bool (*AWanted)(TvnPDDictionary*)) {
  std::vector<TvnPDAnnotDraw> out;
  TvnPDArray* annots = Annots();
  if (!annots) return out;
  std::unordered_set<const TvnPDBaseObject*> inProgress;
  for (size_t i = 0; i < annots->GetLength(); ++i) {
    TvnPDBaseObject* a = annots->Get(i);
    if (!a || !a->IsDict()) continue;
    auto* annot = static_cast<TvnPDDictionary*>(a);
    if (!AWanted(annot)) continue;
    AddAppearance(annot, GetFieldValueText(annot->GetObjNumber()), 0, inProgress, out);
  }
  return out;
}

std::vector<TvnPDAnnotDraw> TvnPDPage::GetAnnotsToRender() {
  return AppearancesOf([](TvnPDDictionary* AAnnot) { return (Flags(AAnnot) & kPrint) != 0; });
}

std::vector<TvnPDAnnotDraw> TvnPDPage::GetSignaturesToRender() {
  return AppearancesOf([](TvnPDDictionary* AAnnot) {
    TvnPDBaseObject* ft = AAnnot->LookUp("FT");
    return ft && ft->IsName("Sig");
  });
}

std::string TvnPDPage::GetFieldValueText(uint32_t AObjNumber) {
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  TvnPDCatalog* catalog = doc ? doc->GetCatalog() : nullptr;
  TvnPDBaseObject* form = catalog ? catalog->GetAcroFormDict() : nullptr;
  TvnPDArray* annots = Annots();
  if (!form || !form->IsDict() || !annots || AObjNumber == TvnPDBaseObject::kDirect) return {};
  for (size_t i = 0; i < annots->GetLength(); ++i) {
    TvnPDBaseObject* a = annots->Get(i);
    if (!a || !a->IsDict()) continue;
    auto* annot = static_cast<TvnPDDictionary*>(a);
    if (annot->GetObjNumber() == AObjNumber) return ValueText(annot);
    TvnPDBaseObject* kids = annot->LookUp("Kids");
    if (!kids || !kids->IsArray()) continue;
    auto* k = static_cast<TvnPDArray*>(kids);
    for (size_t j = 0; j < k->GetLength(); ++j) {
      TvnPDBaseObject* kid = k->Get(j);
      if (kid && kid->GetObjNumber() == AObjNumber) return ValueText(annot);
    }
  }
  return {};
}

std::vector<TvnPageAppearance> TvnPDPage::AppearancesToDraw(bool ARenderAnnots) {
  std::vector<TvnPageAppearance> out;
  // Field appearances are made again where a value changed before they are drawn.
  if (ARenderAnnots) UpdateFormFieldChanges();
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  for (const TvnPDAnnotDraw& a : ARenderAnnots ? GetAnnotsToRender() : GetSignaturesToRender()) {
    if (!a.Annot) continue;
    TvnPDAppearanceStream ap(doc, a.Annot, a.State);
    TvnPDForm* form = ap.FormXObject();
    TvnPDRect* rect = ap.DestRect();
    if (!form || !rect) continue;
    out.push_back(
        TvnPageAppearance{form->BaseObject(), rect->Left(), rect->Top(), rect->Right(), rect->Bottom()});
  }
  return out;
}
